// The main window offscreen over its model: creation from a missing or a
// stored settings file, shutdown, the commands that need a child window, the
// Windows pop-up, the guard of running commands, the central error display
// and the menus.
#include "app/gui/MainForm.h"

#include "common/Common.h"
#include "common/Folders.h"
#include "common/Logger.h"
#include "common/ProgressInfo.h"
#include "common/SettingsStore.h"
#include "common/Translator.h"
#include "viewers/gui/FiscalMemoryViewer.h"
#include "viewers/gui/ProtectedMemoryViewer.h"
#include "support/ShownTexts.h"
#include "support/TestApp.h"
#include "support/TempFolderTest.h"
#include "support/UserFoldersScope.h"

#include <gtest/gtest.h>

#include <optional>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <stdexcept>

namespace {

// Same lazy single QApplication as elsewhere. The application name and version are set on every
// call because the window title expected in the tests is built from them.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "MainForm_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    QCoreApplication::setApplicationName("Quorvel");
    QCoreApplication::setApplicationVersion("1.0.0");
    return *app;
}

// The ten actions that need a child window. Together with the Windows and Send tool buttons
// checked in ChildControlsEnabled, they make the twelve controls that open and close with child
// windows.
const char* const ChildControls[] = {"ActionCascade", "ActionTileHorizontal", "ActionTileVertical",
                                     "ActionCloseAll", "ActionSave", "ActionSendAllData",
                                     "ActionSendSelectedData", "ActionPrint", "ActionPrintPreview", "ActionBurn"};

// A channel that tells when it is freed.
class TFakeChannel : public IDeviceChannel {
public:
    explicit TFakeChannel(bool* freed) : FFreed(freed) {}
    ~TFakeChannel() override { *FFreed = true; }
    void SetConfigString(const QString&) override {}
    bool Open() override { return true; }
    bool Close() override { return true; }
    bool IsOpen() override { return false; }
    void ReplaceTimeout(int32_t) override {}
    void RestoreTimeout() override {}
    TCommunication* Communication() override { return nullptr; }

private:
    bool* FFreed;
};

// Folders is optional so the scope can be built after the application in SetUp and dropped after
// the form in TearDown. The static update-check, channel and logger hooks are cleared so no test
// inherits another's.
class MainFormTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        App();
        Folders.emplace(Tmp.path());
    }
    void TearDown() override
    {
        Form.reset();
        TMainForm::SetSilentUpdateCheck(nullptr);
        AppServices::SetDeviceChannelFactory(nullptr);
        AppServices::SetLogger(nullptr);
        Folders.reset();
    }

    // The default config string turns off the log and the update check, so a plain Create opens no
    // file and starts no network work.
    TMainForm& Create(const QString& config = "CreateLog=0;CheckUpdates=0;")
    {
        Form = std::make_unique<TMainForm>(QStringList{"ConfigString=" + config});
        return *Form;
    }
    // Writes a complete settings file with only a [MainForm] section and CRLF line ends. It must
    // be called before Create, because the form reads the file while it is built.
    void WriteSettings(const QByteArray& mainFormSection)
    {
        TempFolder::WriteFile(GetIniFileName(), "[MainForm]\r\n" + mainFormSection);
    }
    QString UserFile(const QString& name) const { return GetUserDataFolder(false) + name; }
    QAction* Named(const char* name) const { return Form->findChild<QAction*>(name); }
    QString Status() const { return Form->statusBar()->currentMessage(); }
    // Closed windows are deleted and the queued notices delivered.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // Each mismatch is reported by control name through EXPECT_EQ, and the combined result is also
    // returned. A caller's EXPECT_TRUE then shows at its own line whether all twelve matched.
    bool ChildControlsEnabled(bool expected) const
    {
        bool all = true;
        for (const char* n : ChildControls) {
            EXPECT_EQ(Named(n)->isEnabled(), expected) << n;
            all = all && Named(n)->isEnabled() == expected;
        }
        for (const char* n : {"ToolButtonWindows", "ToolButtonSend"}) {
            EXPECT_EQ(Form->ToolButton(n)->isEnabled(), expected) << n;
            all = all && Form->ToolButton(n)->isEnabled() == expected;
        }
        return all;
    }

    std::unique_ptr<TMainForm> Form;
    std::optional<TUserFoldersScope> Folders;
};

// A first start with no settings file. The window fills the primary screen's available area, the
// language is Polish with images 41 and 44, and every stored value equals its default. The channel
// is made through the factory with the form as receiver, the carried files are copied, and no
// logger or dialog appears. Destroying the form frees the channel and clears the global MainForm
// pointer.
TEST_F(MainFormTest, FirstStartWithoutSettings)
{
    bool freed = false;
    QObject* receiver = nullptr;
    AppServices::SetDeviceChannelFactory([&](QObject* r) {
        receiver = r;
        return std::make_unique<TFakeChannel>(&freed);
    });
    TMainForm& f = Create();
    EXPECT_EQ(MainForm, &f);
    EXPECT_EQ(f.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_EQ(f.windowTitle(), "  Quorvel - przeglądarka pamięci fiskalnej i chronionej kas fiskalnych online i "
                               "wirtualnych. Wersja 1.0.0 (64bit)");
    EXPECT_EQ(GetLanguage(), TLanguage::Polish);
    EXPECT_EQ(f.Model().ImageIndex(TMainCommand::SetPolishLanguage), 41);
    EXPECT_EQ(f.Model().ImageIndex(TMainCommand::SetEnglishLanguage), 44);
    EXPECT_TRUE(Named("ActionSetPolishLanguage")->isChecked());
    EXPECT_TRUE(ChildControlsEnabled(false));
    EXPECT_TRUE(Named("ActionSettings")->isEnabled());
    for (const TStoredValueDefault& d : TFormStorage::Defaults())
        EXPECT_EQ(f.FormStorage().GetStoredValue(d.Name), d.Default) << d.Name;
    EXPECT_EQ(f.Communication() != nullptr, true);
    EXPECT_EQ(receiver, &f);
    EXPECT_EQ(Status(), "");
    // Hidden from creation on.
    for (const char* item : {"ToolButtonBurnItem", "BurnSeparator", "ToolButtonPrintPreviewItem"})
        EXPECT_FALSE(f.findChild<QAction*>(item)->isVisible()) << item;
    EXPECT_FALSE(Named("ActionGenerateEmptyProducerReport")->isVisible());
    EXPECT_TRUE(f.findChild<QAction*>("ToolButtonPrintItem")->isVisible());
    // The carried files, nothing else.
    EXPECT_TRUE(QFileInfo::exists(UserFile("DICT.TXT")));
    EXPECT_TRUE(TempFolder::ReadFile(UserFile("Instrukcja programu Quorvel.pdf")).startsWith("%PDF-"));
    EXPECT_FALSE(QFileInfo::exists(UserFile("libeay32.dll")));
    EXPECT_EQ(AppServices::Logger(), nullptr);
    EXPECT_TRUE(Services.Dialogs->Calls.empty());

    Form.reset();
    EXPECT_TRUE(freed);
    EXPECT_EQ(MainForm, nullptr);
}

// An existing copy of the manual is not overwritten by the carried one.
TEST_F(MainFormTest, CarriedFilesAlreadyPresentStayUntouched)
{
    TempFolder::WriteFile(UserFile("Instrukcja programu Quorvel.pdf"), "my own manual");
    Create();
    EXPECT_EQ(TempFolder::ReadFile(UserFile("Instrukcja programu Quorvel.pdf")), "my own manual");
}

// Only some stored values give English. Here "1" and "257" do, while "0", "2" and unparsable text
// give Polish. For English the language images swap to 42 and 43, and the title, captions and
// Windows button follow. CreateTranslator starts each round from a fresh translator.
TEST_F(MainFormTest, StoredLanguage)
{
    const struct {
        const char* Stored;
        TLanguage Expected;
    } cases[] = {{"1", TLanguage::English}, {"257", TLanguage::English}, {"0", TLanguage::Polish},
                 {"2", TLanguage::Polish}, {"abc", TLanguage::Polish}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        CreateTranslator();
        WriteSettings(QByteArray("Language=") + c.Stored + "\r\n");
        TMainForm& f = Create();
        EXPECT_EQ(GetLanguage(), c.Expected);
        const bool english = c.Expected == TLanguage::English;
        EXPECT_EQ(f.Model().ImageIndex(TMainCommand::SetPolishLanguage), english ? 42 : 41);
        EXPECT_EQ(f.Model().ImageIndex(TMainCommand::SetEnglishLanguage), english ? 43 : 44);
        EXPECT_EQ(Named("ActionSetEnglishLanguage")->isChecked(), english);
        EXPECT_EQ(f.windowTitle().startsWith("  Quorvel - viewer of the fiscal"), english);
        EXPECT_EQ(Named("ActionAbout")->text(), english ? "About..." : "O programie...");
        EXPECT_EQ(f.ToolButton("ToolButtonWindows")->text(), english ? "Windows" : "Okna");
        Form.reset();
    }
}

// The dictionary is removed after creation, so asking for English finds no translations. The
// language, its image and the checked item all stay Polish.
TEST_F(MainFormTest, EnglishWithoutDictionaryStaysPolish)
{
    TMainForm& f = Create();
    QFile::remove(UserFile("DICT.TXT"));
    Named("ActionSetEnglishLanguage")->trigger();
    EXPECT_EQ(GetLanguage(), TLanguage::Polish);
    EXPECT_EQ(f.Model().ImageIndex(TMainCommand::SetPolishLanguage), 41);
    EXPECT_TRUE(Named("ActionSetPolishLanguage")->isChecked());
}

// Every action, tool button and menu caption, plus the title, are collected before and after a
// switch to English and back. The texts must differ in English and come back identical in Polish.
// A style item named Windows keeps that name in English.
TEST_F(MainFormTest, LanguageThereAndBackGivesTheSameTexts)
{
    TMainForm& f = Create();
    const auto texts = [&] {
        QStringList r;
        for (QAction* a : f.findChildren<QAction*>())
            r << a->objectName() + "=" + a->text() + "|" + a->toolTip() + "|" + a->statusTip();
        for (QToolButton* b : f.findChildren<QToolButton*>())
            r << b->objectName() + "=" + b->text() + "|" + b->toolTip();
        for (QMenu* m : f.findChildren<QMenu*>())
            r << m->objectName() + "=" + m->title();
        r << f.windowTitle();
        return r;
    };
    const QStringList polish = texts();
    Named("ActionSetEnglishLanguage")->trigger();
    QCoreApplication::processEvents();
    EXPECT_NE(texts(), polish);
    EXPECT_TRUE(f.findChild<QAction*>("StyleWindows") == nullptr ||
                f.findChild<QAction*>("StyleWindows")->text() == "Windows");
    Named("ActionSetPolishLanguage")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), polish);
}

// PolishTextsShown lists any visible text still in Polish after the switch. An empty list means
// the dictionary covered everything shown.
TEST_F(MainFormTest, InEnglishNoTextTheDictionaryTranslatesIsLeftPolish)
{
    TMainForm& f = Create();
    Named("ActionSetEnglishLanguage")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(GetLanguage(), TLanguage::English);
    const QStringList polish = PolishTextsShown(&f);
    EXPECT_TRUE(polish.isEmpty()) << polish.join(u'\n').toStdString();
}

// Settings changed in memory stay out of the file until the form is destroyed. Then they are
// written together: booleans as "True", English as "1", the style name in any case, a non-empty
// placement, and the untouched record-number default as well. A new form reads them back.
TEST_F(MainFormTest, ShutdownWritesWhatChangedInMemory)
{
    const QString style = QApplication::style()->name();
    TMainForm& f = Create();
    f.SetLastStorageFolder("/data/ABC12345678");
    f.SetLastPDFFolder("/data/pdf");
    f.FormStorage().SetStoredValue("ProtectedMemoryReaderStreamMode", true);
    f.SetConfigString("PortName=COM2;");
    Named("ActionSetEnglishLanguage")->trigger();
    EXPECT_EQ(f.GetLastStorageFolder(), "/data/ABC12345678");
    // Nothing reaches the file before the window goes.
    EXPECT_FALSE(QSettings(GetIniFileName(), QSettings::IniFormat).contains("MainForm/LastStorageFolder"));
    Form.reset();

    QSettings ini(GetIniFileName(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("MainForm/LastStorageFolder").toString(), "/data/ABC12345678");
    EXPECT_EQ(ini.value("MainForm/LastPDFFolder").toString(), "/data/pdf");
    EXPECT_EQ(ini.value("MainForm/ProtectedMemoryReaderStreamMode").toString(), "True");
    EXPECT_EQ(ini.value("MainForm/CommunicationConfigString").toString(), "PortName=COM2;");
    EXPECT_EQ(ini.value("MainForm/Language").toString(), "1");
    EXPECT_EQ(ini.value("MainForm/ActiveStyleName").toString().compare(style, Qt::CaseInsensitive), 0);
    EXPECT_FALSE(ini.value("MainForm/Placement").toByteArray().isEmpty());
    EXPECT_EQ(ini.value("MainForm/FiscalMemoryReaderToRecordNumber").toString(), "2000000000");

    // The next start reads them back.
    TMainForm& again = Create();
    EXPECT_EQ(again.GetLastStorageFolder(), "/data/ABC12345678");
    EXPECT_EQ(GetLanguage(), TLanguage::English);
}

// A placement inside the screen comes back exactly. One moved far past the bottom-right corner is
// brought back inside the available area with its 500×400 size kept.
TEST_F(MainFormTest, StoredPlacementIsRestoredAndKeptOnTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TMainForm& f = Create();
    f.setGeometry(40, 30, 500, 400);
    Form.reset();
    EXPECT_EQ(Create().geometry(), QRect(40, 30, 500, 400));
    Form->setGeometry(area.right() + 300, area.bottom() + 200, 500, 400);
    Form.reset();
    const QRect back = Create().geometry();
    EXPECT_TRUE(area.contains(back)) << back.x() << "," << back.y();
    EXPECT_EQ(back.size(), QSize(500, 400));
}

// A non-empty ConfigString argument wins over the stored string and is also what AppServices
// reports. An empty value, or the key written in lower case, leaves the stored string in force.
TEST_F(MainFormTest, ConfigStringFromTheCommandLineElseStored)
{
    WriteSettings("CommunicationConfigString=\"PortName=COM4;\"\r\n");
    TMainForm& f = Create("CreateLog=0;CheckUpdates=0;Host=10.1.1.1;");
    EXPECT_EQ(f.ConfigString(), "CreateLog=0;CheckUpdates=0;Host=10.1.1.1;");
    EXPECT_EQ(AppServices::ConfigString(), f.ConfigString());
    Form.reset();
    Form = std::make_unique<TMainForm>(QStringList{"ConfigString="});
    EXPECT_EQ(Form->ConfigString(), "PortName=COM4;");
    Form.reset();
    Form = std::make_unique<TMainForm>(QStringList{"configstring=Host=x;"});
    EXPECT_EQ(Form->ConfigString(), "PortName=COM4;");
}

// Adding any widget as a child enables all twelve controls. A handled exception puts its prefixed
// text in the status bar, and closing the last child disables the controls again and clears that
// text.
TEST_F(MainFormTest, ChildWindowEnablesTheTwelveControlsAndClosingDisablesThem)
{
    TMainForm& f = Create();
    auto* viewer = new QWidget;
    f.AddViewer(viewer);
    EXPECT_TRUE(ChildControlsEnabled(true));
    f.Model().HandleException("Exception", "coś poszło nie tak");
    EXPECT_EQ(Status(), "Wyjątek: coś poszło nie tak");

    f.MdiArea()->subWindowList().first()->close();
    Settle();
    EXPECT_TRUE(f.MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(ChildControlsEnabled(false));
    EXPECT_EQ(Status(), "");
}

// Clicking an enabled Windows button with no child open shows no pop-up. With two children it
// opens directly below the button's left edge. Tiling horizontally puts the windows at one height
// with the first ending before the second starts. Tiling vertically puts them at one x with
// different heights.
TEST_F(MainFormTest, WindowsPopupOpensOnlyWithAnArrangementItemEnabled)
{
    TMainForm& f = Create();
    QToolButton* b = f.ToolButton("ToolButtonWindows");
    QMenu* menu = f.PopupMenu("PopupMenuWindows");
    b->setEnabled(true); // even when clicked, nothing to arrange: no pop-up
    b->click();
    EXPECT_FALSE(menu->isVisible());

    f.show();
    f.AddViewer(new QWidget);
    f.AddViewer(new QWidget);
    b->click();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), b->mapToGlobal(QPoint(0, b->height())));
    menu->hide();

    // Side by side, then one above the other.
    Named("ActionTileHorizontal")->trigger();
    const auto w = f.MdiArea()->subWindowList();
    EXPECT_EQ(w[0]->y(), w[1]->y());
    EXPECT_LT(w[0]->x() + w[0]->width(), w[1]->x() + 1);
    Named("ActionTileVertical")->trigger();
    EXPECT_EQ(w[0]->x(), w[1]->x());
    EXPECT_NE(w[0]->y(), w[1]->y());
    Named("ActionCloseAll")->trigger();
    Settle();
    EXPECT_TRUE(ChildControlsEnabled(false));
}

// An EFileOperationError shows in the status bar as "Wyjątek", its class name and its message,
// with the CRLF turned into a space. The text is kept for 10 s by StatusBarTimer, written to the
// log, and the log is opened through the desktop. A std::exception shows only its what() text, and
// a thrown int makes Guarded return false with the unknown-error text.
TEST_F(MainFormTest, FailingCommandsReachTheErrorDisplay)
{
    const QString logs = P("logs");
    TMainForm& f = Create("CheckUpdates=0;LogFolderName=" + logs + ";");
    ASSERT_NE(AppServices::Logger(), nullptr);
    EXPECT_TRUE(f.Model().ShowLogOnException());
    f.Model().SetHandler(TMainCommand::Settings, [] { throw EFileOperationError("Nie można\r\nzapisać"); });
    Named("ActionSettings")->trigger();
    const QString text = "Wyjątek EFileOperationError: Nie można zapisać";
    EXPECT_EQ(Status(), text);
    EXPECT_TRUE(f.findChild<QTimer*>("StatusBarTimer")->isActive());
    EXPECT_EQ(f.findChild<QTimer*>("StatusBarTimer")->interval(), 10000);
    const QString logFile = AppServices::Logger()->FileName();
    EXPECT_TRUE(TempFolder::ReadFile(logFile).contains("EFileOperationError: Nie mo"));
    ASSERT_EQ(Services.Desktop->OpenedUrls.size(), 1u);
    EXPECT_EQ(Services.Desktop->OpenedUrls[0].toLocalFile(), logFile);

    // A failure that is not the program's own, and one of a tool-button click.
    f.Model().SetHandler(TMainCommand::Settings, [] { throw std::runtime_error("foreign failure"); });
    Named("ActionSettings")->trigger();
    EXPECT_EQ(Status(), "Wyjątek: foreign failure");
    EXPECT_FALSE(f.Model().Guarded([] { throw 42; }));
    EXPECT_EQ(Status(), "Wyjątek: Nieznany błąd");

    // The timer clears the text.
    QTimer* t = f.findChild<QTimer*>("StatusBarTimer");
    // Restarting the timer with 1 ms lets its timeout clear the text quickly. The loop is capped
    // at five seconds.
    t->start(1);
    QElapsedTimer clock;
    clock.start();
    while (t->isActive() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(Status(), "");
}

// Where the desktop has no program for the log, its warning still carries
// the failure's own text: the status bar may not hold it (too long for it,
// or cleared by its timer while the warning is up).
TEST_F(MainFormTest, ALogThatCannotBeOpenedKeepsTheFailureOnTheScreen)
{
    TMainForm& f = Create("CheckUpdates=0;LogFolderName=" + P("logs") + ";");
    Services.Desktop->OpenAnswer = false;
    for (const QString& cause : {QString("Połączenie odrzucone"), QString(600, QChar('x'))}) {
        SCOPED_TRACE(cause.left(20).toStdString());
        Services.Dialogs->Calls.clear();
        f.Model().SetHandler(TMainCommand::Open, [&] { throw EFileOperationError(cause); });
        Named("ActionOpen")->trigger();
        const QStringList warnings = Services.Dialogs->Texts("Warning");
        ASSERT_EQ(warnings.size(), 1);
        const QString logFile = QFileInfo(AppServices::Logger()->FileName()).fileName();
        EXPECT_EQ(warnings[0], "Wyjątek EFileOperationError: " + cause + "\r\n\r\nNie udało się otworzyć pliku \"" +
                                   logFile + "\".\r\nPlik znajduje się w folderze:\r\n" + P("logs"));
    }
}

// With ShowLogOnException off, the failure still reaches the log, but no URL is handed to the
// desktop.
TEST_F(MainFormTest, WithoutShowLogOnExceptionTheLogIsWrittenButNotOpened)
{
    TMainForm& f = Create("CheckUpdates=0;ShowLogOnException=0;LogFolderName=" + P("logs") + ";");
    f.Model().SetHandler(TMainCommand::Open, [] { throw EFileOperationError("x"); });
    Named("ActionOpen")->trigger();
    EXPECT_TRUE(TempFolder::ReadFile(AppServices::Logger()->FileName()).contains("EFileOperationError: x"));
    EXPECT_TRUE(Services.Desktop->OpenedUrls.empty());
}

// The log folder is asked for below an ordinary file, so it cannot be created. The logger stays
// null, ShowLogOnException turns off, one error box reports the ELogCreateError, and the channel
// is still created.
TEST_F(MainFormTest, LogThatCannotBeCreated)
{
    TempFolder::WriteFile(P("file"), "x");
    TMainForm& f = Create("CheckUpdates=0;LogFolderName=" + P("file") + "/logs;");
    EXPECT_EQ(AppServices::Logger(), nullptr);
    EXPECT_FALSE(f.Model().ShowLogOnException());
    const QStringList errors = Services.Dialogs->Texts("Error");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Nie powiodło się utworzenie pliku logu.\r\nWystąpił wyjątek ELogCreateError: "))
        << errors[0].toStdString();
    EXPECT_TRUE(f.Communication() != nullptr);
}

// The throwing update check runs exactly once during creation. Its error reaches the status bar
// while the channel, the disabled child controls and the hidden report item are still set up. With
// CheckUpdates=0 the counter stays at one.
TEST_F(MainFormTest, FailingCreationStepIsReportedAndTheOthersRun)
{
    int checks = 0;
    TMainForm::SetSilentUpdateCheck([&] {
        ++checks;
        throw EFileOperationError("Nie można pobrać pliku wersji.");
    });
    TMainForm& f = Create("CreateLog=0;CheckUpdates=1;");
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(Status(), "Wyjątek EFileOperationError: Nie można pobrać pliku wersji.");
    EXPECT_NE(f.Communication(), nullptr);
    EXPECT_TRUE(ChildControlsEnabled(false));
    EXPECT_FALSE(Named("ActionGenerateEmptyProducerReport")->isVisible());

    // "CheckUpdates" off: not started.
    Form.reset();
    Create("CreateLog=0;CheckUpdates=0;");
    EXPECT_EQ(checks, 1);
}

// While the long command's handler runs, the guarded actions and both tool buttons are off, and a
// direct Execute of a guarded command returns false. Only About, Manual and CheckUpdates stay on.
// Afterwards the controls come back and the blocked command runs normally.
TEST_F(MainFormTest, GuardedCommandsAreOffWhileALongCommandRuns)
{
    TMainForm& f = Create();
    f.AddViewer(new QWidget);
    int opened = 0;
    f.Model().SetHandler(TMainCommand::OpenProtectedMemoryFiles, [&] { ++opened; });
    bool checked = false;
    f.Model().SetHandler(TMainCommand::ReadProtectedMemory, [&] {
        for (const char* n : {"ActionOpenProtectedMemoryFiles", "ActionSettings", "ActionSave", "ActionPrint",
                              "ActionCloseAll", "ActionReadFiscalMemoryInStreamMode", "ActionSetEnglishLanguage",
                              "ActionSendAllData", "ActionGetFromEMail"})
            EXPECT_FALSE(Named(n)->isEnabled()) << n;
        EXPECT_FALSE(f.ToolButton("ToolButtonSend")->isEnabled());
        EXPECT_FALSE(f.ToolButton("ToolButtonWindows")->isEnabled());
        for (const char* n : {"ActionAbout", "ActionManual", "ActionCheckUpdates"})
            EXPECT_TRUE(Named(n)->isEnabled()) << n;
        // Asked for anyway (a hidden or a queued trigger): it does not run.
        EXPECT_FALSE(f.Model().Execute(TMainCommand::OpenProtectedMemoryFiles));
        checked = true;
        // The user cancels in the progress window.
        Services.Progress->CancelRequests.push_back(true);
        Services.Dialogs->ConfirmAnswers.push_back(true);
        ShowProgressInfoReadingProtectedMemory();
        TProgressInfoGuard progress;
        ProgressInfoForm()->SetMax(10);
        ProgressInfoForm()->SetPosition(1);
    });
    Named("ActionReadProtectedMemory")->trigger();
    EXPECT_TRUE(checked);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(Status(), "Wyjątek EOperationCancelledByUser: Operacja została przerwana przez użytkownika.");
    EXPECT_TRUE(ChildControlsEnabled(true));
    EXPECT_TRUE(Named("ActionOpenProtectedMemoryFiles")->isEnabled());
    Named("ActionOpenProtectedMemoryFiles")->trigger();
    EXPECT_EQ(opened, 1);
}

// Burn and PrintPreview each show the same not-implemented info, while the binary-file item adds
// no third box. The manual is opened from the user folder through the desktop. The hidden
// empty-report action still runs the handler set for it.
TEST_F(MainFormTest, HiddenCommandsWorkWhenExecuted)
{
    TMainForm& f = Create();
    f.AddViewer(new QWidget);
    Named("ActionBurn")->trigger();
    Named("ActionPrintPreview")->trigger();
    Named("ActionOpenFiscalMemoryBinaryFile")->trigger(); // does nothing
    const QStringList infos = Services.Dialogs->Texts("Info");
    ASSERT_EQ(infos.size(), 2);
    EXPECT_EQ(infos[0], "Ta funkcjonalność nie została jeszcze zaimplementowana");
    EXPECT_EQ(infos[1], infos[0]);
    // The manual opens in the desktop's program.
    Named("ActionManual")->trigger();
    ASSERT_EQ(Services.Desktop->OpenedUrls.size(), 1u);
    EXPECT_EQ(Services.Desktop->OpenedUrls[0].toLocalFile(), UserFile("Instrukcja programu Quorvel.pdf"));
    bool ran = false;
    f.Model().SetHandler(TMainCommand::GenerateEmptyProducerReport, [&] { ran = true; });
    Named("ActionGenerateEmptyProducerReport")->trigger();
    EXPECT_TRUE(ran);
}

// The items of a menu as "caption", submenus as "caption>" followed by their
// items indented, separators as "-".
QStringList Items(QMenu* m, const QString& indent = {})
{
    // Separators and submenus are listed whether or not they are visible, but plain items only
    // when visible. PopupMenuInfo, for example, gives its caption, "-" and the About caption, and
    // each submenu's items are indented by two spaces per level.
    QStringList r;
    for (QAction* a : m->actions()) {
        if (a->isSeparator())
            r << indent + "-";
        else if (a->menu()) {
            r << indent + a->text() + ">";
            r << Items(a->menu(), indent + "  ");
        } else if (a->isVisible())
            r << indent + a->text();
    }
    return r;
}

// Each pop-up menu's visible items are compared in order, and the tool bar is checked left to
// right. The test also checks status tips, the count of 43 actions whose names start with
// "Action", each with a caption, and the style menu.
TEST_F(MainFormTest, EveryMenuItemOfTheProgram)
{
    TMainForm& f = Create();
    const std::map<QString, QStringList> expected{
        {"PopupMenuRead",
         {"Pamięć fiskalna>", "  Odczyt wszystkich zapisów w trybie strumieniowym",
          "  Odczyt wszystkich zapisów w trybie rekordowym", "  Odczyt wybranych zapisów w trybie rekordowym",
          "  Odczyt konfiguracji programu pracy kasy", "Pamięć chroniona>", "  Odczyt danych",
          "  Odczyt danych do pliku kopii", "Kasa wirtualna>", "  Odczyt danych",
          "  Odczyt konfiguracji programu pracy kasy"}},
        {"PopupMenuOpen",
         {"Otwórz katalog z danymi fiskalnymi...", "Otwórz binarny plik z danymi fiskalnymi>",
          "  Odczytany z drukarki fiskalnej KX / KXII Online...", "  Odczytany z innej drukarki fiskalnej...",
          "  Odczytany z kasy fiskalnej...", "Otwórz katalog z danymi dokumentów...",
          "Otwórz nośnik z danymi dokumentów...", "Otwórz plik kopii danych urządzenia...", "Otwórz..."}},
        {"PopupMenuSend", {"Wyślij wszystkie dane mail'em", "Wyślij wybrane dane mail'em"}},
        {"PopupMenuTools",
         {"Ustawienia...", "Sprawdź dostępność aktualizacji", "Przywróć w drukarce protokół XML...",
          "Przywróć w kasie protokół MARLO...", "Język>", "  Język polski", "  English language"}},
        {"PopupMenuWindows",
         {"Ułóż okna kaskadowo", "Ułóż okna jedno nad drugim", "Ułóż okna obok siebie", "Zamknij wszystkie okna"}},
        {"PopupMenuInfo", {"Instrukcja", "-", "O programie..."}},
        {"PopupMenuPrintFMRecords",
         {"Drukuj listę zaznaczonych zapisów pamięci fiskalnej...",
          "Drukuj dane zaznaczonych zapisów pamięci fiskalnej..."}},
        {"PopupMenuPrintPMDocuments",
         {"Drukuj zaznaczone dokumenty na jednym wydruku...", "Drukuj zaznaczone dokumenty na oddzielnych wydrukach...",
          "Drukuj zaznaczone dokumenty do jednego pliku PDF...",
          "Drukuj zaznaczone dokumenty do oddzielnych plików PDF..."}},
    };
    for (const auto& [menu, items] : expected) {
        SCOPED_TRACE(menu.toStdString());
        ASSERT_NE(f.PopupMenu(menu), nullptr);
        EXPECT_EQ(Items(f.PopupMenu(menu)), items);
    }
    // The tool bar, left to right.
    QStringList bar;
    for (QAction* a : f.findChild<QToolBar*>("ToolBar")->actions()) {
        if (!a->isVisible())
            continue;
        QWidget* w = f.findChild<QToolBar*>("ToolBar")->widgetForAction(a);
        // Visible tool-bar entries that are not separators are treated as QToolButton widgets and
        // read by their text.
        bar << (a->isSeparator() ? QString("|") : static_cast<QToolButton*>(w)->text());
    }
    EXPECT_EQ(bar, (QStringList{"Odczyt danych", "|", "Otwórz", "Zapisz...", "|", "Mail z danymi",
                                "Dane z mail'a...", "|", "Drukuj...", "|", "Narzędzia", "|", "Okna", "|",
                                "Pomoc"}));
    EXPECT_EQ(f.ToolButton("ToolButtonRead")->toolTip(), "Odczytaj dane z urządzenia");
    // Hints.
    EXPECT_EQ(Named("ActionReadProtectedMemory")->statusTip(), "Odczyt pamięci chronionej z urządzenia");
    EXPECT_EQ(f.PopupMenu("MenuReadProtectedMemory")->menuAction()->statusTip(),
              "Odczyt pamięci chronionej z urządzenia");
    EXPECT_EQ(Named("ActionCascade")->statusTip(), "Cascade");
    EXPECT_EQ(Named("ActionTileHorizontal")->statusTip(), "Tile Horizontal");
    EXPECT_EQ(Named("ActionTileVertical")->statusTip(), "Tile Vertical");
    // All 43 commands, each with its caption.
    int commands = 0;
    for (QAction* a : f.findChildren<QAction*>())
        if (a->objectName().startsWith("Action")) {
            ++commands;
            EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
        }
    // 43 counts every QAction child named with the "Action" prefix, hidden ones included.
    EXPECT_EQ(commands, 43);
    EXPECT_EQ(Named("ActionOpenFiscalMemoryBinaryFile")->text(), "Otwórz binarny plik z danymi fiskalnymi");
    EXPECT_EQ(Named("ActionBurn")->text(), "Nagraj...");
    EXPECT_EQ(Named("ActionPrintPreview")->text(), "Podgląd...");
    EXPECT_EQ(Named("ActionGenerateEmptyProducerReport")->text(), "Pusty raport z odczytu producenta...");
    // The style menu lists the available styles.
    QMenu* styles = f.findChild<QMenu*>("StyleMenu");
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(styles->title(), "Wygląd");
    EXPECT_FALSE(styles->actions().isEmpty());
}

// An unknown stored style is ignored without any box. A known one is applied and written back
// unchanged on shutdown. The application style is global, so it is restored at the end.
TEST_F(MainFormTest, StoredStyleIsAppliedAndAnUnknownOneIgnored)
{
    const QString before = QApplication::style()->name();
    WriteSettings("ActiveStyleName=NoSuchStyle\r\n");
    Create();
    EXPECT_EQ(QApplication::style()->name(), before);
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
    Form.reset();
    WriteSettings("ActiveStyleName=Windows\r\n");
    Create();
    EXPECT_EQ(QApplication::style()->name().toLower(), "windows");
    Form.reset();
    EXPECT_EQ(QSettings(GetIniFileName(), QSettings::IniFormat).value("MainForm/ActiveStyleName").toString(), "Windows");
    QApplication::setStyle(before);
}

// The two viewers as the program makes them, without data.
std::pair<TFiscalMemoryViewer*, TProtectedMemoryViewer*> AddBothViewers(TMainForm& f)
{
    // Each viewer is given an in-memory settings store, so the settings file is neither read nor
    // written.
    auto* fm = new TFiscalMemoryViewer(std::make_unique<TMemorySettingsStore>());
    f.AddViewer(fm);
    auto* pm = new TProtectedMemoryViewer();
    f.AddViewer(pm);
    // Events are processed so the new sub-windows take their size and cascade position before
    // callers measure them.
    QCoreApplication::processEvents();
    return {fm, pm};
}

// In a 1500×1000 window the viewport is at least 1100×650, so both 1028×557 viewers fit inside it.
// The first sits at the corner and the second is offset equally right and down. In a 900×600
// window a new viewer's frame is fitted to exactly the viewport.
TEST_F(MainFormTest, ViewerWindowsOpenAtTheirSizeCascadedInsideTheArea)
{
    TMainForm& f = Create();
    f.setGeometry(0, 0, 1500, 1000);
    f.show();
    QCoreApplication::processEvents();
    auto* area = f.findChild<QMdiArea*>("MdiArea");
    const QRect inside(QPoint(0, 0), area->viewport()->size());
    ASSERT_GE(inside.width(), 1100);
    ASSERT_GE(inside.height(), 650);
    const auto [fm, pm] = AddBothViewers(f);
    for (QWidget* v : {static_cast<QWidget*>(fm), static_cast<QWidget*>(pm)}) {
        // The designed client size of the protected-memory viewer, the same
        // for the fiscal-memory one.
        EXPECT_EQ(v->size(), QSize(1028, 557)) << v->objectName().toStdString();
        EXPECT_TRUE(inside.contains(v->parentWidget()->geometry())) << v->objectName().toStdString();
    }
    // Cascaded from the corner: the second one down and to the right.
    const QPoint first = fm->parentWidget()->pos(), second = pm->parentWidget()->pos();
    EXPECT_EQ(first, QPoint(0, 0));
    EXPECT_GT(second.x(), 0);
    EXPECT_EQ(second.x(), second.y());

    // In a smaller main window a new viewer is fitted into the area.
    f.resize(900, 600);
    QCoreApplication::processEvents();
    auto* third = new TFiscalMemoryViewer(std::make_unique<TMemorySettingsStore>());
    f.AddViewer(third);
    QCoreApplication::processEvents();
    EXPECT_EQ(third->parentWidget()->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));
}

// Every visible viewer tool button shows a 48×48 picture with its text below. It is flat until
// hovered, like the main window's buttons, and at least 109×75. Within a viewer no two pictures
// are equal. Buttons named with the "qt_" prefix are skipped, and eight buttons must be counted in
// total. The same checks run again after a switch to English.
TEST_F(MainFormTest, ViewerToolButtonsShowPicturesInOneLook)
{
    TMainForm& f = Create();
    f.setGeometry(0, 0, 1500, 1000);
    f.show();
    const auto [fm, pm] = AddBothViewers(f);
    const auto check = [&](const char* when) {
        int shown = 0;
        for (QWidget* v : {static_cast<QWidget*>(fm), static_cast<QWidget*>(pm)}) {
            QList<QImage> images;
            for (QToolButton* b : ChildNamed<QToolBar>(*v, "ToolBar")->findChildren<QToolButton*>()) {
                if (!b->isVisibleTo(v) || b->objectName().startsWith("qt_"))
                    continue;
                const std::string name = v->objectName().toStdString() + "/" + b->objectName().toStdString();
                ++shown;
                const QPixmap picture = b->icon().pixmap(48, 48);
                EXPECT_EQ(picture.size(), QSize(48, 48)) << when << " " << name;
                EXPECT_EQ(b->iconSize(), QSize(48, 48)) << name;
                EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon) << name;
                // Flat until the pointer rests on it, as the main window's.
                EXPECT_TRUE(b->autoRaise()) << name;
                EXPECT_EQ(b->autoRaise(), f.ToolButton("ToolButtonRead")->autoRaise()) << name;
                EXPECT_GE(b->width(), 109) << name;
                EXPECT_GE(b->height(), 75) << name;
                EXPECT_FALSE(b->text().trimmed().isEmpty()) << name;
                images << picture.toImage();
            }
            // Each command shows a picture of its own.
            for (qsizetype i = 0; i < images.size(); ++i)
                for (qsizetype j = i + 1; j < images.size(); ++j)
                    EXPECT_NE(images[i], images[j])
                        << when << " " << v->objectName().toStdString() << " " << i << " " << j;
        }
        // Filter, periodical and sale report; filter, verify, print, sale
        // and goods report.
        EXPECT_EQ(shown, 8) << when;
    };
    check("in Polish");
    // A new caption renews the button from its command: the picture stays.
    Named("ActionSetEnglishLanguage")->trigger();
    QCoreApplication::processEvents();
    check("in English");
    Named("ActionSetPolishLanguage")->trigger();
}

TEST_F(MainFormTest, AViewerButtonIsNotLeftHoveredAfterItsCommand)
{
    TMainForm& f = Create();
    f.setGeometry(0, 0, 1500, 1000);
    f.show();
    const auto [fm, pm] = AddBothViewers(f);
    // The filter editor is replaced by one that returns false at once, so pressing the filter
    // button does not stop on a dialog. The old one is put back at the end.
    const auto oldEditor = TFiscalMemoryViewer::FilterEditor;
    TFiscalMemoryViewer::FilterEditor = [](TFiscalMemoryFilterParameters&, int, int) { return false; };
    // A button pressed with the pointer resting on it must lose its hover state once the pointer
    // is elsewhere, and keep it while the pointer is still on it.
    for (QToolButton* b :
         {ChildNamed<QToolButton>(*fm, "FilterToolButton"), ChildNamed<QToolButton>(*pm, "PrintDocumentToolButton")}) {
        // The pointer rested on the button when it was pressed.
        b->setAttribute(Qt::WA_UnderMouse, true);
        const QPoint away = b->mapToGlobal(QPoint(b->width() + 300, b->height() + 300));
        QCursor::setPos(away);
        // Some platforms cannot move the pointer, and then the hover checks cannot be made.
        if (QCursor::pos() != away)
            GTEST_SKIP() << "the platform keeps no pointer position";
        b->click();
        EXPECT_FALSE(b->underMouse()) << b->objectName().toStdString();
        // A pop-up the command opened is closed so it cannot take the next click.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // With the pointer still on it the button stays hovered.
        b->setAttribute(Qt::WA_UnderMouse, true);
        QCursor::setPos(b->mapToGlobal(b->rect().center()));
        b->click();
        EXPECT_TRUE(b->underMouse()) << b->objectName().toStdString();
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    TFiscalMemoryViewer::FilterEditor = oldEditor;
}

} // namespace
