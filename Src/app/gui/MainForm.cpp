/*
 * Builds the main window around TMainFormModel: each command becomes one QAction keyed by its id
 * that calls the model's Execute, tool bar buttons either pop up named menus or trigger those
 * actions, and the model's signals drive enabled states, status text, the status-bar timer and the
 * language icons. The constructor builds the widgets, sets the global `MainForm` and the
 * application service providers, then runs FormCreate, whose ordered steps go through the model
 * between BeginCreation and EndCreation, with the command-line hook last. FormDestroy saves the
 * settings and clears the globals. Hooks are static, so they can be installed before any window
 * exists.
 */
#include "app/gui/MainForm.h"

#include "app/gui/AboutForm.h"
#include "app/ViewerPlacement.h"
#include "app/gui/ToolBarImages.h"
#include "common/DesktopServices.h"
#include "common/Dialog.h"
#include "common/Exception.h"
#include "common/ConfigString.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/gui/Translation.h"
#include "viewers/FMPMPairing.h"
#include "viewers/PMDocumentChains.h"
#include "viewers/PMViewerCheckHost.h"
#include "viewers/gui/FiscalMemoryViewer.h"
#include "viewers/gui/MDIChildrenSelector.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

TMainForm* MainForm = nullptr;

namespace {

// Shared by every window; an empty function means its step or timer does nothing.
struct THooks {
    std::function<void()> SilentUpdateCheck;
    std::function<void(TMainForm&)> CommandLine;
    std::function<void(TMainForm&)> ReadFromFile;
};

THooks& Hooks()
{
    // Built at first use, so setters called before any window exists find it ready.
    static THooks h;
    return h;
}

// Places the windows side by side (vertical) or one above the other.
void Tile(QMdiArea* area, bool sideBySide)
{
    // Only visible, non-minimized windows share the area; minimized ones stay where they are.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area->subWindowList())
        if (!w->isMinimized() && w->isVisible())
            windows << w;
    if (windows.isEmpty())
        return;
    const QRect r = area->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        // Restored first so that a maximized window takes the geometry set next.
        windows[i]->showNormal();
        if (sideBySide) {
            // Each edge comes from the same formula, so there are no gaps and the last window ends
            // exactly at the edge: width 1000 and n = 3 give edges 0, 333, 666 and 1000, so the
            // widths are 333, 333 and 334.
            const int x0 = r.width() * i / n, x1 = r.width() * (i + 1) / n;
            windows[i]->setGeometry(x0, 0, x1 - x0, r.height());
        } else {
            const int y0 = r.height() * i / n, y1 = r.height() * (i + 1) / n;
            windows[i]->setGeometry(0, y0, r.width(), y1 - y0);
        }
    }
}

} // namespace

// The hooks are read when their step or timer runs, so one set later still reaches later calls.
void TMainForm::SetSilentUpdateCheck(std::function<void()> start) { Hooks().SilentUpdateCheck = std::move(start); }
void TMainForm::SetCommandLineProcessor(std::function<void(TMainForm&)> p) { Hooks().CommandLine = std::move(p); }
void TMainForm::SetReadFromFileHandler(std::function<void(TMainForm&)> h) { Hooks().ReadFromFile = std::move(h); }

TMainForm::TMainForm(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), FModel(new TMainFormModel(this)), FMdiArea(new QMdiArea(this)),
      FToolBar(new QToolBar(this)), FStatusBarTimer(new QTimer(this)), FReadFromFileTimer(new QTimer(this)),
      FLanguageGroup(new QActionGroup(this))
{
    setObjectName(QStringLiteral("MainForm"));
    FModel->SetArguments(arguments);
    FMdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(FMdiArea);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(15);
    setFont(f);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));

    FStatusBarTimer->setObjectName(QStringLiteral("StatusBarTimer"));
    FStatusBarTimer->setSingleShot(true);
    FStatusBarTimer->setInterval(StatusBarTimerInterval);
    connect(FStatusBarTimer, &QTimer::timeout, this, [this] { FModel->Guarded([this] { FModel->OnStatusBarTimer(); }); });
    FReadFromFileTimer->setObjectName(QStringLiteral("ReaddataFromFileTimer"));
    FReadFromFileTimer->setSingleShot(true);
    // Single shot with 250 ms; it is started through ReadFromFileTimer(), and the handler is
    // looked up at the timeout.
    FReadFromFileTimer->setInterval(250);
    connect(FReadFromFileTimer, &QTimer::timeout, this, [this] {
        FModel->Guarded([this] {
            if (Hooks().ReadFromFile)
                Hooks().ReadFromFile(*this);
        });
    });

    // The model counts child windows through this callback rather than holding the area itself.
    FModel->SetChildCounter([this] { return int(FMdiArea->subWindowList().size()); });
    FModel->SetNotifier([this](const QString& text) { ShowNotification(text); });
    connect(FModel, &TMainFormModel::CommandStatesChanged, this, &TMainForm::ApplyCommandStates);
    connect(FModel, &TMainFormModel::StatusTextChanged, this, &TMainForm::ApplyStatusText);
    // Calling start on a running single-shot timer starts its interval again.
    connect(FModel, &TMainFormModel::StatusBarTimerChanged, this, [this](bool on) {
        if (on)
            FStatusBarTimer->start();
        else
            FStatusBarTimer->stop();
    });
    connect(FModel, &TMainFormModel::LanguageImagesChanged, this, &TMainForm::ApplyLanguageImages);

    // Commands must exist before the tool bar and menus, which look them up by id. ApplyTexts
    // needs every button and menu, because it uses the looked-up pointers without a null check.
    CreateCommands();
    CreateToolBar();
    CreateMenus();
    CreateStyleMenu();
    ApplyTexts();
    ApplyLanguageImages();

    // Set before FormCreate, so the creation steps and the command-line hook already reach this
    // window through the global.
    MainForm = this;
    // Reads through the global, so once FormDestroy clears it the provider returns an empty
    // string.
    AppServices::SetConfigStringProvider([] { return MainForm ? MainForm->ConfigString() : QString(); });
    AppServices::SetMDIChildrenSource(
        [this] {
            // Creation order; frames that hold no widget are skipped.
            QList<QWidget*> children;
            for (QMdiSubWindow* w : FMdiArea->subWindowList(QMdiArea::CreationOrder))
                if (w->widget())
                    children << w->widget();
            return children;
        },
        this);
    // The pairing commands of the protected-memory viewers choose among the
    // open fiscal-memory viewers.
    FMPMPairing::SetViewerChooser([](const QString& Caption, const QString& Info) -> TFiscalMemoryViewerModel* {
        QWidget* chosen = nullptr;
        // Gives null when no window is chosen or when the chosen widget is not a fiscal-memory
        // viewer.
        if (!SelectMDIChild(Caption, Info, TViewerKind::FiscalMemory, chosen))
            return nullptr;
        auto* viewer = dynamic_cast<TFiscalMemoryViewer*>(chosen);
        return viewer ? &viewer->Model() : nullptr;
    });
    RegisterLanguageWindow(this);
    // Runs last, once every widget, menu and provider exists.
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

// ---------------------------------------------------------------------------
// Commands, tool bar and menus

void TMainForm::CreateCommands()
{
    // Each entry of MainCommands gets one action, stored under its id as an int. Action() uses
    // at(), so an id without an action throws std::out_of_range.
    for (const TMainCommandInfo& c : MainCommands()) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(c.Name));
        a->setVisible(c.Visible);
        const TMainCommand id = c.Id;
        connect(a, &QAction::triggered, this, [this, id] { FModel->Execute(id); });
        FActions[int(id)] = a;
    }
    // The group is exclusive, so checking one language unchecks the other. Polish is only the
    // initial state; the stored language is applied during creation.
    for (TMainCommand id : {TMainCommand::SetPolishLanguage, TMainCommand::SetEnglishLanguage}) {
        Action(id)->setCheckable(true);
        FLanguageGroup->addAction(Action(id));
    }
    Action(TMainCommand::SetPolishLanguage)->setChecked(true);
    Action(TMainCommand::SendAllData)->setIcon(ToolBarImage(tiSendAllData));

    FModel->SetHandler(TMainCommand::Cascade, [this] { FMdiArea->cascadeSubWindows(); });
    FModel->SetHandler(TMainCommand::TileHorizontal, [this] { Tile(FMdiArea, true); });
    FModel->SetHandler(TMainCommand::TileVertical, [this] { Tile(FMdiArea, false); });
    FModel->SetHandler(TMainCommand::SetPolishLanguage, [this] { ChangeLanguage(TLanguage::Polish); });
    FModel->SetHandler(TMainCommand::SetEnglishLanguage, [this] { ChangeLanguage(TLanguage::English); });
    FModel->SetHandler(TMainCommand::About, [] { ShowAboutBox(); });
    // The window supplies close-all and the manual only when the model has no default handler of
    // its own.
    if (!TMainFormModel::HasDefaultHandler(TMainCommand::CloseAll))
        FModel->SetHandler(TMainCommand::CloseAll, [this] { FMdiArea->closeAllSubWindows(); });
    if (!TMainFormModel::HasDefaultHandler(TMainCommand::Manual))
        FModel->SetHandler(TMainCommand::Manual, [] {
            OpenOnDesktop(GetUserDataFolder(false) + QStringLiteral("Instrukcja programu Quorvel.pdf"));
        });
}

QAction* TMainForm::Action(TMainCommand id) const
{
    return FActions.at(int(id));
}

QMenu* TMainForm::PopupMenu(const QString& objectName) const
{
    // find() rather than operator[], so an unknown name gives null instead of adding an empty
    // entry.
    const auto it = FMenus.find(objectName);
    return it == FMenus.end() ? nullptr : it->second;
}

QToolButton* TMainForm::ToolButton(const QString& objectName) const
{
    const auto it = FButtons.find(objectName);
    return it == FButtons.end() ? nullptr : it->second;
}

// A negative image gives a button without an icon. Both the button and its tool bar entry are
// registered by name; the entry gets the suffix "Item", so "ToolButtonBurn" becomes
// "ToolButtonBurnItem", which FormCreate hides by that name.
QToolButton* TMainForm::AddToolButton(const char* name, int image)
{
    auto* b = new QToolButton(FToolBar);
    b->setObjectName(QLatin1String(name));
    SetUpToolBarButton(b, image >= 0 ? ToolBarImage(image) : QIcon(), QSize(108, 72));
    QAction* item = FToolBar->addWidget(b);
    item->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
    FToolBarItems[item->objectName()] = item;
    FButtons[b->objectName()] = b;
    return b;
}

void TMainForm::CreateToolBar()
{
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    SetUpToolBar(FToolBar);
    addToolBar(Qt::TopToolBarArea, FToolBar);
    const auto separator = [this](const char* name) {
        QAction* s = FToolBar->addSeparator();
        s->setObjectName(QLatin1String(name));
        FToolBarItems[s->objectName()] = s;
    };
    const auto popup = [this](QToolButton* b, const char* menu) {
        const QString m = QLatin1String(menu);
        connect(b, &QToolButton::clicked, this, [this, b, m] { FModel->Guarded([&] { ToolButtonClick(m, b); }); });
    };
    // A button of a command shows its caption as it is (with its "...") and
    // follows its enabled state.
    const auto command = [this](QToolButton* b, TMainCommand id) {
        // Kept so ApplyTexts and ApplyCommandStates can give these buttons the caption and enabled
        // state of their command.
        FCommandButtons.emplace_back(b, id);
        connect(b, &QToolButton::clicked, Action(id), &QAction::trigger);
    };
    // The calls run in tool bar order, left to right; the separators are named so they can be
    // hidden like the buttons.
    popup(AddToolButton("ToolButtonRead", tiRead), "PopupMenuRead");
    separator("SoftwareECRSeparator");
    popup(AddToolButton("ToolButtonOpen", tiOpen), "PopupMenuOpen");
    command(AddToolButton("ToolButtonSave", tiSave), TMainCommand::Save);
    separator("FilesSeparator");
    popup(AddToolButton("ToolButtonSend", tiSend), "PopupMenuSend");
    command(AddToolButton("ToolButtonGetFromEMail", tiGetFromEMail), TMainCommand::GetFromEMail);
    separator("MailSeparator");
    command(AddToolButton("ToolButtonBurn", tiBurn), TMainCommand::Burn);
    separator("BurnSeparator");
    command(AddToolButton("ToolButtonPrint", tiPrint), TMainCommand::Print);
    command(AddToolButton("ToolButtonPrintPreview", tiPrintPreview), TMainCommand::PrintPreview);
    separator("PrintSeparator");
    popup(AddToolButton("ToolButtonTools", tiTools), "PopupMenuTools");
    separator("ToolsSeparator");
    QToolButton* windows = AddToolButton("ToolButtonWindows", tiWindows);
    connect(windows, &QToolButton::clicked, this, [this] { FModel->Guarded([this] { ToolButtonWindowsClick(); }); });
    separator("WindowsSeparator");
    popup(AddToolButton("ToolButtonInformations", tiInformations), "PopupMenuInfo");

    // The actions get the same pictures as their buttons, so every place showing these actions
    // shows the icon too.
    Action(TMainCommand::Save)->setIcon(ToolBarImage(tiSave));
    Action(TMainCommand::Burn)->setIcon(ToolBarImage(tiBurn));
    Action(TMainCommand::Print)->setIcon(ToolBarImage(tiPrint));
    Action(TMainCommand::PrintPreview)->setIcon(ToolBarImage(tiPrintPreview));
}

void TMainForm::CreateMenus()
{
    // Top-level pop-ups belong to the window and are shown by the tool buttons. Sub-menus get an
    // empty title, which ApplyTexts fills in.
    const auto menu = [this](const char* name) {
        auto* m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        FMenus[m->objectName()] = m;
        return m;
    };
    const auto sub = [this](QMenu* parent, const char* name) {
        QMenu* m = parent->addMenu(QString());
        m->setObjectName(QLatin1String(name));
        FMenus[m->objectName()] = m;
        return m;
    };
    // The same QAction can sit in several menus and keeps one text and one enabled state
    // everywhere.
    const auto add = [this](QMenu* m, std::initializer_list<TMainCommand> ids) {
        for (TMainCommand id : ids)
            m->addAction(Action(id));
    };
    using C = TMainCommand;

    QMenu* read = menu("PopupMenuRead");
    add(sub(read, "MenuReadFiscalMemory"), {C::ReadFiscalMemoryInStreamMode, C::ReadFiscalMemoryInRecordsMode,
                                             C::ReadFiscalMemryInFilteredMode, C::ReadDeviceApplicationConfiguration});
    add(sub(read, "MenuReadProtectedMemory"), {C::ReadProtectedMemory, C::ReadProtectedMemoryBackup});
    add(sub(read, "MenuReadVirtualECR"), {C::ReadVirtualECRData, C::ReadVirtualECRConfiguration});

    QMenu* open = menu("PopupMenuOpen");
    add(open, {C::OpenFiscalMemoryFiles});
    add(sub(open, "MenuOpenFiscalMemoryBinaryFile"),
        {C::OpenFP128FiscalMemoryBinaryFile, C::OpenFP64FiscalMemoryBinaryFile, C::OpenECR64FiscalMemoryBinaryFile});
    add(open, {C::OpenProtectedMemoryFiles, C::OpenProtectedMemoryCard, C::OpenVirtualECRData, C::Open});

    add(menu("PopupMenuSend"), {C::SendAllData, C::SendSelectedData});
    QMenu* tools = menu("PopupMenuTools");
    add(tools, {C::Settings, C::CheckUpdates, C::SetXMLProtocol, C::SetECRProtocol, C::GenerateEmptyProducerReport});
    add(sub(tools, "MenuLanguage"), {C::SetPolishLanguage, C::SetEnglishLanguage});
    add(menu("PopupMenuWindows"), {C::Cascade, C::TileVertical, C::TileHorizontal, C::CloseAll});
    QMenu* info = menu("PopupMenuInfo");
    add(info, {C::Manual});
    info->addSeparator();
    add(info, {C::About});
    // These two print menus belong to no button here; they are reached by name through PopupMenu.
    add(menu("PopupMenuPrintFMRecords"), {C::PrintSelectedRecordsList, C::PrintSelectedRecords});
    add(menu("PopupMenuPrintPMDocuments"), {C::PrintPMDocumentsAsSinglePrintout, C::PrintPMDocumentsAsSeparatedPrintouts,
                                            C::PrintPMDocumentsAsSinglePDF, C::PrintPMDocumentsAsSeparatedPDFs});
}

void TMainForm::CreateStyleMenu()
{
    // The style menu is the only menu on the menu bar, with one checkable entry per style key in
    // an exclusive group.
    FStyleMenu = menuBar()->addMenu(QString());
    FStyleMenu->setObjectName(QStringLiteral("StyleMenu"));
    menuBar()->setObjectName(QStringLiteral("MenuBar"));
    auto* group = new QActionGroup(FStyleMenu);
    for (const QString& key : QStyleFactory::keys()) {
        QAction* a = FStyleMenu->addAction(key);
        a->setObjectName(QStringLiteral("Style") + key);
        a->setData(key);
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, key] { FModel->Guarded([&] { ApplyStyle(key); }); });
    }
    // Checks are set each time the menu opens, because the style can also change through
    // ApplyStoredStyle. The active style is matched to a key without regard to case.
    connect(FStyleMenu, &QMenu::aboutToShow, this, [this] {
        const QString active = QApplication::style()->name();
        for (QAction* a : FStyleMenu->actions())
            a->setChecked(a->text().compare(active, Qt::CaseInsensitive) == 0);
    });
}

void TMainForm::ApplyStyle(const QString& name)
{
    // A name matching no available key changes nothing, so a stored style that is no longer
    // offered leaves the current one.
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            QApplication::setStyle(key);
            return;
        }
}

void TMainForm::ApplyStoredStyle()
{
    // An empty stored name, or one that is already active, changes nothing.
    const QString name = FModel->Storage().GetStoredValue(QStringLiteral("ActiveStyleName")).toString().trimmed();
    if (!name.isEmpty() && QApplication::style()->name().compare(name, Qt::CaseInsensitive) != 0)
        ApplyStyle(name);
}

void TMainForm::ApplyTexts()
{
    // The tooltip falls back to the caption when the hint is empty, while the status tip stays
    // empty.
    for (const TMainCommandInfo& c : MainCommands()) {
        QAction* a = Action(c.Id);
        a->setText(c.Caption->Text());
        const QString hint = c.Hint ? c.Hint->Text() : QString();
        a->setStatusTip(hint);
        a->setToolTip(hint.isEmpty() ? c.Caption->Text() : hint);
    }
    const auto button = [this](const char* name, const TUnitText& text) {
        QToolButton* b = ToolButton(QLatin1String(name));
        b->setText(text);
    };
    button("ToolButtonRead", rstrToolRead);
    // The Read button alone keeps its hint as its tooltip; the last loop below passes it over.
    ToolButton(QStringLiteral("ToolButtonRead"))->setToolTip(rstrToolReadHint);
    ToolButton(QStringLiteral("ToolButtonRead"))->setStatusTip(rstrToolReadHint);
    button("ToolButtonOpen", rstrToolOpen);
    button("ToolButtonSend", rstrToolSend);
    button("ToolButtonGetFromEMail", rstrToolGetFromEMail);
    button("ToolButtonTools", rstrToolTools);
    button("ToolButtonWindows", rstrToolWindows);
    button("ToolButtonInformations", rstrToolInformations);
    // The e-mail button keeps the text set above instead of its command's caption.
    for (const auto& [b, id] : FCommandButtons)
        if (b->objectName() != QLatin1String("ToolButtonGetFromEMail")) {
            b->setText(MainCommandInfo(id).Caption->Text());
            b->setToolTip(b->text());
        }
    PopupMenu(QStringLiteral("MenuReadFiscalMemory"))->setTitle(rstrMenuFiscalMemory);
    QMenu* pm = PopupMenu(QStringLiteral("MenuReadProtectedMemory"));
    pm->setTitle(rstrMenuProtectedMemory);
    pm->menuAction()->setStatusTip(MainCommandInfo(TMainCommand::ReadProtectedMemory).Hint->Text());
    PopupMenu(QStringLiteral("MenuReadVirtualECR"))->setTitle(rstrMenuVirtualECR);
    PopupMenu(QStringLiteral("MenuOpenFiscalMemoryBinaryFile"))->setTitle(rstrMenuBinaryFile);
    PopupMenu(QStringLiteral("MenuLanguage"))->setTitle(rstrMenuLanguage);
    FStyleMenu->setTitle(rstrMenuStyle);
    // Style names are names, never translated.
    for (QAction* a : FStyleMenu->actions())
        a->setText(a->data().toString());
    // Every other button ends with its text as its tooltip, for example the Open button shows its
    // own text.
    for (const auto& [name, b] : FButtons)
        if (b->toolTip() != b->text() && name != QLatin1String("ToolButtonRead"))
            b->setToolTip(b->text());
}

void TMainForm::ApplyCaption()
{
    // The caption carries the version text of the running executable.
    setWindowTitle(Format(rstrMainCaption, GetFileVersionText(QCoreApplication::applicationFilePath())));
}

void TMainForm::ApplyCommandStates()
{
    for (const TMainCommandInfo& c : MainCommands())
        Action(c.Id)->setEnabled(FModel->IsEnabled(c.Id));
    // These two buttons open menus rather than a command, so the model rules on them separately.
    ToolButton(QStringLiteral("ToolButtonWindows"))->setEnabled(FModel->WindowsButtonEnabled());
    ToolButton(QStringLiteral("ToolButtonSend"))->setEnabled(FModel->SendButtonEnabled());
    for (const auto& [button, id] : FCommandButtons)
        button->setEnabled(FModel->IsEnabled(id));
}

void TMainForm::ApplyLanguageImages()
{
    for (TMainCommand id : {TMainCommand::SetPolishLanguage, TMainCommand::SetEnglishLanguage})
        Action(id)->setIcon(ToolBarImage(FModel->ImageIndex(id)));
}

void TMainForm::ApplyStatusText(const QString& text)
{
    if (text.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(text);
}

// ---------------------------------------------------------------------------
// Creation and destruction

void TMainForm::MakeFullyVisible()
{
    // A window not yet on a screen uses the primary screen; with no screen at all nothing moves.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    QRect g = geometry();
    // Shrinking to the area first keeps the clamp range valid (low bound not above high). With an
    // area 1920 wide starting at 0 and a window 400 wide at left 1800, the left edge is limited to
    // 0..1520 (1919 + 1 − 400), so it moves to 1520.
    g.setWidth(std::min(g.width(), area.width()));
    g.setHeight(std::min(g.height(), area.height()));
    g.moveLeft(std::clamp(g.left(), area.left(), area.right() + 1 - g.width()));
    g.moveTop(std::clamp(g.top(), area.top(), area.bottom() + 1 - g.height()));
    setGeometry(g);
}

void TMainForm::FormCreate()
{
    // The steps run in this order; the command-line step comes after EndCreation.
    FModel->BeginCreation();
    // 1. The work area of the primary monitor (a stored placement replaces it).
    FModel->Step([this] {
        if (QScreen* s = QGuiApplication::primaryScreen())
            setGeometry(s->availableGeometry());
    });
    // 2. The carried manual and dictionary, each only when missing.
    FModel->Step([] { TMainFormModel::ExtractCarriedFiles(); });
    // 3., 4. The settings file: placement and stored values.
    FModel->Step([this] {
        // A stored placement, when present, replaces the primary-screen geometry set in the first
        // step.
        FModel->Storage().Restore(GetIniFileName());
        if (!FModel->Storage().Placement().isEmpty())
            restoreGeometry(FModel->Storage().Placement());
    });
    // The document checks of the protected-memory viewers, with the stored
    // name of the e-receipt header member that holds chain data.
    FModel->Step([this] {
        // The member name is read once and captured by value, so the registered checks keep it for
        // the rest of the run.
        const QString member = EReceiptChainMember(FModel->Storage());
        RegisterPMDocumentCheckCommands([member] { return member; });
        FMPMPairing::RegisterCommands();
    });
    // 5. The stored language.
    FModel->Step([this] {
        TLanguage language;
        // Applied through Execute, so the stored language goes through the same handler as the
        // menu command.
        if (TMainFormModel::LanguageFromStored(FModel->Storage().GetStoredValue(QStringLiteral("Language")), language))
            FModel->Execute(language == TLanguage::English ? TMainCommand::SetEnglishLanguage
                                                           : TMainCommand::SetPolishLanguage);
    });
    // The carried files that could not be written, told in that language.
    FModel->Step([] { TMainFormModel::TellUnwrittenCarriedFiles(); });
    // 6. The style menu exists already; 7. the caption.
    FModel->Step([this] { ApplyCaption(); });
    // 8. Fully visible on its monitor.
    FModel->Step([this] { MakeFullyVisible(); });
    // 9. The stored style, silently.
    FModel->Step([this] { ApplyStoredStyle(); });
    // 10. The configuration string.
    FModel->Step([this] { FModel->TakeConfigString(); });
    // 11. The silent update check.
    FModel->Step([this] {
        // Uses the configuration string taken in step 10, so this step has to come after it;
        // without an installed hook nothing starts.
        if (GetConfigCheckUpdates(FModel->CreationConfigString()) && Hooks().SilentUpdateCheck)
            Hooks().SilentUpdateCheck();
    });
    // 12. The program log.
    FModel->Step([this] { FModel->StartLog(); });
    // 13., 14. Storage layout and reports folder of both catalogues.
    FModel->Step([this] { FModel->ApplyCatalogueSettings(); });
    // 15. The channel.
    FModel->Step([this] { FModel->CreateChannel(this); });
    // 16. Commands hidden from creation on.
    FModel->Step([this] {
        // at() throws for a name that was never registered; these names come from AddToolButton's
        // "Item" suffix and the named separators.
        for (const char* name : {"ToolButtonBurnItem", "BurnSeparator", "ToolButtonPrintPreviewItem"})
            FToolBarItems.at(QLatin1String(name))->setVisible(false);
        Action(TMainCommand::GenerateEmptyProducerReport)->setVisible(false);
    });
    // 17. Commands that need a child window.
    FModel->Step([this] { FModel->EnableChildActions(); });
    FModel->EndCreation();
    // 18. The command line.
    FModel->Step([this] {
        if (Hooks().CommandLine)
            Hooks().CommandLine(*this);
    });
}

void TMainForm::FormDestroy()
{
    // Makes ViewerClosed ignore the queued notices of windows deleted from here on.
    FDestroying = true;
    // The child windows go first; their closing is no longer followed.
    for (QMdiSubWindow* w : FMdiArea->subWindowList()) {
        // Disconnected before deletion, so no ViewerClosed is queued for these windows.
        disconnect(w, nullptr, this, nullptr);
        delete w;
    }
    FStatusBarTimer->stop();
    FReadFromFileTimer->stop();
    // 1. The channel.
    FModel->FreeChannel();
    // 2. The language, 3. the style, 4. placement and every stored value.
    TFormStorage& s = FModel->Storage();
    // The language is stored as its integer value; at start LanguageFromStored reads it back.
    s.SetStoredValue(QStringLiteral("Language"), QString::number(int(GetLanguage())));
    QString style = QApplication::style()->name();
    // The active style's name is replaced by the factory key that matches it ignoring case, so the
    // stored name is spelled as a key.
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(style, Qt::CaseInsensitive) == 0)
            style = key;
    s.SetStoredValue(QStringLiteral("ActiveStyleName"), style);
    s.SetPlacement(saveGeometry());
    try {
        // Lines of a file edited by hand that could not be kept are named.
        TellSettingsLinesLeftOut(s.Save(GetIniFileName()));
    } catch (const Exception& e) {
        // The file keeps its earlier values: the language chosen, the
        // connection's time-outs and the other changes of this run would be
        // gone at the next start without a word.
        TDialog::ShowWarning(e.Message());
    } catch (...) {
    }
    // The globals are cleared only when they point to this window.
    UnregisterLanguageWindow(this);
    if (MainForm == this) {
        MainForm = nullptr;
        AppServices::SetConfigStringProvider(nullptr);
        AppServices::SetMDIChildrenSource(nullptr, nullptr);
        FMPMPairing::SetViewerChooser(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Behaviour

void TMainForm::ChangeLanguage(TLanguage language)
{
    // The checked action follows the language actually in effect after SetLanguage.
    SetLanguage(language);
    ApplyTexts();
    ApplyCaption();
    FModel->UpdateLanguageImages();
    Action(GetLanguage() == TLanguage::English ? TMainCommand::SetEnglishLanguage : TMainCommand::SetPolishLanguage)
        ->setChecked(true);
}

void TMainForm::EnableChildActions()
{
    FModel->EnableChildActions();
}

void TMainForm::ViewerClosed()
{
    // Queued destroyed notices can arrive during destruction; they are ignored then.
    if (!FDestroying)
        FModel->Guarded([this] { FModel->EnableChildActions(); });
}

void TMainForm::AddViewer(QWidget* viewer)
{
    // The viewer comes at its designed size, the size of its window's inside.
    const QSize client = viewer->size();
    // The number of windows open before this one, passed with the title bar height as the step to
    // ViewerWindowGeometry.
    const int open = int(FMdiArea->subWindowList().size());
    QMdiSubWindow* w = FMdiArea->addSubWindow(viewer);
    // Closing the window deletes it together with the viewer; the queued connection runs
    // ViewerClosed after that deletion has finished.
    w->setAttribute(Qt::WA_DeleteOnClose);
    connect(w, &QObject::destroyed, this, &TMainForm::ViewerClosed, Qt::QueuedConnection);
    // The frame is what the child window adds to its widget (title bar and
    // borders). Before the area is shown its size is not known yet: the window
    // then keeps its whole size.
    const QSize frame = w->sizeHint() - viewer->sizeHint();
    // While hidden, the area is taken as exactly the window's full size, so the window fits it.
    const QSize area = FMdiArea->isVisible() ? FMdiArea->viewport()->size() : client + frame;
    const int step = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    w->setGeometry(ViewerWindowGeometry(client, frame, area, open, step));
    w->show();
    FModel->EnableChildActions();
}

void TMainForm::RefreshMDIChildren()
{
    for (QMdiSubWindow* w : FMdiArea->subWindowList())
        w->repaint();
}

void TMainForm::PopupBelow(QMenu* menu, QWidget* control)
{
    // The point is the control's bottom-left corner in screen coordinates; a null menu or control
    // shows nothing.
    if (menu && control)
        menu->popup(control->mapToGlobal(QPoint(0, control->height())));
}

void TMainForm::ToolButtonClick(const QString& menuName, QToolButton* button)
{
    PopupBelow(PopupMenu(menuName), button);
}

void TMainForm::ToolButtonWindowsClick()
{
    // The model may refuse the Windows menu, for example depending on the open child windows.
    if (FModel->WindowsMenuAvailable())
        PopupBelow(PopupMenu(QStringLiteral("PopupMenuWindows")), ToolButton(QStringLiteral("ToolButtonWindows")));
}

void TMainForm::ShowNotification(const QString& text)
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // The tray icon is created once, at the first notification, and owned by the window;
        // without a window icon it uses the standard information icon.
        if (!FTray) {
            const QIcon icon = windowIcon().isNull() ? style()->standardIcon(QStyle::SP_MessageBoxInformation)
                                                     : windowIcon();
            FTray = new QSystemTrayIcon(icon, this);
            FTray->setObjectName(ProgramFileName() + QStringLiteral("Notification"));
        }
        FTray->show();
        FTray->showMessage(ProgramFileName(), text, QSystemTrayIcon::Information);
        return;
    }
    // No tray: the status bar holds the text until the status-bar timer.
    statusBar()->showMessage(text);
    FStatusBarTimer->start();
}

bool TMainForm::event(QEvent* e)
{
    // Set by a language change made elsewhere; texts and caption are applied again before the base
    // handling.
    if (e->type() == LanguageChangedEventType) {
        ApplyTexts();
        ApplyCaption();
    }
    return QMainWindow::event(e);
}
