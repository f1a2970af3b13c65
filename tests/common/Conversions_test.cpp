/*
 * Tests TConverter and the calendar helpers: date-time texts in the "YYYY-MM-DD HH:NN:SS[,ZZZ]"
 * form and their parsing, UTC texts and time zones, grouped integers, fixed-width padding, amounts
 * in hundredths that use a settable decimal separator, printable notation for control characters,
 * swaps of Polish letters between code pages, hex and Base64 codecs and byte-range helpers.
 * Wherever there is an independent reference the results are compared with it: QDate for the
 * calendar, QDateTime for time zones and Qt's Base64 codec. Error cases check the exception class
 * and its Polish message. A TDateTime counts days from 1899-12-30, with the time of day as its
 * fraction.
 */
#include "common/Conversions.h"

#include "common/UnitText.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTimeZone>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

// The amount tests need ',' as separator; SetUp saves the current one and TearDown puts it back,
// so later tests do not inherit the change.
class DecimalSeparator : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSaved = GetDecimalSeparator();
        SetDecimalSeparator(QLatin1Char(','));
    }
    void TearDown() override { SetDecimalSeparator(FSaved); }
    QChar FSaved;
};

// A refused date records a test failure and returns 0, which the caller then sees as day zero.
TDateTime DT(int y, int m, int d, int h = 0, int n = 0, int s = 0, int z = 0)
{
    TDateTime v = 0;
    TDateTimeParts p{y, m, d, h, n, s, z};
    EXPECT_TRUE(TryEncodeDateTime(p, v));
    return v;
}

// Returns the message of any Exception that f throws, or a marker text when nothing is thrown, so
// a missing exception shows up as a mismatch in EXPECT_EQ.
QString ExceptionMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

// ---------------------------------------------------------------------------
// Date-time texts

TEST(ConversionsDateTime, DateTimeToStrFormsAndUnknown)
{
    // Zero reads as an unknown date only when the third argument is true; when it is false it is
    // shown as day zero.
    EXPECT_EQ(TConverter::DateTimeToStr(0, false, true), QStringLiteral("Nieznana data i czas"));
    EXPECT_EQ(TConverter::DateTimeToStr(0, false, false), QStringLiteral("1899-12-30 00:00:00"));
    const TDateTime v = DT(2024, 1, 5, 10, 20, 30, 123);
    EXPECT_EQ(TConverter::DateTimeToStr(v, false, true), QStringLiteral("2024-01-05 10:20:30"));
    // The second argument adds the milliseconds after a comma.
    EXPECT_EQ(TConverter::DateTimeToStr(v, true, true), QStringLiteral("2024-01-05 10:20:30,123"));
    // Values that are no date at all do not crash.
    EXPECT_EQ(TConverter::DateTimeToStr(std::nan(""), true, false), QStringLiteral("Nieznana data i czas"));
    EXPECT_EQ(TConverter::DateTimeToStr(std::numeric_limits<double>::infinity(), true, false),
              QStringLiteral("Nieznana data i czas"));
}

TEST(ConversionsDateTime, SplittingRoundsToWholeMilliseconds)
{
    // 10:20:30.9996 lies nearer to 10:20:31.000 than to 10:20:30.999.
    const TDateTime base = DT(2024, 1, 5);
    // The fraction of a day for 10:20:30.9996; rounding to whole milliseconds gives 31.000 instead
    // of 30.999.
    const double t = (10 * 3600 + 20 * 60 + 30.9996) / 86400.0;
    EXPECT_EQ(TConverter::DateTimeToStr(base + t, true, false), QStringLiteral("2024-01-05 10:20:31,000"));
    // Without milliseconds the seconds are also shown rounded (31), not cut off to 30.
    EXPECT_EQ(TConverter::DateTimeToStr(base + t, false, false), QStringLiteral("2024-01-05 10:20:31"));
    // The last half millisecond of a day rolls over to the next day.
    EXPECT_EQ(TConverter::DateTimeToStr(base + 1 - 0.4 / 86400000.0, true, false),
              QStringLiteral("2024-01-06 00:00:00,000"));
    // A value one ulp below a whole millisecond keeps that millisecond.
    const TDateTime v = DT(2024, 12, 31, 23, 59, 59, 7);
    // nextafter toward zero gives a value just below 59,007; rounding keeps 007 where cutting off
    // would show 006.
    EXPECT_EQ(TConverter::DateTimeToStr(std::nextafter(v, 0.0), true, false),
              QStringLiteral("2024-12-31 23:59:59,007"));
    // Every millisecond of a second survives the round trip.
    for (int z = 0; z < 1000; ++z) {
        const TDateTime x = DT(2031, 7, 14, 8, 9, 10, z);
        EXPECT_EQ(TConverter::DateTimeToStr(x, true, false), QStringLiteral("2031-07-14 08:09:10,%1").arg(z, 3, 10, QLatin1Char('0')));
    }
}

TEST(ConversionsDateTime, StrToDateTimeReadsBothFormsAndIgnoresSeparators)
{
    const TDateTime expected = DT(2024, 1, 5, 10, 20, 30);
    // The characters between the fields are not checked, so "/" and "." pass as well as "-" and
    // ":", and ",000" is optional.
    for (const char* text : {"2024-01-05 10:20:30", "2024-01-05 10:20:30,000", "2024/01/05 10.20.30"})
        EXPECT_EQ(TConverter::StrToDateTime(QString::fromLatin1(text)), expected) << text;
    EXPECT_EQ(TConverter::StrToDateTime(QStringLiteral("2024-01-05 10:20:30,123")),
              DT(2024, 1, 5, 10, 20, 30, 123));
    // The unknown text, with or without a final '.', reads as 0; a lower-case "nieznana" is
    // refused further below.
    EXPECT_EQ(TConverter::StrToDateTime(QStringLiteral("Nieznana data i czas")), 0);
    EXPECT_EQ(TConverter::StrToDateTime(QStringLiteral("Nieznana data i czas.")), 0);
    // Round trip over the whole range of years.
    for (int y : {1, 999, 1899, 1900, 2000, 2024, 9999}) {
        const TDateTime v = DT(y, 2, 28, 23, 59, 59, 999);
        EXPECT_EQ(TConverter::StrToDateTime(TConverter::DateTimeToStr(v, true, false)), v) << y;
    }
}

TEST(ConversionsDateTime, StrToDateTimeErrorsNameTheFormat)
{
    struct Case {
        QString Text;
        QString Message;
    };
    // The message names the ZZZ form when the text has a comma or is empty, and the plain form
    // otherwise; a CR in the text is shown as <CR>.
    const Case cases[] = {
        {QStringLiteral("2024-02-30 10:00:00"),
         QStringLiteral("Nie powiodła się konwersja tekstu \"2024-02-30 10:00:00\" do daty i czasu w formacie "
                        "YYYY-MM-DD HH:NN:SS.")},
        {QStringLiteral("2024-01-05 10:20:30,"),
         QStringLiteral("Nie powiodła się konwersja tekstu \"2024-01-05 10:20:30,\" do daty i czasu w formacie "
                        "YYYY-MM-DD HH:NN:SS,ZZZ.")},
        {QString(), QStringLiteral("Nie powiodła się konwersja tekstu \"\" do daty i czasu w formacie "
                                   "YYYY-MM-DD HH:NN:SS,ZZZ.")},
        {QStringLiteral("2024-01-05 10:20:3\r"),
         QStringLiteral("Nie powiodła się konwersja tekstu \"2024-01-05 10:20:3<CR>\" do daty i czasu w formacie "
                        "YYYY-MM-DD HH:NN:SS.")},
        {QStringLiteral("2024-01-05 24:00:00"), {}},
        {QStringLiteral("2024-13-05 10:00:00"), {}},
        {QStringLiteral("0000-01-05 10:00:00"), {}},
        {QStringLiteral("2024-01-05 10:60:00,000"), {}},
        {QStringLiteral("2024-01-05 10:00:00,1x3"), {}},
        {QStringLiteral("2024-01-05 -1:00:00"), {}},
        {QStringLiteral("nieznana data i czas"), {}},
    };
    // Rows with no message check only that the exception class is thrown.
    for (const Case& c : cases) {
        try {
            TConverter::StrToDateTime(c.Text);
            ADD_FAILURE() << "no exception for " << c.Text.toStdString();
        } catch (const EInvalidDateTimeText& e) {
            if (!c.Message.isEmpty()) {
                EXPECT_EQ(e.Message(), c.Message);
            }
            EXPECT_STREQ(e.ClassName(), "EInvalidDateTimeText");
        }
    }
}

TEST(ConversionsDateTime, TryParsersOfDatesAndTimes)
{
    // 42 is a marker value that lets the test see whether the output was left untouched on
    // failure.
    TDateTime v = 42;
    EXPECT_TRUE(TConverter::TryStrToDate(QStringLiteral("2024-02-29"), v));
    EXPECT_EQ(v, DT(2024, 2, 29));
    v = 42;
    EXPECT_FALSE(TConverter::TryStrToDate(QStringLiteral("2023-02-29"), v));
    EXPECT_FALSE(TConverter::TryStrToDate(QStringLiteral("2023-02"), v));
    EXPECT_EQ(v, 42); // untouched on failure

    // The compressed date is YYMMDD, so "240105" is 2024-01-05.
    EXPECT_TRUE(TConverter::TryCompressedStrToDate(QStringLiteral("240105"), v));
    EXPECT_EQ(v, DT(2024, 1, 5));
    EXPECT_FALSE(TConverter::TryCompressedStrToDate(QStringLiteral("241305"), v));

    // One millisecond as a fraction of a day; 10:20:30,123 is 37230123 ms.
    const double ms = 1.0 / 86400000.0;
    EXPECT_TRUE(TConverter::TryStrToTime(QStringLiteral("10:20:30,123"), v));
    EXPECT_DOUBLE_EQ(v, (((10 * 60 + 20) * 60 + 30) * 1000 + 123) * ms);
    v = 42;
    EXPECT_FALSE(TConverter::TryStrToTime(QStringLiteral("10:20:30"), v)); // milliseconds required
    EXPECT_FALSE(TConverter::TryStrToTime(QStringLiteral("24:00:00,000"), v));
    EXPECT_EQ(v, 42);

    // Compressed times take six digits or nine digits with milliseconds; five digits are refused.
    EXPECT_TRUE(TConverter::TryCompressedStrToTime(QStringLiteral("102030"), v));
    EXPECT_DOUBLE_EQ(v, ((10 * 60 + 20) * 60 + 30) * 1000 * ms);
    EXPECT_TRUE(TConverter::TryCompressedStrToTime(QStringLiteral("102030123"), v));
    EXPECT_DOUBLE_EQ(v, (((10 * 60 + 20) * 60 + 30) * 1000 + 123) * ms);
    EXPECT_FALSE(TConverter::TryCompressedStrToTime(QStringLiteral("1020301x3"), v));
    EXPECT_FALSE(TConverter::TryCompressedStrToTime(QStringLiteral("10203"), v)); // no milliseconds
    EXPECT_FALSE(TConverter::TryCompressedStrToTime(QString(), v));
}

TEST(ConversionsDateTime, FileNameForm)
{
    const QString t = QStringLiteral("2024-01-05 10:20:30,123");
    const QString f = TConverter::DateTimeStrToFileNameStr(t);
    // Each ':' becomes U+00B7 so the text can be used in a file name; the reverse conversion
    // restores the colons.
    EXPECT_EQ(f, QStringLiteral("2024-01-05 10\u00B720\u00B730,123"));
    EXPECT_EQ(TConverter::FileNameStrToDateTimeStr(f), t);
}

TEST(ConversionsDateTime, UTCTexts)
{
    // The result keeps the written fields without shifting them by a time zone, and the trailing Z
    // is optional.
    EXPECT_EQ(TConverter::UTCStrToLocalTime(QStringLiteral("2024-05-01T10:20:30.123Z")),
              DT(2024, 5, 1, 10, 20, 30, 123));
    EXPECT_EQ(TConverter::UTCStrToLocalTime(QStringLiteral("2024-05-01T10:20:30.123")),
              DT(2024, 5, 1, 10, 20, 30, 123));
    // Refused: a text without milliseconds, an empty text and hour 25; the message quotes the
    // text.
    for (const char* bad : {"2024-05-01T10:20:30Z", "", "2024-05-01T25:20:30.123Z"}) {
        try {
            TConverter::UTCStrToLocalTime(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const EInvalidUTCTimeStr& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Nie powiodła się konwersja tekstu \"%1\" do daty i czasu.")
                                       .arg(QString::fromLatin1(bad)));
        }
    }
    EXPECT_THROW(TConverter::UTCStrToSystemTime(QStringLiteral("x")), EInvalidUTCTimeStr);
}

TEST(ConversionsDateTime, UTCToSystemTimeFollowsTheSystemZone)
{
    // Independent: Qt's own conversion of the same instant.
    for (const TDateTime utc : {DT(2024, 1, 15, 12, 0, 0), DT(2024, 7, 15, 12, 0, 0, 250)}) {
        TDateTimeParts p;
        ASSERT_TRUE(TryDecodeDateTime(utc, p));
        // Qt converts the same UTC instant to the system zone, and its text is the expected
        // result.
        const QDateTime q(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second, p.Millisecond),
                          QTimeZone::utc());
        const QDateTime local = q.toTimeZone(QTimeZone::systemTimeZone());
        const QString expected = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
        EXPECT_EQ(TConverter::DateTimeToStr(TConverter::UTCToSystemTime(utc), true, false), expected);
    }
    const double nan = std::nan("");
    // NaN passes through the zone conversion unchanged.
    EXPECT_TRUE(std::isnan(TConverter::UTCToSystemTime(nan)));
}

TEST(ConversionsDateTime, UTCToSystemTimeAppliesDaylightSavingOfTheDate)
{
    const QByteArray saved = qgetenv("TZ");
    // tzset makes the C library reread TZ, so the zone change takes effect in this process.
    qputenv("TZ", "Europe/Warsaw");
    tzset();
    // Warsaw is UTC+1 in January, and UTC+2 in July, where 23:30 becomes 01:30 of the next day.
    EXPECT_EQ(TConverter::DateTimeToStr(TConverter::UTCToSystemTime(DT(2024, 1, 15, 12, 0, 0)), true, false),
              QStringLiteral("2024-01-15 13:00:00,000"));
    EXPECT_EQ(TConverter::DateTimeToStr(TConverter::UTCStrToSystemTime(QStringLiteral("2024-07-15T23:30:00.500Z")),
                                        true, false),
              QStringLiteral("2024-07-16 01:30:00,500"));
    // TZ is restored and tzset called again, so later tests see the original zone.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

TEST(ConversionsDateTime, ValuesBeforeDayZeroKeepTheTimeAsMagnitude)
{
    // The integral part is the day, the fraction's magnitude the time of day.
    EXPECT_EQ(TConverter::DateTimeToStr(-1.25, false, false), QStringLiteral("1899-12-29 06:00:00"));
    EXPECT_EQ(TConverter::StrToDateTime(QStringLiteral("1899-12-29 06:00:00")), -1.25);
    // -0.5 has integral part 0, so it is day zero at 12:00.
    EXPECT_EQ(TConverter::DateTimeToStr(-0.5, false, false), QStringLiteral("1899-12-30 12:00:00"));
}

// ---------------------------------------------------------------------------
// Numbers and fixed-width texts

TEST(ConversionsDateTime, CalendarAgreesWithQDate)
{
    // Every day of the years 1 to 9999 and a spread over the whole range,
    // years before 1 included (QDate has no year 0), decoded as QDate
    // counts them; every date of those years that QDate takes is encoded to
    // its day and every other one refused.
    constexpr int64_t JulianDayOfZero = 2415019;
    // Decodes a day number and checks year, month and day against QDate's view of the same day.
    auto same = [](int64_t day) {
        TDateTimeParts p;
        const QDate q = QDate::fromJulianDay(day + JulianDayOfZero);
        return TryDecodeDateTime(static_cast<double>(day), p) && p.Year == q.year() && p.Month == q.month() &&
               p.Day == q.day();
    };
    const int64_t first = QDate(1, 1, 1).toJulianDay() - JulianDayOfZero;
    const int64_t last = QDate(9999, 12, 31).toJulianDay() - JulianDayOfZero;
    int64_t wrong = 0;
    // Every day from 800 days before year 1 to 800 days after 9999 is checked one by one.
    for (int64_t day = first - 800; day <= last + 800; ++day)
        wrong += !same(day);
    // A prime step of 9973 days spreads about 200000 samples over plus and minus a billion days.
    for (int64_t day = -1000000000; day <= 1000000000; day += 9973)
        wrong += !same(day);
    EXPECT_EQ(wrong, 0);
    // The years cover century leap rules (1900 and 2100 are not leap years, 2000 and 2400 are) and
    // 1582; months 0 and 13 and days 0 and 32 must be refused.
    for (int y : {1, 2, 3, 4, 100, 1582, 1899, 1900, 2000, 2023, 2024, 2100, 2400, 9999})
        for (int m = 0; m <= 13; ++m)
            for (int d = 0; d <= 32; ++d) {
                TDateTime v = -1;
                const bool valid = QDate(y, m, d).isValid();
                ASSERT_EQ(TryEncodeDate(y, m, d, v), valid) << y << "-" << m << "-" << d;
                if (valid)
                    ASSERT_EQ(v, double(QDate(y, m, d).toJulianDay() - JulianDayOfZero)) << y << "-" << m << "-" << d;
            }
}

TEST(ConversionsNumbers, IntToStrSep)
{
    // Groups of three digits are separated by spaces, and a lone sign is never separated from its
    // first group; int64 minimum is included because its magnitude has no positive int64.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},          {999, "999"},           {1234567, "1 234 567"},
        {-123456, "-123 456"}, {-1000, "-1 000"},  {1000, "1 000"},
        {-999, "-999"},    {2147483647, "2 147 483 647"},
        {std::numeric_limits<int64_t>::min(), "-9 223 372 036 854 775 808"},
    };
    for (auto [v, text] : cases)
        EXPECT_EQ(TConverter::IntToStrSep(v), QString::fromLatin1(text)) << v;
}

TEST(ConversionsNumbers, StrToStrLenAndIntToStrLen)
{
    struct Case {
        const char* S;
        int Len;
        TAlignment Align;
        bool Cut;
        const char* Expected;
    };
    // Odd padding in the centre puts the extra fill on the right ("*ab**"); Cut keeps the leftmost
    // Len characters for every alignment; a length of zero or less returns the text unchanged
    // unless Cut is set, in which case zero gives an empty text.
    const Case cases[] = {
        {"ab", 5, TAlignment::taCenter, false, "*ab**"},
        {"ab", 6, TAlignment::taCenter, false, "**ab**"},
        {"", 3, TAlignment::taCenter, false, "***"},
        {"abcdef", 4, TAlignment::taRightJustify, true, "abcd"},
        {"abcdef", 4, TAlignment::taRightJustify, false, "abcdef"},
        {"abcdef", 4, TAlignment::taCenter, true, "abcd"},
        {"ab", 4, TAlignment::taLeftJustify, false, "ab**"},
        {"ab", 4, TAlignment::taRightJustify, true, "**ab"},
        {"ab", 0, TAlignment::taLeftJustify, true, ""},
        {"ab", -3, TAlignment::taLeftJustify, false, "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TConverter::StrToStrLen(QString::fromLatin1(c.S), c.Len, c.Align, QLatin1Char('*'), c.Cut),
                  QString::fromLatin1(c.Expected))
            << c.S << " " << c.Len;
    EXPECT_EQ(TConverter::IntToStrLen(42, 5, QLatin1Char('0')), QStringLiteral("00042"));
    // The fill goes before the sign, and a number wider than the length is not cut.
    EXPECT_EQ(TConverter::IntToStrLen(-42, 5, QLatin1Char(' ')), QStringLiteral("  -42"));
    EXPECT_EQ(TConverter::IntToStrLen(123456, 3, QLatin1Char('0')), QStringLiteral("123456"));
}

TEST_F(DecimalSeparator, IntValueToAmountStr)
{
    // Amounts are in hundredths: 123456 gives "1234,56" and -5 gives "-0,05".
    const std::pair<int64_t, const char*> cases[] = {
        {123456, "1234,56"}, {-5, "-0,05"}, {0, "0,00"}, {100, "1,00"}, {-100, "-1,00"},
        // Beyond 32 bits: amounts are 64-bit.
        {int64_t(3000000000) * 100 + 1, "3000000000,01"},
        {std::numeric_limits<int64_t>::min(), "-92233720368547758,08"},
    };
    for (auto [v, text] : cases)
        EXPECT_EQ(TConverter::IntValueToAmountStr(v), QString::fromLatin1(text)) << v;
    // A new separator takes effect at once; TearDown restores the one saved in SetUp.
    SetDecimalSeparator(QLatin1Char('.'));
    EXPECT_EQ(TConverter::IntValueToAmountStr(123456), QStringLiteral("1234.56"));
}

TEST_F(DecimalSeparator, AmountStrToIntValueDef)
{
    // Exact decimal halves round to the even hundredth: 0,125 gives 12, 0,135 and 0,145 both give
    // 14, 0,285 gives 28, 0,295 gives 30 and 0,005 gives 0, while anything above a half rounds up
    // (0,0051 gives 1). Surrounding spaces, '+', a missing whole or fraction part and an exponent
    // are accepted.
    const std::pair<const char*, int64_t> cases[] = {
        {"12,34", 1234}, {"0,125", 12}, {"0,375", 38}, {"0,135", 14}, {"0,145", 14}, {"-0,125", -12},
        {"-0,375", -38}, {"12", 1200}, {" 12,5 ", 1250}, {",5", 50}, {"5,", 500}, {"+1,01", 101},
        {"1E2", 10000}, {"1,5e-1", 15}, {"0,1250000001", 13}, {"0,285", 28}, {"0,295", 30},
        {"30000000,01", 3000000001}, {"0,004", 0}, {"0,005", 0}, {"0,0051", 1},
        {"92233720368547758,07", std::numeric_limits<int64_t>::max()},
        {"-92233720368547758,08", std::numeric_limits<int64_t>::min()},
    };
    for (auto [text, v] : cases)
        EXPECT_EQ(TConverter::AmountStrToIntValueDef(QString::fromLatin1(text), -7), v) << text;
    // Each of these returns the given default: '.' when the separator is ',', grouping spaces, a
    // lone separator or sign, an incomplete exponent, trailing text, two separators and values
    // beyond int64.
    for (const char* bad : {"", "abc", "12.34", "1 234", ",", "-", "1e", "12,34x", "1,2,3",
                            "92233720368547758,08", "1e30"})
        EXPECT_EQ(TConverter::AmountStrToIntValueDef(QString::fromLatin1(bad), -7), -7) << bad;
}

TEST(ConversionsNumbers, SpacesAndNULs)
{
    EXPECT_EQ(TConverter::LeadingSpacesOf(QStringLiteral("  a b ")), QStringLiteral("  "));
    EXPECT_EQ(TConverter::TrailingSpacesOf(QStringLiteral("  a b   ")), QStringLiteral("   "));
    // Only ' ' counts as a space; a tab is not included.
    EXPECT_EQ(TConverter::LeadingSpacesOf(QStringLiteral("\ta")), QString());
    EXPECT_EQ(TConverter::TrailingSpacesOf(QStringLiteral("    ")), QStringLiteral("    "));
    const QChar nul(0);
    // NULs are removed from both ends only; the one between "a" and "b" stays.
    EXPECT_EQ(TConverter::TrimNUL(QString(3, nul)), QString());
    EXPECT_EQ(TConverter::TrimNUL(QString(nul) + QStringLiteral("a") + nul + QStringLiteral("b") + nul + nul),
              QStringLiteral("a") + nul + QStringLiteral("b"));
    EXPECT_EQ(TConverter::GetToNUL(QStringLiteral("ab") + nul + QStringLiteral("c")), QStringLiteral("ab"));
    EXPECT_EQ(TConverter::GetToNUL(QStringLiteral("abc")), QStringLiteral("abc"));
}

// ---------------------------------------------------------------------------
// Printable notation

TEST(ConversionsPrintable, StrToPrintable)
{
    const QChar stx(2), etx(3);
    // Control characters are written by name in angle brackets (a tab is <WCK>), while '{', DEL
    // and non-ASCII characters are written as <#$hex> without zero padding.
    EXPECT_EQ(TConverter::StrToPrintable(QString(stx) + QLatin1Char('A') + etx, false), QStringLiteral("<STX>A<ETX>"));
    EXPECT_EQ(TConverter::StrToPrintable(QStringLiteral("\t"), false), QStringLiteral("<WCK>"));
    EXPECT_EQ(TConverter::StrToPrintable(QStringLiteral("{"), false), QStringLiteral("<#$7B>"));
    EXPECT_EQ(TConverter::StrToPrintable(QStringLiteral("@"), false), QStringLiteral("@"));
    EXPECT_EQ(TConverter::StrToPrintable(QStringLiteral("\x7f"), false), QStringLiteral("<#$7F>"));
    EXPECT_EQ(TConverter::StrToPrintable(QStringLiteral("\u0105"), false), QStringLiteral("<#$105>"));
    EXPECT_EQ(TConverter::StrToPrintable(QStringLiteral("\u20AC"), true), QStringLiteral("<#$20AC>"));
    // With the second argument true, the CR here is written as a space while '{' is still written
    // in hex.
    EXPECT_EQ(TConverter::StrToPrintable(QStringLiteral("a\r{"), true), QStringLiteral("a <#$7B>"));
    EXPECT_EQ(TConverter::StrToPrintable(QString(QChar(0)) + QChar(31), false), QStringLiteral("<NUL><US>"));
}

TEST(ConversionsPrintable, PrintableToStr)
{
    const QChar stx(2), etx(3);
    // <RVI> reads as '@'. A tag with bad or missing hex is dropped and an unclosed tag drops the
    // rest of the text. Only the low 16 bits of a value are kept, so 1F600 gives U+F600 and -1
    // gives U+FFFF.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("<STX>A<ETX>"), QString(stx) + QLatin1Char('A') + etx},
        {QStringLiteral("<RVI>"), QStringLiteral("@")},
        {QStringLiteral("<#$41><#$42>"), QStringLiteral("AB")},
        {QStringLiteral("<#$ZZ>x"), QStringLiteral("x")},
        {QStringLiteral("<#$>x"), QStringLiteral("x")},
        {QStringLiteral("<#$41"), QString()},
        {QStringLiteral("a<#$41"), QStringLiteral("a")},
        {QStringLiteral("<#$105><#$1F600>"), QStringLiteral("\u0105\uF600")},
        {QStringLiteral("<SOH><SO><WCK>"), QStringLiteral("\x01\x0e\t")},
        {QStringLiteral("<#$-1>"), QStringLiteral("\uFFFF")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TConverter::PrintableToStr(text), expected) << text.toStdString();
}

TEST(ConversionsPrintable, RoundTripOfEveryCodeUnitBelow0x300)
{
    QString all;
    // '<' starts a tag in printable notation and is left out of the text; every other unit below
    // 0x300 must round-trip.
    for (int c = 0; c < 0x300; ++c)
        if (c != '<')
            all += QChar(char16_t(c));
    EXPECT_EQ(TConverter::PrintableToStr(TConverter::StrToPrintable(all, false)), all);
}

// ---------------------------------------------------------------------------
// Polish letters

TEST(ConversionsCodePageLetters, SwapsAndBack)
{
    EXPECT_EQ(TConverter::WinToISO8859_2(QStringLiteral("ąśż")), QStringLiteral("\u00B1\u00B6\u017C"));
    EXPECT_EQ(TConverter::WinToMazovia(QStringLiteral("ąĘ")), QStringLiteral("\u2020\u0090"));
    // Each swap maps letters one for one, and each pair of swaps reverses the other, as the round
    // trips below show.
    const QString letters = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    EXPECT_EQ(TConverter::WinToMazovia(letters),
              QStringLiteral("\u2020\u0164\u2018\u2019\u00A4\u02D8\u017E\u00A6\u00A7"
                             "\u0179\u2022\u0090\u015B\u0104\u0141\u0098\u00A0\u02C7"));
    EXPECT_EQ(TConverter::ISO8859_2ToWin(TConverter::WinToISO8859_2(letters)), letters);
    EXPECT_EQ(TConverter::MazoviaToWin(TConverter::WinToMazovia(letters)), letters);
    // None of the four swaps changes plain ASCII letters.
    for (auto f : {&TConverter::WinToISO8859_2, &TConverter::ISO8859_2ToWin, &TConverter::WinToMazovia,
                   &TConverter::MazoviaToWin})
        EXPECT_EQ(f(QStringLiteral("abc")), QStringLiteral("abc"));
}

// ---------------------------------------------------------------------------
// Hexadecimal

TEST(ConversionsHex, TryHexToInt)
{
    // Values wrap to 64 bits: sixteen F digits give -1, and with seventeen digits only the low 64
    // bits are kept, so "123456789ABCDEF01" gives 0x23456789ABCDEF01; a leading '-' negates the
    // result.
    const std::pair<const char*, int64_t> good[] = {
        {"ff", 255}, {"-1A", -26}, {"FFFFFFFF", 4294967295LL}, {"FFFFFFFFFFFFFFFF", -1},
        {"8000000000000000", std::numeric_limits<int64_t>::min()}, {"7FFFFFFFFFFFFFFF", std::numeric_limits<int64_t>::max()},
        {"-8000000000000000", std::numeric_limits<int64_t>::min()}, {"1FFFFFFFFFFFFFFFF", -1}, {"0", 0},
        {"123456789ABCDEF01", 0x23456789ABCDEF01LL},
    };
    for (auto [text, v] : good) {
        int64_t r = 7;
        EXPECT_TRUE(TConverter::TryHexToInt(QString::fromLatin1(text), r)) << text;
        EXPECT_EQ(r, v) << text;
    }
    // No prefix, blank or second sign is allowed, and an empty text or a lone sign fails.
    for (const char* bad : {"", "-", "12G4", "$1F", "0x1F", " 1", "1 ", "--1"}) {
        int64_t r = 7;
        EXPECT_FALSE(TConverter::TryHexToInt(QString::fromLatin1(bad), r)) << bad;
    }
    EXPECT_EQ(TConverter::HexToInt(QStringLiteral("7b")), 123);
    // The message quotes the whole text.
    EXPECT_EQ(ExceptionMessage([] { TConverter::HexToInt(QStringLiteral("12G4")); }),
              QStringLiteral("Nieprawidłowa wartość heksadecymalna (12G4)."));
    EXPECT_THROW(TConverter::HexToInt(QString()), EConvertError);
}

TEST(ConversionsHex, TextsAndData)
{
    // Each character is written as its code in hex without padding, so 'A', U+0105, LF and the
    // euro sign give 41, 105, A and 20AC, joined as one text.
    EXPECT_EQ(TConverter::StrToHexStr(QStringLiteral("A\u0105\n\u20AC")), QStringLiteral("411050A20AC"));
    // Digits are read in pairs and an odd final digit is ignored, so "414" gives "A".
    EXPECT_EQ(TConverter::HexStrToStr(QStringLiteral("414")), QStringLiteral("A"));
    EXPECT_EQ(TConverter::HexStrToStr(QStringLiteral("00ff")), QString(QChar(0)) + QChar(0xFF));
    // The message names only the bad pair "4G", not the whole text.
    EXPECT_EQ(ExceptionMessage([] { TConverter::HexStrToStr(QStringLiteral("414G")); }),
              QStringLiteral("Nieprawidłowa wartość heksadecymalna (4G)."));

    const unsigned char data[] = {0x01, 0xAB};
    // The two flag settings used here give either upper case in byte order or lower case in
    // reverse byte order.
    EXPECT_EQ(TConverter::DataToHexStr(data, 2, true, false), QStringLiteral("01AB"));
    EXPECT_EQ(TConverter::DataToHexStr(data, 2, false, true), QStringLiteral("ab01"));
    // A length of zero or less gives an empty text and reads nothing.
    EXPECT_EQ(TConverter::DataToHexStr(data, 0, true, false), QString());
    EXPECT_EQ(TConverter::DataToHexStr(data, -1, true, false), QString());
    const QByteArray bytes = QByteArray::fromHex("00017f80feff");
    EXPECT_EQ(TConverter::BytesToHexStr(bytes, true, false), QStringLiteral("00017F80FEFF"));
    EXPECT_EQ(TConverter::BytesToHexStr(bytes, false, true), QStringLiteral("fffe807f0100"));
    EXPECT_EQ(TConverter::BytesToHexStr(QByteArray(), true, false), QString());
    EXPECT_EQ(TConverter::HexStrToBytes(QStringLiteral("00017F80FEFF")), bytes);
    // As with HexStrToStr, an odd final digit is ignored.
    EXPECT_EQ(TConverter::HexStrToBytes(QStringLiteral("00017f80feff0")), bytes);
    EXPECT_THROW(TConverter::HexStrToBytes(QStringLiteral("0x")), EConvertError);
}

TEST(ConversionsHex, HexStrToDataNeverWritesPastItsBlock)
{
    // The 0xEE markers show which bytes were written.
    unsigned char block[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    TConverter::HexStrToData(QStringLiteral("0102"), block, 2);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], 2);
    EXPECT_EQ(block[2], 0xEE);
    // Too long for the block: refused before anything is written.
    EXPECT_EQ(ExceptionMessage([&] { TConverter::HexStrToData(QStringLiteral("AABBCC"), block, 2); }),
              QStringLiteral("Tekst heksadecymalny (AABBCC) nie mieści się w 2 bajtach danych."));
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[2], 0xEE);
    // A bad pair: bytes before it stay written.
    EXPECT_THROW(TConverter::HexStrToData(QStringLiteral("0A0BZZ"), block, 4), EConvertError);
    EXPECT_EQ(block[0], 0x0A);
    EXPECT_EQ(block[1], 0x0B);
    EXPECT_EQ(block[2], 0xEE);
}

TEST(ConversionsHex, EveryPairMustBeTwoHexDigits)
{
    // A pair is read as two digits: a sign or a blank that a number reader
    // would take is no hex digit. Bytes before the bad pair stay written.
    const struct {
        const char* text;
        const char* pair; // the pair the message names; nullptr: accepted
        const char* bytes;
    } cases[] = {
        {"-1", "-1", ""},       {"00-A00", "-A", "00"}, {"+1", "+1", ""},   {" 1", " 1", ""},
        {"1 ", "1 ", ""},       {"0A-0", "-0", "0a"},   {"AbcD", nullptr, "abcd"}, {"0-1", "0-", ""},
    };
    // For "00-A00" the pairs are 00, -A and 00, so the message names "-A" and only 00 is written;
    // for "0-1" the first pair is already "0-".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        if (!c.pair) {
            EXPECT_EQ(TConverter::HexStrToBytes(text).toHex(), QByteArray(c.bytes));
            EXPECT_EQ(TConverter::HexStrToStr(text).toLatin1().toHex(), QByteArray(c.bytes));
            continue;
        }
        const QString message = QStringLiteral("Nieprawidłowa wartość heksadecymalna (%1).").arg(c.pair);
        EXPECT_EQ(ExceptionMessage([&] { TConverter::HexStrToBytes(text); }), message);
        EXPECT_EQ(ExceptionMessage([&] { TConverter::HexStrToStr(text); }), message);
        unsigned char block[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(ExceptionMessage([&] { TConverter::HexStrToData(text, block, 4); }), message);
        // Only the leading bytes the row lists are compared; the rest of the block is not
        // examined.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block), 4).toHex().left(qstrlen(c.bytes)),
                  QByteArray(c.bytes));
    }
}

// ---------------------------------------------------------------------------
// Base64

TEST(ConversionsBase64, PaddingWhitespaceAndUrlAlphabet)
{
    // The decoder skips CR, LF and blanks, does not require padding, ignores a lone final
    // character and accepts padding wherever it appears.
    EXPECT_EQ(TConverter::Base64BytesToBytes("QUJD"), QByteArray("ABC"));
    EXPECT_EQ(TConverter::Base64BytesToBytes("QUJD\r\n"), QByteArray("ABC"));
    EXPECT_EQ(TConverter::Base64BytesToBytes("QUI"), QByteArray("AB"));
    EXPECT_EQ(TConverter::Base64BytesToBytes("QUJDR"), QByteArray("ABC")); // lone final character
    EXPECT_EQ(TConverter::Base64BytesToBytes("QU JD\n=="), QByteArray("ABC"));
    EXPECT_EQ(TConverter::BytesToBase64Str("AB"), QStringLiteral("QUI="));
    EXPECT_EQ(TConverter::BytesToBase64Str("A"), QStringLiteral("QQ=="));
    EXPECT_EQ(TConverter::BytesToBase64Str(QByteArray()), QString());
    EXPECT_EQ(TConverter::Base64URLToBase64("a-b_"), QByteArray("a+b/"));
    // Each character is taken by its low byte, so U+0141 is encoded as 0x41 and decodes back as
    // 'A'.
    EXPECT_EQ(TConverter::StrToBase64Str(QStringLiteral("\u00FF\u0141")), QStringLiteral("/0E="));
    EXPECT_EQ(TConverter::Base64StrToStr(QStringLiteral("/0E=")), QStringLiteral("\u00FFA"));
    const unsigned char data[] = {0xFB, 0xFF};
    // '+' and '/' come from the standard alphabet, not the URL one.
    EXPECT_EQ(TConverter::DataToBase64Str(data, 2), QStringLiteral("+/8="));
}

TEST(ConversionsBase64, CharactersOutsideTheAlphabetAreSkippedWhole)
{
    // Only the 64 letters count; a character beyond U+00FF is skipped, never
    // taken by its low byte ("\u0141" would be "A", "\u012B" "+").
    const struct {
        const char16_t* text;
        QByteArray bytes;
    } cases[] = {
        {u"\u0141\u0141\u0141\u0141", QByteArray()},
        {u"QU\u0141JD", QByteArray("ABC")},
        {u"\u012B/8=", QByteArray("\xFF", 1)},
        {u"+/8=", QByteArray("\xFB\xFF", 2)},
        {u"Q\u0100U\u0151J\u012FD\uFF21", QByteArray("ABC")},
        {u"QUJD\u00C1", QByteArray("ABC")},
        {u"\u2028QU\u3000I", QByteArray("AB")},
    };
    // The reference keeps only the ASCII characters of the text and hands them to Qt's decoder.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(TConverter::Base64StrToBytes(text), c.bytes);
        EXPECT_EQ(TConverter::Base64StrToStr(text), QString::fromLatin1(c.bytes));
        // The same as Qt's decoder over the text without the foreign characters.
        QByteArray alphabet;
        for (QChar ch : text)
            if (ch.unicode() < 0x80)
                alphabet += char(ch.unicode());
        EXPECT_EQ(TConverter::Base64StrToBytes(text), QByteArray::fromBase64(alphabet));
    }
}

TEST(ConversionsBase64, AgreesWithQtOnEverySizeAndTheURLAlphabet)
{
    // Qt's codec is an independent implementation of the same RFC.
    QByteArray data;
    // Sizes 0 to 299 cover every remainder modulo 3; each round appends one byte from a fixed
    // pattern.
    for (int n = 0; n < 300; ++n) {
        const QByteArray enc = TConverter::BytesToBase64Bytes(data);
        EXPECT_EQ(enc, data.toBase64()) << n;
        EXPECT_EQ(TConverter::Base64BytesToBytes(enc), data) << n;
        // The URL alphabet without '=' padding must decode the same way after Base64URLToBase64.
        const QByteArray url = data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        EXPECT_EQ(TConverter::Base64BytesToBytes(TConverter::Base64URLToBase64(url)), data) << n;
        EXPECT_EQ(TConverter::Base64StrToBytes(TConverter::BytesToBase64Str(data)), data);
        data += static_cast<char>((n * 73 + 11) & 0xFF);
    }
}

// ---------------------------------------------------------------------------
// Bytes and characters

TEST(ConversionsBytes, RangesAreCutToTheArray)
{
    const QByteArray four = QByteArray::fromHex("00010203");
    // The count is cut to the end of the array; a start at the end or before it, or a negative
    // count, gives nothing.
    EXPECT_EQ(TConverter::ExtractBytes(four, 2, 10), QByteArray::fromHex("0203"));
    EXPECT_EQ(TConverter::ExtractBytes(four, 4, 1), QByteArray());
    EXPECT_EQ(TConverter::ExtractBytes(four, -1, 2), QByteArray());
    EXPECT_EQ(TConverter::ExtractBytes(four, 1, -1), QByteArray());
    // DeleteBytes returns a new array, and a start at the end deletes nothing.
    EXPECT_EQ(TConverter::DeleteBytes(four, 1, 2), QByteArray::fromHex("0003"));
    EXPECT_EQ(TConverter::DeleteBytes(four, 4, 2), four);
    EXPECT_EQ(TConverter::DeleteBytes(four, 2, 100), QByteArray::fromHex("0001"));
    EXPECT_EQ(four, QByteArray::fromHex("00010203")); // argument untouched
    EXPECT_EQ(TConverter::IndexOfByte(1, QByteArray(), 0), -1);
    // A negative start searches from the beginning; a start at or past the end gives -1.
    EXPECT_EQ(TConverter::IndexOfByte(2, four, -5), 2);
    EXPECT_EQ(TConverter::IndexOfByte(2, four, 3), -1);
    EXPECT_EQ(TConverter::IndexOfByte(2, four, 4), -1);
    EXPECT_EQ(TConverter::ConcatBytes("ab", "cd"), QByteArray("abcd"));
    EXPECT_EQ(TConverter::DataToBytes(four.constData(), 3), QByteArray::fromHex("000102"));
    // Each character keeps only its low byte, so U+0105 becomes 0x05.
    EXPECT_EQ(TConverter::CharsToBytes(QStringLiteral("A\u0105")), QByteArray("A\x05"));
    EXPECT_EQ(TConverter::AnsiCharsToBytes("x\xB9"), QByteArray("x\xB9"));
}

TEST(ConversionsBytes, CharsOf)
{
    const QByteArray b("  ab \xB9  ");
    // Each byte becomes the character of the same number, so 0xB9 gives U+00B9; the first flag
    // trims leading spaces and the second trailing ones.
    EXPECT_EQ(TConverter::CharsOf(b, 0, -1, false, false), QStringLiteral("  ab \u00B9  "));
    EXPECT_EQ(TConverter::CharsOf(b, 0, -1, true, true), QStringLiteral("ab \u00B9"));
    // The start -3 is moved to 0 and the count 4 kept, so the range is "  ab" and trimming the
    // left gives "ab".
    EXPECT_EQ(TConverter::CharsOf(b, -3, 4, true, false), QStringLiteral("ab"));
    // From byte 6 only two spaces remain, and trimming the right leaves nothing.
    EXPECT_EQ(TConverter::CharsOf(b, 6, 100, false, true), QString());
    EXPECT_EQ(TConverter::CharsOf(b, 100, 2, false, false), QString());
    // AnsiCharsOf returns the same range as raw bytes instead of characters.
    EXPECT_EQ(TConverter::AnsiCharsOf(b, 2, 4, false, false), QByteArray("ab \xB9"));
    EXPECT_EQ(TConverter::AnsiCharsOf(QByteArray("   "), 0, -1, true, true), QByteArray());
}
