#pragma once
// The template of the temporary folder a fuzz target keeps its stores in: in
// memory where the system offers a folder there, since file operations on a
// disk cost more than the code under test.

#include <QDir>
#include <QFileInfo>
#include <QString>

inline QString FuzzTempTemplate(const QString& Target)
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString folder = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return folder + u'/' + Target + QStringLiteral("-XXXXXX");
}
