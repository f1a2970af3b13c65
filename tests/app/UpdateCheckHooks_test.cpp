// The update check joined to the main window: the silent check at creation
// when "CheckUpdates" is on (never for the unattended read), and the command
// that also tells when the program is current. The server runs on 127.0.0.1.
#include "app/gui/UpdateCheckHooks.h"

#include "LoopbackHttpServer.h"
#include "app/ApplicationUpdater.h"
#include "app/CommandLineConfig.h"
#include "app/MainFormModel.h"
#include "app/gui/MainForm.h"
#include "common/Logger.h"
#include "common/Translator.h"
#include "support/TempFolderTest.h"
#include "support/UserFoldersScope.h"

#include <gtest/gtest.h>

#include <optional>

#include <QAction>
#include <QApplication>

namespace {

// Builds one QApplication for the whole test process and hands it back on every call; the object
// is never deleted, so it outlives every form and server the tests create.
QApplication& App()
{
    // QApplication keeps referring to argc and argv for as long as it lives, so they must be
    // static rather than locals.
    static int argc = 1;
    static char name[] = "UpdateCheckHooks_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    QCoreApplication::setApplicationName("Quorvel");
    QCoreApplication::setApplicationVersion("1.0.0");
    return *app;
}

class UpdateCheckHooksTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        // The user folders point into this test's temporary folder; it is held in an optional so
        // TearDown can drop it last.
        Folders.emplace(Tmp.path());
        SetApplicationUpdater(&Updater);
        Server.Responses["/q/Quorvel3Version.txt"] = {200, "[Quorvel]\r\nVersion=1.0.0.0\r\n", false};
    }
    void TearDown() override
    {
        // The form is destroyed first, while the updater and hooks it was created with are still
        // installed; then each global hook is cleared so the next test starts from nothing.
        Form.reset();
        SetApplicationUpdater(nullptr);
        TMainForm::SetSilentUpdateCheck(nullptr);
        TMainFormModel::SetDefaultHandler(TMainCommand::CheckUpdates, nullptr);
        AppServices::SetLogger(nullptr);
        Folders.reset();
    }

    TMainForm& Create(const QStringList& arguments, bool checkUpdates)
    {
        // The hooks must be installed before the form exists, because the silent check is started
        // during its construction.
        InstallUpdateCheck(arguments);
        // UpdateAddress points at the loopback server under "/q", so a check asks for
        // "/q/Quorvel3Version.txt"; CheckUpdates turns the silent check on (1) or off (0).
        const QString config = QStringLiteral("ConfigString=CreateLog=0;CheckUpdates=%1;UpdateAddress=%2;")
                                   .arg(checkUpdates ? 1 : 0)
                                   .arg(Server.Url("/q"));
        Form = std::make_unique<TMainForm>(QStringList{config} + arguments);
        return *Form;
    }
    // The check has run to its end.
    void Settle()
    {
        // No downloads are left running; the extra 200 ms lets events queued after the download,
        // such as a dialog, be handled before the test inspects the results.
        WaitUntil([&] { return Updater.Downloaders.ProcessingCount() == 0; });
        Spin(200);
    }

    // Members are built in declaration order, so this comma expression makes sure the QApplication
    // exists before the server, updater and form.
    bool FApp = (App(), true);
    TLoopbackHttpServer Server;
    TApplicationUpdater Updater;
    std::unique_ptr<TMainForm> Form;
    std::optional<TUserFoldersScope> Folders;
};

} // namespace

TEST_F(UpdateCheckHooksTest, SilentCheckAtCreationAndTheCommandTellsTheVersionIsCurrent)
{
    TMainForm& f = Create({}, true);
    ASSERT_TRUE(WaitUntil([&] { return Server.Requests.size() == 1; }));
    Settle();
    EXPECT_EQ(Server.Requests, QList<QByteArray>{"/q/Quorvel3Version.txt"});
    EXPECT_TRUE(Services.Dialogs->Calls.empty());

    // The command repeats the same request, which is why two requests are expected, and unlike the
    // silent check it shows an Info dialog.
    f.findChild<QAction*>("ActionCheckUpdates")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !Services.Dialogs->Calls.empty(); }));
    EXPECT_EQ(Services.Dialogs->Texts("Info"), QStringList{"Wersja aplikacji Quorvel 1.0.0.0 jest aktualna."});
    EXPECT_EQ(Server.Requests.size(), 2);
}

TEST_F(UpdateCheckHooksTest, NoSilentCheckWhenOffOrForTheUnattendedRead)
{
    Create({}, false);
    Spin(200);
    // The first form is destroyed before the second is created, so only one form is alive at a
    // time.
    Form.reset();
    Create({"UpdateReadPM=1"}, true);
    Spin(200);
    EXPECT_TRUE(Server.Requests.isEmpty());
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
}

TEST(IsUnattendedRead, LastUpdateReadPMArgumentDecides)
{
    // Only an argument that is exactly "UpdateReadPM=1" counts: the match is case-sensitive, a
    // trailing space fails, and the last UpdateReadPM argument wins.
    const struct {
        QStringList arguments;
        bool unattended;
    } cases[] = {
        {{"UpdateReadPM=1"}, true},
        {{"UpdateReadPM=1", "PMReadMethod=ALL", "ConfigString=Host=10.0.0.1;"}, true},
        {{"UpdateReadPM=0"}, false},
        {{"UpdateReadPM"}, false},
        {{"updatereadpm=1"}, false},
        {{"UpdateReadPM=1 "}, false},
        {{"UpdateReadPM=1", "UpdateReadPM=0"}, false},
        {{"UpdateReadPM=0", "UpdateReadPM=1"}, true},
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUnattendedRead(c.arguments), c.unattended) << c.arguments.join(' ').toStdString();
}
