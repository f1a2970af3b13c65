#pragma once
// An ext4 file system for a test: an image file made with mkfs.ext4 (4 KiB
// blocks, ordered data, delayed allocation: the defaults of a Linux disk),
// loop-mounted, on which a test can cut the power: PowerCut commits the
// journal with what was done so far (an fsync of a small file of its own)
// and shuts the file system down without writing anything more, so that what
// only the page cache held is lost, as at a power loss after a journal
// commit: a file linked to its name since the last sync comes back with 0
// bytes, and an appended tail zero-filled. Remount replays the journal, as
// the next start does. Mounting needs root and a free loop device; where one
// is missing, Mounted() is false and Reason() says which, for GTEST_SKIP. The
// file system is unmounted when the object goes. Header-only: every wait has
// a time limit.

#include "support/ImageMount.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/types.h>
#include <sys/ioctl.h>
#include <unistd.h>

class TExt4Image {
public:
    // Makes Folder/ext4.img of SizeBytes and mounts it on Folder/mnt.
    explicit TExt4Image(const QString& Folder, qint64 SizeBytes = 48 << 20)
        : FImage(Folder + "/ext4.img"), FMountPoint(Folder + "/mnt")
    {
        if (::geteuid() != 0) {
            FReason = "mounting an ext4 image needs root";
            return;
        }
        if (!QFile::exists("/dev/loop-control")) {
            FReason = "/dev/loop-control is missing (no loop devices)";
            return;
        }
        const QString mkfs = QStandardPaths::findExecutable("mkfs.ext4", {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
        if (mkfs.isEmpty()) {
            FReason = "mkfs.ext4 is missing (package e2fsprogs)";
            return;
        }
        if (!ImageMount::MakeImageFile(FImage, SizeBytes)) {
            FReason = "cannot make the image file";
            return;
        }
        QString out;
        // The inode tables and the journal written now, so that nothing
        // writes to the image behind the test's back once it is mounted.
        if (!ImageMount::Run(mkfs, {"-q", "-F", "-b", "4096", "-E", "lazy_itable_init=0,lazy_journal_init=0", FImage},
                             out)) {
            FReason = "mkfs.ext4 failed: " + out;
            return;
        }
        QDir().mkpath(FMountPoint);
        if (!Mount(out)) {
            FReason = "the loop mount failed: " + out;
            return;
        }
    }
    ~TExt4Image()
    {
        QString out;
        if (FMounted)
            ImageMount::Run("umount", {FMountPoint}, out);
    }
    TExt4Image(const TExt4Image&) = delete;
    TExt4Image& operator=(const TExt4Image&) = delete;

    bool Mounted() const { return FMounted; }
    const QString& Reason() const { return FReason; }
    // The mounted file system's root.
    const QString& MountPoint() const { return FMountPoint; }

    // The power cut: the journal commits what was done so far (the fsync of
    // a small file of this object's, ".power-cut" in the root), then the file
    // system is shut down without flushing its journal or any data
    // (EXT4_IOC_SHUTDOWN, EXT4_GOING_FLAGS_NOLOGFLUSH): every later call on
    // it fails. False with the reason in Reason().
    bool PowerCut()
    {
        const QByteArray mark = QFile::encodeName(FMountPoint + "/.power-cut");
        const int fd = ::open(mark.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool committed = fd >= 0 && ::write(fd, "1", 1) == 1 && ::fsync(fd) == 0;
        const int commitError = errno;
        if (fd >= 0)
            ::close(fd);
        if (!committed) {
            FReason = QString("the journal commit failed: ") + std::strerror(commitError);
            return false;
        }
        const int root = ::open(QFile::encodeName(FMountPoint).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        __u32 flags = GoingFlagsNoLogFlush;
        const bool down = root >= 0 && ::ioctl(root, ShutdownRequest, &flags) == 0;
        const int downError = errno;
        if (root >= 0)
            ::close(root);
        if (!down) {
            FReason = QString("EXT4_IOC_SHUTDOWN failed: ") + std::strerror(downError);
            return false;
        }
        return true;
    }

    // Unmounts the file system and mounts it again, which replays its
    // journal. Nothing may hold a file of it open (a child cut at a call is
    // to be gone). False with the reason in Reason().
    bool Remount()
    {
        QString out;
        if (FMounted && !ImageMount::Run("umount", {FMountPoint}, out)) {
            FReason = "umount failed: " + out;
            return false;
        }
        FMounted = false;
        if (!Mount(out)) {
            FReason = "the loop mount failed again: " + out;
            return false;
        }
        return true;
    }

private:
    // _IOR('X', 125, __u32) and EXT4_GOING_FLAGS_NOLOGFLUSH of the kernel's
    // ext4 (not in the exported headers).
    static constexpr unsigned long ShutdownRequest = _IOR('X', 125, __u32);
    static constexpr __u32 GoingFlagsNoLogFlush = 0x2;

    bool Mount(QString& Output)
    {
        FMounted = ImageMount::Run("mount", {"-t", "ext4", "-o", "loop", FImage, FMountPoint}, Output) &&
                   ImageMount::MountedType(FMountPoint) == "ext4";
        return FMounted;
    }
    QString FImage;
    QString FMountPoint;
    QString FReason;
    bool FMounted = false;
};
