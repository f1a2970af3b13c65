/*
 * Tests the device date-time records and the amount helpers. TFMDateTime keeps the year as an
 * offset from 2000 in one byte and has no milliseconds. TFMDateTime2 adds milliseconds. The tests
 * check emptiness and validity, conversion to and from TDateTime, the 8-byte layouts, formatting,
 * file-name text, tax-rate texts and values, rounding, and tax taken out of a gross amount.
 */
#include "common/Conversions.h"
#include "common/Format.h"
#include "device_model/records/FMDateTime.h"
#include "support/TestDates.h"

#include <gtest/gtest.h>

using TestDates::DT;

namespace {

// Each value is narrowed to uint8_t, so y is the year past 2000 (24 means 2024), and values too
// large for a byte wrap instead of failing.
TFMDateTime Make(int y, int mo, int d, int h, int mi, int s)
{
    TFMDateTime r;
    r.Year = static_cast<uint8_t>(y);
    r.Month = static_cast<uint8_t>(mo);
    r.Day = static_cast<uint8_t>(d);
    r.Hour = static_cast<uint8_t>(h);
    r.Minute = static_cast<uint8_t>(mi);
    r.Second = static_cast<uint8_t>(s);
    return r;
}

const QString Pattern = QString::fromLatin1(FMDateTimePattern);

class FMDateTimeTest : public ::testing::Test {
protected:
    // The separator is a global setting, so it is reset before each test; without this, the ','
    // set in TaxRates would leak into later tests.
    void SetUp() override { SetDecimalSeparator(QLatin1Char('.')); }
};

TEST_F(FMDateTimeTest, AllZeroIsEmptyInvalidAndConvertsTo2000)
{
    const TFMDateTime z = EmptyFMDateTime;
    EXPECT_TRUE(IsEmptyFMDateTime(z));
    EXPECT_FALSE(IsValidFMDateTime(z));
    EXPECT_FALSE(IsValidFMDateTime2(EmptyFMDateTime2));
    EXPECT_EQ(FMDateTimeToDateTime(z), DT(2000, 1, 1));
    // An empty record formats as the given placeholder, but with an empty placeholder it formats
    // as its 2000-01-01 conversion.
    EXPECT_EQ(FormatFMDateTime(z, "-", Pattern), "-");
    EXPECT_EQ(FormatFMDateTime(z, QString(), Pattern), "2000-01-01 00:00:00");
    EXPECT_EQ(FormatFMDateTime2(EmptyFMDateTime2, "-", FMDateTime2Pattern), "-");
}

TEST_F(FMDateTimeTest, InvalidDateOrTimeFallsBack)
{
    // 31 April: the time of day on 2000-01-01.
    EXPECT_EQ(FMDateTimeToDateTime(Make(24, 4, 31, 10, 11, 12)), DT(2000, 1, 1, 10, 11, 12));
    // Hour 24: the date at midnight.
    EXPECT_EQ(FMDateTimeToDateTime(Make(24, 4, 30, 24, 0, 0)), DT(2024, 4, 30));
    // Hour 24 fails the validity check, even though the conversion above keeps the date.
    EXPECT_FALSE(IsValidFMDateTime(Make(24, 4, 30, 24, 0, 0)));
    EXPECT_TRUE(IsValidFMDateTime(Make(24, 2, 29, 23, 59, 59)));
    // 2023 is not a leap year, so 29 February is invalid there but valid in 2024.
    EXPECT_FALSE(IsValidFMDateTime(Make(23, 2, 29, 0, 0, 0)));
    // A millisecond value of 1000 is out of range, so the whole time is dropped and the date is
    // kept at midnight.
    TFMDateTime2 d2{24, 5, 17, 1, 2, 3, 1000};
    EXPECT_FALSE(IsValidFMDateTime2(d2));
    EXPECT_EQ(FMDateTime2ToDateTime(d2), DT(2024, 5, 17));
    d2.MSecond = 999;
    EXPECT_TRUE(IsValidFMDateTime2(d2));
    EXPECT_EQ(FMDateTime2ToDateTime(d2), DT(2024, 5, 17, 1, 2, 3, 999));
}

TEST_F(FMDateTimeTest, DateTimeToDeviceForms)
{
    const TDateTime v = DT(2024, 5, 17, 13, 45, 30, 250);
    const auto b = DateTimeToFMDateTime(v).Bytes();
    // The TFMDateTime bytes drop the 250 ms, while TFMDateTime2 stores them at byte 6; 250 fits in
    // one byte, so byte 7 stays 0.
    EXPECT_EQ(b, (std::array<uint8_t, 8>{24, 5, 17, 0, 13, 45, 30, 0}));
    const TFMDateTime2 d2 = DateTimeToFMDateTime2(v);
    EXPECT_EQ(d2.Bytes(), (std::array<uint8_t, 8>{24, 5, 17, 13, 45, 30, 250, 0}));
    EXPECT_EQ(d2.MSecond, 250);
    // Years outside 2000..2255 wrap in the byte.
    EXPECT_EQ(DateTimeToFMDateTime(DT(1999, 1, 1)).Year, 255);
    EXPECT_EQ(DateTimeToFMDateTime(DT(2256, 1, 1)).Year, 0);
}

TEST_F(FMDateTimeTest, BytesRoundTripAndLittleEndianMilliseconds)
{
    const uint8_t raw[8] = {21, 3, 4, 5, 6, 7, 0x59, 0x00};
    const TFMDateTime2 d = TFMDateTime2::FromBytes(raw);
    EXPECT_EQ(d.MSecond, 0x59);
    // Milliseconds are read little-endian from bytes 6 and 7: 0xE7 + 0x03 * 256 = 231 + 768 = 999.
    const uint8_t raw2[8] = {21, 3, 4, 5, 6, 7, 0xE7, 0x03};
    EXPECT_EQ(TFMDateTime2::FromBytes(raw2).MSecond, 999);
    EXPECT_EQ(FormatFMDateTime2(TFMDateTime2::FromBytes(raw2), QString(), FMDateTime2Pattern),
              "2021-03-04 05:06:07,999");
}

TEST_F(FMDateTimeTest, FileNameTextUsesMiddleDots)
{
    EXPECT_EQ(FMDateTimeToFileNameStr(Make(21, 3, 4, 5, 6, 7)), QString::fromUtf8("2021-03-04 05·06·07"));
}

TEST_F(FMDateTimeTest, TaxRates)
{
    // Rates are in hundredths of a percent, and rates under 10% get a leading blank. 9899 means
    // exempt and 9999 means unused; both have value 0, but only 9899 counts as used.
    EXPECT_EQ(TaxRateToText(2300), "23.00%");
    EXPECT_EQ(TaxRateToText(800), " 8.00%");
    EXPECT_EQ(TaxRateToText(0), " 0.00%");
    EXPECT_EQ(TaxRateToText(9899), "Zwolniona");
    EXPECT_EQ(TaxRateToText(9999), QString::fromUtf8("Nieużywana"));
    SetDecimalSeparator(QLatin1Char(','));
    EXPECT_EQ(TaxRateToText(550), " 5,50%");
    EXPECT_EQ(TaxRateValue(9899), 0);
    EXPECT_EQ(TaxRateValue(9999), 0);
    EXPECT_EQ(TaxRateValue(2300), 2300);
    EXPECT_TRUE(IsTaxRateUsed(9899));
    EXPECT_FALSE(IsTaxRateUsed(9999));
    EXPECT_FALSE(IsTaxRateExempt(9999));
    EXPECT_TRUE(IsTaxRateExempt(9899));
}

TEST_F(FMDateTimeTest, RoundingAndTaxFromGross)
{
    // Halves round away from zero in both directions: 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(RoundAmount(0), 0);
    EXPECT_EQ(RoundAmount(0.5), 1);
    EXPECT_EQ(RoundAmount(-0.5), -1);
    EXPECT_EQ(RoundAmount(2.5), 3);
    EXPECT_EQ(RoundAmount(-2.5), -3);
    EXPECT_EQ(RoundAmount(1.4999), 1);
    for (uint16_t rate : {0, 500, 800, 2300, 9899, 9999})
        EXPECT_EQ(TaxFromGross(0, TaxRateValue(rate)), 0);
    // The tax inside a gross amount is 100 * 2300 / 12300 = 18.7, which rounds to 19; for a gross
    // of 12300 it is exactly 2300.
    EXPECT_EQ(TaxFromGross(100, 2300), 19);
    EXPECT_EQ(TaxFromGross(12300, 2300), 2300);
    EXPECT_EQ(TaxFromGross(12300, TaxRateValue(9899)), 0);
    // A gross amount whose product with the rate leaves 64 bits does not wrap.
    EXPECT_GT(TaxFromGross(INT64_MAX / 1000, 2300), 0);
}

} // namespace
