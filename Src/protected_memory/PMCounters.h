#pragma once
// The two counters of "Device.Info" that follow the protected-memory store
// (the daily-report count and the last JPK id), decided in one place from
// what the device tells and what the store holds whole, for every reader
// (over the line, a card, a file) and for the recovery of a read that did not
// end:
//
//   - the daily-report count is the device's closed reports: a read raises it
//     to what the device (or its card) tells, never above that, and never
//     counts the day still open, whose documents a read in stream mode takes
//     as well; a file that tells no count gives the highest daily report
//     among the documents it stored;
//   - the last JPK id is never below the highest document the store holds
//     whole, nor below what the device tells;
//   - neither falls below the earlier "Device.Info" of the same device when
//     the read adds to its store;
//   - the recovery of a read that was cut off takes from the read's note only
//     what the store vouches for: no counter rises past a document the store
//     does not hold whole, whatever the note says;
//   - the next read of the unattended schedule starts at the day still open,
//     or at the first daily report the read could not store whole, when
//     that comes first.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <cstdint>
#include <optional>

struct TPMCounters {
    int32_t DailyReports = 0;
    int64_t LastJPKId = -1;
    bool operator==(const TPMCounters&) const = default;
};

// What a read that ended well knows when it decides the counters.
struct TPMReadCounters {
    // What the device or its card tells: its closed daily reports (below 0:
    // not told) and its last JPK id (0 or less: not told).
    int32_t ToldReports = -1;
    int64_t ToldLastJPKId = -1;
    // The highest daily report named by the documents the read stored whole,
    // for a source that tells no count (0: none; the count then stays
    // unknown, -1).
    int32_t ReportsInDocuments = 0;
    // The counters of the earlier "Device.Info" of the same device, when the
    // read adds to its store; none when its store is replaced or new.
    std::optional<TPMCounters> Earlier;
    // The highest JPK id the store holds whole after the read (-1: none).
    int64_t HighestWhole = -1;
};

TPMCounters DecideReadCounters(const TPMReadCounters& Read);

// The daily report the next unattended read starts at, after a read that
// ended well: the one after the device's closed reports (the day still
// open), or the first of NotStoredWhole (reports passed over or whose
// documents were dropped as damaged) when lower.
int32_t NextDailyReport(int32_t ToldReports, const QList<int32_t>& NotStoredWhole);

// The note a read that adds in place keeps in the device folder
// (common/AddingNote.h) while the store may hold more than "Device.Info"
// tells. What the store was when the read began (the size of its data file,
// the time), and, once the read has stored documents whole, the counters that
// hold for the store as long as it holds the document StoredUpTo whole.
struct TPMAddingNote {
    std::optional<TPMCounters> Counters;
    int64_t StoredUpTo = -1;
    // Bytes of "PM.BIN" when the read began (-1: none, or not an index
    // store): the data file is only ever appended to, and what it held then
    // was on the disk.
    int64_t DataBytes = -1;
    // CLOCK_REALTIME in nanoseconds when the read began (-1: unknown): a
    // file of the store changed since then may have been cut by a power loss.
    int64_t SinceNs = -1;

    QByteArray Text() const;
    // Reads the note's text; a value that is missing or no number stays as
    // its default, and counters without a StoredUpTo are not taken.
    static TPMAddingNote FromText(const QByteArray& Text);
};

// What the store of a device folder holds after its repair (the
// documents a power loss cut taken out, protected_memory/PMStoreCheck.h).
struct TPMStoreState {
    QSet<int64_t> Whole;  // JPK ids held whole
    int64_t LowestCut = -1; // the lowest id the repair found not whole (-1: none)
};

// The counters the recovery gives "Device.Info" (Earlier: its counters now)
// after a read that left Note was cut off, over the store State: the last JPK
// id rises to the highest document held whole below the first one a power
// loss cut; the daily-report count rises to the note's only when the store
// is as the read left it when it wrote the note: nothing cut, the document
// StoredUpTo held whole, no counter of the note above the store's highest
// document, and no more daily reports than documents added since the
// earlier count (every daily report is a document of the store).
TPMCounters DecideRecoveredCounters(const TPMCounters& Earlier, const TPMAddingNote& Note, const TPMStoreState& State);

// The highest JPK id among Ids; -1 when there is none.
int64_t HighestJPKId(const QSet<int64_t>& Ids);
