/*
 * Builds the indexes that pairing uses: each constructor reads every listed entry's type and time
 * once and groups positions per type. Daily-report numbers, keys and report indexes are built
 * lazily on first need and cached, because building them loads documents or records from the
 * stores. A document's sign is searched by key, then by time; a record's sign is counted from a
 * daily report after the last protected-memory change. The caches are filled once and never
 * rebuilt, so they reflect the listing as it was when they were first built.
 */
#include "viewers/PairingLists.h"

#include "common/Json.h"
#include "device_model/FMRecordStore.h"
#include "device_model/records/FiscalPrintoutRecords.h"
#include "protected_memory/PM.h"
#include "viewers/DocumentSign.h"
#include "viewers/PMDailyReportReader.h"

#include <algorithm>
#include <cmath>

namespace {

// Dividing milliseconds by this gives the fraction of a day that TDateTime arithmetic here uses,
// e.g. 4000 ms ≈ 0.0000463.
constexpr double PairingMsPerDay = 86400000.0;

// A type's ordinal is used as the index into the per-type arrays; callers compare it with the
// array size before indexing.
size_t Slot(TPMDocumentType t)
{
    return static_cast<size_t>(Ord(t));
}

// Only the four sale-document types have a record kind; Unknown makes LoadSign find no partner.
TFMRecordType RecordTypeOfDocument(TPMDocumentType t)
{
    switch (t) {
    case TPMDocumentType::Receipt:
        return TFMRecordType::Receipt;
    case TPMDocumentType::CancelledReceipt:
        return TFMRecordType::CancelledReceipt;
    case TPMDocumentType::Invoice:
        return TFMRecordType::Invoice;
    case TPMDocumentType::CancelledInvoice:
        return TFMRecordType::CancelledInvoice;
    default:
        return TFMRecordType::Unknown;
    }
}

// The k-th position (k >= 1) of a sorted list from the first one at or after
// `from`; -1 when the list has fewer.
int64_t NthFrom(const std::vector<int64_t>& positions, int64_t from, int64_t k)
{
    // Example: positions {2,5,9,14}, from 6, k 2: first is 9, result 14; k 3 gives -1, and any k
    // below 1 gives -1.
    const auto first = std::lower_bound(positions.begin(), positions.end(), from);
    if (k < 1 || positions.end() - first < k)
        return -1;
    return *(first + (k - 1));
}

} // namespace

// ---- TPairingDocuments ---------------------------------------------------------

TPairingDocuments::TPairingDocuments(const TPM& PM) : FPM(PM)
{
    // Types whose ordinal falls outside the per-type arrays stay in FTypes and FTimes but get no
    // position or time index.
    const int64_t n = PM.GetFilteredIndexCount();
    FTypes.reserve(static_cast<size_t>(n));
    FTimes.reserve(static_cast<size_t>(n));
    for (int64_t p = 0; p < n; ++p) {
        int64_t id = 0;
        TDateTime t = 0;
        TPMDocumentType type = TPMDocumentType::Unknown;
        PM.GetIndexItemParams(p, id, t, type);
        FTypes.push_back(type);
        FTimes.push_back(t);
        if (Slot(type) < FPositions.size()) {
            FPositions[Slot(type)].push_back(p);
            FByTime[Slot(type)].push_back({t, p});
        }
    }
    // The stable sort keeps equal times in ascending position order.
    for (auto& v : FByTime)
        std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Each position's JPK is loaded at most once; the number is cached per position.
int32_t TPairingDocuments::DailyReportNumberAt(int64_t Position)
{
    const auto it = FNumbers.find(Position);
    if (it != FNumbers.end())
        return it->second;
    const std::unique_ptr<TJSONValue> jpk = FPM.LoadJPKObject(Position);
    const int32_t number = DailyReportNumberOfJPK(*jpk);
    FNumbers.emplace(Position, number);
    return number;
}

void TPairingDocuments::IndexDailyReports()
{
    if (FDailyReportsIndexed)
        return;
    // emplace keeps the first position for a number, so duplicate numbers resolve to the earliest
    // listed daily report.
    for (int64_t p : FPositions[Slot(TPMDocumentType::DailyReport)])
        FFirstDailyReport.emplace(DailyReportNumberAt(p), p);
    FDailyReportsIndexed = true;
}

// One pass with a running anchor: a daily report sets it to its number, a fiscal report to 0, and
// both reset the per-type counters. Example: daily report 12, receipt, invoice, receipt gives
// {12,-1}, {12,-1}, {12,-1}, {12,-2}. Before any report the anchor is -1, and types outside the
// arrays keep the default {-1,-1}.
void TPairingDocuments::IndexKeys()
{
    if (!FKeys.empty() || FTypes.empty())
        return;
    FKeys.resize(FTypes.size());
    int32_t anchor = -1;
    std::array<int32_t, PMDocumentTypeCount> between{};
    for (size_t p = 0; p < FTypes.size(); ++p) {
        const TPMDocumentType t = FTypes[p];
        if (t == TPMDocumentType::DailyReport) {
            anchor = DailyReportNumberAt(static_cast<int64_t>(p));
            FKeys[p] = {anchor, -1};
            between.fill(0);
        } else if (t == TPMDocumentType::FiscalReport) {
            anchor = 0;
            FKeys[p] = {0, -1};
            between.fill(0);
        } else if (Slot(t) < between.size()) {
            FKeys[p] = {anchor, -1 - between[Slot(t)]};
            ++between[Slot(t)];
        }
    }
}

TReportKey TPairingDocuments::Key(int64_t Position)
{
    IndexKeys();
    // Position must lie within the list; the key table is built on the first call.
    return FKeys[static_cast<size_t>(Position)];
}

QByteArray TPairingDocuments::Sign(int64_t Position) const
{
    return LoadDocumentSign(FPM, Position);
}

bool TPairingDocuments::FindSignByKey(int32_t ReportNumber, int32_t ReportOffset, TPMDocumentType Type,
                                      QByteArray& Sign)
{
    IndexDailyReports();
    // Example: daily report 12 at position 40 and offset -3 for a receipt gives the third receipt
    // at or after 41. Offset 0 is the daily report itself, and only when its number was found; a
    // positive offset finds nothing.
    int64_t start = 0;
    bool numberFound = false;
    if (const auto it = FFirstDailyReport.find(ReportNumber); it != FFirstDailyReport.end()) {
        start = it->second;
        numberFound = true;
    }
    int64_t partner = -1;
    if (ReportOffset < 0) {
        // Counted after the daily report of that number; without one, from
        // the first listed document on (a receipt listed first is the first
        // receipt, not one to skip).
        partner = NthFrom(FPositions[Slot(Type)], numberFound ? start + 1 : 0, -static_cast<int64_t>(ReportOffset));
    } else if (ReportOffset == 0 && numberFound) {
        partner = start;
    }
    if (partner < 0)
        return false;
    Sign = this->Sign(partner);
    return !Sign.isEmpty();
}

bool TPairingDocuments::FindSignByTime(TDateTime DateAndTime, TPMDocumentType Type, QByteArray& Sign) const
{
    const auto& byTime = FByTime[Slot(Type)];
    // The 4000 ms search window is wider than the under-3-seconds test below, so the test alone
    // decides which entries qualify.
    const double margin = 4000.0 / PairingMsPerDay;
    const auto from = std::lower_bound(byTime.begin(), byTime.end(), DateAndTime - margin,
                                       [](const auto& e, TDateTime t) { return e.first < t; });
    std::vector<int64_t> near;
    for (auto it = from; it != byTime.end() && it->first <= DateAndTime + margin; ++it)
        if (SecondsBetween(it->first, DateAndTime) < 3)
            near.push_back(it->second);
    // The walk goes from the last listed document to the first.
    std::sort(near.begin(), near.end(), std::greater<>());
    for (int64_t p : near) {
        Sign = this->Sign(p);
        if (!Sign.isEmpty())
            return true;
    }
    return false;
}

bool TPairingDocuments::LoadJPKSign(TDateTime DateAndTime, int32_t ReportNumber, int32_t ReportOffset,
                                    TFMRecordType RecordType, QByteArray& Sign)
{
    // The time search runs only when the key search finds no partner or an empty sign.
    const TPMDocumentType type = DocumentTypeOfRecord(RecordType);
    if (type == TPMDocumentType::Unknown)
        return false;
    return FindSignByKey(ReportNumber, ReportOffset, type, Sign) || FindSignByTime(DateAndTime, type, Sign);
}

void TPairingDocuments::LoadDailyReportByIndex(int64_t Position, TDailyReportDataRecord& Data)
{
    // Cached by position; the caller receives a copy.
    if (const auto it = FReports.find(Position); it != FReports.end()) {
        Data = it->second;
        return;
    }
    const std::unique_ptr<TJSONValue> jpk = FPM.LoadJPKObject(Position);
    ReadDailyReportFromJPK(*jpk, Data);
    FReports.emplace(Position, Data);
}

bool TPairingDocuments::LoadDailyReportByNumber(int32_t ReportNumber, TDailyReportDataRecord& Data)
{
    if (!FReportsIndexed) {
        TDailyReportDataRecord d;
        // The first call reads the daily-report content of every listed position, not only daily
        // reports; the map keeps the first position per "No".
        for (int64_t p = 0; p < Count(); ++p) {
            LoadDailyReportByIndex(p, d);
            FFirstReportWithNo.emplace(d.No, p);
        }
        FReportsIndexed = true;
    }
    const auto it = FFirstReportWithNo.find(ReportNumber);
    if (it == FFirstReportWithNo.end())
        return false;
    LoadDailyReportByIndex(it->second, Data);
    return true;
}

// ---- TPairingRecords ------------------------------------------------------------

TPairingRecords::TPairingRecords(const TFM& FM) : FFM(FM)
{
    const int64_t n = FM.GetFilteredIndexCount();
    FTypes.reserve(static_cast<size_t>(n));
    FTimes.reserve(static_cast<size_t>(n));
    for (int64_t p = 0; p < n; ++p) {
        int32_t number = 0;
        TDateTime t = 0;
        TFMRecordType type = TFMRecordType::Unknown;
        FM.GetIndexItemParams(p, number, t, type);
        FTypes.push_back(type);
        FTimes.push_back(t);
        // Every record type gets its own position list, and all daily-report record types also go
        // into one shared list.
        FPositions[type].push_back(p);
        if (IsDailyReportRecordType(type))
            FDailyReportPositions.push_back(p);
    }
}

QString TPairingRecords::FileName(int64_t Position) const
{
    return FFM.GetFileName(Position);
}

int32_t TPairingRecords::DailyReportNumberAt(int64_t Position)
{
    const auto it = FNumbers.find(Position);
    if (it != FNumbers.end())
        return it->second;
    TDailyReportDataRecord data;
    // A record that LoadDailyReport rejects is cached as -1.
    const int32_t number = LoadDailyReport(Position, data) ? int32_t(data.No) : -1;
    FNumbers.emplace(Position, number);
    return number;
}

void TPairingRecords::IndexDailyReports()
{
    if (FIndexed)
        return;
    // Reports listed after the last protected-memory change also get a running maximum, which
    // never decreases: numbers 5,6,3,7 give 5,6,6,7. That lets LoadSign binary-search it.
    FLastChange = FFM.GetIndexOfLastPMChange();
    int32_t max = INT32_MIN;
    for (int64_t p : FDailyReportPositions) {
        const int32_t n = DailyReportNumberAt(p);
        FFirstDailyReport.emplace(n, p);
        if (p > FLastChange) {
            max = std::max(max, n);
            FAfterChange.push_back(p);
            FAfterChangeNumber.push_back(n);
            FAfterChangeMax.push_back(max);
        }
    }
    FIndexed = true;
}

// Unlike documents, a daily report's own key has offset 0, a fiscal report does not reset the
// anchor, and counters are kept per record type in a map.
TReportKey TPairingRecords::Key(int64_t Position)
{
    if (FKeys.empty() && !FTypes.empty()) {
        FKeys.resize(FTypes.size());
        int32_t anchor = -1;
        std::map<TFMRecordType, int32_t> between;
        for (size_t p = 0; p < FTypes.size(); ++p) {
            const TFMRecordType t = FTypes[p];
            if (IsDailyReportRecordType(t)) {
                anchor = DailyReportNumberAt(static_cast<int64_t>(p));
                FKeys[p] = {anchor, 0};
                between.clear();
            } else {
                FKeys[p] = {anchor, -1 - between[t]};
                ++between[t];
            }
        }
    }
    return FKeys[static_cast<size_t>(Position)];
}

QByteArray TPairingRecords::Sign(int64_t Position) const
{
    const TFMRecordType type = Type(Position);
    // Only paired kinds are loaded. Daily reports are parsed by TDailyReport, and others by
    // TReceipt, to read their sign bytes.
    if (!IsPairedRecordType(type))
        return {};
    const std::unique_ptr<TFiscalMemoryObject> base = FFM.LoadObject(Position);
    if (IsDailyReportRecordType(type)) {
        const auto sign = TDailyReport::Create(base->Index(), base->BinaryData())->Sign();
        return QByteArray(reinterpret_cast<const char*>(sign.data()), static_cast<qsizetype>(sign.size()));
    }
    const auto sign = TReceipt::Create(base->Index(), base->BinaryData())->Sign();
    return QByteArray(reinterpret_cast<const char*>(sign.data()), static_cast<qsizetype>(sign.size()));
}

bool TPairingRecords::LoadSign(TPMDocumentType DocumentType, int32_t ReportNumber, int32_t ReportOffset,
                               QByteArray& Sign)
{
    IndexDailyReports();
    // The daily report of that number after the last change: the walk stops
    // at the first report numbered at least ReportNumber.
    const auto at = std::lower_bound(FAfterChangeMax.begin(), FAfterChangeMax.end(), ReportNumber);
    const size_t j = static_cast<size_t>(at - FAfterChangeMax.begin());
    const int64_t d = j < FAfterChange.size() && FAfterChangeNumber[j] == ReportNumber ? FAfterChange[j] : FLastChange;
    int64_t partner = -1;
    const int64_t k = -static_cast<int64_t>(ReportOffset);
    if (DocumentType == TPMDocumentType::DailyReport) {
        // Daily reports are counted from d itself, clamped to 0 when there was no change, so
        // offset -1 gives report d; other kinds are counted from the position after d.
        partner = NthFrom(FDailyReportPositions, std::max<int64_t>(d, 0), k);
    } else {
        const TFMRecordType kind = RecordTypeOfDocument(DocumentType);
        if (kind == TFMRecordType::Unknown)
            return false;
        partner = NthFrom(FPositions[kind], d + 1, k);
    }
    if (partner < 0)
        return false;
    Sign = this->Sign(partner);
    return !Sign.isEmpty();
}

bool TPairingRecords::LoadDailyReport(int64_t Position, TDailyReportDataRecord& Data) const
{
    // Only objects with one of the four ids tested here are parsed as daily reports; an
    // out-of-range position or any other id gives false.
    if (Position < 0 || Position >= Count())
        return false;
    const std::unique_ptr<TFiscalMemoryObject> base = FFM.LoadObject(Position);
    const int32_t id = base->Id();
    if (id != 1 && id != 8 && id != 9 && id != 10)
        return false;
    Data = TDailyReport::Create(base->Index(), base->BinaryData())->Data();
    return true;
}

bool TPairingRecords::LoadDailyReport(int32_t ReportNumber, TDailyReportDataRecord& Data, int64_t& Position)
{
    IndexDailyReports();
    const auto it = FFirstDailyReport.find(ReportNumber);
    if (it == FFirstDailyReport.end())
        return false;
    // Position is set even when loading the report then fails.
    Position = it->second;
    return LoadDailyReport(Position, Data);
}
