/*
 * Lists the entries of a protected-memory folder through its descriptor, picks entries of a fixed
 * name, opens regular files without following links and reads exact byte ranges by position. A
 * caller lists the folder once, picks entries from the sorted vector, opens each against the same
 * folder descriptor and reads parts with PMReadRange. Failures come back as the system's error
 * number rather than as exceptions.
 */
#include "protected_memory/PMFolderEntries.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

void TPMDescriptor::Reset(int Fd)
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = Fd;
}

int PMListFolder(int Folder, std::vector<TPMFolderEntry>& Entries)
{
    // fdopendir takes over the descriptor it gets and closedir closes it, so a second descriptor
    // of the folder is opened here; Folder itself stays open for fstatat and the caller.
    const int own = ::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
    if (!dir) {
        const int error = errno;
        if (own >= 0)
            ::close(own);
        return error;
    }
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on failure; errno reset here stays 0 only at
        // the end.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            error = errno;
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        TPMFolderEntry entry;
        entry.Encoded = e->d_name;
        entry.Name = QFile::decodeName(entry.Encoded);
        // ENOENT means the entry went away between readdir and fstatat; it is left out rather than
        // failing the listing.
        if (::fstatat(Folder, e->d_name, &entry.Status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            error = errno;
            break;
        }
        Entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    // The entries are sorted even when error is set, so a partial listing is still in name order.
    std::sort(Entries.begin(), Entries.end(),
              [](const TPMFolderEntry& a, const TPMFolderEntry& b) { return a.Name < b.Name; });
    return error;
}

const TPMFolderEntry* PMFixedEntry(const std::vector<TPMFolderEntry>& Entries, const QString& Name)
{
    const TPMFolderEntry* other = nullptr;
    for (const TPMFolderEntry& e : Entries) {
        if (e.Name == Name)
            return &e;
        // Only the first case-insensitive match is kept, and an exact match found later still
        // wins.
        if (!other && e.Name.compare(Name, Qt::CaseInsensitive) == 0)
            other = &e;
    }
    return other;
}

int PMOpenEntry(int Folder, const TPMFolderEntry& Entry, int Flags)
{
    if (!Entry.Regular()) {
        errno = EINVAL;
        return -1;
    }
    // Checking Regular() relies on the status taken at listing time; O_NOFOLLOW makes the open
    // fail if the name has since become a link.
    return ::openat(Folder, Entry.Encoded.constData(), Flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

int PMReadRange(int Fd, int64_t Offset, int64_t Size, QByteArray& Out)
{
    Out.resize(qsizetype(Size));
    for (int64_t done = 0; done < Size;) {
        const ssize_t n = ::pread(Fd, Out.data() + done, size_t(Size - done), off_t(Offset + done));
        // pread may stop early or be interrupted; EINTR retries the same position, and a short
        // read continues from done.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // End of file before Size bytes: with a 100-byte file, Offset 90 and Size 20, the first
        // read gives 10 bytes, the next gives 0, and EIO is returned.
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}
