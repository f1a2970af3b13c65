// Feeds arbitrary bytes to the record factory for every record kind.
// Input: byte 0 picks the kind (modulo 56), byte 1 bit 0 asks for the data to
// be cut or zero-padded to the kind's device size (so the record parsers, not
// only the size tests, see the bytes), the rest is the record data.

#include "common/Exception.h"
#include "device_model/records/DailyReportRecords.h"
#include "device_model/records/FiscalMemoryObject.h"
#include "support/FMRecordBuilder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto type = static_cast<TFMRecordType>(data[0] % FMRecordTypeCount);
    const bool fitSize = data[1] & 1;
    TBytes bytes(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    if (fitSize && type != TFMRecordType::Unknown) {
        const int id = FMInfo().GetIDByType(type);
        int n = 0;
        if (bytes.size() >= 10)
            n = static_cast<uint8_t>(bytes[8]) | (static_cast<uint8_t>(bytes[9]) << 8);
        const int want = FMRecordBuilder::RecordSize(id, n);
        if (want >= 0) {
            bytes = bytes.left(want);
            bytes.append(QByteArray(want - bytes.size(), '\0'));
        }
    }
    try {
        auto obj = GetFMObject(type, 1, bytes, true, true, false);
        (void)obj->ToString();
        (void)obj->DateTime();
        if (auto* report = dynamic_cast<TDailyReport*>(obj.get())) {
            auto copy = GetFMObject(type, 2, bytes, true, true, false);
            report->Sum(nullptr);
            try {
                report->Sum(dynamic_cast<TDailyReport*>(copy.get()));
                report->Sum(dynamic_cast<TDailyReport*>(copy.get()));
            } catch (const Exception&) {
            }
            (void)report->ToString();
            (void)report->TotalChargeTax();
        }
    } catch (const Exception&) {
        // Refused data is the expected outcome for most inputs.
    }
    return 0;
}
