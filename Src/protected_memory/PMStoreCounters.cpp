#include "protected_memory/PMStoreCounters.h"

#include "common/AddingNote.h"
#include "common/Exception.h"
#include "common/Folders.h"
#include "common/Leftovers.h"
#include "device_model/DeviceFolderRule.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FileNameNoCase.h"
#include "protected_memory/PMCounters.h"
#include "protected_memory/PMStoreCheck.h"

#include <QFileInfo>

namespace {

// The recovery of a device folder settles what a read that adds left there.
const bool gSettlementInstalled = [] {
    SetAddingNoteSettlement(SettleStoreCounters);
    return true;
}();

} // namespace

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
        const TPMAddingNote note = TPMAddingNote::FromText(Note);
        // Whichever kind of store the folder holds, whatever the setting.
        const QString store = FindEntryNoCase(folder, TDeviceInfo::GetProtectedMemoryStorageName(), true);
        TPMStoreState state;
        if (!store.isEmpty()) {
            // What the cut read left under working names in its store goes
            // first (the program's start does not look into stores where
            // the file system has unnamed files).
            RemoveLeftovers(store);
            const QString certificates =
                FindEntryNoCase(store, TDeviceInfo::GetProtectedMemoryCertificatesStorageName(), true);
            if (!certificates.isEmpty())
                RemoveLeftovers(certificates);
            // The index may have been sorted since the note was written: only
            // the data file's size tells what was on the disk before.
            TPMStoreCheckScope scope;
            scope.DataBytesTrusted = note.DataBytes;
            scope.ChangedSinceNs = note.SinceNs;
            const TPMStoreCheck check = CheckPMStore(store, true, scope);
            // A store that cannot be read or repaired is settled by a later
            // run.
            if (!check.Readable || check.RepairFailed)
                return false;
            state.Whole = check.Whole;
            state.LowestCut = check.LowestNotWhole();
        }
        const TPMCounters c = DecideRecoveredCounters(
            TPMCounters{info.LiczbaRaportowDobowych(), info.OstatniJPKID()}, note, state);
        TDeviceInfo::RaiseCounters(folder, c.DailyReports, c.LastJPKId, store);
    } catch (const Exception&) {
        return false;
    }
    return true;
}
