#pragma once
// Saving a file whole or not at all. The new contents are written beside the
// target, in a hidden file of the program's own ".<name>.saving-XXXXXX" (so a
// later run can tell a leftover of a killed one), and take the target's place
// in one rename only when every write, the last flush and the file's sync to
// the disk succeeded. On any failure (a full disk at any write or at the
// flush, a cancel, a failed sync or rename) the target stays as it was, byte
// for byte, and the temporary file is removed. The new file keeps the mode of
// the one it replaces (a new one gets the usual mode under the umask).
//
// A name that is a link is replaced by the new file; nothing is written
// through the link.

#include <QByteArray>
#include <QIODevice>
#include <QString>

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
    // The temporary file while the save is open; empty otherwise.
    QString temporaryFileName() const;

protected:
    qint64 readData(char* Data, qint64 MaxSize) override;
    qint64 writeData(const char* Data, qint64 Size) override;

private:
    bool Fail(int Error);
    bool FlushBuffer();
    void Discard();

    QString FTarget;
    QByteArray FTemporary; // encoded name of the temporary file
    QByteArray FBuffer;
    int FDescriptor = -1;
    bool FFailed = false;
};

// Writes all Size bytes at the descriptor's position, straight to the file
// (again after an interruption or a short write): 0 when all are written,
// else the system's error number (ENOSPC for a disk that fills midway).
int WriteFully(int Descriptor, const char* Data, qint64 Size);

// Saves Bytes as Target whole or not at all (TWholeFileSave); false with the
// system's reason in Reason.
bool SaveWholeFile(const QString& Target, const QByteArray& Bytes, QString& Reason);
