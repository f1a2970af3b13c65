/*
 * A process-wide source gives the main window's child windows and the window to centre on; the
 * main window sets it and it is read under a mutex. The list functions filter that source by
 * viewer kind, by device or by leaving one window out. SelectMDIChild turns such a list into one
 * choice and asks with TMDIChildSelector only when there are two or more candidates.
 */
#include "viewers/gui/MDIChildrenSelector.h"

#include "common/Dialog.h"
#include "common/gui/Translation.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>

namespace {

struct TSource {
    std::function<QList<QWidget*>()> Children;
    QPointer<QWidget> MainWindow;
};

// This one mutex guards both fields of the function-local static source.
std::mutex gMDIChildrenSelectorLock;
TSource& Source()
{
    static TSource s;
    return s;
}

QList<QWidget*> Children()
{
    // The callback is copied under the lock and called after it is released, so the lock is not
    // held while it runs.
    std::function<QList<QWidget*>()> f;
    {
        std::lock_guard<std::mutex> g(gMDIChildrenSelectorLock);
        f = Source().Children;
    }
    return f ? f() : QList<QWidget*>();
}

const IDeviceViewer* AsViewer(QWidget* w, TViewerKind Kind)
{
    // Widgets that do not implement IDeviceViewer, or viewers of another kind, give null.
    const auto* v = dynamic_cast<const IDeviceViewer*>(w);
    return v && v->ViewerKind() == Kind ? v : nullptr;
}

} // namespace

namespace AppServices {

void SetMDIChildrenSource(std::function<QList<QWidget*>()> children, QWidget* mainWindow)
{
    std::lock_guard<std::mutex> g(gMDIChildrenSelectorLock);
    Source().Children = std::move(children);
    Source().MainWindow = mainWindow;
}

} // namespace AppServices

TMDIChildren ListMDIChildren(TViewerKind Kind, QWidget* LeaveOut)
{
    TMDIChildren out;
    for (QWidget* w : Children())
        if (w && w != LeaveOut && AsViewer(w, Kind))
            out.push_back({w, w->windowTitle()});
    return out;
}

bool IsViewerOfDevice(QWidget* Child, TViewerKind Kind, const QString& UniqueNumber)
{
    const IDeviceViewer* v = Child ? AsViewer(Child, Kind) : nullptr;
    // The comparison is exact and case-sensitive, so "abc" does not match "ABC".
    return v && v->ViewerUniqueNumber().compare(UniqueNumber, Qt::CaseSensitive) == 0;
}

TMDIChildren ListViewersOfDevice(TViewerKind Kind, const QString& UniqueNumber)
{
    TMDIChildren out;
    for (QWidget* w : Children())
        if (IsViewerOfDevice(w, Kind, UniqueNumber))
            out.push_back({w, w->windowTitle()});
    return out;
}

bool SelectMDIChild(const QString& Caption, const QString& Info, TViewerKind Kind, QWidget*& Chosen,
                    QWidget* LeaveOut)
{
    // Chosen is cleared first, so every false return leaves it null.
    Chosen = nullptr;
    const TMDIChildren candidates = ListMDIChildren(Kind, LeaveOut);
    if (candidates.empty()) {
        if (!Info.isEmpty())
            TDialog::ShowInfo(Info);
        return false;
    }
    if (candidates.size() == 1) {
        Chosen = candidates.front().Form;
        return true;
    }
    QWidget* mainWindow;
    {
        std::lock_guard<std::mutex> g(gMDIChildrenSelectorLock);
        // The QPointer gives null once the main window is destroyed. The dialog then has no parent
        // and stays where Qt puts it.
        mainWindow = Source().MainWindow;
    }
    TMDIChildSelector form(mainWindow);
    form.setWindowTitle(Caption);
    for (const TMDIChildData& c : candidates)
        form.MDIChildren->addItem(c.Caption);
    form.MDIChildren->setCurrentRow(0);
    if (mainWindow) {
        const QRect r = mainWindow->frameGeometry();
        // The dialog is centred on the main window's frame. A frame at left 100 and 1000 wide,
        // with the 420-wide dialog, gives x = 100 + 290 = 390.
        form.move(r.left() + (r.width() - form.width()) / 2, r.top() + (r.height() - form.height()) / 2);
    }
    if (form.exec() != QDialog::Accepted)
        return false;
    const int row = form.MDIChildren->currentRow();
    if (row < 0 || row >= int(candidates.size()))
        return false;
    // The window may have closed while the dialog was up.
    QPointer<QWidget> chosen = candidates[size_t(row)].Form;
    // The chosen window is checked against a fresh list of children, and the QPointer is null if
    // the widget was deleted.
    if (!Children().contains(chosen.data()))
        return false;
    Chosen = chosen;
    return true;
}

TMDIChildSelector::TMDIChildSelector(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MDIChildSelector"));
    resize(420, 260);
    auto* root = new QVBoxLayout(this);
    MDIChildren = new QListWidget(this);
    MDIChildren->setObjectName(QStringLiteral("MDIChildren"));
    root->addWidget(MDIChildren, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OK = new QPushButton(QStringLiteral("OK       "), this);
    OK->setObjectName(QStringLiteral("OK"));
    Cancel = new QPushButton(QStringLiteral("Anuluj   "), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    for (QPushButton* b : {OK, Cancel}) {
        // The buttons are not auto-default, so Enter and Esc are handled only by keyPressEvent
        // below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    root->addLayout(buttons);
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click goes through OK's click, so it acts exactly like pressing OK.
    connect(MDIChildren, &QListWidget::itemDoubleClicked, this, [this] { OK->click(); });
    TranslateComponent(this);
}

void TMDIChildSelector::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The key is accepted so it does not reach QDialog's own Enter and Esc handling.
        e->accept();
        OK->click();
        return;
    case Qt::Key_Escape:
        e->accept();
        Cancel->click();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}
