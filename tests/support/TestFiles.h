#pragma once
// Whole-file reads and writes for tests. Header-only: it needs GoogleTest,
// which only the test programs link.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestFiles {

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes into the file (replaced); a failure fails the test.
inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace TestFiles
