#pragma once
// Runs a python3 script for a test's independent check. Header-only: it needs
// GoogleTest, which only the test programs link.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestPython {

// The script's standard output; sys.argv[1:] are the arguments. A script that
// fails fails the test, and so does one still running after eight minutes (on
// a busy machine a script over a large file may take minutes; a test program
// is stopped after ten).
inline QString Run(const QString& script, const QStringList& args = {})
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
    const bool finished = p.waitForFinished(8 * 60 * 1000);
    EXPECT_TRUE(finished) << "python3 did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace TestPython
