#pragma once
// A small filesystem of its own for tests of a full disk: a tmpfs of the
// given size mounted on a fresh scratch folder for the scope's lifetime
// (mount(2) directly, no shell) and detached when the scope ends. Fill()
// grows a filler file until the disk refuses more, leaving only the bytes
// asked for. Mounting needs root, which the tests and CI have: when it is not
// permitted the test fails, naming the reason, rather than passing unseen.
// Header-only: it needs GoogleTest, which only the test programs link.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class TSmallFilesystem {
public:
    explicit TSmallFilesystem(qint64 Bytes)
    {
        const QByteArray where = QFile::encodeName(FScratch.path());
        const QByteArray options = "size=" + QByteArray::number(Bytes) + ",mode=0755";
        if (!FScratch.isValid())
            FError = "no scratch folder for the small filesystem";
        else if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
            FError = QString("cannot mount a tmpfs on %1: %2 (the test needs root)")
                         .arg(FScratch.path(), QString::fromLocal8Bit(std::strerror(errno)));
        else
            FMounted = true;
        if (!FMounted)
            ADD_FAILURE() << FError.toStdString();
    }
    ~TSmallFilesystem()
    {
        if (FMounted)
            ::umount2(QFile::encodeName(FScratch.path()).constData(), MNT_DETACH);
    }
    TSmallFilesystem(const TSmallFilesystem&) = delete;
    TSmallFilesystem& operator=(const TSmallFilesystem&) = delete;

    bool Mounted() const { return FMounted; }
    QString Error() const { return FError; }
    // The filesystem's root folder.
    QString Path() const { return FScratch.path(); }
    // The filler file Fill() grows; it lies in the root, beside what a test
    // keeps in its own sub-folders.
    QString FillerName() const { return Path() + "/.filler"; }

    // Grows the filler until a write fails with ENOSPC, then gives back Left
    // bytes (whole pages of the filesystem, so at least Left bytes are free).
    // False when the disk never filled or the filler could not be written.
    bool Fill(qint64 Left = 0)
    {
        const int fd =
            ::open(QFile::encodeName(FillerName()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        qint64 size = 0;
        bool full = false;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                full = errno == ENOSPC;
                break;
            }
            size += n;
        }
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        const qint64 back = (Left + page - 1) / page * page;
        bool ok = full;
        if (ok && back > 0)
            ok = ::ftruncate(fd, back >= size ? 0 : size - back) == 0;
        ::close(fd);
        return ok;
    }
    // Removes the filler: the space it held is free again.
    void Free() { QFile::remove(FillerName()); }

private:
    QTemporaryDir FScratch;
    bool FMounted = false;
    QString FError;
};
