// The data commands in the whole main window offscreen: the generic opening
// through the recorded folder dialog opens both viewers as child windows (the
// protected-memory one first), the print button shows the active viewer's
// menu, Save and Send work on the active child, a received zip asks an open
// viewer of its device to close. The viewers here are small stand-in widgets.
#include "app/gui/DataOpeningHooks.h"

#include "app/gui/MainForm.h"
#include "app/gui/MainFormReadCommands.h"
#include "app/gui/MainFormViewerHost.h"
#include "common/Folders.h"
#include "device_model/FMRecordStore.h"
#include "support/Python.h"
#include "viewers/gui/FiscalMemoryViewer.h"
#include "viewers/gui/ViewerHost.h"
#include "common/Translator.h"
#include "support/TempFolderTest.h"
#include "support/UserFoldersScope.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {

// Builds the one QApplication shared by every test in this file on the first call and returns that
// same object on every later call. Qt requires argc and argv to stay valid for as long as the
// application object lives, so they are static here.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "DataOpeningHooks_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    // The application name is set again on each call, before the application is handed back.
    QCoreApplication::setApplicationName("Quorvel");
    return *app;
}

// A child window that is a viewer of a stored folder.
class TStandInViewer : public QLabel, public IViewerWindow {
public:
    TStandInViewer(TViewerKind kind, const QString& folder, const QString& unique)
        : QLabel(folder), FKind(kind), FFolder(folder), FUnique(unique)
    {
        setObjectName(kind == TViewerKind::FiscalMemory ? "FiscalMemoryViewer" : "ProtectedMemoryViewer");
    }
    // Reports index-and-data storage and no items, so no item is ever checked and no item has a
    // file name.
    TViewerKind Kind() const override { return FKind; }
    QString StorageFolder() const override { return FFolder; }
    QString UniqueNumber() const override { return FUnique; }
    bool IndexAndDataStorage() const override { return true; }
    int64_t CheckedCount() const override { return 0; }
    int64_t ItemCount() const override { return 0; }
    bool ItemChecked(int64_t) const override { return false; }
    QString ItemFileName(int64_t) const override { return QString(); }
    // These counters are the only trace of the send commands. Each must be 1 after one
    // SendAllData.
    void ReleaseStorageFiles() override { ++Released; }
    void ReopenStorageFiles() override { ++Reopened; }
    void CreateStorageBackup(QString&, QString&, QString&, QString&) override {}
    void Print(TViewerPrintMode, const QString&) override {}
    // Closes the MDI sub-window that holds the label rather than the label itself. If the viewer
    // was never added to a window there is no parent, and nothing happens.
    void Close() override
    {
        if (parentWidget())
            parentWidget()->close();
    }
    int Released = 0;
    int Reopened = 0;

private:
    TViewerKind FKind;
    QString FFolder;
    QString FUnique;
};

// Gives the name of the folder one level above the store. For example, ".../storage/ABC/PMData/"
// has its trailing delimiter dropped to give ".../storage/ABC/PMData", its absolute path is
// ".../storage/ABC", and the result is "ABC".
QString UniqueOf(const QString& folder)
{
    return QFileInfo(QFileInfo(ExcludeTrailingPathDelimiter(folder)).absolutePath()).fileName();
}

class DataOpeningHooksTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        App();
        Folders = std::make_unique<TUserFoldersScope>(Tmp.path());
        InstallDataOpening();
        TViewerAccess access;
        // Both openers add viewers through the global MainForm, not the fixture's Form. The folder
        // gets a trailing delimiter, so StorageFolder() ends in "/" as Children() expects.
        access.OpenFiscalMemoryViewer = [](const QString& folder) {
            MainForm->AddViewer(new TStandInViewer(TViewerKind::FiscalMemory, IncludeTrailingPathDelimiter(folder), UniqueOf(folder)));
        };
        access.OpenProtectedMemoryViewer = [](const QString& folder) {
            MainForm->AddViewer(new TStandInViewer(TViewerKind::ProtectedMemory, IncludeTrailingPathDelimiter(folder), UniqueOf(folder)));
        };
        SetViewerAccess(access);
        // The configuration turns off the log and the update check and puts the storage folder
        // inside the test's temporary folder.
        Form = std::make_unique<TMainForm>(
            QStringList{"ConfigString=CreateLog=0;CheckUpdates=0;StorageFolderName=" + P("storage") + ";"});
        Device = P("storage/ABC");
        // Device folder "ABC" whose Device.Info names ABC and which holds both stores. Each store
        // file contains only its own relative name.
        TempFolder::WriteFile(Device + "/Device.Info", "[DeviceInfo]\r\nNumerUnikatowy=ABC\r\n");
        for (const char* f : {"FMData/FM.IDX", "FMData/FM.BIN", "PMData/PM.IDX", "PMData/PM.BIN"})
            TempFolder::WriteFile(Device + "/" + f, f);
    }
    // Teardown runs in the reverse order of SetUp: the form goes first, then the viewer access is
    // cleared, and the user folders are put back last.
    void TearDown() override
    {
        Form.reset();
        SetViewerAccess({});
        Folders.reset();
    }
    // Runs three rounds of deferred deletions and event processing, so that deletions posted while
    // handling events are carried out as well.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    QStringList Children() const
    {
        QStringList r;
        for (QMdiSubWindow* w : Form->MdiArea()->subWindowList())
            r << w->widget()->objectName() + " " + static_cast<QLabel*>(w->widget())->text();
        return r;
    }

    std::unique_ptr<TUserFoldersScope> Folders;
    std::unique_ptr<TMainForm> Form;
    QString Device;
};

TEST_F(DataOpeningHooksTest, GenericOpenShowsBothViewersAndTheCommandsFollow)
{
    EXPECT_FALSE(Form->Action(TMainCommand::Save)->isEnabled());
    Services.Dialogs->FileAnswers.push_back(Device);
    Form->Action(TMainCommand::Open)->trigger();
    // The protected-memory viewer is expected to be listed first.
    EXPECT_EQ(Children(), QStringList({"ProtectedMemoryViewer " + Device + "/PMData/",
                                       "FiscalMemoryViewer " + Device + "/FMData/"}));
    // The folder chosen in the dialog is remembered, not one of its store sub-folders.
    EXPECT_EQ(Form->GetLastStorageFolder(), Device);
    for (TMainCommand c : {TMainCommand::Save, TMainCommand::SendAllData, TMainCommand::Print, TMainCommand::CloseAll})
        EXPECT_TRUE(Form->Action(c)->isEnabled());
    EXPECT_TRUE(Form->Model().StatusText().isEmpty());

    // The print button shows the menu of the active viewer's kind.
    Form->MdiArea()->setActiveSubWindow(Form->MdiArea()->subWindowList().at(1));
    Form->Action(TMainCommand::Print)->trigger();
    EXPECT_TRUE(Form->PopupMenu("PopupMenuPrintFMRecords")->isVisible());
    EXPECT_FALSE(Form->PopupMenu("PopupMenuPrintPMDocuments")->isVisible());
    // The menu is hidden so it does not stay visible during the later steps.
    Form->PopupMenu("PopupMenuPrintFMRecords")->hide();

    // Save copies the device folder.
    Services.Dialogs->FileAnswers.push_back(P("saved"));
    // The target exists before Save. The copy is made as "saved/ABC", named after the device
    // folder.
    QDir().mkpath(P("saved"));
    Form->Action(TMainCommand::Save)->trigger();
    EXPECT_EQ(TempFolder::Tree(P("saved/ABC")), TempFolder::Tree(Device));

    // Send all releases and reopens every viewer's files.
    QDir().mkpath(P("out"));
    Services.Dialogs->FileAnswers.push_back(P("out"));
    Form->Action(TMainCommand::SendAllData)->trigger();
    // The zip is named after the device's unique number.
    EXPECT_TRUE(QFile::exists(P("out/ABC.zip")));
    for (QMdiSubWindow* w : Form->MdiArea()->subWindowList()) {
        auto* v = static_cast<TStandInViewer*>(w->widget());
        EXPECT_EQ(v->Released, 1);
        EXPECT_EQ(v->Reopened, 1);
    }

    // Receiving that zip: both viewers of the device are asked to close.
    Services.Dialogs->ConfirmAnswers = {true, true};
    Services.Dialogs->FileAnswers.push_back(P("out/ABC.zip"));
    Form->Action(TMainCommand::GetFromEMail)->trigger();
    // Closed sub-windows are deleted before they are listed.
    Settle();
    EXPECT_EQ(Services.Dialogs->Texts("Confirm").size(), 2);
    // Both viewers are listed again afterwards, this time with the fiscal-memory one first.
    EXPECT_EQ(Children(), QStringList({"FiscalMemoryViewer " + Device + "/FMData/",
                                       "ProtectedMemoryViewer " + Device + "/PMData/"}));
    EXPECT_TRUE(Form->Model().StatusText().isEmpty()) << Form->Model().StatusText().toStdString();
}

TEST_F(DataOpeningHooksTest, AFailureReachesTheStatusBar)
{
    // "config" holds neither store, so the opening fails. The status text then begins with the
    // exception's class name and its message.
    Services.Dialogs->FileAnswers.push_back(P("config"));
    Form->Action(TMainCommand::Open)->trigger();
    EXPECT_TRUE(Form->Model().StatusText().startsWith("Wyjątek ENoFiscalOrProtectedMemoryDirectory: Folder "))
        << Form->Model().StatusText().toStdString();
    EXPECT_TRUE(Form->MdiArea()->subWindowList().isEmpty());
}

// A damaged backup named on the command line opens after start-up and fails:
// the status bar names its line and file in the program's words.
TEST_F(DataOpeningHooksTest, ADamagedBackupOnTheCommandLineNamesItsLine)
{
    const QString sdf = P("files/damaged.SDF");
    TempFolder::WriteFile(sdf, "0 0001 00000001 0002 ****\r\n");
    // Installed before the form is made, so that the form's command-line argument is handled as a
    // file to open.
    InstallDeviceReadCommands(); // the command line's file opening
    // The form from SetUp is destroyed before the new one is built from the file name alone.
    Form.reset();
    Form = std::make_unique<TMainForm>(QStringList{sdf});
    QElapsedTimer clock;
    clock.start();
    // The file is opened after start-up, so events are pumped in 50 ms slices until a status
    // appears or 10 s pass.
    while (Form->Model().StatusText().isEmpty() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(Form->Model().StatusText(), "Wyjątek EDecompressionError: Dane w linii nr 1 pliku \"" + sdf +
                                              "\" są uszkodzone. Nie można ich odczytać.");
    EXPECT_TRUE(Form->MdiArea()->subWindowList().isEmpty());
}

TEST_F(DataOpeningHooksTest, TheFiscalMemoryViewerWindowJoinsTheCommands)
{
    InstallDataOpening(); // the program's own viewers, child windows of the main window
    // Program viewers become children of the main form, and their commands run through the model's
    // Guarded.
    const TViewerHost oldHost = AppServices::SetViewerHost(
        {[](QWidget* viewer) { MainForm->AddViewer(viewer); },
         [](const std::function<void()>& command) { MainForm->Model().Guarded(command); }});
    // Puts the earlier host back when the test leaves this scope, including when an ASSERT returns
    // early.
    struct TPutBack {
        TViewerHost host;
        ~TPutBack() { AppServices::SetViewerHost(host); }
    } putBack{oldHost};
    QDir(Device + "/FMData").removeRecursively();
    {
        TFM fm(TFMStorageType::IndexAndData, Device + "/FMData/");
        for (int n = 1; n <= 3; ++n)
            fm.Append(n, 45000.0 + n, 20, true, true, false, QByteArray(32, char(n)), false);
        fm.SortAndSaveIndex();
    }
    Services.Dialogs->FileAnswers.push_back(Device + "/FMData");
    Form->Action(TMainCommand::OpenFiscalMemoryFiles)->trigger();
    ASSERT_EQ(Form->MdiArea()->subWindowList().size(), 1) << Form->Model().StatusText().toStdString();
    auto* viewer = qobject_cast<TFiscalMemoryViewer*>(Form->MdiArea()->subWindowList().at(0)->widget());
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->Model().ListedCount(), 3);
    Form->MdiArea()->setActiveSubWindow(Form->MdiArea()->subWindowList().at(0));

    // The selected record only, from a copy of the store's files.
    viewer->Model().SetRecordChecked(1, true);
    QDir().mkpath(P("out"));
    Services.Dialogs->FileAnswers.push_back(P("out"));
    Form->Action(TMainCommand::SendSelectedData)->trigger();
    EXPECT_TRUE(Form->Model().StatusText().isEmpty()) << Form->Model().StatusText().toStdString();
    // Prints the zip's entry names and the first little-endian int32 at each 31-byte step of the
    // index. One step is expected, reading 2.
    const QString listed = TestPython::Run(R"(
import sys, zipfile, struct
with zipfile.ZipFile(sys.argv[1]) as z:
    print(' '.join(z.namelist()))
    idx = z.read('FMData/FM.IDX')
    print(' '.join(str(struct.unpack_from('<i', idx, k)[0]) for k in range(0, len(idx), 31)))
)", {P("out/ABC.zip")});
    EXPECT_EQ(listed, "Device.Info FMData/FM.IDX FMData/FM.BIN\n2\n");

    // All data: the viewer's files are released while zipping and read again.
    Services.Dialogs->FileAnswers.push_back(P("out"));
    Form->Action(TMainCommand::SendAllData)->trigger();
    EXPECT_TRUE(Form->Model().StatusText().isEmpty()) << Form->Model().StatusText().toStdString();
    // After sending all data, the viewer still lists all three records from the files it read
    // again.
    viewer->Model().SelectRecord(2);
    EXPECT_EQ(viewer->Model().ListedCount(), 3);
}

} // namespace
