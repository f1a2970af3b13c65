#pragma once
// A temporary folder for tests of file and folder operations, with the small
// file helpers they share. Header-only: it needs GoogleTest, which only the
// test programs link.

#include "support/RecordingServices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace TempFolder {

// Writes bytes into a file (replaced), creating its folders.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The file's bytes; "<missing>" when it cannot be read.
inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Everything below a folder, "/" after folders (not after links to them),
// sorted; links are not followed.
inline QStringList Tree(const QString& root)
{
    QStringList r;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        r << QDir(root).relativeFilePath(fi.filePath()) + (fi.isDir() && !fi.isSymLink() ? "/" : "");
    }
    r.sort();
    return r;
}

// Every entry below a folder as Tree gives it, each file followed by "=" and
// its bytes in hexadecimal: equal snapshots mean the same tree, byte for byte.
inline QStringList Snapshot(const QString& root)
{
    QStringList r;
    for (const QString& rel : Tree(root))
        r << rel + (rel.endsWith('/') ? QString() : "=" + QString::fromLatin1(ReadFile(root + "/" + rel).toHex()));
    return r;
}

// Makes To a copy of the folder From, modes and links as they are ("cp -a").
inline void CopyTree(const QString& From, const QString& To)
{
    QDir(To).removeRecursively();
    ASSERT_EQ(QProcess::execute("cp", {"-a", "--", From, To}), 0);
}

} // namespace TempFolder

// A fresh temporary folder and recording services for each test; P(rel) is a
// path inside the folder.
class TTempFolderTest : public ::testing::Test {
protected:
    QTemporaryDir Tmp;
    TRecordingServicesScope Services;
    QString P(const QString& rel) const { return Tmp.path() + "/" + rel; }
};
