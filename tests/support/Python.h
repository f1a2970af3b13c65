#pragma once
// Runs a python3 script for a test's independent check. Header-only: it needs
// GoogleTest, which only the test programs link.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestPython {

// The script's standard output; sys.argv[1:] are the arguments. A script that
// fails (or runs longer than 60 s) fails the test.
inline QString Run(const QString& script, const QStringList& args = {})
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
    const bool finished = p.waitForFinished(60000);
    EXPECT_TRUE(finished) << "python3 did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace TestPython
