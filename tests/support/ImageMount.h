#pragma once
// What the tests that mount a file system image share (ExfatImage.h,
// Ext4Image.h): running a system tool with a time limit, making the image
// file, and telling which file system is mounted at a folder. Header-only.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ImageMount {

// Runs Program with Arguments, its output (both streams) into Output; true
// when it ended by itself with code 0 within a minute.
inline bool Run(const QString& Program, const QStringList& Arguments, QString& Output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Program, Arguments);
    if (!p.waitForFinished(60 * 1000)) {
        p.kill();
        p.waitForFinished(10 * 1000);
        Output = Program + " did not end";
        return false;
    }
    Output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// An image file of SizeBytes (sparse, all zeros).
inline bool MakeImageFile(const QString& Image, qint64 SizeBytes)
{
    QFile image(Image);
    return image.open(QIODevice::WriteOnly) && image.resize(SizeBytes);
}

// The type of the file system mounted at MountPoint ("ext4",
// "fuseblk", ...); empty when none is.
inline QByteArray MountedType(const QString& MountPoint)
{
    QFile mounts("/proc/self/mounts");
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    const QString point = QDir(MountPoint).canonicalPath();
    QByteArray type;
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 2 && QString::fromLocal8Bit(fields[1]) == point)
            type = fields[2];
    }
    return type;
}

} // namespace ImageMount
