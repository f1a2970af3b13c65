#pragma once
// Device date-times and tax rates of fiscal-memory records.
//
// Every record begins with a TFMDateTime; daily reports and currency changes
// also carry TFMDateTime2 values with milliseconds. An all-zero value means
// that the record carries no date.

#include "common/Types.h"

#include <QString>
#include <array>
#include <cstdint>

#pragma pack(push, 1)
struct TFMDateTime {
    uint8_t Year = 0;      // year minus 2000
    uint8_t Month = 0;     // 1..12
    uint8_t Day = 0;       // 1..31
    uint8_t DayOfWeek = 0; // as the device writes it; never read
    uint8_t Hour = 0;
    uint8_t Minute = 0;
    uint8_t Second = 0;
    uint8_t Unused = 0;

    std::array<uint8_t, 8> Bytes() const;
    static TFMDateTime FromBytes(const uint8_t* p); // exactly 8 bytes
    bool operator==(const TFMDateTime&) const = default;
};

struct TFMDateTime2 {
    uint8_t Year = 0; // year minus 2000
    uint8_t Month = 0;
    uint8_t Day = 0;
    uint8_t Hour = 0;
    uint8_t Minute = 0;
    uint8_t Second = 0;
    uint16_t MSecond = 0; // little-endian in the record

    std::array<uint8_t, 8> Bytes() const;
    static TFMDateTime2 FromBytes(const uint8_t* p); // exactly 8 bytes
    bool operator==(const TFMDateTime2&) const = default;
};
#pragma pack(pop)

static_assert(sizeof(TFMDateTime) == 8);
static_assert(sizeof(TFMDateTime2) == 8);

inline constexpr TFMDateTime EmptyFMDateTime{};
inline constexpr TFMDateTime2 EmptyFMDateTime2{};

// One value per tax-rate letter A..G, in that order.
template <typename T>
using FMArray = std::array<T, 7>;

inline constexpr int FMArraySize = 7;
inline constexpr char FMRateLetters[FMArraySize + 1] = "ABCDEFG";

// Tax-rate codes: hundredths of a percent, with two reserved codes.
inline constexpr uint16_t TaxRateExempt = 9899;
inline constexpr uint16_t TaxRateNotUsed = 9999;

bool IsEmptyFMDateTime(const TFMDateTime& d);
bool IsValidFMDateTime(const TFMDateTime& d);
bool IsValidFMDateTime2(const TFMDateTime2& d);

// Invalid dates fall back to 2000-01-01, invalid times to midnight.
TDateTime FMDateTimeToDateTime(const TFMDateTime& d);
TDateTime FMDateTime2ToDateTime(const TFMDateTime2& d);
TFMDateTime DateTimeToFMDateTime(TDateTime dt);
TFMDateTime2 DateTimeToFMDateTime2(TDateTime dt);

// Patterns use YYYY, MM, DD, HH, NN, SS and ZZZ; other characters stand for
// themselves. When the value converts to exactly 2000-01-01 00:00:00 and
// `defaultText` is not empty, the result is `defaultText`.
QString FormatFMDateTime(const TFMDateTime& d, const QString& defaultText, const QString& pattern);
QString FormatFMDateTime2(const TFMDateTime2& d, const QString& defaultText, const QString& pattern);

inline const char* const FMDateTimePattern = "YYYY-MM-DD HH:NN:SS";
inline const char* const FMDateTime2Pattern = "YYYY-MM-DD HH:NN:SS,ZZZ";

// "YYYY-MM-DD HH·NN·SS" (":" written as U+00B7), usable in a file name.
QString FMDateTimeToFileNameStr(const TFMDateTime& d);

uint16_t TaxRateValue(uint16_t code);
QString TaxRateToText(uint16_t code);
bool IsTaxRateUsed(uint16_t code);
bool IsTaxRateExempt(uint16_t code);

// Nearest integer, exact halves away from zero.
int64_t RoundAmount(double value);
// Tax contained in a gross amount at a rate in hundredths of a percent.
int64_t TaxFromGross(int64_t gross, uint16_t rate);
