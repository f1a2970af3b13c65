/*
 * Tests the protected-memory viewer window over a fixture store of three receipts. Document 6 has
 * no printout and document 7 alone carries metadata. The tests drive real widgets found by object
 * name, and a few synthesize mouse and key events to check the contents, tabs, marks, menus and
 * list width. Others register check commands, close the window, write PDFs checked with external
 * tools, or open a copied storage folder. Globals these tests change, such as the check-command
 * registry and the printer factories, are reset before each test ends.
 */
#include "viewers/gui/ProtectedMemoryViewer.h"
#include "viewers/gui/PrintoutPictureView.h"
#include "viewers/gui/QtViewerPrinter.h"

#include "common/FileOps.h"
#include "common/SettingsStore.h"
#include "protected_memory/PMInfo.h"
#include "support/PMViewerTest.h"
#include "support/WidestKindLine.h"
#include "rendering/Fonts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Runs a tool and returns its standard output. On a timeout after 60 seconds or a nonzero exit it
// returns a "<failed …>" text carrying standard error, so the callers' contains checks fail with a
// readable value instead of throwing.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<failed %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

namespace {

class ProtectedMemoryViewerTest : public TPMViewerTest {
protected:
    void SetUp() override
    {
        TPMViewerTest::SetUp();
        TPM pm(TPMStorageType::IndexAndData, Device->GetProtectedMemoryStorageFolder(true));
        for (int64_t id : {5, 6, 7}) {
            const QByteArray prn =
                id == 6 ? QByteArray()
                        : Rec(paPaper54, 42, "PARAGON " + QByteArray::number(id)) + Rec(0, 42, "SUMA PLN 1,00");
            // The times order the documents 5, 6, 7. Only document 7 gets metadata, so the
            // metadata tab shows only for it.
            pm.Append(id, 45000 + id / 1000.0, 2,
                      R"({"content":[{"paragon":{"nrDok":)" + QByteArray::number(id) + "}}]}", {}, prn,
                      id == 7 ? QByteArray(R"({"id_transaction":"T1"})") : QByteArray(), false);
        }
    }
};

} // namespace

TEST_F(ProtectedMemoryViewerTest, ShowsTheModel)
{
    TProtectedMemoryViewer viewer(ViewerStore, MainStore);
    viewer.SetDeviceInfo(*Device);
    EXPECT_EQ(viewer.windowTitle(), Device->GetProtectedMemoryStorageFolder(false));
    EXPECT_EQ(ChildNamed<QLabel>(viewer, "DocumentCount")->text(), "Odfiltrowano 3 z 3 dokumentów");
    auto* list = ChildNamed<QListView>(viewer, "DocumentList");
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_TRUE(list->model()->index(0, 0).data().toString().startsWith("00000005 "));
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(ChildNamed<QPlainTextEdit>(viewer, "JPKJSON")->toPlainText().contains("nrDok: 5"));
    auto* pages = ChildNamed<QTabWidget>(viewer, "JPKPageControl");
    // Tab 1 is the printout and tab 2 the metadata. Document 5 has a printout and no metadata.
    EXPECT_TRUE(pages->isTabVisible(1));
    EXPECT_FALSE(pages->isTabVisible(2));
    EXPECT_EQ(pages->tabText(1), "Wizualizacja wydruku");
    auto* printout = ChildNamed<TPrintoutPictureView>(viewer, "PrintoutScrollBox");
    ASSERT_TRUE(printout);
    EXPECT_EQ(printout->PictureSize().width(), 384);
    EXPECT_EQ(printout->Bitmap(), &viewer.Model().Picture().Bitmap());

    // A click on a document shows it.
    const QRect r = list->visualRect(list->model()->index(2, 0));
    // Emits the list's clicked signal directly, without a mouse event; the rectangle above is not
    // used.
    list->clicked(list->model()->index(2, 0));
    (void)r;
    EXPECT_TRUE(ChildNamed<QPlainTextEdit>(viewer, "MetaDataJSON")->toPlainText().contains("id_transaction"));
    EXPECT_TRUE(pages->isTabVisible(2));

    // The check-all box marks every document and changes its hint.
    auto* checkAll = ChildNamed<QCheckBox>(viewer, "CheckAll");
    EXPECT_EQ(checkAll->toolTip(), "Zaznaczenie wszystkich dokumentów (na przykład do wydruku)");
    checkAll->click();
    EXPECT_EQ(viewer.Model().CheckedCount(), 3);
    EXPECT_EQ(checkAll->toolTip(), "Usunięcie zaznaczenia ze wszystkich dokumentów");
    // After check-all, even document 6, which has no printout, shows as checked.
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // Hidden commands and the filter caption with its blanks.
    EXPECT_FALSE(viewer.Action("ActionCheckData")->isVisible());
    EXPECT_FALSE(viewer.Action("ActionExportData")->isVisible());
    EXPECT_FALSE(viewer.Action("ActionOpenDataFolder")->isVisible());
    EXPECT_EQ(viewer.Action("ActionFilter")->text(), "        Filtruj...        ");
    EXPECT_EQ(ChildNamed<QToolButton>(viewer, "PrintDocumentToolButton")->text(), "Wydrukuj");
    ASSERT_NE(viewer.Menu("PopupMenuPrintout"), nullptr);
    EXPECT_EQ(viewer.Menu("PopupMenuPrintout")->actions().size(), 4);
}

TEST_F(ProtectedMemoryViewerTest, RegisteredChecksFormTheCheckDataMenu)
{
    int runs = 0;
    TProtectedMemoryViewer* running = nullptr;
    bool closed = true;
    // The command tries to close the viewer while it runs, and the close must be refused. It then
    // leaves only document 6 marked and shown.
    RegisterPMViewerCheckCommand({"ActionTestCheck", "Unikalność", "Test", "", [&](TProtectedMemoryViewerModel& m) {
                                      // No closing while a command runs.
                                      closed = running->close();
                                      m.ShowAllDocuments();
                                      m.SetAllChecked(false);
                                      m.SetDocumentChecked(1, true);
                                      m.ShowCheckedDocumentsOnly();
                                      ++runs;
                                  }});
    // An empty menu caption keeps this command out of the check menu, yet its action still exists
    // and can be triggered.
    RegisterPMViewerCheckCommand(
        {"ActionVerify", "", "Weryfikuj", "", [&runs](TProtectedMemoryViewerModel&) { runs += 10; }});
    TProtectedMemoryViewer viewer(ViewerStore, MainStore);
    running = &viewer;
    viewer.SetDeviceInfo(*Device);
    QMenu* menu = viewer.Menu("PopupMenuCheckData");
    ASSERT_NE(menu, nullptr);
    // Only the command with a menu caption becomes a menu entry.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Unikalność");
    viewer.Action("ActionTestCheck")->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(closed);
    EXPECT_EQ(viewer.Model().DocumentCount(), 1);
    EXPECT_EQ(ChildNamed<QLabel>(viewer, "DocumentCount")->text(), "Odfiltrowano 1 z 3 dokumentów");
    viewer.Action("ActionVerify")->trigger();
    EXPECT_EQ(runs, 11);
    // The registry is global, so it is emptied before the next test builds a viewer.
    PMViewerCheckCommands().clear();
}

TEST_F(ProtectedMemoryViewerTest, ClosingKeepsTheStoredValues)
{
    auto* viewer = new TProtectedMemoryViewer(ViewerStore, MainStore);
    // Close therefore posts a deferred delete instead of destroying the window at once.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->SetDeviceInfo(*Device);
    viewer->show();
    EXPECT_TRUE(viewer->close());
    // Closing saves the stored values, including the list panel width.
    EXPECT_TRUE(ViewerStore.Contains("PMVieverCustomerTaxPayerIdInCashierCode"));
    EXPECT_TRUE(ViewerStore.Contains("JPKListPanel.Width"));
    // Deleted here, while the stores it refers to live, not by the event loop
    // of whatever test runs next in this process.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ProtectedMemoryViewerTest, AtFirstStartTheListShowsEveryDocumentKindWhole)
{
    TProtectedMemoryViewer viewer(ViewerStore, MainStore); // nothing stored yet
    viewer.SetDeviceInfo(*Device);
    viewer.resize(1028, 557);
    viewer.show();
    QApplication::processEvents();
    auto* list = ChildNamed<QListView>(viewer, "DocumentList");
    ASSERT_TRUE(list);
    // Measured here with the font alone: the line of the longest kind with
    // the widest id and time, beside its check box.
    const QFontMetrics metrics(list->font());
    // The check box sits beside each line, so its width is added to the text width.
    const int checkBox = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
    QStringList kinds;
    for (int i = 0; i < PMInfo().Count(); ++i)
        kinds << PMInfo().Item(i)->Name();
    const auto [widest, longest] = WidestKindLine(metrics, kinds);
    EXPECT_GE(list->viewport()->width(), widest + checkBox) << longest.toStdString();
    // The kinds the designed width clipped are among them.
    for (const char* kind : {"Paragon anulowany", "Wydruk niefiskalny", "Faktura anulowana"})
        EXPECT_GE(list->viewport()->width(), metrics.horizontalAdvance(KindLine(QString::fromUtf8(kind))) + checkBox)
            << kind;
    // Not much wider than that either, and never narrower than designed.
    const int panel = ChildNamed<QWidget>(viewer, "JPKListPanel")->width();
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    EXPECT_GE(panel, 285);
    // The upper bound allows the widest line, its check box, two scroll-bar widths and 20 pixels,
    // but never less than the designed 285.
    EXPECT_LE(panel, std::max(285, widest + checkBox + 2 * scrollBar + 20)) << "panel " << panel << ", line " << widest;
}

TEST_F(ProtectedMemoryViewerTest, AStoredListWidthWins)
{
    // A stored width of 200 is used even though it is below the designed 285.
    ViewerStore.WriteValue("JPKListPanel.Width", 200);
    TProtectedMemoryViewer viewer(ViewerStore, MainStore);
    viewer.SetDeviceInfo(*Device);
    viewer.resize(1028, 557);
    viewer.show();
    QApplication::processEvents();
    EXPECT_EQ(ChildNamed<QWidget>(viewer, "JPKListPanel")->width(), 200);
}

namespace {

// Presses and releases one mouse button over the list, as the window system
// sends them; a drag moves with the button held from one row to another, or
// below the documents (row -1).
void MouseOnList(QListView& List, Qt::MouseButton Button, int FromRow, int ToRow)
{
    QWidget* viewport = List.viewport();
    const auto at = [&](int row) {
        // Row -1 means a point 20 pixels below the last row, where no document lies.
        if (row < 0)
            return QPointF(10, List.visualRect(List.model()->index(List.model()->rowCount() - 1, 0)).bottom() + 20);
        return QPointF(List.visualRect(List.model()->index(row, 0)).center());
    };
    const auto send = [&](QEvent::Type type, int row, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, at(row), viewport->mapToGlobal(at(row)), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress, FromRow, Button, Button);
    // A move is sent only for a drag, so a plain click is just a press and a release on one row.
    if (ToRow != FromRow)
        send(QEvent::MouseMove, ToRow, Qt::NoButton, Button);
    send(QEvent::MouseButtonRelease, ToRow, Button, Qt::NoButton);
}

} // namespace

TEST_F(ProtectedMemoryViewerTest, OnlyTheLeftButtonAndTheKeysChooseTheDocumentShown)
{
    TProtectedMemoryViewer viewer(ViewerStore, MainStore);
    viewer.SetDeviceInfo(*Device);
    viewer.resize(1028, 557);
    viewer.show();
    QApplication::processEvents();
    auto* list = ChildNamed<QListView>(viewer, "DocumentList");
    auto* jpk = ChildNamed<QPlainTextEdit>(viewer, "JPKJSON");
    auto* pages = ChildNamed<QTabWidget>(viewer, "JPKPageControl");
    ASSERT_TRUE(list && jpk && pages);
    // The highlighted document, the one the commands act on, and the one
    // shown are the same document.
    const auto expectShown = [&](int row, const char* nrDok, bool metaData, const std::string& what) {
        EXPECT_EQ(list->currentIndex().row(), row) << what;
        EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1) << what;
        EXPECT_TRUE(list->selectionModel()->isRowSelected(row)) << what;
        EXPECT_EQ(viewer.Model().SelectedIndex(), row) << what;
        EXPECT_TRUE(jpk->toPlainText().contains(QStringLiteral("nrDok: ") + nrDok)) << what;
        EXPECT_EQ(pages->isTabVisible(2), metaData) << what;
    };
    expectShown(0, "5", false, "at the start");

    struct TCase {
        const char* What;
        Qt::MouseButton Button;
        int From, To;
    };
    // Each of these must leave the shown document unchanged: other buttons, drags, and a left
    // press released off its row.
    const TCase others[] = {
        {"right click", Qt::RightButton, 1, 1},
        {"middle click", Qt::MiddleButton, 1, 1},
        {"right-button drag", Qt::RightButton, 1, 2},
        {"left press moved off its document", Qt::LeftButton, 1, 2},
        {"left press released below the documents", Qt::LeftButton, 1, -1},
    };
    for (const TCase& c : others) {
        MouseOnList(*list, c.Button, c.From, c.To);
        expectShown(0, "5", false, c.What);
    }
    // A left click chooses and shows; none of the others changes that.
    MouseOnList(*list, Qt::LeftButton, 2, 2);
    expectShown(2, "7", true, "left click");
    for (const TCase& c : others) {
        MouseOnList(*list, c.Button, c.From, c.To);
        expectShown(2, "7", true, std::string(c.What) + " after the left click");
    }
    // The keys that move the highlight show the document they move it to.
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_Up, 1}, {Qt::Key_Home, 0}, {Qt::Key_End, 2}, {Qt::Key_PageUp, 0}};
    for (const auto& [key, row] : keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        expectShown(row, row == 0 ? "5" : row == 1 ? "6" : "7", row == 2, "key " + std::to_string(key));
    }
}

TEST_F(ProtectedMemoryViewerTest, TwoDocumentPdf)
{
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdfinfo.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "pdfinfo/pdftotext not found (Debian package poppler-utils)";
    // The real Qt printer factories are installed. The guard below resets both to nullptr when the
    // scope ends, also after a failed ASSERT.
    ViewersGui::InstallQtServices();
    struct TUninstall {
        ~TUninstall()
        {
            AppServices::SetViewerPrinterFactory(nullptr);
            AppServices::SetViewerPdfPrinterFactory(nullptr);
        }
    } uninstall;
    TProtectedMemoryViewer viewer(ViewerStore, MainStore);
    viewer.SetDeviceInfo(*Device);
    viewer.Model().Print(TPMDocumentPrintMode::AsSinglePDF, P("pdf"));
    const QString file = P("pdf/Wydruki odczytane z pamięci dokumentów.pdf");
    ASSERT_TRUE(QFileInfo::exists(file));
    // Both printouts fit on one page.
    EXPECT_TRUE(RunTool(pdfinfo, {file}).contains(QRegularExpression("Pages:\\s+1\\b")));
    const QString text = RunTool(pdftotext, {file, "-"});
    EXPECT_TRUE(text.contains("00000005")) << text.toStdString();
    EXPECT_TRUE(text.contains("00000007")) << text.toStdString();
    // Document 6 has no printout and so does not appear in the PDF.
    EXPECT_FALSE(text.contains("00000006")) << text.toStdString();

    // Separate PDFs: one file per document with a printout.
    viewer.Model().Print(TPMDocumentPrintMode::AsSeparatedPDFs, P("separate"));
    const QStringList files = QDir(P("separate")).entryList(QDir::Files);
    // The document without printout leaves no file behind.
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
    // The list is in name order, so the first file is document 5's, named after its description
    // with the colons replaced.
    EXPECT_TRUE(files[0].startsWith("00000005 ") && files[0].contains("·") && files[0].endsWith(".pdf"));
    EXPECT_TRUE(RunTool(pdfinfo, {P("separate/") + files[1]}).contains("Pages:"));
}

TEST_F(ProtectedMemoryViewerTest, OpeningACopyElsewhereReplacesTheDeviceFolder)
{
    Device->SaveTo(Device->GetDeviceStorageFolder(false));
    const QString own = Device->GetProtectedMemoryStorageFolder(false);
    // A copy of the folder with one more document, next to its Device.Info.
    ASSERT_TRUE(QDir().mkpath(P("mail/ABC12345678")));
    Device->SaveTo(P("mail/ABC12345678/"));
    // The copy in the other folder holds the device's documents plus document 8, and it sits next
    // to its own Device.Info.
    CopyFolder(own, P("mail/ABC12345678/PMData"));
    {
        TPM pm(TPMStorageType::IndexAndData, P("mail/ABC12345678/PMData"));
        pm.LoadIndex();
        pm.Append(8, 45000.008, 2, R"({"content":[{"paragon":{"nrDok":8}}]})", {}, {}, {}, false);
    }
    TProtectedMemoryViewer* viewer = OpenProtectedMemoryViewer(P("mail/ABC12345678/PMData"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Model().DocumentCount(), 4);
    // Opening the copy shows four documents under the device's own folder, so the copy has
    // replaced that folder's contents.
    EXPECT_EQ(viewer->windowTitle(), own);
    viewer->close();
    delete viewer;

    // The device's own folder: nothing copied.
    viewer = OpenProtectedMemoryViewer(own);
    // The device's own folder now holds four documents, and opening it copies nothing.
    EXPECT_EQ(viewer->Model().DocumentCount(), 4);
    delete viewer;
    // A folder that is not a storage folder is refused with an exception.
    EXPECT_THROW(OpenProtectedMemoryViewer(P("mail")), Exception);
}
