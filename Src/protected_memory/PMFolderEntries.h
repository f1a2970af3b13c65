#pragma once
// The entries of a protected-memory folder as the check of a store reads them
// (PMStoreCheck.h): through descriptors, with every entry's own status, a
// link never followed.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

#include <sys/stat.h>

// A descriptor, closed when it goes.
class TPMDescriptor {
public:
    explicit TPMDescriptor(int Fd = -1) : FFd(Fd) {}
    ~TPMDescriptor() { Reset(-1); }
    TPMDescriptor(const TPMDescriptor&) = delete;
    TPMDescriptor& operator=(const TPMDescriptor&) = delete;
    int Get() const { return FFd; }
    // Closes the one held and holds Fd.
    void Reset(int Fd);

private:
    int FFd;
};

struct TPMFolderEntry {
    QString Name;
    QByteArray Encoded; // the name as the file system has it
    struct stat Status {};
    bool Regular() const { return S_ISREG(Status.st_mode); }
};

// The entries of the open folder (an entry gone meanwhile left out), sorted
// by name. 0, or the system's error number.
int PMListFolder(int Folder, std::vector<TPMFolderEntry>& Entries);

// The entry of a fixed name: of exactly that spelling, else the first that
// differs only in case; null when none.
const TPMFolderEntry* PMFixedEntry(const std::vector<TPMFolderEntry>& Entries, const QString& Name);

// Opens the entry of the folder when it is a regular file, never through a
// link; -1 with errno set (EINVAL for no regular file).
int PMOpenEntry(int Folder, const TPMFolderEntry& Entry, int Flags);

// Exactly Size bytes from Offset. 0, or the system's error number (EIO for a
// file shorter than that).
int PMReadRange(int Fd, int64_t Offset, int64_t Size, QByteArray& Out);
