/*
 * Builds the protected-memory viewer window over its model and runs every user command through
 * Execute, which counts running commands in FRunning around RunViewerCommand. Build creates the
 * actions, tool bar, pop-up menus, document list and tab pages, then connects the model's
 * DocumentShown, CountTextChanged and CheckAllChanged signals to ShowModel, ShowCount and
 * ShowCheckAll, which copy the model's state into the widgets. The list viewport's event filter
 * and the currentChanged handler share FLeftPressed and FRunning to decide which highlight moves
 * choose a document. Stored values are written on close and again on destruction.
 */
#include "viewers/gui/ProtectedMemoryViewer.h"

#include "common/DesktopServices.h"
#include "common/SettingsStore.h"
#include "common/Translator.h"
#include "common/gui/ListWidthForKinds.h"
#include "common/gui/ToolBarButtons.h"
#include "common/gui/Translation.h"
#include "protected_memory/PMIndex.h"
#include "protected_memory/PMInfo.h"
#include "protected_memory/gui/PMViewerParametersEditor.h"
#include "viewers/StorageFolderCopy.h"
#include "viewers/ViewerSettings.h"
#include "viewers/gui/JSONHighlighter.h"
#include "viewers/gui/PrintoutPictureView.h"
#include "viewers/gui/ViewerHost.h"
#include "viewers/gui/ViewerToolBarImages.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <map>

namespace {

// These commands have their own tool button and menu, so BuildCheckDataMenu leaves them out;
// RunRegistered still finds them by these names.
const QStringList VerifyCommands = {QStringLiteral("ActionVerify"), QStringLiteral("ActionVerifySingleDocument"),
                                    QStringLiteral("ActionVerifyMultipleDocuments")};

} // namespace

TProtectedMemoryViewer* ShowProtectedMemoryViewer(const TDeviceInfo& ADeviceInfo)
{
    return ShowViewerWindow<TProtectedMemoryViewer>(ADeviceInfo);
}

// The steps run in this order because the copy's target folder comes from the device information
// that LoadDeviceInfoOfStorageFolder fills in.
TProtectedMemoryViewer* OpenProtectedMemoryViewer(const QString& AFolder)
{
    TDeviceInfo info;
    RecoverDeviceFolderOf(AFolder);
    TDeviceInfo::ValidateProtectedMemoryDirectory(AFolder);
    LoadDeviceInfoOfStorageFolder(info, AFolder);
    CopyIntoDeviceStorage(AFolder, info.GetProtectedMemoryStorageFolder(false), info);
    return ShowProtectedMemoryViewer(info);
}

// FViewerStore can bind to *FOwnedStore because FOwnedStore is declared first and so is
// constructed before FViewerStore.
TProtectedMemoryViewer::TProtectedMemoryViewer(QWidget* parent)
    : QWidget(parent), FOwnedStore(MakeViewerSettingsStore(QStringLiteral("ProtectedMemoryViewer"))),
      FViewerStore(*FOwnedStore),
      FModel(std::make_unique<TProtectedMemoryViewerModel>(FViewerStore, AppServices::MainWindowSettings())),
      FReprint(AppServices::MakeDocumentReprint())
{
    Build();
}

// FOwnedStore stays empty here; both stores belong to the caller.
TProtectedMemoryViewer::TProtectedMemoryViewer(ISettingsStore& ViewerStore, ISettingsStore& MainStore, QWidget* parent)
    : QWidget(parent), FViewerStore(ViewerStore),
      FModel(std::make_unique<TProtectedMemoryViewerModel>(ViewerStore, MainStore)),
      FReprint(AppServices::MakeDocumentReprint())
{
    Build();
}

void TProtectedMemoryViewer::Build()
{
    setObjectName(QStringLiteral("ProtectedMemoryViewer"));
    setWindowTitle(rstrPMViewerCaption.Text());
    QFont font(QStringLiteral("Arial Narrow"));
    font.setPixelSize(13);
    setFont(font);
    resize(1028, 557);
    // FReprint keeps ownership of the reprint object; the model gets only the pointer.
    FModel->SetDocumentReprint(FReprint.get());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    SetUpToolBar(toolBar);
    layout->addWidget(toolBar);

    // ---- Commands.
    TProtectedMemoryViewerModel& m = *FModel;
    // AddAction wraps each handler in Execute, so every command below runs counted in FRunning.
    QAction* filter =
        AddAction("ActionFilter", QStringLiteral("        Filtruj...        "), [this] { ExecuteFilter(); });
    QAction* verify =
        AddAction("ActionVerify", QStringLiteral("Weryfikuj..."), [this] { RunRegistered("ActionVerify"); });
    AddAction("ActionVerifySingleDocument", QStringLiteral("Weryfikuj bieżący dokument"),
              [this] { RunRegistered("ActionVerifySingleDocument"); });
    AddAction("ActionVerifyMultipleDocuments", QStringLiteral("Weryfikuj wszystkie dokumenty"),
              [this] { RunRegistered("ActionVerifyMultipleDocuments"); });
    QAction* checkData = AddAction("ActionCheckData", QStringLiteral("Sprawdź dane"),
                                   [this] { FCheckDataMenu->popup(BelowButton("CheckDataToolButton")); });
    QAction* unformatted =
        AddAction("ActionPrintUnformattedDocument", QStringLiteral("Wydrukuj dane dokumentu (bez formatowania)"),
                  [&m] { m.PrintOnFiscalDevice(false); });
    unformatted->setToolTip(QStringLiteral("Wydrukuj zaznaczone dokumenty na urządzeniu fiskalnym bezpośrednio z "
                                           "pamięci chronionej (bez formatowania)"));
    QAction* nonFiscal =
        AddAction("ActionPrintDocumentAsNonFiscal", QStringLiteral("Wydrukuj jako sformatowany wydruk niefiskalny"),
                  [&m] { m.PrintOnFiscalDevice(true); });
    nonFiscal->setToolTip(QStringLiteral("Wydrukuj zaznaczone dokumenty na urządzeniu fiskalnym jako wydruki "
                                         "niefiskalne (z zachowanym formatowaniem)"));
    QAction* saleReport =
        AddAction("ActionSaleReport", QStringLiteral("Raport sprzedaży..."), [this] { ExecuteSaleReport(false); });
    QAction* articlesReport =
        AddAction("ActionArticlesReport", QStringLiteral("Raport towarów..."), [this] { ExecuteSaleReport(true); });
    QAction* save = AddAction("ActionSavePrintoutToFile", QStringLiteral("Zapisz..."),
                              [&m] { m.Printer().SavePrintoutToFile(m.PrintoutTitle()); });
    QAction* copy = AddAction("ActionCopyPrintoutToClipboard", QStringLiteral("Kopiuj"),
                              [&m] { QApplication::clipboard()->setImage(m.PrintoutBitmap().ToImage()); });
    QAction* openFolder =
        AddAction("ActionOpenDataFolder", QStringLiteral("Folder z danymi"), [&m] { OpenOnDesktop(m.Caption()); });
    QAction* exportData = AddAction("ActionExportData", QStringLiteral("Eksport danych..."), [&m] { m.ExportData(); });
    // Hidden actions still exist as children of the window, so Action(name) and the menus can
    // reach them.
    for (QAction* hidden : {checkData, openFolder, exportData})
        hidden->setVisible(false);

    auto* printDocument = new QMenu(this);
    printDocument->setObjectName(QStringLiteral("PopupMenuPrintDocument"));
    printDocument->addAction(unformatted);
    printDocument->addAction(nonFiscal);
    auto* verifyMenu = new QMenu(this);
    verifyMenu->setObjectName(QStringLiteral("PopupMenuVerify"));
    // Action finds these by object name, so they must be created above before this line.
    verifyMenu->addActions({Action("ActionVerifySingleDocument"), Action("ActionVerifyMultipleDocuments")});
    FCheckDataMenu = new QMenu(this);
    FCheckDataMenu->setObjectName(QStringLiteral("PopupMenuCheckData"));
    // Runs after the actions above exist, so a registered check command whose name matches one of
    // them reuses that action instead of getting a second one of the same name.
    BuildCheckDataMenu();

    // Each separator gets the name "SeparatorN" so it can be found by object name like the
    // buttons.
    const auto separator = [toolBar](int n) {
        QAction* s = toolBar->addSeparator();
        s->setObjectName(QStringLiteral("Separator%1").arg(n));
        return s;
    };
    toolBar->addWidget(AddToolButton("FilterToolButton", filter, TViewerImage::Search));
    separator(1);
    toolBar->addWidget(AddToolButton("VerifyToolButton", verify, TViewerImage::Verify));
    separator(2)->setVisible(false);
    toolBar->addWidget(AddToolButton("CheckDataToolButton", checkData, TViewerImage::CheckData))->setVisible(false);
    separator(3);
    // A button with no default action: its click only pops the print menu below it, and the two
    // print actions run from there.
    QToolButton* print = AddToolButton("PrintDocumentToolButton", nullptr, TViewerImage::Print);
    print->setText(QStringLiteral("Wydrukuj"));
    print->setToolTip(QStringLiteral("Wydrukuj zaznaczone dokumenty na urządzeniu fiskalnym"));
    connect(print, &QToolButton::clicked, this,
            [this, printDocument] { printDocument->popup(BelowButton("PrintDocumentToolButton")); });
    toolBar->addWidget(print);
    separator(4);
    toolBar->addWidget(AddToolButton("ReceiptsReportToolButton", saleReport, TViewerImage::SaleReport));
    separator(5);
    toolBar->addWidget(AddToolButton("ArticlesReportToolButton", articlesReport, TViewerImage::ArticlesReport));
    separator(6);
    toolBar->addWidget(AddToolButton("ToolButtonOpenDataFolder", openFolder, TViewerImage::Open))->setVisible(false);
    separator(7)->setVisible(false);
    toolBar->addWidget(AddToolButton("ToolButtonExportData", exportData, TViewerImage::Export))->setVisible(false);
    separator(8)->setVisible(false);

    // ---- List and pages.
    auto* splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    layout->addWidget(splitter, 1);
    FListPanel = new QWidget(splitter);
    FListPanel->setObjectName(QStringLiteral("JPKListPanel"));
    // The same minimum of 46 is passed to ReadStoredPanelWidth below.
    FListPanel->setMinimumWidth(46);
    auto* listLayout = new QVBoxLayout(FListPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto* countPanel = new QWidget(FListPanel);
    countPanel->setObjectName(QStringLiteral("DocumentCountPanel"));
    countPanel->setFixedHeight(27);
    auto* countLayout = new QHBoxLayout(countPanel);
    countLayout->setContentsMargins(4, 0, 4, 0);
    FCheckAll = new QCheckBox(countPanel);
    FCheckAll->setObjectName(QStringLiteral("CheckAll"));
    FCount = new QLabel(countPanel);
    FCount->setObjectName(QStringLiteral("DocumentCount"));
    countLayout->addWidget(FCheckAll);
    countLayout->addWidget(FCount, 1);
    listLayout->addWidget(countPanel);
    FList = new QListView(FListPanel);
    FList->setObjectName(QStringLiteral("DocumentList"));
    FList->setUniformItemSizes(true);
    FList->setModel(&FModel->ListModel());
    // Mouse events of a list view arrive at its viewport, which eventFilter checks for.
    FList->viewport()->installEventFilter(this);
    listLayout->addWidget(FList, 1);

    FPages = new QTabWidget(splitter);
    FPages->setObjectName(QStringLiteral("JPKPageControl"));
    // Builds the read-only, bold monospace text views of the JSON and metadata tabs, each with a
    // JSON highlighter on its document.
    const auto jsonView = [](QWidget* parent, const char* name) {
        auto* view = new QPlainTextEdit(parent);
        view->setObjectName(QLatin1String(name));
        view->setReadOnly(true);
        QFont f(QStringLiteral("Courier New"));
        f.setBold(true);
        view->setFont(f);
        new TJSONHighlighter(view->document());
        return view;
    };
    auto* jsonTab = new QWidget(FPages);
    jsonTab->setObjectName(QStringLiteral("JSON"));
    (new QVBoxLayout(jsonTab))->addWidget(FJPK = jsonView(jsonTab, "JPKJSON"));
    FPrintoutTab = new QWidget(FPages);
    FPrintoutTab->setObjectName(QStringLiteral("Printout"));
    FPrintoutBox = new TPrintoutPictureView(FPrintoutTab);
    FPrintoutBox->PopupMenu()->addActions({copy, save, unformatted, nonFiscal});
    (new QVBoxLayout(FPrintoutTab))->addWidget(FPrintoutBox);
    FMetaDataTab = new QWidget(FPages);
    FMetaDataTab->setObjectName(QStringLiteral("MetaData"));
    (new QVBoxLayout(FMetaDataTab))->addWidget(FMetaData = jsonView(FMetaDataTab, "MetaDataJSON"));
    FPages->addTab(jsonTab, QStringLiteral("JPK"));
    FPages->addTab(FPrintoutTab, QStringLiteral("Wizualizacja wydruku"));
    FPages->addTab(FMetaDataTab, QStringLiteral("Dane dodatkowe"));
    // Only the pages grow when the window is resized; the list keeps its width.
    splitter->setStretchFactor(1, 1);
    // At first start the list is wide enough for the longest document kind
    // (in the window's font, now that the list is inside it); a width the
    // user chose wins after that.
    QStringList kinds;
    for (int i = 0; i < PMInfo().Count(); ++i)
        kinds << PMInfo().Item(i)->Name();
    // The width is at least 285: if the longest kind needs 240, the list starts at 285 and the
    // pages at 1028 - 285 = 743.
    const int width = std::max(285, ListWidthForKinds(*FList, kinds, false, &TPMIndexItem::Description));
    // A stored width, when there is one, replaces the computed one; the pages' share never drops
    // below 1.
    splitter->setSizes(
        {ReadStoredPanelWidth(FViewerStore, QStringLiteral("JPKListPanel"), width, 46), std::max(1, 1028 - width)});

    // ---- Wiring.
    connect(FCheckAll, &QCheckBox::clicked, this,
            [this](bool on) { Execute([this, on] { FModel->SetAllChecked(on); }); });
    // A left click shows the clicked row; focus goes back to the list so the keys keep moving its
    // highlight.
    connect(FList, &QListView::clicked, this, [this](const QModelIndex& i) {
        Execute([this, i] { FModel->ShowDocument(i.row()); });
        FList->setFocus();
    });
    // The keys that move the highlight choose the document too. A left press
    // chooses at its click (above); a list the viewer or a command fills or
    // moves chooses nothing.
    connect(FList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // Ignored while a left press is held (its click chooses), while a command runs or the
        // model is busy (their moves are not choices), for an invalid index, and for the row
        // already shown.
        if (FLeftPressed || FRunning > 0 || FModel->Busy() || !current.isValid() ||
            current.row() == FModel->SelectedIndex())
            return;
        Execute([this, row = current.row()] { FModel->ShowDocument(row); });
    });
    connect(FModel.get(), &TProtectedMemoryViewerModel::DocumentShown, this, &TProtectedMemoryViewer::ShowModel);
    connect(FModel.get(), &TProtectedMemoryViewerModel::CountTextChanged, this, &TProtectedMemoryViewer::ShowCount);
    connect(FModel.get(), &TProtectedMemoryViewerModel::CheckAllChanged, this, &TProtectedMemoryViewer::ShowCheckAll);

    TranslateComponent(this);
    RegisterLanguageWindow(this);
    // Shows the model's state before any device information is set.
    ShowCheckAll();
    ShowModel();
}

// The catch is needed because no exception may leave a destructor.
TProtectedMemoryViewer::~TProtectedMemoryViewer()
{
    // A viewer destroyed with the main window gets no close event.
    try {
        StoreValues();
    } catch (...) {
        // The settings file cannot be written: nothing more to do here.
    }
    // QWidget's destructor deletes the child widgets only after FModel has been destroyed, so the
    // list and picture box are detached from the model's list model and bitmap here.
    FList->setModel(nullptr);
    FPrintoutBox->SetBitmap(nullptr);
}

void TProtectedMemoryViewer::StoreValues()
{
    FModel->SaveStoredValues();
    // Stored under the same key that Build reads the width from.
    WriteStoredPanelWidth(FViewerStore, QStringLiteral("JPKListPanel"), FListPanel->width());
}

QAction* TProtectedMemoryViewer::AddAction(const char* Name, const QString& Caption,
                                           const std::function<void()>& Handler)
{
    auto* action = new QAction(Caption, this);
    action->setObjectName(QLatin1String(Name));
    // The handler is copied into the lambda, so the caller's function object need not outlive the
    // action.
    connect(action, &QAction::triggered, this, [this, Handler] { Execute(Handler); });
    return action;
}

QToolButton* TProtectedMemoryViewer::AddToolButton(const char* Name, QAction* ActionOfButton, TViewerImage Image)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(Name));
    // Without an action the button only gets its image; the print button is set up this way.
    if (ActionOfButton)
        button->setDefaultAction(ActionOfButton);
    SetUpViewerToolButton(button, Image);
    return button;
}

QAction* TProtectedMemoryViewer::Action(const QString& Name) const
{
    // Searches all descendants by object name; null when none is found.
    return findChild<QAction*>(Name);
}

QMenu* TProtectedMemoryViewer::Menu(const QString& Name) const
{
    return findChild<QMenu*>(Name);
}

// Rebuilds the menu from the registered commands in their order, creating each named sub-menu at
// its first command and putting later commands with the same SubMenu into it.
void TProtectedMemoryViewer::BuildCheckDataMenu()
{
    FCheckDataMenu->clear();
    std::map<QString, QMenu*> subMenus;
    for (const TPMViewerCheckCommand& command : PMViewerCheckCommands()) {
        if (VerifyCommands.contains(command.Name))
            continue;
        QMenu* menu = FCheckDataMenu;
        if (!command.SubMenu.isEmpty()) {
            QMenu*& sub = subMenus[command.SubMenu];
            if (!sub)
                sub = FCheckDataMenu->addMenu(command.SubMenu);
            menu = sub;
        }
        QAction* action = Action(command.Name);
        if (!action) {
            // The name is copied so the lambda does not refer to the command entry.
            const QString name = command.Name;
            action = new QAction(command.Caption, this);
            action->setObjectName(name);
            action->setToolTip(command.Hint);
            connect(action, &QAction::triggered, this, [this, name] { RunRegistered(name); });
        }
        menu->addAction(action);
    }
}

// Runs the first command of that name that has an Execute; a name with no such command does
// nothing.
void TProtectedMemoryViewer::RunRegistered(const QString& Name)
{
    for (const TPMViewerCheckCommand& command : PMViewerCheckCommands())
        if (command.Name == Name && command.Execute) {
            Execute([this, &command] { command.Execute(*FModel); });
            return;
        }
}

// The counter is decremented by the destructor, so FRunning is right again even when the command
// throws; a verify action runs Execute twice nested, AddAction's wrapper and RunRegistered's call,
// so FRunning reaches 2.
void TProtectedMemoryViewer::Execute(const std::function<void()>& Command)
{
    struct TRunning {
        int& Count;
        explicit TRunning(int& c) : Count(c) { ++Count; }
        ~TRunning() { --Count; }
    } running(FRunning);
    RunViewerCommand(this, Command);
}

void TProtectedMemoryViewer::SetDeviceInfo(const TDeviceInfo& Value)
{
    FModel->SetDeviceInfo(Value);
    setWindowTitle(FModel->Caption());
    // Highlights the first document when there is one; the currentChanged handler then decides, by
    // its own checks, whether that shows it.
    if (FModel->DocumentCount() > 0)
        FList->setCurrentIndex(FModel->ListModel().index(0));
}

void TProtectedMemoryViewer::ShowModel()
{
    FJPK->setPlainText(FModel->JPKText());
    // A hidden printout tab keeps the bitmap it had; its picture is only replaced while the tab is
    // visible.
    const bool printout = FModel->PrintoutVisible();
    FPages->setTabVisible(FPages->indexOf(FPrintoutTab), printout);
    if (printout)
        FPrintoutBox->SetBitmap(&FModel->Picture().Bitmap());
    FPages->setTabVisible(FPages->indexOf(FMetaDataTab), FModel->MetaDataVisible());
    // The metadata text is only replaced while its tab is visible.
    if (FModel->MetaDataVisible())
        FMetaData->setPlainText(FModel->MetaDataText());
    // Moves the highlight back to the shown document when a command or the model changed which one
    // that is.
    if (FList->currentIndex().row() != FModel->SelectedIndex())
        HighlightShownDocument();
}

void TProtectedMemoryViewer::ShowCount()
{
    FCount->setText(FModel->CountText());
    // repaint paints at once instead of at the next pass of the event loop, so the count shows
    // even while a command keeps the loop busy.
    FCount->repaint();
}

void TProtectedMemoryViewer::ShowCheckAll()
{
    FCheckAll->setChecked(FModel->CheckAllState());
    FCheckAll->setToolTip(FModel->CheckAllHint());
}

QPoint TProtectedMemoryViewer::BelowButton(const char* Name) const
{
    const QWidget* button = findChild<QWidget*>(QLatin1String(Name));
    // Without such a button the pop-up opens at the window's top-left corner.
    if (!button)
        return mapToGlobal(QPoint(0, 0));
    return button->mapToGlobal(QPoint(0, button->height()));
}

void TProtectedMemoryViewer::ExecuteFilter()
{
    const QPoint at = BelowButton("FilterToolButton");
    // The parameters are edited in place; the model refilters only when the user confirmed.
    if (EditProtectedMemoryViewerParameters(FModel->Parameters(), at.x(), at.y(), this))
        FModel->FilterChanged();
}

void TProtectedMemoryViewer::ExecuteSaleReport(bool Aggregated)
{
    // Aggregated true is the goods report, opened below its own button; false the sale report
    // below the receipts button.
    const QPoint at = BelowButton(Aggregated ? "ArticlesReportToolButton" : "ReceiptsReportToolButton");
    FModel->SaleReport(Aggregated, at.x(), at.y());
}

bool TProtectedMemoryViewer::event(QEvent* e)
{
    // Consumed here so the model's texts are rebuilt through Execute like any command.
    if (e->type() == LanguageChangedEventType) {
        Execute([this] { FModel->LanguageChanged(); });
        return true;
    }
    return QWidget::event(e);
}

bool TProtectedMemoryViewer::eventFilter(QObject* watched, QEvent* e)
{
    // The highlighted document is the one shown, which the commands act on.
    // Of the mouse's buttons only a left click chooses one (the keys choose
    // as they move the highlight): the list would otherwise move its
    // highlight on a press of any button and follow a held button, while the
    // document shown stays the one chosen before.
    if (watched == FList->viewport()) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Presses of other buttons are swallowed, so the list never moves its highlight for
            // them.
            if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
                return true;
            // Held until the release, so the currentChanged handler leaves the choice to the
            // click.
            FLeftPressed = true;
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(e);
            if (mouse->button() != Qt::LeftButton)
                return true;
            FLeftPressed = false;
            // A press that ends off its document chose nothing.
            if (FList->indexAt(mouse->position().toPoint()) != FList->currentIndex() && !HighlightShownDocument())
                FList->setCurrentIndex(QModelIndex());
            break;
        }
        case QEvent::MouseMove:
            // A move with any button held is swallowed so the highlight does not follow a drag.
            if (static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton)
                return true;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

bool TProtectedMemoryViewer::HighlightShownDocument()
{
    const int shown = FModel->SelectedIndex();
    // A shown index of -1 or past the last row leaves the list as it is.
    if (shown < 0 || shown >= FModel->ListModel().rowCount())
        return false;
    FList->setCurrentIndex(FModel->ListModel().index(shown));
    return true;
}

void TProtectedMemoryViewer::closeEvent(QCloseEvent* e)
{
    // No closing in the middle of a command's loop.
    if (FRunning > 0 || FModel->Busy()) {
        e->ignore();
        return;
    }
    // Stores the model's values and the list width before the window closes.
    StoreValues();
    QWidget::closeEvent(e);
}
