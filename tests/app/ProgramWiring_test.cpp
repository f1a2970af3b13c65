// The program's wiring as its user meets it. The program is started through
// the same start-up path as main (its own installers of editors, dialogs,
// printers and desktop services; nothing installed by the test) in a scratch
// user folder, on a small stored device with both memories. Both viewers are
// opened through the main window's Open command; then every tool button and
// command of each viewer and every command of the main window's
// viewer-related menus is triggered, and each must reach its editor, dialog
// or action: nothing may show the "not implemented" text or do nothing.
//
// Dialogs are answered as a user would: a timer finds the active modal
// dialog, notes what it is and closes it (the folder dialog of the Open
// command is given the device folder). Menus that a command drops down are
// noted and closed. Commands are found by object name, never by position.
#include "app/gui/MainForm.h"
#include "app/gui/ProgramEntry.h"

#include "common/Common.h"
#include "common/Folders.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "rendering/PrintoutAttributes.h"
#include "support/PairedMemories.h"
#include "support/ModalDialogWatch.h"
#include "support/ScratchUser.h"
#include "support/TempFolderTest.h"
#include "support/PrintoutRecordBuilder.h"
#include "viewers/gui/FiscalMemoryViewer.h"
#include "viewers/gui/ProtectedMemoryViewer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace {

// What the user saw of one command: dialogs, boxes, menus, the status bar,
// the clipboard, window arrangement.
class TWitness : public QObject {
public:
    // The folder the next folder dialog is answered with (once).
    QString NextFolder;
    QStringList Seen;

    // Notes and closes every menu a command dropped down.
    void CloseMenus()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) {
                Seen << "menu " + menu->objectName();
                menu->hide();
            }
    }

private:
    void AnswerModal(QDialog* dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            Seen << "box " + box->text();
            box->done(box->escapeButton() ? QMessageBox::No : QMessageBox::Ok);
            return;
        }
        Seen << QStringLiteral("dialog ") + dialog->metaObject()->className();
        if (auto* files = qobject_cast<QFileDialog*>(dialog); files && !NextFolder.isEmpty()) {
            files->setDirectory(NextFolder);
            NextFolder.clear();
            static_cast<QDialog*>(files)->accept(); // as its Open button does
            return;
        }
        dialog->reject();
    }

    TModalDialogWatch FWatch{[this](QDialog& dialog) { AnswerModal(&dialog); }};
};

// One command: its object name, how it is triggered and a text that what the
// user saw must hold (alternatives separated by " || ").
struct TCommand {
    TCommand(QString name, std::function<void()> trigger, const QString& expected)
        : Name(std::move(name)), Trigger(std::move(trigger)), Expected(expected.split(" || "))
    {
    }
    QString Name;
    std::function<void()> Trigger;
    QStringList Expected;
};

QString Geometry(QMdiArea* area)
{
    QStringList r;
    for (QMdiSubWindow* s : area->subWindowList())
        r << QStringLiteral("%1,%2 %3x%4").arg(s->x()).arg(s->y()).arg(s->width()).arg(s->height());
    return r.join(' ');
}

template <class TViewer> TViewer* FindViewer(TMainForm& w)
{
    for (QMdiSubWindow* s : w.MdiArea()->subWindowList())
        if (auto* v = qobject_cast<TViewer*>(s->widget()))
            return v;
    return nullptr;
}

// What a command must show; a command without a line in its table fails,
// so a new command is never left untried.
const QString NoExpectation = QStringLiteral("(a line in the table of this test)");
QString ExpectedOf(const std::map<QString, QString>& expected, const QString& name)
{
    const auto it = expected.find(name);
    return it == expected.end() ? NoExpectation : it->second;
}

// The viewer's commands: its visible tool buttons are clicked, every other
// action (hidden ones too, and those of its menus) is triggered.
std::vector<TCommand> ViewerCommands(QWidget* viewer, const std::map<QString, QString>& expected)
{
    std::vector<TCommand> r;
    std::set<QAction*> clicked;
    for (QToolButton* b : viewer->findChild<QToolBar*>("ToolBar")->findChildren<QToolButton*>()) {
        if (b->objectName().isEmpty() || b->objectName().startsWith("qt_") || !b->isVisibleTo(viewer))
            continue;
        if (b->defaultAction())
            clicked.insert(b->defaultAction());
        r.push_back({b->objectName(), [b] { b->click(); }, ExpectedOf(expected, b->objectName())});
    }
    for (QAction* a : viewer->findChildren<QAction*>()) {
        if (a->objectName().isEmpty() || a->isSeparator() || a->menu() || clicked.count(a))
            continue;
        r.push_back({a->objectName(), [a] { a->trigger(); }, ExpectedOf(expected, a->objectName())});
    }
    return r;
}

TEST(ProgramWiring, EveryViewerCommandReachesItsEditorDialogOrAction)
{
    // The desktop of a test: nothing opens outside the program.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    // No update check, no log; device commands go to a loopback port where
    // nothing listens.
    TScratchUser user(tmp.path(), "PortName=TCP/IP;Host=127.0.0.1;Port=9;ConnectionTimeout=500;");
    const QString& config = user.Config;
    TDeviceInfo& device = user.Device;
    using E = PairedMemories::TEntry;
    PairedMemories::Write(
        device,
        {{E::DailyReport, 1, 2, 23}, {E::Receipt, 2, 3, 10}, {E::Invoice, 3, 3, 11}, {E::DailyReport, 2, 3, 23}});
    {
        // One document with its printout.
        TPM pm(TPMStorageType::IndexAndData, device.GetProtectedMemoryStorageFolder(false));
        pm.LoadIndex();
        pm.Append(10, PairedMemories::Time(4, 9), PairedMemories::TypeBit(TPMDocumentType::NonFiscalPrintout),
                  R"({"content":[{"wydrukNiefiskalny":{"nrDok":7}}]})", {},
                  PrintoutRecordBytes(paPaper54, 20, 0, "WYDRUK NIEFISKALNY", 54), {}, false);
        pm.SortAndSaveIndex();
    }

    // What a killed run left in the storage folder, and a new "Device.Info"
    // in a store of each of two other devices: the start removes the one,
    // publishes the device's own and nothing of another NIP.
    const QString storage = QFileInfo(ExcludeTrailingPathDelimiter(device.GetDeviceStorageFolder(false))).path();
    const QByteArray keptInfo = "[DeviceInfo]\r\nNumerUnikatowy=OTHER1\r\nNumerNIP=1234567890\r\n";
    const QByteArray ownNewInfo =
        "[DeviceInfo]\r\nNumerUnikatowy=OTHER2\r\nNumerNIP=1234567890\r\nNazwaUrzadzenia=nowa\r\n";
    TempFolder::WriteFile(storage + "/OTHER1/Device.Info", keptInfo);
    TempFolder::WriteFile(storage + "/OTHER1/PMData/.Device.Info.pending",
                          "[DeviceInfo]\r\nNumerUnikatowy=OTHER1\r\nNumerNIP=9999999999\r\n");
    TempFolder::WriteFile(storage + "/OTHER2/Device.Info",
                          "[DeviceInfo]\r\nNumerUnikatowy=OTHER2\r\nNumerNIP=1234567890\r\n");
    TempFolder::WriteFile(storage + "/OTHER2/FMData/.Device.Info.pending", ownNewInfo);
    TempFolder::WriteFile(storage + "/.OTHER3.reading-x1Y2z3/Device.Info", "a killed first read");

    const QString notImplemented = rstrNotImplementedYet.Text();
    std::vector<QString> failures;
    QStringList opened;
    std::set<QString> ran;
    std::vector<QString> tableLines;

    QByteArray name("ProgramWiring_test");
    QByteArray argument = ("ConfigString=" + config).toUtf8();
    char* argv[] = {name.data(), argument.data(), nullptr};
    int argc = 2;
    const int rc = RunProgram(argc, argv, "1.0.0", [&](TMainForm& w) {
        TWitness witness;
        // Every text the status bar is given (an error of a command).
        QObject::connect(&w.Model(), &TMainFormModel::StatusTextChanged, &witness, [&witness](const QString& text) {
            if (!text.isEmpty())
                witness.Seen << "status " + text;
        });
        const auto run = [&](const QString& where, const TCommand& c) {
            witness.Seen.clear();
            const QString geometry = Geometry(w.MdiArea());
            QApplication::clipboard()->clear();
            c.Trigger();
            QCoreApplication::processEvents();
            witness.CloseMenus();
            if (!QApplication::clipboard()->image().isNull())
                witness.Seen << "clipboard";
            if (Geometry(w.MdiArea()) != geometry)
                witness.Seen << "windows";
            ran.insert(c.Name);
            const QString seen = witness.Seen.join(" | ");
            std::printf("%s %s: %s\n", qPrintable(where), qPrintable(c.Name), qPrintable(seen));
            if (seen.isEmpty())
                failures.push_back(where + " " + c.Name + " does nothing");
            else if (seen.contains(notImplemented))
                failures.push_back(where + " " + c.Name + " is not implemented: " + seen);
            else if (std::none_of(c.Expected.begin(), c.Expected.end(),
                                  [&seen](const QString& e) { return seen.contains(e); }))
                failures.push_back(where + " " + c.Name + " shows \"" + seen + "\", not \"" + c.Expected.join(" || ") +
                                   "\"");
        };

        // Both viewers through the main window's generic Open command.
        witness.NextFolder = device.GetDeviceStorageFolder(false);
        run("main", {"ActionOpen", [&] { w.Action(TMainCommand::Open)->trigger(); }, "dialog QFileDialog"});
        auto* fm = FindViewer<TFiscalMemoryViewer>(w);
        auto* pm = FindViewer<TProtectedMemoryViewer>(w);
        if (fm)
            opened << "FM " + QString::number(fm->Model().ListedCount());
        if (pm)
            opened << "PM " + QString::number(pm->Model().DocumentCount());
        if (!fm || !pm) {
            QCoreApplication::quit();
            return;
        }

        const std::map<QString, QString> fmExpected = {
            {"FilterToolButton", "dialog TFiscalMemoryFilterParametersEditor"},
            {"PeriodicalReportToolButton", "menu PopupMenuPeriodicalReport"},
            {"SaleDocumentsToolButton", "dialog TFiscalMemorySaleReportParametersEditor"},
            {"ActionPeriodicalReportGenerate", "dialog TPeriodicalReportParametersEditor"},
            {"ActionPeriodicalReportPrint", "dialog TPeriodicalReportParametersEditor"},
            {"ActionGenerateProducerReport", "dialog TProducerReportDataForm"},
            {"ActionCheckDates", "box Nie wykryto cofnięcia daty zapisu w pamięci fiskalnej."},
            {"ActionCheckCompleteness", "box Numery zapisów w pamięci fiskalnej są kompletne."},
            {"ActionOpenDataFolder", "box Nie udało się otworzyć folderu \"FMData\""},
            {"ActionCopyPrintoutToClipboard", "clipboard"},
            {"ActionSavePrintoutToFile", "dialog QFileDialog"},
        };
        for (const auto& [n, e] : fmExpected)
            tableLines.push_back(n);
        // The first record, a daily report, is shown with its printout.
        for (const TCommand& c : ViewerCommands(fm, fmExpected))
            run("fiscal-memory viewer", c);

        const std::map<QString, QString> pmExpected = {
            {"FilterToolButton", "dialog TProtectedMemoryViewerParametersEditor"},
            {"VerifyToolButton", "box"},
            {"PrintDocumentToolButton", "menu PopupMenuPrintDocument"},
            {"ReceiptsReportToolButton", "dialog TProtectedMemorySaleReportParametersEditor"},
            {"ArticlesReportToolButton", "dialog TProtectedMemorySaleReportParametersEditor"},
            {"ActionVerifySingleDocument", "box"},
            {"ActionVerifyMultipleDocuments", "box"},
            {"ActionCheckData", "menu PopupMenuCheckData"},
            {"ActionPrintUnformattedDocument", "status"},
            {"ActionPrintDocumentAsNonFiscal", "status"},
            {"ActionSavePrintoutToFile", "dialog QFileDialog"},
            {"ActionCopyPrintoutToClipboard", "clipboard"},
            {"ActionOpenDataFolder", "box Nie udało się otworzyć folderu \"PMData\""},
            {"ActionExportData", "dialog QFileDialog"},
            {"ActionCompareFMAndPMDailyReports", "box"},
            {"ActionCheckSigns", "box"},
            {"ActionCheckJPKIdentifiers", "box"},
            {"ActionCheckTransactionIdentifiers", "box"},
            {"ActionSearchForUnregisteredDocuments", "box"},
            {"ActionComparePrintoutAndJPK", "box"},
            {"ActionCheckDocumentChain", "box"},
            {"ActionCheckSchemaVersion1", "box"},
            {"ActionCheckSchemaVersion2", "box"},
            {"ActionCheckSchemaVersion3", "box"},
            // The validator program is ours, installed beside the program.
            {"ActionValidateJPK", "box || status Wyjątek EValidatorNotFound"},
            {"ActionValidateJPKAndIgnoreError3", "box || status Wyjątek EValidatorNotFound"},
        };
        for (const auto& [n, e] : pmExpected)
            tableLines.push_back(n);
        // The document with the printout is shown, so the picture commands
        // have a picture.
        pm->Model().ShowDocument(int(pm->Model().DocumentCount() - 1));
        for (const TCommand& c : ViewerCommands(pm, pmExpected)) {
            pm->Model().ShowDocument(int(pm->Model().DocumentCount() - 1));
            run("protected-memory viewer", c);
        }

        // The main window's viewer commands, for either viewer active.
        const QString Printing = "dialog QPrintDialog || box Nie znaleziono żadnej drukarki.";
        const std::map<QString, QString> mainExpected = {
            {"ToolButtonSave", "dialog QFileDialog"},
            {"ToolButtonSend", "menu PopupMenuSend"},
            {"ActionSendAllData", "dialog QFileDialog"},
            {"ActionSendSelectedData", "dialog QFileDialog"},
            {"ToolButtonWindows", "menu PopupMenuWindows"},
            {"ActionTileVertical", "windows"},
            {"ActionTileHorizontal", "windows"},
            {"ActionCascade", "windows"},
            // Every record marked: the print dialog, or the box of a machine
            // without a printer.
            {"ActionPrintSelectedRecordsList", Printing},
            {"ActionPrintSelectedRecords", Printing},
            {"ActionPrintPMDocumentsAsSinglePrintout", Printing},
            {"ActionPrintPMDocumentsAsSeparatedPrintouts", Printing},
            {"ActionPrintPMDocumentsAsSinglePDF", "dialog QFileDialog"},
            {"ActionPrintPMDocumentsAsSeparatedPDFs", "dialog QFileDialog"},
        };
        for (const auto& [n, e] : mainExpected)
            tableLines.push_back(n);
        const auto expect = [&](const QString& n) { return ExpectedOf(mainExpected, n); };
        const auto button = [&](const char* n) {
            QToolButton* b = w.ToolButton(n);
            return TCommand{n, [b] { b->click(); }, expect(n)};
        };
        const auto menu = [&](const char* n) {
            std::vector<TCommand> r;
            for (QAction* a : w.PopupMenu(n)->actions())
                if (a->isVisible() && !a->isSeparator())
                    r.push_back({a->objectName(), [a] { a->trigger(); }, expect(a->objectName())});
            return r;
        };
        for (QWidget* viewer : {static_cast<QWidget*>(fm), static_cast<QWidget*>(pm)}) {
            w.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(viewer->parentWidget()));
            const bool fmActive = viewer == fm;
            if (fmActive)
                fm->Model().SetCheckAll(true);
            std::vector<TCommand> commands{button("ToolButtonSave"), button("ToolButtonSend")};
            for (const TCommand& c : menu("PopupMenuSend"))
                commands.push_back(c);
            commands.push_back({"ToolButtonPrint", [&w] { w.ToolButton("ToolButtonPrint")->click(); },
                                fmActive ? "menu PopupMenuPrintFMRecords" : "menu PopupMenuPrintPMDocuments"});
            for (const TCommand& c : menu(fmActive ? "PopupMenuPrintFMRecords" : "PopupMenuPrintPMDocuments"))
                commands.push_back(c);
            commands.push_back(button("ToolButtonWindows"));
            for (const TCommand& c : menu("PopupMenuWindows"))
                if (c.Name != "ActionCloseAll")
                    commands.push_back(c);
            for (const TCommand& c : commands)
                run(fmActive ? "main window (fiscal memory)" : "main window (protected memory)", c);
        }
        // Last, every viewer closed.
        w.Action(TMainCommand::CloseAll)->trigger();
        QCoreApplication::processEvents();
        if (!w.MdiArea()->subWindowList().isEmpty())
            failures.push_back("ActionCloseAll leaves viewers open");
        QCoreApplication::quit();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(opened, QStringList({"FM 4", "PM 5"}));
    EXPECT_EQ(TempFolder::ReadFile(storage + "/OTHER1/Device.Info"), keptInfo);
    EXPECT_TRUE(QFileInfo::exists(storage + "/OTHER1/PMData/.Device.Info.pending"));
    EXPECT_EQ(TempFolder::ReadFile(storage + "/OTHER2/Device.Info"), ownNewInfo);
    EXPECT_FALSE(QFileInfo::exists(storage + "/.OTHER3.reading-x1Y2z3"));
    for (const QString& f : failures)
        ADD_FAILURE() << f.toStdString();
    // Every line of the tables names a command that was found and tried.
    for (const QString& n : tableLines)
        EXPECT_TRUE(ran.count(n)) << n.toStdString() << " was not found";
}

} // namespace
