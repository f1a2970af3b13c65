/*
 * Syncs a whole folder tree, or one folder, so that what a rename will publish is on the disk
 * first. SyncTreeAt works through open descriptors and descriptor-relative calls: it syncs each
 * regular file, recurses into each sub-folder (which syncs itself after its entries), and syncs
 * its own folder last. Both entry points return 0 or the first errno met, and the walk stops at
 * that failure.
 */
#include "common/FolderSync.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// fsync that retries an interruption; a folder that the file system cannot
// sync is taken as synced.
int SyncDescriptor(int Descriptor, bool IsFolder)
{
    while (::fsync(Descriptor) != 0) {
        if (errno == EINTR)
            continue;
        // Some file systems cannot fsync a folder and answer EINVAL or EROFS; for a folder either
        // counts as success, while for a file it is still an error.
        if (IsFolder && (errno == EINVAL || errno == EROFS))
            return 0;
        return errno;
    }
    return 0;
}

// Syncs what lies below the open folder Descriptor, then the folder; closes
// Descriptor.
int SyncTreeAt(int Descriptor)
{
    DIR* dir = ::fdopendir(Descriptor);
    if (!dir) {
        const int error = errno;
        ::close(Descriptor);
        return error;
    }
    int error = 0;
    // errno is cleared before each readdir so that a null result at the end of the folder can be
    // told apart from a null result caused by a read failure.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // Skips "." and "..", which would otherwise loop back up or over the same folder.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        struct stat st {};
        // With AT_SYMLINK_NOFOLLOW a link is classified as a link, so it falls through both
        // branches and is neither followed nor synced; sockets and fifos are skipped in the same
        // way.
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            error = errno;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The recursive call takes ownership of sub and closes it through closedir, so it is
            // not closed here.
            error = sub < 0 ? errno : SyncTreeAt(sub);
        } else if (S_ISREG(st.st_mode)) {
            // O_NOFOLLOW and O_NONBLOCK keep an entry that was swapped after the fstatat from
            // being followed or from blocking the open.
            const int fd = ::openat(::dirfd(dir), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                error = errno;
            } else {
                error = SyncDescriptor(fd, false);
                ::close(fd);
            }
        }
        if (error != 0)
            break;
        errno = 0;
    }
    if (error == 0 && errno != 0)
        error = errno;
    if (error == 0)
        error = SyncDescriptor(::dirfd(dir), true);
    ::closedir(dir);
    return error;
}

} // namespace

int SyncFolderTree(const QString& Folder)
{
    const int fd = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? errno : SyncTreeAt(fd);
}

int SyncFolder(const QString& Folder)
{
    // Unlike SyncFolderTree, this open has no O_NOFOLLOW, so a link to a folder is followed and
    // the folder it points to is synced.
    const int fd = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = SyncDescriptor(fd, true);
    ::close(fd);
    return error;
}
