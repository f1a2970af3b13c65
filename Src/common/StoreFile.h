#pragma once
// The file steps the record stores share for their index and data files:
// opening for reading and writing, closing and reopening at the same
// position, copying for a backup, replacing an index in one rename, and
// appending to and reading ranges of a data file.
//
// A store names its own exception class and message texts through a
// TStoreFileErrors; item layouts, bounds rules and the messages of index and
// data errors stay with the store.

#include "common/UnitText.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

struct TStoreFileErrors {
    const TUnitText* OpenError;   // %s file name, %s system message
    const TUnitText* CreateError; // %s file name, %s system message
    // Throws the store's file exception with the message.
    void (*Raise)(const QString& Message);
};

// Opens FileName for reading and writing, created empty when missing unless
// MustExist; raises the store's file exception with OpenError.
std::unique_ptr<QFile> StoreOpenReadWrite(const QString& FileName, bool MustExist, const TStoreFileErrors& Errors);

// Flushes Source and copies the whole of it from offset 0 into a new
// BackupFileName in 1 MiB blocks, restoring Source's position; raises the
// store's file exception (OpenError for Source, CreateError for the copy).
void StoreCopyFile(QFile& Source, const QString& BackupFileName, const TStoreFileErrors& Errors);

// A store's write error: Text, then on a line of its own the file and the
// system's reason ("<file>: <reason>"), each where known.
QString StoreWriteErrorText(const TUnitText& Text, const QString& FileName, const QString& Reason);

// Whether Size bytes from Offset lie within a file of FileSize bytes.
constexpr bool StoreRangeFits(int64_t Offset, int64_t Size, int64_t FileSize)
{
    return Offset >= 0 && Size >= 0 && Offset <= FileSize && Size <= FileSize - Offset;
}

// Little-endian fields of the stores' fixed-size items.
template <typename T> inline void StorePut(char*& p, T v)
{
    qToLittleEndian<T>(v, p);
    p += sizeof(T);
}

template <typename T> inline T StoreGet(const char*& p)
{
    const T v = qFromLittleEndian<T>(p);
    p += sizeof(T);
    return v;
}

inline void StorePutDouble(char*& p, double v)
{
    uint64_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    StorePut<uint64_t>(p, bits);
}

inline double StoreGetDouble(const char*& p)
{
    const uint64_t bits = StoreGet<uint64_t>(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// One store file, open or released. Not locked: the owner serialises calls.
class TStoreFile {
public:
    explicit TStoreFile(const TStoreFileErrors& Errors) : FErrors(Errors) {}
    ~TStoreFile() { Release(); }
    TStoreFile(const TStoreFile&) = delete;
    TStoreFile& operator=(const TStoreFile&) = delete;

    // Opens FileName for reading and writing (see StoreOpenReadWrite) and
    // remembers its name.
    void Open(const QString& FileName, bool MustExist);
    bool IsOpen() const { return FStream != nullptr; }
    // The open file; null when released or never opened.
    QFile* Stream() const { return FStream.get(); }
    // The open file's name, else the remembered one.
    QString FileName() const { return FStream ? FStream->fileName() : FFileName; }
    // The size of the open file; -1 without one.
    int64_t Size() const { return FStream ? FStream->size() : -1; }

    // Flushes and closes the file, remembering its name and position.
    void Release();
    // Opens the remembered file again (it must exist) at the remembered
    // position; nothing when open or never opened.
    void Reopen();
    // Copies the whole file into BackupFileName (see StoreCopyFile); nothing
    // without an open file.
    void Backup(const QString& BackupFileName);

    // Replaces the file with Count items of ItemSize bytes, written beside it
    // in blocks (FillBlock(First, N, Out) puts items First..First+N-1 at Out)
    // and renamed over it, so an interrupted save leaves the old file whole;
    // then opens it again at its end. False (the old file untouched) when
    // the new one cannot be written.
    bool Replace(size_t Count, int ItemSize,
                 const std::function<void(size_t First, size_t N, char* Out)>& FillBlock);
    // Replaces the file with Bytes in the same way; false when not written.
    bool Replace(const QByteArray& Bytes);
    // The system's reason the last Replace failed.
    QString ReplaceError() const { return FReplaceError; }

    // Flushes the file and syncs its data to the disk; 0, or the system's
    // error number (EBADF without an open file).
    int Sync();

    // Offset := the file size; writes all Bytes there, straight to the file;
    // an empty array writes nothing. A failed write cuts the file back to
    // Offset and returns false with the system's reason in Detail.
    bool Append(const QByteArray& Bytes, int64_t& Offset, QString& Detail);
    // Exactly Size bytes from Offset into Out, the range first checked
    // against the file's size on disk (StoreRangeFits). Reads by position
    // and leaves the file's own position alone, so several threads may read
    // at once while nothing writes (appends are flushed, so they are seen).
    // False when the range does not fit or fewer bytes are read.
    bool ReadRange(int64_t Offset, int64_t Size, QByteArray& Out) const;

private:
    void OpenAtEnd(const QString& FileName);
    const TStoreFileErrors& FErrors;
    std::unique_ptr<QFile> FStream;
    QString FFileName;
    QString FReplaceError;
    int64_t FStreamPos = 0;
};
