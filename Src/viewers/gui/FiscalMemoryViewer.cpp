/*
 * The viewer window builds its widgets once in the constructor and leaves every decision to the
 * model. Each user command goes through Run, which hands a closure to RunViewerCommand. The
 * model's StateChanged signal calls Mirror, which copies the model's state back into the controls.
 * FMirroring is set while Mirror runs, so the list's RecordSelected signals raised by showing the
 * model's position are not taken as new choices. The record list shares the model's store: Mirror
 * binds it, and the destructor unbinds it before the model is destroyed. The list panel's width is
 * read from and written to the model's settings store.
 */
#include "viewers/gui/FiscalMemoryViewer.h"

#include "common/Translator.h"
#include "common/gui/ToolBarButtons.h"
#include "common/gui/Translation.h"
#include "device_model/gui/FMRecordListView.h"
#include "device_model/gui/FiscalMemoryFilterParametersEditor.h"
#include "viewers/StorageFolderCopy.h"
#include "viewers/ViewerSettings.h"
#include "viewers/gui/PrintoutPictureView.h"
#include "viewers/gui/ViewerHost.h"
#include "viewers/gui/ViewerToolBarImages.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const char* const FormName = "FiscalMemoryViewer";
const char* const RecordListPanelName = "RecordListPanel";
} // namespace

// ActionFilterExecute tests this before calling it, so an empty function makes the filter command
// do nothing.
std::function<bool(TFiscalMemoryFilterParameters&, int, int)> TFiscalMemoryViewer::FilterEditor =
    EditFiscalMemoryFilterParameters;

// A null Settings falls back to the store of the viewer's own group, named by FormName; either way
// the model owns the store from here on.
TFiscalMemoryViewer::TFiscalMemoryViewer(std::unique_ptr<ISettingsStore> Settings, QWidget* parent)
    : QWidget(parent), FModel(std::make_unique<TFiscalMemoryViewerModel>(Settings ? std::move(Settings)
                                                                                  : MakeViewerSettingsStore(FormName)))
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("Fiscal memory viewer"));
    QFont font(QStringLiteral("Arial Narrow"));
    font.setPixelSize(15);
    setFont(font);
    // The width 1028 is also the total the splitter sizes are computed from below, so the two
    // values move together.
    resize(1028, 557);

    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    SetUpToolBar(FToolBar);

    FRecordListPanel = new QWidget;
    FRecordListPanel->setObjectName(RecordListPanelName);
    // The minimum width keeps the list panel from being dragged or stored narrower than this.
    FRecordListPanel->setMinimumWidth(RecordListPanelMinWidth);
    auto* countPanel = new QWidget;
    countPanel->setObjectName(QStringLiteral("RecordCountPanel"));
    countPanel->setFixedHeight(27);
    FCheckAll = new QCheckBox;
    FCheckAll->setObjectName(QStringLiteral("CheckAll"));
    FCountLabel = new QLabel;
    FCountLabel->setObjectName(QStringLiteral("RecordCountLabel"));
    auto* countLayout = new QHBoxLayout(countPanel);
    countLayout->setContentsMargins(4, 0, 4, 0);
    countLayout->addWidget(FCheckAll);
    // The stretch of 1 lets the count caption take the row's spare width, leaving the check box at
    // its natural size.
    countLayout->addWidget(FCountLabel, 1);
    FRecordList = new TFMRecordListView;
    FRecordList->setObjectName(QStringLiteral("RecordList"));
    auto* listLayout = new QVBoxLayout(FRecordListPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(countPanel);
    listLayout->addWidget(FRecordList, 1);

    FPageControl = new QTabWidget;
    FPageControl->setObjectName(QStringLiteral("PageControl"));
    FDataTabSheet = new QWidget;
    FDataTabSheet->setObjectName(QStringLiteral("DataTabSheet"));
    FData = new QPlainTextEdit;
    FData->setObjectName(QStringLiteral("Data"));
    FData->setReadOnly(true);
    FData->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(15);
    mono.setBold(true);
    FData->setFont(mono);
    auto* dataLayout = new QVBoxLayout(FDataTabSheet);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->addWidget(FData);
    FPrintoutTabSheet = new QWidget;
    FPrintoutTabSheet->setObjectName(QStringLiteral("PrintoutTabSheet"));
    FPrintout = new TPrintoutPictureView;
    auto* printoutLayout = new QVBoxLayout(FPrintoutTabSheet);
    printoutLayout->setContentsMargins(0, 0, 0, 0);
    printoutLayout->addWidget(FPrintout);
    FPageControl->addTab(FDataTabSheet, QStringLiteral("Dane zapisu"));
    FPageControl->addTab(FPrintoutTabSheet, QStringLiteral("Wizualizacja"));
    auto* dataPanel = new QWidget;
    dataPanel->setObjectName(QStringLiteral("DataPanel"));
    auto* dataPanelLayout = new QVBoxLayout(dataPanel);
    dataPanelLayout->setContentsMargins(0, 0, 0, 0);
    dataPanelLayout->addWidget(FPageControl);

    FSplitter = new QSplitter(Qt::Horizontal);
    FSplitter->setObjectName(QStringLiteral("Splitter1"));
    FSplitter->addWidget(FRecordListPanel);
    FSplitter->addWidget(dataPanel);
    // When the window is resized only the data panel grows or shrinks; the list keeps its width.
    // Non-collapsible children mean neither side can be dragged to zero.
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FToolBar);
    layout->addWidget(FSplitter, 1);
    // At first start the list is wide enough for the longest record kind (in
    // the window's font, now that the list is inside it); a width the user
    // chose wins after that.
    const int width = ReadStoredPanelWidth(FModel->Settings(), RecordListPanelName,
                                           std::max(RecordListPanelWidth, FRecordList->WidthForLongestKind()),
                                           RecordListPanelMinWidth);
    // The data panel gets what remains of the starting width, with at least 1 pixel: a stored
    // width of 285 gives {285, 743}, and a stored width of 1100 gives {1100, 1}. QSplitter spreads
    // any difference from its real width by these proportions.
    FSplitter->setSizes({width, std::max(1, 1028 - width)});

    // This must come after the tool bar and the printout view exist, because the actions are added
    // to both.
    CreateActions();

    connect(FModel.get(), &TFiscalMemoryViewerModel::StateChanged, this, &TFiscalMemoryViewer::Mirror);
    // A choice of the user; a list emptied by a reset chooses nothing (the
    // model's selection is shown again after every change).
    connect(FRecordList, &TFMRecordListView::RecordSelected, this, [this](int64_t position) {
        // Three cases are dropped: signals raised while Mirror is showing the model's position, a
        // negative position from a list left empty, and the position the model already has.
        if (!FMirroring && position >= 0 && position != FModel->ItemIndex())
            Run([this, position] { FModel->SelectRecord(position); });
    });
    // QCheckBox::clicked fires only on user clicks, never on the setChecked in Mirror, so
    // mirroring cannot echo back into the model.
    connect(FCheckAll, &QCheckBox::clicked, this,
            [this](bool checked) { Run([this, checked] { FModel->SetCheckAll(checked); }); });
    connect(FSplitter, &QSplitter::splitterMoved, this,
            [this] { WriteStoredPanelWidth(FModel->Settings(), RecordListPanelName, FRecordListPanel->width()); });

    TranslateComponent(this);
    // Registration is what brings LanguageChangedEventType to event(); UnregisterLanguageWindow in
    // the destructor undoes it.
    RegisterLanguageWindow(this);
    // The first Mirror shows the initial state and binds the list to the model's store, if there
    // is one yet.
    Mirror();
}

TFiscalMemoryViewer::~TFiscalMemoryViewer()
{
    // The window leaves the language registry first, so no language event reaches it while it is
    // being torn down.
    UnregisterLanguageWindow(this);
    // The list lets go of the store before the model frees it, and nothing
    // binds it again.
    FModel->disconnect(this);
    // Blocking the list's signals keeps SetStore(nullptr) from emitting RecordSelected into the
    // handler that calls the model.
    FRecordList->blockSignals(true);
    FRecordList->SetStore(nullptr);
}

QAction* TFiscalMemoryViewer::AddAction(const char* name, const QString& caption,
                                        void (TFiscalMemoryViewer::*handler)())
{
    // The action is a child of the window, which is how Action() later finds it by its object
    // name.
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
}

void TFiscalMemoryViewer::CreateActions()
{
    using V = TFiscalMemoryViewer;
    // The object names given here are the keys that Action() and BelowButton look up, for example
    // "ActionFilter" and "ActionSaleReport". Renaming one breaks those lookups.
    QAction* filter = AddAction("ActionFilter", QStringLiteral("        Filtruj...        "), &V::ActionFilterExecute);
    QAction* report =
        AddAction("ActionPeriodicalReport", QStringLiteral("Raport okresowy..."), &V::ActionPeriodicalReportExecute);
    QAction* generate = AddAction("ActionPeriodicalReportGenerate", QStringLiteral("Wygeneruj raport okresowy..."),
                                  &V::ActionPeriodicalReportGenerateExecute);
    QAction* print = AddAction("ActionPeriodicalReportPrint", QStringLiteral("Wydrukuj raport okresowy..."),
                               &V::ActionPeriodicalReportPrintExecute);
    QAction* producer =
        AddAction("ActionGenerateProducerReport", QStringLiteral("Wygeneruj raport z odczytu producenta..."),
                  &V::ActionGenerateProducerReportExecute);
    QAction* sale = AddAction("ActionSaleReport", QStringLiteral("Raport sprzedaży..."), &V::ActionSaleReportExecute);
    QAction* dates = AddAction("ActionCheckDates", QStringLiteral("Sprawdź daty"), &V::ActionCheckDatesExecute);
    QAction* completeness =
        AddAction("ActionCheckCompleteness", QStringLiteral("Kompletność"), &V::ActionCheckCompletenessExecute);
    QAction* folder =
        AddAction("ActionOpenDataFolder", QStringLiteral("Folder z danymi"), &V::ActionOpenDataFolderExecute);
    QAction* copy =
        AddAction("ActionCopyPrintoutToClipboard", QStringLiteral("Kopiuj"), &V::ActionCopyPrintoutToClipboardExecute);
    QAction* save =
        AddAction("ActionSavePrintoutToFile", QStringLiteral("Zapisz..."), &V::ActionSavePrintoutToFileExecute);

    // Qt makes a QToolButton for each action added to the tool bar. It is renamed and styled only
    // when the cast succeeds.
    const auto button = [this](QAction* action, const char* name, TViewerImage image) {
        FToolBar->addAction(action);
        if (auto* b = qobject_cast<QToolButton*>(FToolBar->widgetForAction(action))) {
            b->setObjectName(QString::fromLatin1(name));
            SetUpViewerToolButton(b, image);
        }
    };
    // The separator action is returned so that three of the separators can be hidden with the
    // hidden commands.
    const auto separator = [this](const char* name) {
        QAction* s = FToolBar->addSeparator();
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };
    button(filter, "FilterToolButton", TViewerImage::Search);
    separator("Separator1");
    button(report, "PeriodicalReportToolButton", TViewerImage::Report);
    separator("Separator2");
    button(sale, "SaleDocumentsToolButton", TViewerImage::SaleReport);
    QAction* separator3 = separator("Separator3");
    button(dates, "CheckDatesToolButton", TViewerImage::CheckDates);
    QAction* separator4 = separator("Separator4");
    button(completeness, "CheckCompletenessToolButton", TViewerImage::Check);
    QAction* separator5 = separator("Separator5");
    button(folder, "ToolButtonOpenDataFolder", TViewerImage::Open);
    separator("Separator6");

    // Generate, print and the producer report are reached only through this menu, which
    // ActionPeriodicalReportExecute opens under its button.
    FPeriodicalReportMenu = new QMenu(this);
    FPeriodicalReportMenu->setObjectName(QStringLiteral("PopupMenuPeriodicalReport"));
    FPeriodicalReportMenu->addAction(generate);
    FPeriodicalReportMenu->addAction(print);
    FPeriodicalReportMenu->addAction(producer);

    // Copy and save are reachable only from the printout picture's context menu, not from the tool
    // bar.
    FPrintout->PopupMenu()->addAction(copy);
    FPrintout->PopupMenu()->addAction(save);

    // Hidden commands: no control shows them, but they work when triggered.
    for (QAction* hidden : {dates, separator3, producer, separator4, completeness, separator5, folder})
        hidden->setVisible(false);
}

QAction* TFiscalMemoryViewer::Action(const char* name) const
{
    // The search is recursive through the window's children and returns null when no action has
    // that name.
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TFiscalMemoryViewer::Run(const std::function<void()>& command)
{
    RunViewerCommand(this, command);
}

void TFiscalMemoryViewer::SetDeviceInfo(const TDeviceInfo& Value)
{
    // The list is bound to the new store (Mirror) as soon as it exists, so it
    // follows the first filtering.
    FModel->SetDeviceInfo(Value);
    Mirror();
}

void TFiscalMemoryViewer::Mirror()
{
    FMirroring = true;
    // SetStore is called only when the model's store pointer differs from the one the list already
    // holds.
    if (FRecordList->Store() != FModel->Store())
        FRecordList->SetStore(FModel->Store());
    setWindowTitle(FModel->Caption());
    FToolBar->setVisible(FModel->ToolBarVisible());
    FCountLabel->setText(FModel->CountCaption());
    FCheckAll->setChecked(FModel->CheckAll());
    FCheckAll->setToolTip(FModel->CheckAllHint());
    // The list position is set only when it differs from the model's, so an unchanged selection
    // raises no selection signal.
    if (FRecordList->CurrentPosition() != FModel->ItemIndex())
        FRecordList->SetCurrentPosition(FModel->ItemIndex());
    FRecordList->viewport()->update();
    // setPlainText resets the scroll position and cursor, so the text is replaced only when it
    // really changed.
    if (FData->toPlainText() != FModel->DataText())
        FData->setPlainText(FModel->DataText());
    FPageControl->setTabVisible(FPageControl->indexOf(FDataTabSheet), FModel->DataTabVisible());
    const int printoutTab = FPageControl->indexOf(FPrintoutTabSheet);
    FPageControl->setTabVisible(printoutTab, FModel->PrintoutTabVisible());
    // The printout tab's caption is updated only while the tab is shown.
    if (FModel->PrintoutTabVisible())
        FPageControl->setTabText(printoutTab, FModel->PrintoutTabCaption());
    // The view is given a pointer to the model's own bitmap, not a copy taken at this moment.
    FPrintout->SetBitmap(&FModel->Picture().Bitmap());
    FMirroring = false;
}

QPoint TFiscalMemoryViewer::BelowButton(QAction* action) const
{
    QWidget* w = FToolBar->widgetForAction(action);
    // A hidden tool bar or button has no meaningful place, so the point falls back to the window's
    // left edge at the tool bar's height. For a window at screen (100, 200) with a 30-pixel tool
    // bar, that is (100, 230).
    if (!w || !w->isVisible())
        return mapToGlobal(QPoint(0, FToolBar->height()));
    return w->mapToGlobal(QPoint(0, w->height()));
}

// ---- Action handlers ----------------------------------------------------------------

void TFiscalMemoryViewer::ActionFilterExecute()
{
    Run([this] {
        const QPoint at = BelowButton(Action("ActionFilter"));
        // The model runs FilterAccepted only when the editor reports that the user confirmed; on
        // cancel the parameters are left to the editor's handling.
        if (FilterEditor && FilterEditor(FModel->Parameters, at.x(), at.y()))
            FModel->FilterAccepted();
    });
}

void TFiscalMemoryViewer::ActionPeriodicalReportExecute()
{
    // This is not wrapped in Run because popup returns at once; each menu command goes through Run
    // on its own.
    FPeriodicalReportMenu->popup(BelowButton(Action("ActionPeriodicalReport")));
}

void TFiscalMemoryViewer::ActionPeriodicalReportGenerateExecute()
{
    Run([this] {
        // Generate and print come from the periodical report's menu, so their dialogs open under
        // that menu's tool button.
        const QPoint at = BelowButton(Action("ActionPeriodicalReport"));
        FModel->PeriodicalReportGenerate(at.x(), at.y());
    });
}

void TFiscalMemoryViewer::ActionPeriodicalReportPrintExecute()
{
    Run([this] {
        const QPoint at = BelowButton(Action("ActionPeriodicalReport"));
        FModel->PeriodicalReportPrint(at.x(), at.y());
    });
}

void TFiscalMemoryViewer::ActionGenerateProducerReportExecute()
{
    // The producer report needs no position, so it opens wherever the model places it.
    Run([this] { FModel->GenerateProducerReport(); });
}

void TFiscalMemoryViewer::ActionSaleReportExecute()
{
    Run([this] {
        const QPoint at = BelowButton(Action("ActionSaleReport"));
        FModel->SaleReport(at.x(), at.y());
    });
}

void TFiscalMemoryViewer::ActionCheckDatesExecute()
{
    Run([this] { FModel->CheckDates(); });
}

void TFiscalMemoryViewer::ActionCheckCompletenessExecute()
{
    Run([this] { FModel->CheckCompleteness(); });
}

void TFiscalMemoryViewer::ActionOpenDataFolderExecute()
{
    Run([this] { FModel->OpenDataFolder(); });
}

void TFiscalMemoryViewer::ActionCopyPrintoutToClipboardExecute()
{
    Run([this] { FModel->CopyPrintoutToClipboard(); });
}

void TFiscalMemoryViewer::ActionSavePrintoutToFileExecute()
{
    Run([this] { FModel->SavePrintoutToFile(); });
}

bool TFiscalMemoryViewer::event(QEvent* e)
{
    if (e->type() == LanguageChangedEventType) {
        Run([this] {
            // The model rebuilds its texts and the list refills its rows; the StateChanged that
            // follows lets Mirror show the new texts.
            FModel->LanguageChanged();
            FRecordList->Refill();
        });
        // The event is consumed here and is not passed on to QWidget.
        return true;
    }
    return QWidget::event(e);
}

// ---- Opening ----------------------------------------------------------------------------

TFiscalMemoryViewer* ShowFiscalMemoryViewer(const TDeviceInfo& ADeviceInfo)
{
    // The viewer host creates and shows the window and hands it the device information.
    return ShowViewerWindow<TFiscalMemoryViewer>(ADeviceInfo);
}

TFiscalMemoryViewer* OpenFiscalMemoryViewer(const QString& AFolder)
{
    TDeviceInfo info;
    // The folder is recovered and validated before the device information is loaded. The copy into
    // the device's storage folder follows, and only then is the viewer shown on the loaded
    // information.
    RecoverDeviceFolderOf(AFolder);
    TDeviceInfo::ValidateFiscalMemoryDirectory(AFolder);
    LoadDeviceInfoOfStorageFolder(info, AFolder);
    CopyIntoDeviceStorage(AFolder, info.GetFiscalMemoryStorageFolder(false), info);
    return ShowFiscalMemoryViewer(info);
}
