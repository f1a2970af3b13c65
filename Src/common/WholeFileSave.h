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
// finished file gets a hidden name of the program's own
// (".<name>.saving-XXXXXX", common/WorkingNames.h) just before the rename over
// the target. Elsewhere (exFAT, NFS and the like refuse O_TMPFILE) the file is
// written under that hidden name from the start. Either way a save first
// removes the working files an earlier, killed save of the same target left.
//
// A name that is a link is replaced by the new file; nothing is written
// through the link.

#include <QByteArray>
#include <QIODevice>
#include <QSet>
#include <QString>

#include <map>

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
    bool NameUnnamedFile();
    void Discard();

    QString FTarget;
    QByteArray FTemporary; // encoded name of the named temporary file
    QByteArray FBuffer;
    int FDescriptor = -1;
    bool FUnnamed = false;
    bool FFailed = false;
};

// Many files saved in a row (an export, a PDF per document): while a batch
// lives, the whole-file saves of its thread sync each folder they published
// into once, when the batch ends, instead of once per file (each file is
// still synced before its rename), and look for an earlier save's working
// files once per folder. End the batch (Finish or the destructor) before
// telling the user the files are saved.
class TWholeFileSaveBatch {
public:
    TWholeFileSaveBatch();
    ~TWholeFileSaveBatch();
    TWholeFileSaveBatch(const TWholeFileSaveBatch&) = delete;
    TWholeFileSaveBatch& operator=(const TWholeFileSaveBatch&) = delete;

    // Syncs the folders the saves published into; the batch stays usable.
    void Finish();

    // The batch of this thread; null outside one.
    static TWholeFileSaveBatch* Current();
    // Notes a folder to sync at the end.
    void FolderWritten(const QByteArray& Folder) { FFolders.insert(Folder); }
    // The working files of earlier saves found in Folder (read once per
    // folder while the batch lives); a save removes those of its target.
    QSet<QString>& EarlierWorkingFiles(const QByteArray& Folder);

private:
    TWholeFileSaveBatch* FPrevious;
    QSet<QByteArray> FFolders;
    std::map<QByteArray, QSet<QString>> FScanned;
};

// Writes all Size bytes at the descriptor's position, straight to the file
// (again after an interruption or a short write): 0 when all are written,
// else the system's error number (ENOSPC for a disk that fills midway).
int WriteFully(int Descriptor, const char* Data, qint64 Size);

// Saves Bytes as Target whole or not at all (TWholeFileSave); false with the
// system's reason in Reason.
bool SaveWholeFile(const QString& Target, const QByteArray& Bytes, QString& Reason);
