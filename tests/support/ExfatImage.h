#pragma once
// An exFAT file system for a test: an image file made with mkfs.exfat, put on
// a loop device and mounted through FUSE (mount.exfat-fuse), as a
// technician's stick is. Such a file system refuses renames with flags
// (exchange, no-replace) and keeps no modes. Mounting needs root, /dev/fuse,
// a free loop device and the exfat-fuse and exfatprogs packages; where one is
// missing, Mounted() is false and Reason() says which, for GTEST_SKIP. The
// file system is unmounted and the loop device freed when the object goes.
// Header-only: every wait has a time limit.

#include <QDir>
#include <QFile>
#include <QProcess>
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
        QFile image(FImage);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(SizeBytes)) {
            FReason = "cannot make the image file";
            return;
        }
        image.close();
        QString out;
        if (!Run(mkfs, {FImage}, out)) {
            FReason = "mkfs.exfat failed: " + out;
            return;
        }
        // The FUSE driver mounted by root wants a block device.
        if (!Run("losetup", {"-f", "--show", FImage}, out)) {
            FReason = "no loop device: " + out;
            return;
        }
        FLoop = out.trimmed();
        QDir().mkpath(FMountPoint);
        if (!Run(mount, {FLoop, FMountPoint}, out) || !IsFuseMount()) {
            FReason = "mount.exfat-fuse failed: " + out;
            return;
        }
        FMounted = true;
    }
    ~TExfatImage()
    {
        QString out;
        if (FMounted)
            Run("umount", {FMountPoint}, out);
        if (!FLoop.isEmpty())
            Run("losetup", {"-d", FLoop}, out);
    }
    TExfatImage(const TExfatImage&) = delete;
    TExfatImage& operator=(const TExfatImage&) = delete;

    bool Mounted() const { return FMounted; }
    const QString& Reason() const { return FReason; }
    // The mounted file system's root.
    const QString& MountPoint() const { return FMountPoint; }

private:
    static bool Run(const QString& Program, const QStringList& Arguments, QString& Output)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(Program, Arguments);
        if (!p.waitForFinished(60 * 1000)) {
            p.kill();
            p.waitForFinished();
            Output = Program + " did not end";
            return false;
        }
        Output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool IsFuseMount() const
    {
        QFile mounts("/proc/self/mounts");
        if (!mounts.open(QIODevice::ReadOnly))
            return false;
        const QString point = QDir(FMountPoint).canonicalPath();
        for (const QByteArray& line : mounts.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() > 2 && QString::fromLocal8Bit(fields[1]) == point && fields[2].startsWith("fuse"))
                return true;
        }
        return false;
    }

    QString FImage;
    QString FMountPoint;
    QString FLoop;
    QString FReason;
    bool FMounted = false;
};
