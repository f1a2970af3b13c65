// The fiscal-memory viewer window, offscreen, over its model.

#include "viewers/gui/FiscalMemoryViewer.h"

#include "device_model/FMRecordCatalogue.h"
#include "device_model/FMRecordStore.h"
#include "device_model/gui/FMRecordListView.h"
#include "rendering/Fonts.h"
#include "support/DataFolderScope.h"
#include "support/FMRecordBuilder.h"
#include "support/FMStoreBuilder.h"
#include "support/TempFolderTest.h"
#include "support/TestApp.h"
#include "support/WidestKindLine.h"
#include "viewers/gui/PrintoutPictureView.h"
#include "viewers/gui/ViewerHost.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QStyle>
#include <QFontMetrics>

#include <optional>

using namespace FMRecordBuilder;

namespace {

// While it lives, a family the machine lacks is drawn in the stand-in.
class TFontStandIn {
public:
    // Registers standIn in Qt's process-wide substitution table, so any QFont asking for family is
    // drawn in standIn until the destructor removes the entry.
    TFontStandIn(const QString& family, const QString& standIn) : FFamily(family)
    {
        QFont::insertSubstitution(family, standIn);
    }
    // removeSubstitutions drops every substitution for FFamily, not only the one added here, so
    // any other entry for the same family also goes.
    ~TFontStandIn() { QFont::removeSubstitutions(FFamily); }
    // Copying is deleted so that exactly one object removes the substitution; a copy would remove
    // it when the first of the two died.
    TFontStandIn(const TFontStandIn&) = delete;
    TFontStandIn& operator=(const TFontStandIn&) = delete;

private:
    // The family name, kept only so the destructor knows which substitutions to remove.
    QString FFamily;
};

// Each test writes its stores under the fixture's temporary folder, reached through P(...), and
// opens viewers through Make, which needs SetUp to have run.
class FiscalMemoryViewerTest : public TTempFolderTest {
protected:
    // Order matters: the config string must be set and published to the app services before
    // TDeviceInfo is built from it, and the viewer host is swapped before any viewer can be
    // opened.
    void SetUp() override
    {
        TestApp();
        LoadFonts();
        // Points StorageFolderName at "store" inside the test's folder, so every store the viewer
        // opens lives under that folder.
        Config = "StorageFolderName=" + P("store") + ";CreateLog=0;";
        // The lambda captures a copy of Config, so the provider keeps returning this string even
        // if the member changes later.
        AppServices::SetConfigStringProvider([c = Config] { return c; });
        Info = std::make_unique<TDeviceInfo>(Config);
        // The unique number also names the device folders that OpenFiscalMemoryViewer is given
        // below (".../ABC12345678/FMData").
        Info->SetNumerUnikatowy("ABC12345678");
        Info->SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        // The recorded host appends every widget the code under test hands over into Added; the
        // previous host is kept for TearDown.
        OldHost = AppServices::SetViewerHost({[this](QWidget* w) { Added.emplace_back(w); }, nullptr});
    }
    // Restores the host and clears the provider, so no later test runs a lambda that captured this
    // destroyed fixture.
    void TearDown() override
    {
        AppServices::SetViewerHost(OldHost);
        AppServices::SetConfigStringProvider(nullptr);
    }
    // Writes one record per entry of numbers, in order, with that number. The entry at index
    // dailyReportAt becomes daily report No 7 at 23:00, and every other entry becomes a fiscal
    // printout at 12:00. The default of -1 matches no index, so all records are printouts.
    // Example: {1, 2, 3} with 1 gives printout 1, daily report 2 and printout 3.
    void Store(const QString& folder, const std::vector<int>& numbers, int dailyReportAt = -1)
    {
        TFM writer(TFMStorageType::IndexAndData, folder);
        for (size_t i = 0; i < numbers.size(); ++i) {
            // i is cast because dailyReportAt is a signed int and may be -1.
            if (static_cast<int>(i) == dailyReportAt) {
                TDailyReportFields f;
                f.No = 7;
                writer.Append(numbers[i], FMStoreBuilder::DateTime(2024, 5, 17, 23), 1, true, true, false,
                              DailyReport(1, f), false);
            } else {
                writer.Append(numbers[i], FMStoreBuilder::DateTime(2024, 5, 17, 12), 20, true, true, false,
                              FiscalPrintout(FMDate(2024, 5, 17, 12), QByteArray(20, 'S'), 100), false);
            }
        }
    }
    // A memory settings store is used unless one is passed. The device info is set before show(),
    // so the first layout already has the records, and showing makes isVisible and the widget
    // widths real.
    std::unique_ptr<TFiscalMemoryViewer> Make(std::unique_ptr<ISettingsStore> settings = nullptr)
    {
        auto v = std::make_unique<TFiscalMemoryViewer>(settings ? std::move(settings)
                                                                : std::make_unique<TMemorySettingsStore>());
        v->SetDeviceInfo(*Info);
        v->show();
        return v;
    }

    TDataFolderScope DataFolder;
    QString Config;
    std::unique_ptr<TDeviceInfo> Info;
    TViewerHost OldHost;
    // QPointer entries become null if the added widget is deleted, so the vector never holds a
    // dangling pointer.
    std::vector<QPointer<QWidget>> Added;
};

// The store holds three records with a daily report in the middle, so the first selection (a
// printout) hides tab 1 and picking row 1 shows it.
TEST_F(FiscalMemoryViewerTest, ShowsTheListAndTheSelectedRecord)
{
    Store(Info->GetFiscalMemoryStorageFolder(true), {1, 2, 3}, 1);
    auto v = Make();
    // The title is the storage folder as GetFiscalMemoryStorageFolder(false) returns it.
    EXPECT_EQ(v->windowTitle(), Info->GetFiscalMemoryStorageFolder(false));
    EXPECT_EQ(ChildNamed<QLabel>(*v, "RecordCountLabel")->text(), QString("Odfiltrowano 3 z 3 zapisów"));
    auto* list = ChildNamed<TFMRecordListView>(*v, "RecordList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->CurrentPosition(), 0);
    auto* data = ChildNamed<QPlainTextEdit>(*v, "Data");
    EXPECT_FALSE(data->toPlainText().isEmpty());
    auto* tabs = ChildNamed<QTabWidget>(*v, "PageControl");
    // Row 0 is a fiscal printout, so the visualisation tab stays hidden.
    EXPECT_FALSE(tabs->isTabVisible(1));

    // The user picks the daily report.
    list->SetCurrentPosition(1);
    // Moving the list's position moves the model's item index, so list and model stay in step.
    EXPECT_EQ(v->Model().ItemIndex(), 1);
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_EQ(tabs->tabText(1), QString("Wizualizacja"));
    auto* printout = ChildNamed<TPrintoutPictureView>(*v, "PrintoutScrollBox");
    ASSERT_TRUE(printout);
    // The picture is 384 pixels wide and as tall as the model's bitmap, and the view shows that
    // very bitmap (same address), not a copy.
    EXPECT_EQ(printout->PictureSize(), QSize(384, v->Model().Picture().Bitmap().Height()));
    EXPECT_EQ(printout->Bitmap(), &v->Model().Picture().Bitmap());
    auto* menu = ChildNamed<QMenu>(*v, "PopupMenuPrintout");
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"Kopiuj", "Zapisz..."}));
}

// Records 5, 6, 9, 10 and 14 leave gaps in the numbering, which the completeness check reports.
TEST_F(FiscalMemoryViewerTest, TheToolBarShowsThreeCommandsAndTheHiddenOnesWork)
{
    Store(Info->GetFiscalMemoryStorageFolder(true), {5, 6, 9, 10, 14});
    auto v = Make();
    auto* bar = ChildNamed<QToolBar>(*v, "ToolBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    QStringList shown;
    // Separators and hidden actions are skipped, so only the shown commands count, in toolbar
    // order.
    for (QAction* a : bar->actions())
        if (a->isVisible() && !a->isSeparator())
            shown << a->objectName();
    EXPECT_EQ(shown, QStringList({"ActionFilter", "ActionPeriodicalReport", "ActionSaleReport"}));
    // The caption is compared exactly, including the eight spaces padding each side.
    EXPECT_EQ(v->Action("ActionFilter")->text(), QString("        Filtruj...        "));
    for (const char* hidden :
         {"ActionCheckDates", "ActionCheckCompleteness", "ActionOpenDataFolder", "ActionGenerateProducerReport"})
        EXPECT_FALSE(v->Action(hidden)->isVisible()) << hidden;

    // Hidden actions can still be triggered. Here four records end up checked, the list moves to
    // position 1 (number 6) and one warning is shown.
    v->Action("ActionCheckCompleteness")->trigger();
    EXPECT_EQ(v->Model().CheckedCount(), 4);
    EXPECT_EQ(ChildNamed<TFMRecordListView>(*v, "RecordList")->CurrentPosition(), 1);
    EXPECT_EQ(Services.Dialogs->Texts("Warning").size(), 1);

    // The folder is handed to the recording desktop service as a local file URL, and its path must
    // equal the storage folder.
    v->Action("ActionOpenDataFolder")->trigger();
    ASSERT_EQ(Services.Desktop->OpenedUrls.size(), 1u);
    EXPECT_EQ(Services.Desktop->OpenedUrls[0].toLocalFile(), Info->GetFiscalMemoryStorageFolder(false));
}

TEST_F(FiscalMemoryViewerTest, CheckAllMarksEveryRecordAndChangesItsHint)
{
    Store(Info->GetFiscalMemoryStorageFolder(true), {1, 2, 3});
    auto v = Make();
    auto* box = ChildNamed<QCheckBox>(*v, "CheckAll");
    EXPECT_EQ(box->toolTip(), QString("Zaznaczenie wszystkich zapisów (na przykład do wydruku)"));
    // A click checks all three records and swaps the hint to the text for clearing the marks.
    box->click();
    EXPECT_EQ(v->Model().CheckedCount(), 3);
    EXPECT_EQ(box->toolTip(), QString("Usunięcie zaznaczenia ze wszystkich zapisów"));
}

// The fixture's printer type is changed before any store is written or viewer made, so the viewer
// is built for the software cash register.
TEST_F(FiscalMemoryViewerTest, ASoftwareCashRegisterHasNoToolBar)
{
    Info->SetTypUrzadzenia(TTypUrzadzenia::TypKasaWirtualna);
    Store(Info->GetFiscalMemoryStorageFolder(true), {1, 2});
    auto v = Make();
    EXPECT_EQ(v->windowTitle(), QString("Baza zdarzeń"));
    EXPECT_FALSE(ChildNamed<QToolBar>(*v, "ToolBar")->isVisible());
    EXPECT_EQ(ChildNamed<QLabel>(*v, "RecordCountLabel")->text(), QString("Odfiltrowano 2 z 2 zapisów"));
}

TEST_F(FiscalMemoryViewerTest, TheFilterEditorsChoiceRefillsTheList)
{
    Store(Info->GetFiscalMemoryStorageFolder(true), {1, 2, 3, 4});
    auto v = Make();
    // FilterEditor is a static hook shared by every viewer, so the old one is kept and put back
    // straight after the trigger.
    const auto old = TFiscalMemoryViewer::FilterEditor;
    // The two int arguments are ignored. The editor sets a lower record bound of 3 and returns
    // true; over records 1..4 the list keeps 3 and 4, so the count reads 2 of 4.
    TFiscalMemoryViewer::FilterEditor = [](TFiscalMemoryFilterParameters& p, int, int) {
        p.UseFromRecordNumber = true;
        p.FromRecordNumber = 3;
        return true;
    };
    v->Action("ActionFilter")->trigger();
    TFiscalMemoryViewer::FilterEditor = old;
    EXPECT_EQ(ChildNamed<QLabel>(*v, "RecordCountLabel")->text(), QString("Odfiltrowano 2 z 4 zapisów"));
    EXPECT_EQ(ChildNamed<TFMRecordListView>(*v, "RecordList")->model()->rowCount(), 2);
}

// The viewer's font is looked up by family; a machine without it draws in
// whatever the font configuration offers instead, which may be much wider. Both
// are tried: the font as this machine has it, and a wide stand-in every test
// machine has.
TEST_F(FiscalMemoryViewerTest, AtFirstStartTheListShowsEveryRecordKindWhole)
{
    // The first pass, with no substitution, learns the viewer's font family. The second pass
    // substitutes that family with DejaVu Sans, so the empty entry must come first.
    Store(Info->GetFiscalMemoryStorageFolder(true), {1});
    QString family;
    for (const QString& standIn : {QString(), QStringLiteral("DejaVu Sans")}) {
        SCOPED_TRACE(standIn.isEmpty() ? std::string("the machine's font") : standIn.toStdString());
        // The optional is declared before v, so the viewer dies before the substitution is removed
        // at the end of each pass.
        std::optional<TFontStandIn> scope;
        if (!standIn.isEmpty())
            scope.emplace(family, standIn);
        auto v = Make(); // nothing stored yet
        // The window is given its starting size and events are processed so that the splitter has
        // laid out before anything is measured.
        v->resize(1028, 557);
        QApplication::processEvents();
        family = v->font().family();
        auto* list = ChildNamed<TFMRecordListView>(*v, "RecordList");
        ASSERT_TRUE(list);
        // Measured here with the font alone: a bold line of the longest kind with
        // the widest record number and time, beside its check box.
        QFont bold = list->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        // The check-box indicator width comes from the list's own style, the same one that draws
        // it.
        const int checkBox = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
        QStringList kinds;
        // Every record kind in the catalogue is measured, so the widest name decides the line.
        for (int i = 0; i < FMInfo().Count(); ++i)
            kinds << FMInfo().Item(i)->Name();
        // WidestKindLine gives the pixel width of the widest line and that line's text, which is
        // used in the failure message.
        const auto [widest, longest] = WidestKindLine(metrics, kinds);
        const int panel = ChildNamed<QWidget>(*v, "RecordListPanel")->width();
        // The room the window at its starting size leaves beside the data
        // panel at its least width.
        auto* splitter = ChildNamed<QSplitter>(*v, "Splitter1");
        // Example: a 1000-pixel splitter with a 5-pixel handle and a data panel whose least width
        // is 600 leaves 395 pixels of room.
        const int room = splitter->width() - splitter->handleWidth() -
                         ChildNamed<QWidget>(*v, "DataPanel")->minimumSizeHint().width();
        // If the line, the check box and the frame on both sides fit into the room, the viewport
        // must show the whole line. Otherwise the panel must take all of the room. With room 395,
        // a 300-pixel line, a 16-pixel box and a 1-pixel frame need 318, so the first branch
        // applies.
        if (widest + checkBox + 2 * list->frameWidth() <= room)
            EXPECT_GE(list->viewport()->width(), widest + checkBox) << longest.toStdString();
        else
            EXPECT_EQ(panel, room) << "line " << widest;
        // Measured in the list's own font: not much wider than that either.
        EXPECT_GE(panel, TFiscalMemoryViewer::RecordListPanelWidth);
        const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        // The panel may exceed the constant only by what the line needs: the line, the check box,
        // two scroll-bar widths and 20 pixels.
        EXPECT_LE(panel, std::max(TFiscalMemoryViewer::RecordListPanelWidth, widest + checkBox + 2 * scrollBar + 20))
            << "panel " << panel << ", line " << widest;
    }
}

TEST_F(FiscalMemoryViewerTest, TheListPanelWidthIsKeptInTheViewersSettings)
{
    Store(Info->GetFiscalMemoryStorageFolder(true), {1});
    auto settings = std::make_unique<TMemorySettingsStore>();
    // The width is stored under "RecordListPanel.Width" before the viewer exists, so the viewer
    // reads it when it is built and keeps it through the resize.
    settings->WriteValue("RecordListPanel.Width", 400);
    auto v = Make(std::move(settings));
    v->resize(1000, 500);
    QApplication::processEvents();
    EXPECT_EQ(ChildNamed<QWidget>(*v, "RecordListPanel")->width(), 400);
}

TEST_F(FiscalMemoryViewerTest, OpeningAnotherFolderCopiesItTheOwnFolderNot)
{
    // A folder received elsewhere: its device folder holds "Device.Info".
    const QString chosen = P("received/ABC12345678/FMData/");
    Store(chosen, {1, 2});
    Info->SaveTo(P("received/ABC12345678"));
    // The host callback gets the viewer, and the test deletes it itself.
    TFiscalMemoryViewer* v = OpenFiscalMemoryViewer(chosen);
    ASSERT_EQ(Added.size(), 1u);
    // Exactly one widget is handed to the host, and it is the returned viewer.
    EXPECT_EQ(Added[0], v);
    // The model reads from the own store of the device, not from the chosen folder, and lists both
    // records.
    EXPECT_EQ(v->Model().StorageFolder(), P("store/ABC12345678/FMData/"));
    EXPECT_EQ(v->Model().ListedCount(), 2);
    delete v;

    // The own folder again, through a link: used as it is.
    ASSERT_TRUE(QFile::link(P("store"), P("link")));
    TFiscalMemoryViewer* again = OpenFiscalMemoryViewer(P("link/ABC12345678/FMData"));
    EXPECT_EQ(again->Model().ListedCount(), 2);
    delete again;
}

TEST_F(FiscalMemoryViewerTest, AFolderWithoutRecordsOpensNoViewer)
{
    QDir().mkpath(P("empty/FMData"));
    // The empty folder makes OpenFiscalMemoryViewer throw before any widget is handed to the host.
    EXPECT_ANY_THROW(OpenFiscalMemoryViewer(P("empty/FMData")));
    EXPECT_TRUE(Added.empty());
}

TEST_F(FiscalMemoryViewerTest, WhileACommandRunsTheOtherViewersAreDisabled)
{
    Store(Info->GetFiscalMemoryStorageFolder(true), {1, 2});
    QMdiArea area;
    auto first = Make();
    auto second = Make();
    // addSubWindow takes ownership, so the unique_ptrs release theirs to avoid deleting the
    // viewers twice.
    QMdiSubWindow* firstWindow = area.addSubWindow(first.release());
    QMdiSubWindow* secondWindow = area.addSubWindow(second.release());
    area.show();
    auto* viewer = qobject_cast<TFiscalMemoryViewer*>(firstWindow->widget());
    bool otherEnabled = true, ownEnabled = false;
    // The hook records both windows' enabled state while the command runs, then throws to take the
    // failure path. It is reset to nullptr right after the trigger.
    TFiscalMemoryViewerCommands::GenerateProducerReport = [&](TDeviceInfo&, TFM&) {
        otherEnabled = secondWindow->isEnabled();
        ownEnabled = firstWindow->isEnabled();
        throw Exception("readout failed");
    };
    viewer->Action("ActionGenerateProducerReport")->trigger();
    TFiscalMemoryViewerCommands::GenerateProducerReport = nullptr;
    // During the command the other sub-window is disabled while the viewer's own stays enabled.
    EXPECT_FALSE(otherEnabled);
    EXPECT_TRUE(ownEnabled);
    // Enabled again after the command, which failed: its error was shown.
    EXPECT_TRUE(secondWindow->isEnabled());
    EXPECT_EQ(Services.Dialogs->Texts("Error"), QStringList({"readout failed"}));
}

} // namespace
