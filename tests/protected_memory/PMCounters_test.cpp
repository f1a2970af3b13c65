// The counters of "Device.Info" decided from what the device tells and what
// the store holds whole: after a read that ended well, for the next
// unattended read, from a note a read left behind, and the note's text.

#include "protected_memory/PMCounters.h"

#include <gtest/gtest.h>

namespace {

// One table row: a trace name, the read inputs and the counters expected from them.
struct TReadRow {
    const char* Name;
    TPMReadCounters Read;
    TPMCounters Expected;
};

// In the rows, -1 stands for a value the device did not tell or nothing known. The defaults are no
// earlier counters and zero daily reports found in documents.
TPMReadCounters Read(int32_t ToldReports, int64_t ToldLast, int64_t Highest,
                     std::optional<TPMCounters> Earlier = std::nullopt, int32_t InDocuments = 0)
{
    TPMReadCounters r;
    r.ToldReports = ToldReports;
    r.ToldLastJPKId = ToldLast;
    r.HighestWhole = Highest;
    r.Earlier = Earlier;
    r.ReportsInDocuments = InDocuments;
    return r;
}

TEST(PMCountersTest, AReadThatEndedWellCountsTheDevicesClosedReportsAndTheStoresDocuments)
{
    // TPMCounters pairs are {daily reports, last JPK id}. Where an earlier file is ahead, each
    // field keeps the larger value: told 1 with earlier 2 gives 2 reports, and highest 60 beats
    // earlier 40. A told last id of 80 is kept even though only 78 is stored whole. When no last
    // id is told, the highest whole id is used. When no report count is told, the count found in
    // documents (333) is used, unless earlier counters are higher.
    const TReadRow rows[] = {
        // Ten closed reports, documents 1..60 running on into the day still
        // open: the day still open is no daily report.
        {"whole read", Read(10, 60, 60), {10, 60}},
        {"read adding to a right file", Read(10, 60, 60, TPMCounters{10, 60}), {10, 60}},
        {"earlier file ahead of the device", Read(1, 0, 60, TPMCounters{2, 40}), {2, 60}},
        {"empty device over a stored store", Read(0, 0, 40, TPMCounters{2, 40}), {2, 40}},
        {"device's last document not stored (kinds left out)", Read(10, 80, 78), {10, 80}},
        {"card: no last document told", Read(6, -1, 12, TPMCounters{2, 4}), {6, 12}},
        {"replacing card read", Read(200, -1, 1200), {200, 1200}},
        {"file: daily reports from its documents", Read(-1, -1, 2000, std::nullopt, 333), {333, 2000}},
        {"file adding below the earlier file", Read(-1, -1, 2000, TPMCounters{400, 2100}, 333), {400, 2100}},
        {"nothing known", Read(-1, -1, -1), {-1, -1}},
        {"file without daily reports", Read(-1, -1, 30), {-1, 30}},
    };
    for (const TReadRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(DecideReadCounters(row.Read), row.Expected);
    }
}

TEST(PMCountersTest, TheNextUnattendedReadStartsAtTheDayStillOpenOrTheFirstReportNotStoredWhole)
{
    // The result is the smallest of last+1 and the reports not stored whole: {5,3,7} gives 3, and
    // {12} with last 10 gives 11. A last value of 0 or -1 starts at report 1.
    EXPECT_EQ(NextDailyReport(10, {}), 11);
    EXPECT_EQ(NextDailyReport(10, {5, 3, 7}), 3);
    EXPECT_EQ(NextDailyReport(10, {12}), 11);
    EXPECT_EQ(NextDailyReport(0, {}), 1);
    EXPECT_EQ(NextDailyReport(-1, {}), 1);
}

TEST(PMCountersTest, ANoteReadsBackAsWritten)
{
    TPMAddingNote note;
    note.Counters = TPMCounters{10, 60};
    note.StoredUpTo = 58;
    note.DataBytes = 68 * 40;
    note.SinceNs = 1765860000123456789;
    // Text writes fixed keys in a fixed order, one "key=value" per line ended by a newline.
    // FromText must read back every field.
    EXPECT_EQ(note.Text(), QByteArray("LiczbaRaportowDobowych=10\nOstatniJPKID=60\nStoredUpTo=58\n"
                                      "DataBytes=2720\nSince=1765860000123456789\n"));
    const TPMAddingNote back = TPMAddingNote::FromText(note.Text());
    EXPECT_EQ(back.Counters, note.Counters);
    EXPECT_EQ(back.StoredUpTo, 58);
    EXPECT_EQ(back.DataBytes, 2720);
    EXPECT_EQ(back.SinceNs, note.SinceNs);

    // Counters without the document they go with, or not numbers, are no
    // counters; the rest of the note still counts.
    for (const QByteArray text : {QByteArray("LiczbaRaportowDobowych=99\nOstatniJPKID=9999\nDataBytes=68\n"),
                                  QByteArray("LiczbaRaportowDobowych=x\nOstatniJPKID=5\nStoredUpTo=5\nDataBytes=68\n"),
                                  QByteArray("LiczbaRaportowDobowych=-3\nOstatniJPKID=5\nStoredUpTo=5\nDataBytes=68\n")}) {
        SCOPED_TRACE(text.toStdString());
        // Counters are dropped when StoredUpTo is absent or when the report count is not a number
        // or is negative. DataBytes is still read, and a missing Since reads as -1.
        const TPMAddingNote n = TPMAddingNote::FromText(text);
        EXPECT_FALSE(n.Counters);
        EXPECT_EQ(n.DataBytes, 68);
        EXPECT_EQ(n.SinceNs, -1);
    }
    EXPECT_FALSE(TPMAddingNote::FromText(QByteArray()).Counters);
}

// Inclusive id range; it is empty when First is greater than Last.
QSet<int64_t> Ids(int64_t First, int64_t Last)
{
    QSet<int64_t> ids;
    for (int64_t id = First; id <= Last; ++id)
        ids.insert(id);
    return ids;
}

TPMAddingNote Note(int32_t Reports, int64_t Last, int64_t StoredUpTo)
{
    TPMAddingNote note;
    note.Counters = TPMCounters{Reports, Last};
    note.StoredUpTo = StoredUpTo;
    return note;
}

// The store state holds the ids kept whole and a second value. That value is -1, except in the
// cut-documents row, where it is 9, the first cut id.
struct TRecoveryRow {
    const char* Name;
    TPMCounters Earlier;
    TPMAddingNote Note;
    TPMStoreState State;
    TPMCounters Expected;
};

TEST(PMCountersTest, TheRecoveryTakesFromANoteOnlyWhatTheStoreHoldsWhole)
{
    // The note's counters are taken only when the store holds every id up to the note's StoredUpTo
    // and the note's last id equals it. Otherwise the earlier report count stays and the last id
    // becomes the highest id in the store, for example {2,9} when ids 1..9 are stored. The result
    // never goes below the earlier counters ({7,30} stays). An empty store keeps the earlier
    // counters.
    const TRecoveryRow rows[] = {
        {"the read's last note over the store it left", {2, 4}, Note(6, 12, 12), {Ids(1, 12), -1}, {6, 12}},
        {"killed before the device's last document", {2, 4}, Note(6, 12, 12), {Ids(1, 9), -1}, {2, 9}},
        {"an empty note", {2, 4}, TPMAddingNote(), {Ids(1, 12), -1}, {2, 12}},
        {"hand-written: no document named", {2, 4}, TPMAddingNote::FromText("LiczbaRaportowDobowych=99\nOstatniJPKID=9999\n"),
         {Ids(1, 59), -1}, {2, 59}},
        {"hand-written: any store", {2, 4},
         TPMAddingNote::FromText("LiczbaRaportowDobowych=999999\nOstatniJPKID=88888888\nStoredUpTo=-1\n"),
         {Ids(1, 14), -1}, {2, 14}},
        {"a last document beyond the store", {2, 4}, Note(99, 9999, 12), {Ids(1, 12), -1}, {2, 12}},
        {"more daily reports than documents added", {2, 4}, Note(99, 12, 12), {Ids(1, 12), -1}, {2, 12}},
        {"a document named the store does not hold", {2, 4}, Note(6, 12, 15), {Ids(1, 12), -1}, {2, 12}},
        // Documents 9 and 10 cut by a power loss (taken out by the repair):
        // nothing rises past them.
        {"cut documents", {2, 8}, Note(6, 12, 12), {Ids(1, 8) + Ids(11, 12), 9}, {2, 8}},
        {"never backwards", {7, 30}, Note(6, 12, 12), {Ids(1, 12), -1}, {7, 30}},
        {"no store", {2, 4}, Note(6, 12, 12), {{}, -1}, {2, 4}},
    };
    for (const TRecoveryRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(DecideRecoveredCounters(row.Earlier, row.Note, row.State), row.Expected);
    }
}

} // namespace
