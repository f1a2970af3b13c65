// Amount, tax-rate and counter texts of the readout protocol. The halves of
// amounts are checked against python3's round(), which rounds half to even.
#include "common/Format.h"
#include "support/DecimalSeparatorScope.h"
#include "support/Python.h"
#include "viewers/ProducerReportConversions.h"

#include <gtest/gtest.h>

TEST(ProducerReportConversions, TaxRateTexts)
{
    // Rate texts and the codes they must convert to.
    struct {
        const char* text;
        int code; // -1: the conversion error
    } cases[] = {{"ZW", 9899}, {"zw", -1}, {"", 9999}, {"23", 2300}, {"0", 0},  {"655", 65500},
                 {"656", -1},  {"700", -1}, {"-5", -1}, {"5,5", -1}, {"abc", -1}, {" 8", 800}};
    for (const auto& c : cases) {
        const QString t = QString::fromLatin1(c.text);
        if (c.code < 0)
            EXPECT_THROW(TextToTaxRate(t), EConvertError) << c.text;
        else
            EXPECT_EQ(TextToTaxRate(t), c.code) << c.text;
    }
    EXPECT_EQ(TaxRateToProtocolText(2300), QStringLiteral("23"));
    // The fractional part of a rate is dropped in the protocol text: 550 becomes "5".
    EXPECT_EQ(TaxRateToProtocolText(550), QStringLiteral("5"));
    EXPECT_EQ(TaxRateToProtocolText(9899), QStringLiteral("ZW"));
    EXPECT_EQ(TaxRateToProtocolText(9999), QString());
    EXPECT_EQ(TaxRateToProtocolText(0), QStringLiteral("0"));
}

TEST(ProducerReportConversions, AmountTexts)
{
    // The expected texts use a decimal comma.
    const TDecimalSeparatorScope comma(QLatin1Char(','));
    EXPECT_EQ(AmountToText(123456, 1), QStringLiteral("1234,56"));
    // The second argument is a minimum width, padded on the left: "1234,56" has 7 characters, so
    // width 12 adds 5 blanks.
    EXPECT_EQ(AmountToText(123456, 12), QStringLiteral("     1234,56"));
    EXPECT_EQ(AmountToText(-5, 1), QStringLiteral("-0,05"));
    EXPECT_EQ(AmountToText(0, 1), QStringLiteral("0,00"));
    // Exact to the grosz also beyond ten significant digits.
    EXPECT_EQ(AmountToText(123456789012345LL, 3), QStringLiteral("1234567890123,45"));
    // Text that does not parse fully, including an empty text, gives 0.
    EXPECT_EQ(TextToAmount(QStringLiteral("12abc")), 0);
    EXPECT_EQ(TextToAmount(QStringLiteral("")), 0);
    EXPECT_EQ(TextToAmount(QStringLiteral("100,00")), 10000);
    // A missing second decimal counts as zero: -3,1 gives -310 grosz.
    EXPECT_EQ(TextToAmount(QStringLiteral("-3,1")), -310);
    // Exact decimal halves, rounded by python3's round() to even.
    const QStringList texts{QStringLiteral("0,125"), QStringLiteral("0,375"), QStringLiteral("0,005"),
                            QStringLiteral("0,015"), QStringLiteral("2,675"), QStringLiteral("-1234,565")};
    const QStringList expected =
        TestPython::Run(QStringLiteral("import sys\nfrom decimal import Decimal\n"
                                       "for t in sys.argv[1:]: print(round(Decimal(t.replace(',', '.')) * 100))"),
                        texts)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(QString::number(TextToAmount(texts[i])), expected[i]) << texts[i].toStdString();
    // Round half to even: 12.5 goes down to 12, and 37.5 goes up to 38.
    EXPECT_EQ(TextToAmount(QStringLiteral("0,125")), 12);
    EXPECT_EQ(TextToAmount(QStringLiteral("0,375")), 38);
}

TEST(ProducerReportConversions, CounterTexts)
{
    EXPECT_EQ(TextToSignedCounter(QStringLiteral("-3")), -3);
    // An unparsable signed counter gives 0.
    EXPECT_EQ(TextToSignedCounter(QStringLiteral("x")), 0);
    // A negative text is not an unsigned counter and gives 0.
    EXPECT_EQ(TextToUnsignedCounter(QStringLiteral("-3")), 0);
    // 2^32 comes back whole, so the result is wider than 32 bits.
    EXPECT_EQ(TextToUnsignedCounter(QStringLiteral("4294967296")), 4294967296LL);
    EXPECT_EQ(TextToUnsignedCounter(QStringLiteral("12abc")), 0);
}
