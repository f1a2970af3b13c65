/*
 * Decides the two store counters ("Device.Info"'s daily-report count and last JPK id) and stores a
 * read's note as "key=value" lines. DecideReadCounters serves a read that ended well. A read that
 * adds in place writes its note with Text, and FromText reads it back for DecideRecoveredCounters,
 * which takes the note's counts only where the repaired store bears them out. NextDailyReport
 * picks where the next unattended read starts.
 */
#include "protected_memory/PMCounters.h"

#include <algorithm>
#include <limits>

namespace {

// The keys of the note's lines: FromText finds each value by the exact text Text writes, so both
// must use the same key.
const QByteArray DailyReportsKey("LiczbaRaportowDobowych");
const QByteArray LastJPKIdKey("OstatniJPKID");
const QByteArray StoredUpToKey("StoredUpTo");
const QByteArray DataBytesKey("DataBytes");
const QByteArray SinceKey("Since");

// The value of Key in the note's lines "key=value"; none when it is not
// there or no number.
std::optional<int64_t> NoteValue(const QByteArray& Note, const QByteArray& Key)
{
    for (const QByteArray& line : Note.split('\n')) {
        const QByteArray l = line.trimmed();
        // Key + '=' stops a longer key sharing this prefix from matching; the first line with the
        // key decides, so a later line with the same key is never seen.
        if (!l.startsWith(Key + '='))
            continue;
        bool ok = false;
        // An empty value, one with other characters, or one past the 64-bit range fails here and
        // gives none, even when a later line holds a good value.
        const int64_t value = l.mid(Key.size() + 1).toLongLong(&ok);
        if (ok)
            return value;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

int64_t HighestJPKId(const QSet<int64_t>& Ids)
{
    // max_element gives end() on an empty set, so that case returns -1 before any dereference.
    return Ids.isEmpty() ? -1 : *std::max_element(Ids.begin(), Ids.end());
}

TPMCounters DecideReadCounters(const TPMReadCounters& Read)
{
    TPMCounters c;
    // Told, else found among the documents; -1: not known.
    c.DailyReports = Read.ToldReports >= 0 ? Read.ToldReports : std::max(Read.ReportsInDocuments, -1);
    if (c.DailyReports == 0 && Read.ToldReports < 0)
        c.DailyReports = -1;
    // A told id of 0 or less counts as not told: told 0 and HighestWhole 57 give max(-1, 57, -1) =
    // 57.
    c.LastJPKId = std::max<int64_t>({Read.ToldLastJPKId > 0 ? Read.ToldLastJPKId : -1, Read.HighestWhole, -1});
    if (Read.Earlier) {
        // The earlier counters only raise the result, never lower it.
        c.DailyReports = std::max(c.DailyReports, Read.Earlier->DailyReports);
        c.LastJPKId = std::max(c.LastJPKId, Read.Earlier->LastJPKId);
    }
    return c;
}

int32_t NextDailyReport(int32_t ToldReports, const QList<int32_t>& NotStoredWhole)
{
    // With ToldReports 12 the start is 13 (the open day); NotStoredWhole {9, 0, 15} lowers it to
    // 9, and 0 or negative entries are ignored.
    int32_t next = ToldReports < 0 ? 1 : ToldReports + 1;
    for (const int32_t report : NotStoredWhole)
        if (report > 0)
            next = std::min(next, report);
    return next;
}

QByteArray TPMAddingNote::Text() const
{
    QByteArray text;
    const auto line = [&](const QByteArray& Key, int64_t Value) {
        text += Key + '=' + QByteArray::number(qlonglong(Value)) + '\n';
    };
    // The counters and StoredUpTo are written together, since FromText takes the counters only
    // when all three lines are there.
    if (Counters) {
        line(DailyReportsKey, Counters->DailyReports);
        line(LastJPKIdKey, Counters->LastJPKId);
        line(StoredUpToKey, StoredUpTo);
    }
    // A value of -1 writes no line, and reading back gives -1 again from FromText's default.
    if (DataBytes >= 0)
        line(DataBytesKey, DataBytes);
    if (SinceNs >= 0)
        line(SinceKey, SinceNs);
    return text;
}

TPMAddingNote TPMAddingNote::FromText(const QByteArray& Text)
{
    TPMAddingNote note;
    const std::optional<int64_t> reports = NoteValue(Text, DailyReportsKey);
    const std::optional<int64_t> last = NoteValue(Text, LastJPKIdKey);
    const std::optional<int64_t> upTo = NoteValue(Text, StoredUpToKey);
    // A negative count or one past the int32 range drops the counters and StoredUpTo. LastJPKId
    // and StoredUpTo get no range test.
    if (reports && last && upTo && *reports >= 0 && *reports <= std::numeric_limits<int32_t>::max()) {
        note.Counters = TPMCounters{int32_t(*reports), *last};
        note.StoredUpTo = *upTo;
    }
    // Any negative value read becomes -1, the note's "none".
    note.DataBytes = std::max<int64_t>(NoteValue(Text, DataBytesKey).value_or(-1), -1);
    note.SinceNs = std::max<int64_t>(NoteValue(Text, SinceKey).value_or(-1), -1);
    return note;
}

TPMCounters DecideRecoveredCounters(const TPMCounters& Earlier, const TPMAddingNote& Note, const TPMStoreState& State)
{
    TPMCounters c = Earlier;
    // The documents below the first one a power loss cut are held whole; a
    // later read brings that one again, and the counters go no further.
    int64_t highest = -1;
    // With Whole {1, 2, 3, 5} and LowestCut 4, id 5 is passed over and highest is 3.
    for (const int64_t id : State.Whole)
        if (State.LowestCut < 0 || id < State.LowestCut)
            highest = std::max(highest, id);
    c.LastJPKId = std::max(c.LastJPKId, highest);
    // Each of these cases keeps the earlier daily-report count; the last JPK id has already been
    // raised to what the store holds whole.
    if (!Note.Counters || State.LowestCut >= 0 || Note.StoredUpTo < 1 || !State.Whole.contains(Note.StoredUpTo) ||
        Note.Counters->LastJPKId > highest || Note.Counters->DailyReports <= Earlier.DailyReports)
        return c;
    // Every daily report closed since the earlier count is a document of the
    // store added since.
    int64_t added = 0;
    // LowestCut is below 0 here, so every whole id above the earlier last id counts as added.
    for (const int64_t id : State.Whole)
        added += id > Earlier.LastJPKId;
    // An earlier count below 0 counts as 0. With an earlier count of 10 and a note of 13, 2 added
    // documents keep 10 and 3 raise it to 13.
    if (int64_t(Note.Counters->DailyReports) - std::max<int64_t>(Earlier.DailyReports, 0) <= added)
        c.DailyReports = Note.Counters->DailyReports;
    return c;
}
