/*
 * Gives the read parameters their defaults and carries them to and from a settings store. Reset
 * sets every field. The constructor runs Reset, so the header's field initialisers are overwritten
 * at once, and ResetForVirtualECR runs it before switching to document mode. Store writes each
 * field as it is. Restore reads each field back with the current value as the fallback, then
 * restores the defaults for numbers below 1, kind bits no kind has and dates that were never set.
 */
#include "device_link/ProtectedMemoryReaderParameters.h"

#include "common/Conversions.h"
#include "common/SettingsStore.h"
#include "protected_memory/PMInfo.h"

#include <QVariant>
#include <cmath>

namespace {

// Builds the store key, for instance "ProtectedMemoryReaderStreamMode" for "StreamMode"; Store and
// Restore must pass the same names for a value to come back.
QString Key(const char* Name)
{
    return QStringLiteral("ProtectedMemoryReader") + QLatin1String(Name);
}

// The day after today, 00:00:00.000.
TDateTime Tomorrow()
{
    // Dates count days, so dropping the fraction gives today's midnight: a now of 45000.75 becomes
    // 45000, and the result is 45001.
    return std::floor(NowDateTime()) + 1;
}

} // namespace

TProtectedMemoryReaderParameters::TProtectedMemoryReaderParameters(TDeviceInfo* ADeviceInfo) : FDeviceInfo(ADeviceInfo)
{
    Reset();
}

void TProtectedMemoryReaderParameters::Reset()
{
    FromJPKId = 1;
    // -1 lies below FromJPKId, so IsToJPKIdUsed is false and the id range is open at the top.
    ToJPKId = -1;
    UseFromDateAndTime = false;
    FromDateAndTime = PMReaderDefaultFromDateAndTime;
    UseToDateAndTime = false;
    ToDateAndTime = Tomorrow();
    WithIDZ = false;
    Documents = PMInfo().GetIntMaskForAll();
    StreamMode = true;
    FromDailyReportNumber = 1;
    ToDailyReportNumber = -1;
    ClearPreviousData = true;
}

void TProtectedMemoryReaderParameters::ResetForVirtualECR()
{
    Reset();
    StreamMode = false;
}

void TProtectedMemoryReaderParameters::Store(ISettingsStore& Storage) const
{
    Storage.WriteValue(Key("StreamMode"), StreamMode);
    Storage.WriteValue(Key("FromDailyReportNumber"), FromDailyReportNumber);
    Storage.WriteValue(Key("ToDailyReportNumber"), ToDailyReportNumber);
    Storage.WriteValue(Key("Documents"), Documents);
    Storage.WriteValue(Key("FromJPKId"), QVariant::fromValue<qlonglong>(FromJPKId));
    Storage.WriteValue(Key("ToJPKId"), QVariant::fromValue<qlonglong>(ToJPKId));
    Storage.WriteValue(Key("UseFromDateAndTime"), UseFromDateAndTime);
    Storage.WriteValue(Key("FromDateAndTime"), FromDateAndTime);
    Storage.WriteValue(Key("UseToDateAndTime"), UseToDateAndTime);
    Storage.WriteValue(Key("ToDateAndTime"), ToDateAndTime);
    Storage.WriteValue(Key("WithIDZ"), WithIDZ);
    Storage.WriteValue(Key("ClearPreviousData"), ClearPreviousData);
}

void TProtectedMemoryReaderParameters::Restore(const ISettingsStore& Storage)
{
    // A stored integer outside the int32_t range is dropped and the field keeps its value, rather
    // than being cut to 32 bits; a stored 4294967297 leaves Documents as it was.
    const auto int32 = [&](const char* Name, int32_t Current) {
        const int64_t v = ReadStoredInt(Storage, Key(Name), Current);
        return v >= INT32_MIN && v <= INT32_MAX ? int32_t(v) : Current;
    };
    StreamMode = ReadStoredBool(Storage, Key("StreamMode"), StreamMode);
    FromDailyReportNumber = int32("FromDailyReportNumber", FromDailyReportNumber);
    ToDailyReportNumber = int32("ToDailyReportNumber", ToDailyReportNumber);
    Documents = int32("Documents", Documents);
    FromJPKId = ReadStoredInt(Storage, Key("FromJPKId"), FromJPKId);
    ToJPKId = ReadStoredInt(Storage, Key("ToJPKId"), ToJPKId);
    UseFromDateAndTime = ReadStoredBool(Storage, Key("UseFromDateAndTime"), UseFromDateAndTime);
    // Read without a fallback; a value of 0 or less is replaced by the defaults at the end of this
    // method.
    FromDateAndTime = ReadStoredDateTime(Storage, Key("FromDateAndTime"));
    UseToDateAndTime = ReadStoredBool(Storage, Key("UseToDateAndTime"), UseToDateAndTime);
    ToDateAndTime = ReadStoredDateTime(Storage, Key("ToDateAndTime"));
    WithIDZ = ReadStoredBool(Storage, Key("WithIDZ"), WithIDZ);
    ClearPreviousData = ReadStoredBool(Storage, Key("ClearPreviousData"), ClearPreviousData);

    // Daily reports and documents are numbered from 1: a stored 0 (the first
    // run's value) or less means "from the first". The first run's 0 as the
    // upper limit then lies below it and leaves the range open.
    if (FromDailyReportNumber < 1)
        FromDailyReportNumber = 1;
    // Ids count from 1 as well; ToJPKId is left alone, so a stored 0 stays below the raised lower
    // limit and the id range stays open.
    if (FromJPKId < 1)
        FromJPKId = 1;
    // The first run's mask 511 holds a bit no kind has.
    Documents &= PMInfo().GetIntMaskForAll();
    // No date stored yet: the values of Reset.
    if (FromDateAndTime <= 0)
        FromDateAndTime = PMReaderDefaultFromDateAndTime;
    // The upper date falls back to the midnight after the day of this Restore, not the day of the
    // last Reset.
    if (ToDateAndTime <= 0)
        ToDateAndTime = Tomorrow();
}
