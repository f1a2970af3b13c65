#pragma once
// Saving a file whole or not at all. The new contents are written beside the
// target, in the same folder, and take the target's place in one rename only
// when every write, the last flush and the file's sync to the disk succeeded.
// On any failure (a full disk at any write or at the flush, a cancel, a failed
// sync or rename) the target stays as it was, byte for byte, and nothing of
// the save is left. The new file keeps the mode of the one it replaces (a new
// one gets the usual mode under the umask).
//
// Where the file system has unnamed files (O_TMPFILE), the new contents are
// written into one, so a run killed while writing leaves nothing behind; the
// finished file takes the name of a target that is not there yet in one link,
// and gets a hidden name of the program's own (".<name>.saving-XXXXXX",
// common/WorkingNames.h) just before the rename over one that is. Elsewhere
// (exFAT, NFS and the like refuse O_TMPFILE) the file is written under that
// hidden name from the start. Either way a save first removes the working
// files an earlier, killed save of the same target left.
//
// A name that is a link is replaced by the new file; nothing is written
// through the link.

#include <QByteArray>
#include <QIODevice>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class TWholeFileSaveBatch;

class TWholeFileSave final : public QIODevice {
public:
    explicit TWholeFileSave(const QString& Target);
    // An uncommitted save removes its temporary file; the target stays.
    ~TWholeFileSave() override;
    TWholeFileSave(const TWholeFileSave&) = delete;
    TWholeFileSave& operator=(const TWholeFileSave&) = delete;

    // The file being saved.
    QString fileName() const { return FTarget; }
    // Opens the temporary file beside the target; Mode must be write-only.
    // False with the reason in errorString().
    bool open(OpenMode Mode) override;
    bool isSequential() const override { return true; }
    // Puts the new file in place: true only when all of it is on disk and the
    // rename succeeded. False with the system's reason in errorString(), the
    // target untouched and the temporary file removed.
    bool commit();
    // Gives the save up: the target stays and nothing is left behind.
    void cancelWriting();
    // The named temporary file while the save is open; empty otherwise and
    // while the new contents are an unnamed file.
    QString temporaryFileName() const;

    // Called before open: the new file stays open once it is in place, under
    // a shared lock (flock) taken before it had any name, so that it shows
    // under the target's name already locked and another process that looks
    // at it never finds it unlocked. Such a save is never handed to a batch.
    void KeepLockedOpen() { FKeepLocked = true; }
    // After a commit that succeeded with KeepLockedOpen: the descriptor of
    // the file in place, holding its lock (closing it releases the lock);
    // the caller owns it. -1 otherwise.
    int TakeLockedDescriptor();
    // Called before open: the new file takes the target's place without
    // being synced, nor its folder: for a file whose contents a power cut
    // may leave empty or old at no cost (a kill still finds it whole). Such a
    // save is never handed to a batch.
    void WithoutSync() { FSync = false; }

    // Whether saves may use unnamed files where the file system has them
    // (the default). Tests turn it off to take the way of file systems that
    // refuse them.
    static void SetUnnamedFilesAllowed(bool Allowed);

protected:
    qint64 readData(char* Data, qint64 MaxSize) override;
    qint64 writeData(const char* Data, qint64 Size) override;

private:
    bool Fail(int Error);
    bool FlushBuffer();
    void Discard();

    QString FTarget;
    QByteArray FTemporary; // encoded name of the named temporary file
    QByteArray FBuffer;
    int FDescriptor = -1;
    int FKept = -1; // the file in place, kept open and locked (KeepLockedOpen)
    bool FUnnamed = false;
    bool FFailed = false;
    bool FKeepLocked = false;
    bool FSync = true;
};

// Many files saved in a row (an export, a PDF per document): while a batch
// lives, a whole-file save of its thread, once written, is handed to the
// batch's own threads, which sync the files a group at a time and rename each
// over its target only once it is synced, in the order they were saved,
// while the program goes on making the next files; the batch syncs
// each folder they published into once, when it ends, instead of once per
// file, and looks for an earlier save's working files once per folder. A save
// that fails there is told by Failed() and Finish(); the files handed over
// after it are dropped (their targets stay). End the batch (Finish, or the
// destructor, which waits for every file handed over) before telling the user
// the files are saved.
//
// A file of a new target stays unnamed (where the file system has unnamed
// files) until it takes the target's name. A file that replaces one, and
// every file where the file system refuses unnamed files, has a working name
// for a while; before the first appears in a folder, the batch notes that
// folder in a notes file of its own (SetNotesFolder), synced, and removes the
// notes when it ends, so that the next start removes what a kill left in the
// folders (RemoveSaveBatchLeftovers). Notes that cannot be written are passed
// over: the save goes on, and a later save of the same file removes what it
// left.
class TWholeFileSaveBatch {
public:
    // Folder: the saves into that folder alone are handed to the batch's
    // threads (those elsewhere are put in place at once and their folders
    // synced when the batch ends); empty: the saves into any folder.
    explicit TWholeFileSaveBatch(const QString& Folder = QString());
    ~TWholeFileSaveBatch();
    TWholeFileSaveBatch(const TWholeFileSaveBatch&) = delete;
    TWholeFileSaveBatch& operator=(const TWholeFileSaveBatch&) = delete;

    // Waits until every file handed over is in place or dropped, then syncs
    // the folders written into; false when a save of the batch failed
    // (FailedFile, FailureReason). The batch stays usable.
    bool Finish();
    // Whether a file handed over so far failed to be put in place; does not
    // wait for those still being synced.
    bool Failed() const;
    // The first file that failed and the system's reason.
    QString FailedFile() const;
    QString FailureReason() const;

    // The batch of this thread; null outside one.
    static TWholeFileSaveBatch* Current();
    // Whether the saves into Folder are handed over.
    bool TakesFilesOf(const QByteArray& Folder) const;
    // Notes a folder to sync at the end.
    void FolderWritten(const QByteArray& Folder);
    // The working files of earlier saves found in Folder (read once per
    // folder while the batch lives); a save removes those of its target.
    QSet<QString>& EarlierWorkingFiles(const QByteArray& Folder);

    // A written file to put in place: its open descriptor (the batch closes
    // it), its working name (empty for an unnamed file), its target, and
    // whether all of its inode is to be synced (its mode was changed).
    struct TWrittenFile {
        int Descriptor = -1;
        QByteArray Temporary;
        QByteArray Target;
        QString TargetName;
        bool WholeInode = false;
    };
    void HandOver(TWrittenFile File);

    // Where batches keep their notes: the program's per-user folder, set at
    // its start; empty (the default): no notes are kept.
    static void SetNotesFolder(const QString& Folder);
    // Notes Folder, once per batch, before a working file is named in it.
    void NoteWorkingFolder(const QByteArray& Folder);

private:
    void Work();

    TWholeFileSaveBatch* FPrevious;
    QByteArray FFolder;
    std::map<QByteArray, QSet<QString>> FScanned;
    mutable std::mutex FLock;
    std::condition_variable FWork; // a group to sync, or the end
    std::condition_variable FDone; // room in the queue, or all in place
    int FFinishing = 0;
    quint64 FGroupsTaken = 0;
    quint64 FGroupsRenamed = 0;
    std::deque<TWrittenFile> FQueue;
    int FBusy = 0;
    bool FStopping = false;
    std::vector<std::thread> FThreads;
    QSet<QByteArray> FFolders;
    QString FFailedFile;
    int FError = 0;
    std::mutex FNotesLock;
    QSet<QByteArray> FNoted;
    QByteArray FNotesName; // the notes file, locked while the batch lives
    int FNotes = -1;
};

// The next start: for each notes file in NotesFolder that no live batch
// holds, removes the working files of saves found in the folders it names
// (a live save's excepted), then the notes.
void RemoveSaveBatchLeftovers(const QString& NotesFolder);

// Writes all Size bytes at the descriptor's position, straight to the file
// (again after an interruption or a short write): 0 when all are written,
// else the system's error number (ENOSPC for a disk that fills midway).
int WriteFully(int Descriptor, const char* Data, qint64 Size);

// Saves Bytes as Target whole or not at all (TWholeFileSave); false with the
// system's reason in Reason.
bool SaveWholeFile(const QString& Target, const QByteArray& Bytes, QString& Reason);

// Writes Bytes as the new file Target, which shows under its name only whole:
// an unnamed file linked to the name once written where the file system has
// unnamed files (a run killed meanwhile leaves nothing), else a hidden working
// name beside it (".<name>.saving-XXXXXX", held locked while it is written)
// renamed to the name once written (a kill may leave that working file; the
// next start or the recovery of its folder removes it, common/Leftovers.h).
// Nothing is synced: the caller syncs the folder, or the tree it is part of,
// before anything relies on the file being on the disk. The file gets the
// usual mode under the umask. 0 when done; EEXIST when Target is there (or
// came meanwhile), which then stays as it was; otherwise the system's error
// number, with nothing of the file left.
int WriteNewFile(const QString& Target, const QByteArray& Bytes);

// Whether the saves into Folder write unnamed files: its file system has them
// and they are allowed (SetUnnamedFilesAllowed). False only where the file
// system refuses them; a folder that cannot be written at all counts as
// taking them (no save leaves a working file there).
bool TakesUnnamedFiles(const QString& Folder);
