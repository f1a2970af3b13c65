#pragma once
// A folder made for one operation: it goes again, when still empty, unless
// the operation ends well and keeps it.

#include <QDir>
#include <QString>
#include <utility>

class TNewFolderGuard {
public:
    // Path: the folder made; empty when it was there before.
    explicit TNewFolderGuard(QString Path) : FPath(std::move(Path)) {}
    ~TNewFolderGuard()
    {
        if (!FPath.isEmpty() && !FKeep)
            QDir().rmdir(FPath);
    }
    TNewFolderGuard(const TNewFolderGuard&) = delete;
    TNewFolderGuard& operator=(const TNewFolderGuard&) = delete;

    void Keep() { FKeep = true; }

private:
    QString FPath;
    bool FKeep = false;
};
