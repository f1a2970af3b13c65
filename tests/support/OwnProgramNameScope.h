#pragma once
// A program name of one test's own while the scope lives, so the settings
// file and user data folder it names are nobody else's; the folder goes and
// the name is put back at the end.

#include "common/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

class TOwnProgramNameScope {
public:
    explicit TOwnProgramNameScope(const QString& Name) : FSaved(ProgramName())
    {
        SetProgramName(Name + QStringLiteral("-%1").arg(QCoreApplication::applicationPid()));
    }
    ~TOwnProgramNameScope()
    {
        QDir(GetUserDataFolder(false)).removeRecursively();
        SetProgramName(FSaved);
    }
    TOwnProgramNameScope(const TOwnProgramNameScope&) = delete;
    TOwnProgramNameScope& operator=(const TOwnProgramNameScope&) = delete;

private:
    QString FSaved;
};
