#pragma once
// The store side of one protected-memory read (over the line, from a card or
// from a software cash register's file): where its documents go, what the
// device folder held before, the note it keeps while it adds to the store in
// place, and the counters of "Device.Info" it saves when it ends.
//
//   - A read that replaces the earlier documents, and the first read of a
//     device, fill a fresh folder (TDeviceStoreReplacement) that takes the
//     store's place with "Device.Info" only when the read is complete.
//   - A read that adds in place keeps a note in the device folder
//     (common/AddingNote.h) from before it touches the store until its
//     "Device.Info" is saved: what the store was when it began, and, as it
//     goes, the counters the store then vouches for. The recovery of the
//     device folder settles a note left behind by a kill or a power loss
//     (protected_memory/PMStoreCounters.h).
//   - The counters are decided by protected_memory/PMCounters.h from what the
//     device (or card) told when the read began and what the store holds
//     whole: the daily-report count is the device's closed reports, never
//     the day still open.

#include "common/AddingNote.h"
#include "protected_memory/PMCounters.h"

#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class TDeviceInfo;
class TDeviceStoreReplacement;
class TPM;

class TPMReadStore {
public:
    TPMReadStore();
    ~TPMReadStore();
    TPMReadStore(const TPMReadStore&) = delete;
    TPMReadStore& operator=(const TPMReadStore&) = delete;

    // A new read of Info's device. Told: what the device or its card tells
    // of its closed daily reports and its last JPK id (none for a file);
    // FromReport: the first daily report the read asks for (0: it reads no
    // daily reports). DataSource: where the data come from (a card or file),
    // for the folder rule's refusal; empty for a device.
    void Begin(TDeviceInfo* Info, std::optional<TPMCounters> Told, int32_t FromReport,
               const QString& DataSource = QString());

    // Finishes or undoes what a kill left in Info's device folder before the
    // read looks at it (common/Leftovers.h), in a device folder the reads may
    // write to.
    static void RecoverDeviceFolder(const TDeviceInfo& Info);
    // Notes the documents the device's store holds before the read.
    void NoteEarlierStore();
    // Takes the "Device.Info" stored for the device Info names when it
    // describes that same device; false (Info unchanged) when it does not or
    // cannot be read.
    static bool KeepEarlierDeviceInfo(TDeviceInfo& Info);

    // A fresh store folder whose documents take the place of the device's
    // store when the read ends well (Commit); returns it.
    QString BeginReplacement();
    // Adding in place: writes the note and returns the store folder.
    QString BeginInPlace();
    bool Replaces() const { return FReplacement != nullptr; }
    bool AddsInPlace() const { return FAddingNote != nullptr; }

    // The store the read writes to, to learn the documents it appended.
    void SetStore(TPM* Store) { FPM = Store; }
    // A daily report parsed: Whole when every document of it is stored
    // (none passed over or dropped as damaged). While adding in place, the
    // note then tells the daily reports stored whole from the first one
    // asked for on, as far as the device's count.
    void ReportParsed(int32_t Report, bool Whole);
    // A daily report among the documents stored (a file tells no count).
    void NoteDailyReportDocument(int32_t Number);

    // The end of a read that ended well: the fresh store takes the place of
    // the earlier one with "Device.Info", or, adding in place, "Device.Info"
    // follows the store (saved once the store is synced; a read that stored
    // nothing new raises only its counters, leaving a right file as it is).
    // Either way the device information gets the counters saved.
    void CommitReplacement();
    void SaveAfterAdding();
    // The first read of a device that failed keeps what it stored: the fresh
    // folder takes its place when it holds documents, with the counters of
    // what is stored.
    void CommitPartOfFirstRead();
    // A read that failed: its fresh folder goes (nothing of it is kept).
    void DropReplacement();

    // The daily report the next unattended read starts at: the day still
    // open, or the first daily report the read could not store whole.
    int32_t NextDailyReport() const;
    // The JPK ids stored before the read (none: unreadable).
    const std::optional<QSet<int64_t>>& EarlierIds() const { return FEarlierIds; }
    bool StoredBefore() const { return FStoredBefore; }
    // How many of the documents stored before the read the store in Folder
    // does not hold (none when either cannot be counted).
    int64_t EarlierDocumentsNotIn(const QString& Folder) const;
    int64_t EarlierDocumentsDropped() const { return FEarlierDocumentsDropped; }
    // Whether a read that ended well stored no new document.
    bool NothingNew() const { return FNothingNew; }
    // Notes whether the store in Folder holds no document it did not hold
    // before the read.
    void NoteWhetherNothingNew(const QString& Folder);
    // The fresh store folder and the one it replaces (empty when the read
    // writes in place), for messages that name the store's files.
    const QString& FreshFolder() const { return FFreshFolder; }
    const QString& ReplacedFolder() const { return FReplacedFolder; }

private:
    TPMCounters EarlierCounters(bool& Known) const;
    TPMReadCounters ReadCounters(int64_t Highest) const;
    int64_t HighestNow() const;
    // Whether the ids Now (none: not readable) hold no document the store did
    // not hold before the read.
    bool NothingNewAmong(const std::optional<QSet<int64_t>>& Now) const;
    // The daily reports stored whole from FromReport on, as far as the
    // device's count.
    int32_t ReportsStoredWhole() const;

    TDeviceInfo* FInfo = nullptr;
    std::optional<TPMCounters> FTold;
    int32_t FFromReport = 0;
    QString FDataSource;
    TPM* FPM = nullptr;
    std::unique_ptr<TDeviceStoreReplacement> FReplacement;
    std::unique_ptr<TAddingNote> FAddingNote;
    TPMAddingNote FNote;
    std::optional<QSet<int64_t>> FEarlierIds;
    bool FStoredBefore = true;
    bool FNothingNew = false;
    int64_t FEarlierDocumentsDropped = 0;
    QString FFreshFolder;
    QString FReplacedFolder;
    QSet<int32_t> FReportsWhole;
    QList<int32_t> FReportsNotWhole;
    int32_t FNotedReports = 0;
    int32_t FReportsInDocuments = 0;
};
