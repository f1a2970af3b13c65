/*
 * Checks that Format turns integers, fixed, scientific and general floats, hex and strings into
 * text with the separators set in SetUp, including index, star and width specifiers, and that a
 * format that does not fit its arguments raises EConvertError.
 */
#include "common/Format.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: fmt is only a label printed when the row fails, and got is already
// formatted when the array is built.
struct FormatCase {
    const char* fmt;
    QString expected;
    QString got;
};

class FormatTest : public ::testing::Test {
protected:
    // Every expected text relies on a comma as decimal separator and a no-break space (U+00A0)
    // between thousands, as the "%n" row shows.
    void SetUp() override { SetDecimalSeparator(QLatin1Char(',')); SetThousandSeparator(QChar(0xA0)); }
};

TEST_F(FormatTest, NumbersAndTexts)
{
    // All Format calls run while this array is built, before any check, so one call that throws
    // fails the whole test and no row is compared.
    const FormatCase cases[] = {
        {"%10.2f", QStringLiteral("   1234,56"), Format(QStringLiteral("%10.2f"), 123456 / 100.0)},
        {"%10.2f neg", QStringLiteral("     -0,05"), Format(QStringLiteral("%10.2f"), -5 / 100.0)},
        {"%.2f tie", QStringLiteral("0,13"), Format(QStringLiteral("%.2f"), 0.125)},
        {"%.0f", QStringLiteral("3"), Format(QStringLiteral("%.0f"), 2.5)},
        {"%.2f small", QStringLiteral("0,01"), Format(QStringLiteral("%.2f"), 0.005)},
        {"%.2f zero", QStringLiteral("0,00"), Format(QStringLiteral("%.2f"), -0.001)},
        {"%f big", QStringLiteral("21474836,47"), Format(QStringLiteral("%.2f"), 2147483647 / 100.0)},
        {"%n", QStringLiteral("1\u00A0234\u00A0567,50"), Format(QStringLiteral("%n"), 1234567.5)},
        {"%d", QStringLiteral("-42|007|  12|12  "), Format(QStringLiteral("%d|%.3d|%4d|%-4d"), -42, 7, 12, 12)},
        {"%d int64", QStringLiteral("-9223372036854775808"), Format(QStringLiteral("%d"), INT64_MIN)},
        {"%x", QStringLiteral("FF 00AB FFFFFFFF"), Format(QStringLiteral("%x %.4x %x"), 255, 0xAB, -1)},
        {"%s", QStringLiteral("ab|  ab|ab  |a"), Format(QStringLiteral("%s|%4s|%-4s|%.1s"), "ab", "ab", "ab", "ab")},
        {"index", QStringLiteral("b a b"), Format(QStringLiteral("%1:s %0:s %s"), "a", "b")},
        {"star", QStringLiteral("  7"), Format(QStringLiteral("%*d"), 3, 7)},
        {"percent", QStringLiteral("50%"), Format(QStringLiteral("%d%%"), 50)},
        {"%e", QStringLiteral("1,50000000000000E+003"), Format(QStringLiteral("%e"), 1500.0)},
        {"%g", QStringLiteral("0,25"), Format(QStringLiteral("%g"), 0.25)},
        {"%u", QStringLiteral("4294967295"), Format(QStringLiteral("%u"), -1)},
    };
    // "%.2f tie" rounds 0.125, which is exact in binary, to "0,13", and "%.0f" turns 2.5 into "3",
    // so halves go away from zero; "-0.001" comes out without a minus sign.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.fmt;
}

TEST_F(FormatTest, BadFormatsRaise)
{
    // Each call breaks a different rule: a string for %d, too few arguments, a lone "%", an
    // unknown letter, and an integer for %f, which is not widened to a float.
    EXPECT_THROW(Format(QStringLiteral("%d"), "text"), EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%s %s"), "one"), EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%"), 1), EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%q"), 1), EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%f"), 1), EConvertError);
}

} // namespace
