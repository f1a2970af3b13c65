#pragma once
// An exFAT file system for a test: an image file made with mkfs.exfat, put on
// a loop device and mounted through FUSE (mount.exfat-fuse), as a
// technician's stick is. Such a file system refuses renames with flags
// (exchange, no-replace) and keeps no modes. Mounting needs root, /dev/fuse,
// a free loop device and the exfat-fuse and exfatprogs packages; where one is
// missing, Mounted() is false and Reason() says which, for GTEST_SKIP. The
// file system is unmounted and the loop device freed when the object goes.
// Header-only: every wait has a time limit.

#include "support/ImageMount.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <unistd.h>

class TExfatImage {
public:
    // Makes Folder/exfat.img of SizeBytes and mounts it on Folder/mnt.
    explicit TExfatImage(const QString& Folder, qint64 SizeBytes = 256 << 20)
        : FImage(Folder + "/exfat.img"), FMountPoint(Folder + "/mnt")
    {
        if (::geteuid() != 0) {
            FReason = "exFAT through FUSE needs root to mount";
            return;
        }
        if (!QFile::exists("/dev/fuse")) {
            FReason = "/dev/fuse is missing";
            return;
        }
        const QStringList sbin{"/usr/sbin", "/sbin", "/usr/bin", "/bin"};
        const QString mkfs = QStandardPaths::findExecutable("mkfs.exfat", sbin);
        const QString mount = QStandardPaths::findExecutable("mount.exfat-fuse", sbin);
        if (mkfs.isEmpty() || mount.isEmpty()) {
            FReason = "mkfs.exfat or mount.exfat-fuse is missing (packages exfatprogs, exfat-fuse)";
            return;
        }
        if (!ImageMount::MakeImageFile(FImage, SizeBytes)) {
            FReason = "cannot make the image file";
            return;
        }
        QString out;
        if (!ImageMount::Run(mkfs, {FImage}, out)) {
            FReason = "mkfs.exfat failed: " + out;
            return;
        }
        // The FUSE driver mounted by root wants a block device.
        if (!ImageMount::Run("losetup", {"-f", "--show", FImage}, out)) {
            FReason = "no loop device: " + out;
            return;
        }
        FLoop = out.trimmed();
        QDir().mkpath(FMountPoint);
        if (!ImageMount::Run(mount, {FLoop, FMountPoint}, out) ||
            !ImageMount::MountedType(FMountPoint).startsWith("fuse")) {
            FReason = "mount.exfat-fuse failed: " + out;
            return;
        }
        FMounted = true;
    }
    ~TExfatImage()
    {
        QString out;
        if (FMounted)
            ImageMount::Run("umount", {FMountPoint}, out);
        if (!FLoop.isEmpty())
            ImageMount::Run("losetup", {"-d", FLoop}, out);
    }
    TExfatImage(const TExfatImage&) = delete;
    TExfatImage& operator=(const TExfatImage&) = delete;

    bool Mounted() const { return FMounted; }
    const QString& Reason() const { return FReason; }
    // The mounted file system's root.
    const QString& MountPoint() const { return FMountPoint; }

private:
    QString FImage;
    QString FMountPoint;
    QString FLoop;
    QString FReason;
    bool FMounted = false;
};
