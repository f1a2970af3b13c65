#pragma once
// The two lists the pairing of fiscal and protected memory walks: the listed
// documents of a protected-memory store and the listed records of a
// fiscal-memory store. Each is indexed once (positions per type, daily-report
// numbers, keys), so that every lookup of the other side costs a search in an
// index instead of a walk through the whole list; the answers are those of
// the walk (the first match in list order wins).

#include "common/Types.h"
#include "device_model/FMRecordCatalogue.h"
#include "device_model/records/DailyReportRecords.h"
#include "protected_memory/PMInfo.h"
#include "viewers/DailyReportComparison.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

class TFM;
class TPM;

// A document's or record's place after the daily report before it: that
// report's number and -1 minus the entries of the same type between them.
struct TReportKey {
    int32_t Number = -1;
    int32_t Offset = -1;
    bool operator==(const TReportKey&) const = default;
};

class TPairingDocuments {
public:
    explicit TPairingDocuments(const TPM& PM);

    int64_t Count() const { return static_cast<int64_t>(FTypes.size()); }
    TPMDocumentType Type(int64_t Position) const { return FTypes[static_cast<size_t>(Position)]; }
    TDateTime DateAndTime(int64_t Position) const { return FTimes[static_cast<size_t>(Position)]; }
    // "nrRap" of the document's daily-report content; -1 when it has none.
    int32_t DailyReportNumberAt(int64_t Position);
    // The key a document pairs by: a daily report its own number and -1;
    // other documents count back to a daily report, or to a fiscal report
    // (number 0); neither before them: number -1.
    TReportKey Key(int64_t Position);
    QByteArray Sign(int64_t Position) const;

    // The sign of the document that pairs with a record: by key (a daily
    // report's number, then the n-th document of the type after it), else by
    // time (the newest document of the type less than 3 seconds away with a
    // sign). False when none is found or its sign is empty.
    bool LoadJPKSign(TDateTime DateAndTime, int32_t ReportNumber, int32_t ReportOffset, TFMRecordType RecordType,
                     QByteArray& Sign);

    // The daily report of a listed document (zeroed when it has none).
    void LoadDailyReportByIndex(int64_t Position, TDailyReportDataRecord& Data);
    // The first listed document carrying that report number.
    bool LoadDailyReportByNumber(int32_t ReportNumber, TDailyReportDataRecord& Data);

private:
    void IndexDailyReports();
    void IndexKeys();
    bool FindSignByKey(int32_t ReportNumber, int32_t ReportOffset, TPMDocumentType Type, QByteArray& Sign);
    bool FindSignByTime(TDateTime DateAndTime, TPMDocumentType Type, QByteArray& Sign) const;

    const TPM& FPM;
    std::vector<TPMDocumentType> FTypes;
    std::vector<TDateTime> FTimes;
    std::array<std::vector<int64_t>, PMDocumentTypeCount> FPositions;
    // Per type: (date-time, position), ascending by date-time.
    std::array<std::vector<std::pair<TDateTime, int64_t>>, PMDocumentTypeCount> FByTime;
    std::unordered_map<int64_t, int32_t> FNumbers;
    bool FDailyReportsIndexed = false;
    std::unordered_map<int32_t, int64_t> FFirstDailyReport; // number -> first position
    std::vector<TReportKey> FKeys;
    std::unordered_map<int64_t, TDailyReportDataRecord> FReports;
    bool FReportsIndexed = false;
    std::unordered_map<int32_t, int64_t> FFirstReportWithNo; // "No" of the content -> first position
};

class TPairingRecords {
public:
    explicit TPairingRecords(const TFM& FM);

    int64_t Count() const { return static_cast<int64_t>(FTypes.size()); }
    TFMRecordType Type(int64_t Position) const { return FTypes[static_cast<size_t>(Position)]; }
    TDateTime DateAndTime(int64_t Position) const { return FTimes[static_cast<size_t>(Position)]; }
    QString FileName(int64_t Position) const;
    // The daily-report number of a listed record, -1 for another kind.
    int32_t DailyReportNumberAt(int64_t Position);
    // The key a record pairs by: a daily report its number and 0; other
    // records count back to a daily report (none before them: number -1).
    TReportKey Key(int64_t Position);
    // The record's sign: 256 bytes of a daily report, 20 of a sale document,
    // empty for another kind.
    QByteArray Sign(int64_t Position) const;

    // The sign of the record that pairs with a document of that type and key:
    // counted from the daily report of that number after the last
    // protected-memory change. False when none is found or its sign is empty.
    bool LoadSign(TPMDocumentType DocumentType, int32_t ReportNumber, int32_t ReportOffset, QByteArray& Sign);

    // The daily report of a listed record; false for another kind.
    bool LoadDailyReport(int64_t Position, TDailyReportDataRecord& Data) const;
    // The first listed daily report with that number and its position.
    bool LoadDailyReport(int32_t ReportNumber, TDailyReportDataRecord& Data, int64_t& Position);

private:
    void IndexDailyReports();

    const TFM& FFM;
    std::vector<TFMRecordType> FTypes;
    std::vector<TDateTime> FTimes;
    std::map<TFMRecordType, std::vector<int64_t>> FPositions;
    std::vector<int64_t> FDailyReportPositions;
    bool FIndexed = false;
    std::unordered_map<int64_t, int32_t> FNumbers;
    std::unordered_map<int32_t, int64_t> FFirstDailyReport;
    // Daily reports after the last protected-memory change, in list order,
    // with the running maximum of their numbers.
    std::vector<int64_t> FAfterChange;
    std::vector<int32_t> FAfterChangeMax;
    std::vector<int32_t> FAfterChangeNumber;
    int64_t FLastChange = -1;
    std::vector<TReportKey> FKeys;
};
