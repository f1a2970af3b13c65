#pragma once
// Points the shared data folder (XDG_DATA_HOME) to a fresh temporary folder
// for its lifetime, so default folders are made there. Header-only.

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

class TDataFolderScope {
public:
    TDataFolderScope()
        : FSaved(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", Dir.path().toUtf8());
    }
    ~TDataFolderScope()
    {
        if (FSaved.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FSaved);
    }
    TDataFolderScope(const TDataFolderScope&) = delete;
    TDataFolderScope& operator=(const TDataFolderScope&) = delete;

    QTemporaryDir Dir;

private:
    QByteArray FSaved;
};
