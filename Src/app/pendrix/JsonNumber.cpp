#include "JsonNumber.h"

#include <openssl/bn.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace {

// The digits of an integer's text without its sign.
std::string_view Digits(std::string_view Integer)
{
    return Integer.substr(!Integer.empty() && Integer[0] == '-');
}

bool IsZeroInteger(std::string_view Integer)
{
    return Digits(Integer) == "0";
}

bool IsNegativeInteger(std::string_view Integer)
{
    return !Integer.empty() && Integer[0] == '-' && !IsZeroInteger(Integer);
}

// Magnitudes of two integers' digit texts (JSON writes no leading zeros).
int CompareMagnitudes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

int CompareIntegers(std::string_view a, std::string_view b)
{
    const bool negA = IsNegativeInteger(a), negB = IsNegativeInteger(b);
    if (negA != negB)
        return negA ? -1 : 1;
    const int c = CompareMagnitudes(Digits(a), Digits(b));
    return negA ? -c : c;
}

// The exact decimal text of a double that holds an integer.
std::string IntegerText(double Integral)
{
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, "%.0f", Integral);
    return std::string(buffer, size_t(n));
}

int CompareIntegerWithDouble(std::string_view Integer, double d)
{
    if (std::isinf(d))
        return d > 0 ? -1 : 1;
    const double whole = std::floor(d);
    int64_t i = 0;
    if (Integer.size() <= 18 && std::fabs(whole) < 0x1p62 &&
        std::from_chars(Integer.data(), Integer.data() + Integer.size(), i).ec == std::errc()) {
        const int64_t w = int64_t(whole);
        if (i != w)
            return i < w ? -1 : 1;
        return d > whole ? -1 : 0;
    }
    if (const int c = CompareIntegers(Integer, IntegerText(whole)))
        return c;
    return d > whole ? -1 : 0;
}

// The digits of an integer of at most 64 bits.
bool SmallMagnitude(std::string_view Digits, uint64_t& Value)
{
    return std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value).ec == std::errc();
}

// Calls Step(value, scale) for Digits 19 at a time: their value and 10 to
// the power of their count.
template <class TStep> void InChunks(std::string_view Digits, TStep Step)
{
    for (size_t at = 0; at < Digits.size();) {
        const size_t n = std::min<size_t>(19, Digits.size() - at);
        uint64_t chunk = 0, scale = 1;
        for (size_t i = 0; i < n; ++i) {
            chunk = chunk * 10 + uint64_t(Digits[at + i] - '0');
            scale *= 10;
        }
        Step(chunk, scale);
        at += n;
    }
}

// Digits (no sign) modulo M (above zero).
uint64_t ModSmall(std::string_view Digits, uint64_t M)
{
    unsigned __int128 r = 0;
    InChunks(Digits, [&](uint64_t chunk, uint64_t scale) { r = (r * scale + chunk) % M; });
    return uint64_t(r);
}

// 10 to the power K, modulo M (above zero).
uint64_t PowerOfTenMod(uint64_t K, uint64_t M)
{
    unsigned __int128 result = 1 % M, base = 10 % M;
    for (; K; K >>= 1) {
        if (K & 1)
            result = result * base % M;
        base = base * base % M;
    }
    return uint64_t(result);
}

struct TBnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};

// True when B divides A times 10 to the power K (digit texts, B not zero).
bool Divides(std::string_view B, std::string_view A, uint64_t K)
{
    uint64_t small = 0;
    if (SmallMagnitude(B, small)) {
        const unsigned __int128 r = ModSmall(A, small);
        return r * PowerOfTenMod(K, small) % small == 0;
    }
    // A divisor beyond 64 bits: A's remainder carried through its digits
    // as a big number below B, then times 10^K modulo B.
    using TBn = std::unique_ptr<BIGNUM, TBnFree>;
    TBn divisor(BN_new()), r(BN_new()), power(BN_new()), ten(BN_new()), exponent(BN_new());
    std::unique_ptr<BN_CTX, TBnFree> ctx(BN_CTX_new());
    BIGNUM* b = divisor.get();
    if (!b || !r || !power || !ten || !exponent || !ctx || !BN_dec2bn(&b, std::string(B).c_str()) ||
        !BN_set_word(ten.get(), 10) || !BN_set_word(exponent.get(), K))
        throw std::bad_alloc();
    BN_zero(r.get());
    InChunks(A, [&](uint64_t chunk, uint64_t scale) {
        if (!BN_mul_word(r.get(), scale) || !BN_add_word(r.get(), chunk) || !BN_mod(r.get(), r.get(), b, ctx.get()))
            throw std::bad_alloc();
    });
    if (!BN_mod_exp(power.get(), ten.get(), exponent.get(), b, ctx.get()) ||
        !BN_mod_mul(r.get(), r.get(), power.get(), b, ctx.get()))
        throw std::bad_alloc();
    return BN_is_zero(r.get());
}

// A number's value as Digits times 10 to the power Exponent, Digits without
// sign and without zeros at either end ("0" for zero). An integer is taken
// as written; another number as its double, written as the shortest
// decimal that reads back to it.
struct TDecimal {
    std::string_view Digits;
    int64_t Exponent = 0;
    char Buffer[40];

    TDecimal(const TDecimal&) = delete;
    TDecimal& operator=(const TDecimal&) = delete;
    explicit TDecimal(const TJsonNumber& n)
    {
        if (n.Integer) {
            Digits = ::Digits(n.Text);
        } else {
            const auto [end, error] = std::to_chars(Buffer, Buffer + sizeof Buffer, std::fabs(n.Value));
            (void)error; // 40 characters hold any double
            const std::string_view text(Buffer, size_t(end - Buffer));
            const size_t e = std::min(text.find('e'), text.size());
            if (e < text.size()) {
                const std::string_view power = text.substr(e + 1 + (text[e + 1] == '+'));
                int value = 0;
                std::from_chars(power.data(), power.data() + power.size(), value);
                Exponent = value;
            }
            // The digits, the point taken out in place.
            char* out = Buffer;
            for (size_t i = 0; i < e; ++i) {
                if (text[i] == '.')
                    Exponent -= int64_t(e - i - 1);
                else
                    *out++ = text[i];
            }
            Digits = std::string_view(Buffer, size_t(out - Buffer));
        }
        const size_t first = Digits.find_first_not_of('0');
        if (first == std::string_view::npos) {
            Digits = "0";
            Exponent = 0;
            return;
        }
        Digits.remove_prefix(first);
        const size_t last = Digits.find_last_not_of('0');
        Exponent += int64_t(Digits.size() - last - 1);
        Digits = Digits.substr(0, last + 1);
    }
};

} // namespace

TJsonNumber TJsonNumber::Of(std::string_view Text)
{
    TJsonNumber n;
    n.Text = Text;
    n.Integer = Text.find_first_of(".eE") == std::string_view::npos;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), n.Value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Beyond the range of a double: the digits before the point of the
        // first significant one, plus the exponent, tell above from below.
        const bool negative = !Text.empty() && Text[0] == '-';
        const size_t exponentAt = std::min(Text.find_first_of("eE"), Text.size());
        const std::string_view mantissa = Text.substr(negative, exponentAt - negative);
        const size_t point = std::min(mantissa.find('.'), mantissa.size());
        const size_t first = mantissa.find_first_of("123456789");
        long long magnitude = 0;
        if (first != std::string_view::npos)
            magnitude = first < point ? (long long)(point - first) : -(long long)(first - point - 1);
        if (exponentAt < Text.size()) {
            const std::string_view e = Text.substr(exponentAt + 1);
            const bool down = !e.empty() && e[0] == '-';
            long long value = 0;
            for (char c : e.substr(!e.empty() && (e[0] == '-' || e[0] == '+')))
                value = std::min<long long>(value * 10 + (c - '0'), 1'000'000'000'000LL);
            magnitude += down ? -value : value;
        }
        const double size = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        n.Value = negative ? -size : size;
    }
    return n;
}

bool TJsonNumber::IsZero() const
{
    return Integer ? IsZeroInteger(Text) : Value == 0;
}

bool TJsonNumber::IsNegative() const
{
    return Integer ? IsNegativeInteger(Text) : Value < 0;
}

int Compare(const TJsonNumber& a, const TJsonNumber& b)
{
    if (a.Integer && b.Integer)
        return CompareIntegers(a.Text, b.Text);
    if (a.Integer)
        return CompareIntegerWithDouble(a.Text, b.Value);
    if (b.Integer)
        return -CompareIntegerWithDouble(b.Text, a.Value);
    return (a.Value > b.Value) - (a.Value < b.Value);
}

bool IsMultipleOf(const TJsonNumber& X, const TJsonNumber& M)
{
    if (!X.Integer && !std::isfinite(X.Value))
        return false;
    if (X.IsZero())
        return true;
    if (!M.Integer && std::isinf(M.Value))
        return false;
    const TDecimal x(X), m(M);
    // x = a * 10^p, m = b * 10^q, neither a nor b ending in zero: x / m is
    // an integer when b divides a * 10^(p - q); never for p < q, as b * 10
    // would then divide a.
    if (x.Exponent < m.Exponent || m.Digits == "0")
        return false;
    return Divides(m.Digits, x.Digits, uint64_t(x.Exponent - m.Exponent));
}
