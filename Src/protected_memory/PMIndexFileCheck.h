#pragma once
// The check and repair of the index store of a protected-memory folder
// ("PM.IDX" over "PM.BIN", PMStoreCheck.h). A record is whole when it can
// name a whole document (PMRecordStructurallyWhole) and, unless the scope
// trusts it, its text parts (JPK, JWS, metadata) hold no NUL byte and its
// printout does not end with a record of zero bytes followed by nothing but
// zero bytes to the end of "PM.BIN" (PMPrintoutEndsInZeroRecord). A partial
// record at the end is not whole. The repair keeps exactly the whole records
// in their order; "PM.BIN" is left alone.

#include "protected_memory/PMFolderEntries.h"
#include "protected_memory/PMStoreCheck.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

class TPMIndexFileCheck {
public:
    // Reads "PM.IDX" of the open Folder whole, and the data of the records
    // the scope does not trust. 0 (also without an index), or the system's
    // error number (EINVAL for an index or data file that is no regular
    // file, ENOENT for records without a data file).
    int Check(int Folder, const std::vector<TPMFolderEntry>& Entries, const TPMStoreCheckScope& Scope);
    // The JPK ids of the whole records, and of the others (a partial record's
    // too when its id is there).
    void Ids(QSet<int64_t>& Whole, QSet<int64_t>& NotWhole) const;
    // Whether there is anything to repair.
    bool NeedsRepair() const { return FFirstNotWhole >= 0; }
    // Keeps the whole records only: "PM.IDX" cut back where they all stand
    // first, else written anew beside itself and renamed over (FolderChanged
    // then; the folder is not synced); the file synced. The records taken
    // away, or -1 with the system's reason in Failure.
    int64_t Repair(int Folder, const QString& FolderName, bool& FolderChanged, QString& Failure) const;

private:
    const TPMFolderEntry* FIndex = nullptr; // null: no index
    QByteArray FBytes;                      // the whole of "PM.IDX"
    std::vector<bool> FWhole;               // of each whole-sized record
    int64_t FFirstNotWhole = -1;            // the record count for a partial record alone
    bool FWholeFirst = true;                // no whole record after FFirstNotWhole
};
