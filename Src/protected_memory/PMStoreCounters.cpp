#include "protected_memory/PMStoreCounters.h"

#include "common/AddingNote.h"
#include "common/Exception.h"
#include "common/Folders.h"
#include "device_model/DeviceFolderRule.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FileNameNoCase.h"
#include "protected_memory/PMStoredIds.h"

#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <limits>

namespace {

const QByteArray DailyReportsKey("LiczbaRaportowDobowych");
const QByteArray LastJPKIdKey("OstatniJPKID");
const QByteArray StoredUpToKey("StoredUpTo");

// The value of Key in the note's lines "key=value"; false when it is not there
// or no number.
bool NoteValue(const QByteArray& Note, const QByteArray& Key, int64_t& Value)
{
    for (const QByteArray& line : Note.split('\n')) {
        const QByteArray l = line.trimmed();
        if (!l.startsWith(Key + '='))
            continue;
        bool ok = false;
        Value = l.mid(Key.size() + 1).toLongLong(&ok);
        return ok;
    }
    return false;
}

// The recovery of a device folder settles what a read that adds left there.
const bool gSettlementInstalled = [] {
    SetAddingNoteSettlement(SettleStoreCounters);
    return true;
}();

} // namespace

int64_t HighestJPKId(const QSet<int64_t>& Ids)
{
    return Ids.isEmpty() ? -1 : *std::max_element(Ids.begin(), Ids.end());
}

QByteArray AddingNoteCounters(int32_t DailyReports, int64_t LastJPKId, int64_t StoredUpTo)
{
    return DailyReportsKey + '=' + QByteArray::number(DailyReports) + '\n' + LastJPKIdKey + '=' +
           QByteArray::number(LastJPKId) + '\n' + StoredUpToKey + '=' + QByteArray::number(StoredUpTo) + '\n';
}

bool SettleStoreCounters(const QString& DeviceFolder, const QByteArray& Note)
{
    const QString folder = ExcludeTrailingPathDelimiter(DeviceFolder);
    if (FindEntryNoCase(folder, TDeviceInfo::DeviceInfoFileName).isEmpty())
        return true;
    try {
        // Only the folder a reader of that device writes to.
        if (!DeviceFolderRefusal(folder, QFileInfo(folder).path()).isEmpty())
            return false;
        TDeviceInfo info;
        info.LoadFrom(folder);
        if (!TDeviceInfo::IsDeviceUniqueNumber(info.NumerUnikatowy()) ||
            info.NumerUnikatowy() != QFileInfo(folder).fileName())
            return false;
        const QString store = FindEntryNoCase(folder, TDeviceInfo::GetProtectedMemoryStorageName(), true);
        const int64_t highest = store.isEmpty() ? -1 : HighestJPKId(PMStoredIds(store));
        int32_t reports = std::numeric_limits<int32_t>::min();
        int64_t last = highest >= 0 ? highest : std::numeric_limits<int64_t>::min();
        int64_t noteReports = 0;
        int64_t noteLast = 0;
        int64_t storedUpTo = 0;
        // The counters the read was saving, when the store holds what they
        // go with.
        if (NoteValue(Note, DailyReportsKey, noteReports) && NoteValue(Note, LastJPKIdKey, noteLast) &&
            NoteValue(Note, StoredUpToKey, storedUpTo) && highest >= storedUpTo &&
            noteReports <= std::numeric_limits<int32_t>::max()) {
            reports = int32_t(std::max<int64_t>(noteReports, std::numeric_limits<int32_t>::min()));
            last = std::max(last, noteLast);
        }
        TDeviceInfo::RaiseCounters(folder, reports, last, store);
    } catch (const Exception&) {
        return false;
    }
    return true;
}
