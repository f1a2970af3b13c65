#pragma once
// The whole program started through its own entry as a user of one language
// would start it, switched to the other language in its main window and
// ended: what a test of the texts told at the start and at the end needs.

#include "app/MainFormCommands.h"
#include "app/gui/MainForm.h"
#include "app/gui/ProgramEntry.h"
#include "common/Translator.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

struct TLanguageSwitchRun {
    int ExitCode = -1;
    TLanguage AtStart = TLanguage::Polish;
    TLanguage Switched = TLanguage::Polish;
};

// Runs the program named Name with "ConfigString=Config" on its command line;
// English: the language stored for the user (the run switches to Polish),
// else Polish (the run switches to English).
inline TLanguageSwitchRun RunSwitchingLanguage(const char* Name, const QString& Config, bool English)
{
    TLanguageSwitchRun run;
    QByteArray name(Name);
    QByteArray argument = ("ConfigString=" + Config).toUtf8();
    char* argv[] = {name.data(), argument.data(), nullptr};
    int argc = 2;
    run.ExitCode = RunProgram(argc, argv, "1.0.0", [&](TMainForm& w) {
        run.AtStart = GetLanguage();
        w.Model().Execute(English ? TMainCommand::SetPolishLanguage : TMainCommand::SetEnglishLanguage);
        run.Switched = GetLanguage();
        QCoreApplication::quit();
    });
    return run;
}
