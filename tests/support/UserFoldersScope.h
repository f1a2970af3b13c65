#pragma once
// Points the per-user folder and the shared data folder (XDG_CONFIG_HOME and
// XDG_DATA_HOME) into a test's own folder and creates the translator there;
// on leaving, frees the translator and puts the variables back as they were.
// Declare it before the windows a test creates, so they go first.
//
// Qt's test mode of the standard folders ignores those variables and points
// every program at one folder in the home folder, which outlives the run and
// which test programs running side by side share: the scope turns it off
// while it lasts (the program asks only for the two folders it points) and
// puts it back on leaving, on as well when it was turned on meanwhile.

#include "common/Translator.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <utility>
#include <vector>

class TUserFoldersScope {
public:
    explicit TUserFoldersScope(const QString& Root)
    {
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            FSaved.push_back({v, qgetenv(v)});
        qputenv("XDG_CONFIG_HOME", (Root + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (Root + "/data").toUtf8());
        QStandardPaths::setTestModeEnabled(false);
        CreateTranslator();
    }
    ~TUserFoldersScope()
    {
        FreeTranslator();
        QStandardPaths::setTestModeEnabled(FTestMode || QStandardPaths::isTestModeEnabled());
        for (const auto& [name, value] : FSaved)
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
    }
    TUserFoldersScope(const TUserFoldersScope&) = delete;
    TUserFoldersScope& operator=(const TUserFoldersScope&) = delete;

private:
    std::vector<std::pair<const char*, QByteArray>> FSaved;
    const bool FTestMode = QStandardPaths::isTestModeEnabled();
};
