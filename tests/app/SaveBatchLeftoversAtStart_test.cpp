// The program started through its own start-up path (RunProgram, as main)
// after a run killed during an export: the batch's notes in the per-user
// folder name the folder it saved into, where a working file of the batch
// was left beside the user's files. The start removes that working file and
// the notes; the user's files stay, and so does a file of the same kind of
// name in a folder no notes name.
#include "app/gui/MainForm.h"
#include "app/gui/ProgramEntry.h"

#include "support/ScratchUser.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

using TempFolder::ReadFile;
using TempFolder::WriteFile;

QStringList Names(const QString& Folder)
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(SaveBatchLeftoversAtStart, TheStartRemovesWhatAKilledBatchLeftInTheFoldersItsNotesName)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    TScratchUser user(tmp.path());
    const QString config = tmp.path() + "/config/Velanto/Quorvel";
    const QString exported = tmp.path() + "/exports; May\n2024";
    const QString other = tmp.path() + "/other";
    for (const QString& folder : {exported, other}) {
        WriteFile(folder + "/document 1.pdf", "first");
        WriteFile(folder + "/.document 2.pdf.saving-Ab3dE9", "half");
    }
    // The notes of the killed batch: a line per folder, percent-encoded.
    WriteFile(config + "/.save-batch-Q1w2E3", "\n" + QFile::encodeName(exported).toPercentEncoding() + "\n");

    QByteArray name("SaveBatchLeftoversAtStart_test");
    QByteArray argument = ("ConfigString=" + user.Config).toUtf8();
    char* argv[] = {name.data(), argument.data(), nullptr};
    int argc = 2;
    const int rc = RunProgram(argc, argv, "1.0.0", [&](TMainForm&) { QCoreApplication::quit(); });
    EXPECT_EQ(rc, 0);

    EXPECT_EQ(Names(exported), QStringList{"document 1.pdf"});
    EXPECT_EQ(ReadFile(exported + "/document 1.pdf"), QByteArray("first"));
    EXPECT_EQ(Names(other), QStringList({".document 2.pdf.saving-Ab3dE9", "document 1.pdf"}));
    EXPECT_FALSE(Names(config).contains(".save-batch-Q1w2E3"));
}

} // namespace
