#pragma once
// Names that are no regular file, for tests of the readers of outside files:
// a pipe with no writer, a link to it, two character devices and a folder.
// Header-only: it needs GoogleTest, which only the test programs link.
//
// A reader that opened the pipe the ordinary way would wait for a writer for
// ever; WithoutWaiting runs the read on a thread of its own and, should it
// still be waiting after a long while, opens the pipe for writing so the
// read ends and the test fails instead of hanging.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct TNonRegularFile {
    const char* Kind;
    QString Name;
    bool Folder = false; // a folder, refused as such; the others as no regular file
};

class TNonRegularFiles {
public:
    // Makes the pipe "fifo", the link "link-to-fifo" and the folder "folder"
    // in Folder.
    explicit TNonRegularFiles(const QString& Folder)
        : Fifo(Folder + QStringLiteral("/fifo")), Link(Folder + QStringLiteral("/link-to-fifo")),
          Dir(Folder + QStringLiteral("/folder"))
    {
        EXPECT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
        EXPECT_EQ(::symlink(QFile::encodeName(Fifo).constData(), QFile::encodeName(Link).constData()), 0);
        EXPECT_TRUE(QDir().mkpath(Dir));
    }

    std::vector<TNonRegularFile> All() const
    {
        return {{"fifo", Fifo},
                {"link to a fifo", Link},
                {"character device /dev/null", QStringLiteral("/dev/null")},
                {"character device /dev/zero", QStringLiteral("/dev/zero")},
                {"folder", Dir, true}};
    }

    // Runs Read, which must not wait on the pipe. A read still waiting after
    // a minute is let go by a writer of the pipe and counted as a failure.
    void WithoutWaiting(const std::function<void()>& Read) const
    {
        auto done = std::async(std::launch::async, Read);
        if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) {
            done.get();
            return;
        }
        ADD_FAILURE() << "the read waits for a writer of the pipe";
        const int fd = ::open(QFile::encodeName(Fifo).constData(), O_WRONLY);
        if (fd >= 0)
            ::close(fd);
        done.wait();
    }

    const QString Fifo, Link, Dir;
};
