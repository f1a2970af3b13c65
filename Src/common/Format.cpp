/*
 * Turns numbers and other arguments into text by a printf-like format with its own rules. A
 * floating value first goes through ShortestDigits, which takes the shortest round-trip decimal
 * digits from std::to_chars, and RoundDigits, which rounds them half away from zero; FixedText,
 * ExpText or GeneralText then lay the digits out. FormatList walks the format, takes the FormatArg
 * each specifier needs by kind, and pads the result. The decimal and thousand separators are
 * process-wide atomics, filled once from the system locale on first use and replaceable through
 * the setters.
 */
#include "common/Format.h"

#include <QLocale>
#include <atomic>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// A value of 0 means not yet taken from the locale; InitFromLocale only ever fills a 0.
std::atomic<char16_t> gDecimal{0};
std::atomic<char16_t> gThousand{0};
std::atomic<bool> gInitialised{false};

void InitFromLocale()
{
    if (gInitialised.load())
        return;
    const QLocale loc = QLocale::system();
    const QString dp = loc.decimalPoint();
    const QString gs = loc.groupSeparator();
    char16_t expected = 0;
    // Compare-exchange from 0 keeps a separator that a setter stored while another thread was
    // still initialising, so the locale only fills a value that is still unset.
    gDecimal.compare_exchange_strong(expected, dp.isEmpty() ? u'.' : dp.at(0).unicode());
    expected = 0;
    gThousand.compare_exchange_strong(expected, gs.isEmpty() ? u' ' : gs.at(0).unicode());
    gInitialised.store(true);
}

// Decimal digits and exponent of the shortest text that reads back as value
// (value = 0.d1d2d3... * 10^exp10). Value must be finite and not negative.
void ShortestDigits(double value, std::string& digits, int& exp10)
{
    digits.clear();
    exp10 = 0;
    // Zero is stored as digits "0" with exp10 1, which FixedText lays out as "0".
    if (value == 0) {
        digits = "0";
        exp10 = 1;
        return;
    }
    char buf[64];
    // Scientific form with no precision gives the shortest digits that read back exactly. For
    // 123.45 that is "1.2345e+02", so digits becomes "12345" and exp10 becomes 3, meaning 0.12345
    // * 10^3.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    const auto e = s.find('e');
    const std::string mant = s.substr(0, e);
    const int ex = std::stoi(s.substr(e + 1));
    for (char c : mant)
        if (c != '.')
            digits.push_back(c);
    exp10 = ex + 1;
}

// Rounds the digit string to keep `keep` digits (keep may be <= 0), half away
// from zero. Adjusts exp10 when rounding carries into a new digit.
void RoundDigits(std::string& digits, int& exp10, int keep)
{
    // With keep below 0 the value rounds to zero and exp10 is left as it was.
    if (keep < 0) {
        digits = "0";
        return;
    }
    if (static_cast<int>(digits.size()) <= keep)
        return;
    // Only the first dropped digit decides the rounding; the digits are a magnitude, so rounding
    // up moves away from zero.
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[i] == '9') {
            digits[i] = '0';
            --i;
        }
        // A carry runs past the first digit. For example, "9996" with exp10 1 and keep 3 gives
        // "1000" with exp10 2, so 9.996 becomes 10.00.
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++exp10;
        } else {
            ++digits[i];
        }
    }
    if (digits.empty()) {
        digits = "0";
    }
}

QString FixedText(double value, int decimals, bool thousands)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // decimals is clamped to the range 0 to 18.
    if (decimals < 0)
        decimals = 0;
    if (decimals > 18)
        decimals = 18;
    // signbit also catches -0.0 and tiny negative values; the minus is only written when a nonzero
    // digit remains (see allZero).
    const bool neg = std::signbit(value);
    std::string d;
    int e = 0;
    ShortestDigits(std::fabs(value), d, e);
    // keep digits up to `decimals` places after the point
    int keep = e + decimals;
    if (keep < 0) {
        // keep below 0 means the value is under a tenth of the last place. For example, 0.0004
        // with decimals 2 has e -3, so keep is -1 and the result is "0.00".
        d = "0";
        e = 1;
    } else if (keep == 0) {
        // only the first digit decides: it rounds to 10^-decimals or to 0
        if (d[0] >= '5') {
            d = "1";
            // For example, 0.005 with decimals 2 gives d "1" and e -1, which lays out as "0.01".
            e = 1 - decimals;
        } else {
            d = "0";
            e = 1;
        }
    } else {
        RoundDigits(d, e, keep);
    }
    // build integer and fraction parts from d (0.d * 10^e)
    std::string intPart, fracPart;
    for (int pos = 0; pos < e; ++pos)
        intPart.push_back(pos < static_cast<int>(d.size()) ? d[pos] : '0');
    if (intPart.empty())
        intPart = "0";
    for (int k = 0; k < decimals; ++k) {
        const int pos = e + k;
        // A negative position gives the fraction's leading zeros.
        fracPart.push_back(pos >= 0 && pos < static_cast<int>(d.size()) ? d[pos] : '0');
    }
    // A negative value that rounds to zero shows no minus: -0.001 with decimals 2 gives "0.00".
    const bool allZero = intPart.find_first_not_of('0') == std::string::npos &&
                         fracPart.find_first_not_of('0') == std::string::npos;
    QString out;
    if (neg && !allZero)
        out += QLatin1Char('-');
    if (thousands) {
        const QChar sep = GetThousandSeparator();
        for (size_t i = 0; i < intPart.size(); ++i) {
            // A separator goes before each group of three counted from the right: "1234567"
            // becomes "1 234 567" when the separator is a space.
            if (i > 0 && (intPart.size() - i) % 3 == 0)
                out += sep;
            out += QLatin1Char(intPart[i]);
        }
    } else {
        out += QString::fromLatin1(intPart.data(), static_cast<qsizetype>(intPart.size()));
    }
    if (decimals > 0) {
        out += GetDecimalSeparator();
        out += QString::fromLatin1(fracPart.data(), static_cast<qsizetype>(fracPart.size()));
    }
    return out;
}

QString ExpText(double value, int precision)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // A precision outside 1 to 18 falls back to 15.
    if (precision <= 0 || precision > 18)
        precision = 15;
    // Zero of either sign gets no minus.
    const bool neg = std::signbit(value) && value != 0;
    std::string d;
    int e = 0;
    ShortestDigits(std::fabs(value), d, e);
    RoundDigits(d, e, precision);
    // The mantissa always has exactly precision digits; for zero with precision 3 the result is
    // "0.00E+000".
    while (static_cast<int>(d.size()) < precision)
        d.push_back('0');
    // The digits stand for 0.d * 10^e, so the exponent after one leading digit is e - 1. For
    // example, 12345 with precision 3 gives "1.23E+004".
    int exp = value == 0 ? 0 : e - 1;
    QString out;
    if (neg)
        out += QLatin1Char('-');
    out += QLatin1Char(d[0]);
    if (precision > 1) {
        out += GetDecimalSeparator();
        out += QString::fromLatin1(d.data() + 1, precision - 1);
    }
    out += QLatin1Char('E');
    out += exp < 0 ? QLatin1Char('-') : QLatin1Char('+');
    out += QString::number(std::abs(exp)).rightJustified(3, QLatin1Char('0'));
    return out;
}

QString GeneralText(double value, int precision)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (precision <= 0 || precision > 18)
        precision = 15;
    // Zero of either sign is simply "0".
    if (value == 0)
        return QStringLiteral("0");
    const bool neg = std::signbit(value);
    std::string d;
    int e = 0;
    ShortestDigits(std::fabs(value), d, e);
    RoundDigits(d, e, precision);
    // Trailing zeros are dropped, so 2.50 prints as "2.5".
    while (d.size() > 1 && d.back() == '0')
        d.pop_back();
    QString out;
    if (neg)
        out += QLatin1Char('-');
    // Scientific form is used when there are more integer digits than the precision or the value
    // is below 0.0001. For example, 0.0001 (e -3) prints "0.0001", while 0.00001 (e -4) prints
    // "1E-05".
    if (e > precision || e < -3) {
        out += QLatin1Char(d[0]);
        if (d.size() > 1) {
            out += GetDecimalSeparator();
            out += QString::fromLatin1(d.data() + 1, static_cast<qsizetype>(d.size() - 1));
        }
        const int exp = e - 1;
        out += QLatin1Char('E');
        out += exp < 0 ? QLatin1Char('-') : QLatin1Char('+');
        // The exponent has at least two digits here, against three in ExpText.
        out += QString::number(std::abs(exp)).rightJustified(2, QLatin1Char('0'));
        return out;
    }
    std::string ip, fp;
    for (int pos = 0; pos < e; ++pos)
        ip.push_back(pos < static_cast<int>(d.size()) ? d[pos] : '0');
    if (ip.empty())
        ip = "0";
    if (e < 0)
        fp.append(static_cast<size_t>(-e), '0');
    for (int pos = std::max(e, 0); pos < static_cast<int>(d.size()); ++pos)
        fp.push_back(d[pos]);
    out += QString::fromLatin1(ip.data(), static_cast<qsizetype>(ip.size()));
    if (!fp.empty()) {
        out += GetDecimalSeparator();
        out += QString::fromLatin1(fp.data(), static_cast<qsizetype>(fp.size()));
    }
    return out;
}

[[noreturn]] void BadFormat(const QString& fmt)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
}

} // namespace

QChar GetDecimalSeparator()
{
    InitFromLocale();
    return QChar(gDecimal.load());
}

void SetDecimalSeparator(QChar c)
{
    InitFromLocale();
    gDecimal.store(c.unicode());
}

QChar GetThousandSeparator()
{
    InitFromLocale();
    return QChar(gThousand.load());
}

void SetThousandSeparator(QChar c)
{
    InitFromLocale();
    gThousand.store(c.unicode());
}

QString FormatFixed(double value, int decimals)
{
    return FixedText(value, decimals, false);
}

QString FormatList(const QString& fmt, std::initializer_list<FormatArg> args)
{
    // next is the argument cursor. Each "*" and each specifier advance it, and an "index:" prefix
    // moves it.
    const FormatArg* a = args.begin();
    const int count = static_cast<int>(args.size());
    int next = 0;
    QString out;
    const qsizetype n = fmt.size();
    qsizetype i = 0;
    auto takeInt = [&]() -> int {
        // A "*" must take an Int argument; an unsigned argument is refused.
        if (next >= count || a[next].FKind != FormatArg::Kind::Int)
            BadFormat(fmt);
        return static_cast<int>(a[next++].FInt);
    };
    while (i < n) {
        const QChar c = fmt.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= n)
            BadFormat(fmt);
        if (fmt.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // [index:]
        qsizetype j = i;
        int number = -1;
        // Returns -1 when there are no digits. Values are capped at 100000 so that a width cannot
        // ask for huge padding.
        auto readNumber = [&](qsizetype& p) -> int {
            if (p < n && fmt.at(p) == QLatin1Char('*')) {
                ++p;
                return takeInt();
            }
            int v = -1;
            while (p < n && fmt.at(p).isDigit()) {
                v = (v < 0 ? 0 : v) * 10 + fmt.at(p).digitValue();
                if (v > 100000)
                    BadFormat(fmt);
                ++p;
            }
            return v;
        };
        while (j < n && fmt.at(j).isDigit()) {
            number = (number < 0 ? 0 : number) * 10 + fmt.at(j).digitValue();
            if (number > 100000)
                BadFormat(fmt);
            ++j;
        }
        // "n:" moves the cursor to argument n, and ":" alone moves it to 0. For example, "%1:s
        // %0:s" with "a" and "b" gives "b a".
        if (j < n && fmt.at(j) == QLatin1Char(':')) {
            if (number < 0)
                number = 0;
            next = number;
            ++j;
            number = -1;
        } else {
            // Without a colon the digits are read again as the width.
            j = i; // not an index: reread
            number = -1;
        }
        bool left = false;
        if (j < n && fmt.at(j) == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        int width = readNumber(j);
        int prec = -1;
        if (j < n && fmt.at(j) == QLatin1Char('.')) {
            ++j;
            prec = readNumber(j);
            // A "." with no digits means precision 0.
            if (prec < 0)
                prec = 0;
        }
        if (j >= n)
            BadFormat(fmt);
        // The type letter is matched in any letter case, so "%D" works like "%d".
        const QChar type = fmt.at(j).toLower();
        i = j + 1;
        if (next >= count)
            BadFormat(fmt);
        const FormatArg& arg = a[next++];
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            bool neg = false;
            uint64_t mag = 0;
            if (arg.FKind == FormatArg::Kind::Int) {
                neg = arg.FInt < 0;
                // Negating through unsigned arithmetic keeps INT64_MIN from overflowing.
                mag = neg ? (~static_cast<uint64_t>(arg.FInt) + 1u) : static_cast<uint64_t>(arg.FInt);
                if (type == QLatin1Char('u') && neg) {
                    neg = false;
                    // "%u" of a negative Int shows its low 32 bits: -1 gives "4294967295".
                    mag = static_cast<uint32_t>(arg.FInt);
                }
            } else if (arg.FKind == FormatArg::Kind::UInt) {
                mag = arg.FUInt;
            } else {
                BadFormat(fmt);
            }
            QString digits = QString::number(mag);
            if (prec > digits.size())
                digits = digits.rightJustified(prec, QLatin1Char('0'));
            piece = neg ? QLatin1Char('-') + digits : digits;
            break;
        }
        case 'x': {
            uint64_t v = 0;
            if (arg.FKind == FormatArg::Kind::Int)
                v = static_cast<uint64_t>(arg.FInt);
            else if (arg.FKind == FormatArg::Kind::UInt)
                v = arg.FUInt;
            else
                BadFormat(fmt);
            // A negative value in the int32 range prints as 8 hex digits (-1 gives "FFFFFFFF");
            // one below that range prints all 64 bits.
            if (arg.FKind == FormatArg::Kind::Int && arg.FInt < 0 && arg.FInt >= INT32_MIN)
                v = static_cast<uint32_t>(arg.FInt);
            piece = QString::number(v, 16).toUpper();
            if (prec > piece.size())
                piece = piece.rightJustified(prec, QLatin1Char('0'));
            break;
        }
        case 'f':
        case 'n':
        case 'e':
        case 'g': {
            double v = 0;
            if (arg.FKind == FormatArg::Kind::Float)
                v = arg.FFloat;
            else
                BadFormat(fmt);
            if (type == QLatin1Char('f'))
                piece = FixedText(v, prec < 0 ? 2 : prec, false);
            else if (type == QLatin1Char('n'))
                piece = FixedText(v, prec < 0 ? 2 : prec, true);
            else if (type == QLatin1Char('e'))
                piece = ExpText(v, prec);
            else
                piece = GeneralText(v, prec);
            break;
        }
        case 's': {
            if (arg.FKind != FormatArg::Kind::Str)
                BadFormat(fmt);
            piece = arg.FStr;
            // For strings the precision is a maximum length.
            if (prec >= 0 && piece.size() > prec)
                piece.truncate(prec);
            break;
        }
        case 'p': {
            if (arg.FKind != FormatArg::Kind::Ptr)
                BadFormat(fmt);
            // A pointer is always 16 upper-case hex digits.
            piece = QString::number(arg.FUInt, 16).toUpper().rightJustified(16, QLatin1Char('0'));
            break;
        }
        default:
            BadFormat(fmt);
        }
        // Width only pads with spaces and never cuts; "-" pads on the right.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width, QLatin1Char(' ')) : piece.rightJustified(width, QLatin1Char(' '));
        out += piece;
    }
    return out;
}
