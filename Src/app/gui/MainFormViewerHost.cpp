/*
 * Presents the main window's MDI children as IViewerWindow objects and sends viewer opening to
 * callbacks installed through SetViewerAccess. The access is kept in a mutex-guarded static and
 * copied for each call, so a call runs on one consistent set of callbacks without holding the
 * lock. Adapt turns a child widget into a viewer, either directly or through the installed
 * adapter. Viewers, ActiveViewer and ConfirmCloseViewers build on Adapt.
 */
#include "app/gui/MainFormViewerHost.h"

#include "app/ViewerCloseConfirmation.h"
#include "app/gui/MainForm.h"
#include "common/Common.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>
#include <mutex>

namespace {

std::mutex gMainFormViewerHostLock;
TViewerAccess& Access()
{
    static TViewerAccess a;
    return a;
}

TViewerAccess CurrentAccess()
{
    std::lock_guard<std::mutex> g(gMainFormViewerHostLock);
    return Access();
}

} // namespace

void SetViewerAccess(TViewerAccess access)
{
    std::lock_guard<std::mutex> g(gMainFormViewerHostLock);
    Access() = std::move(access);
}

TMainFormViewerHost::TMainFormViewerHost(TMainForm& form) : FForm(form) {}

IViewerWindow* TMainFormViewerHost::Adapt(QWidget* widget)
{
    if (!widget)
        return nullptr;
    // A widget that implements the interface itself needs no adapter and is returned as it is.
    if (auto* own = dynamic_cast<IViewerWindow*>(widget))
        return own;
    const TViewerAccess access = CurrentAccess();
    if (!access.Adapt)
        return nullptr;
    std::shared_ptr<IViewerWindow> v = access.Adapt(widget);
    if (!v)
        return nullptr;
    // Stored here so the raw pointer returned stays valid for as long as this host lives.
    FAdapted.push_back(v);
    return v.get();
}

std::vector<IViewerWindow*> TMainFormViewerHost::Viewers()
{
    std::vector<IViewerWindow*> r;
    // Children that are not viewers are skipped; the order follows the MDI area's list.
    for (QMdiSubWindow* w : FForm.MdiArea()->subWindowList())
        if (IViewerWindow* v = Adapt(w->widget()))
            r.push_back(v);
    return r;
}

IViewerWindow* TMainFormViewerHost::ActiveViewer()
{
    QMdiSubWindow* w = FForm.MdiArea()->activeSubWindow();
    return w ? Adapt(w->widget()) : nullptr;
}

void TMainFormViewerHost::OpenFiscalMemoryViewer(const QString& folder)
{
    const TViewerAccess access = CurrentAccess();
    // When no callback is installed, opening a viewer throws ENotImplementedYet.
    if (!access.OpenFiscalMemoryViewer)
        throw ENotImplementedYet();
    access.OpenFiscalMemoryViewer(folder);
}

void TMainFormViewerHost::OpenProtectedMemoryViewer(const QString& folder)
{
    const TViewerAccess access = CurrentAccess();
    if (!access.OpenProtectedMemoryViewer)
        throw ENotImplementedYet();
    access.OpenProtectedMemoryViewer(folder);
}

void TMainFormViewerHost::ShowFiscalMemoryViewer(const TDeviceInfo& deviceInfo)
{
    const TViewerAccess access = CurrentAccess();
    if (!access.ShowFiscalMemoryViewer)
        throw ENotImplementedYet();
    access.ShowFiscalMemoryViewer(deviceInfo);
}

void TMainFormViewerHost::ShowProtectedMemoryViewer(const TDeviceInfo& deviceInfo)
{
    const TViewerAccess access = CurrentAccess();
    if (!access.ShowProtectedMemoryViewer)
        throw ENotImplementedYet();
    access.ShowProtectedMemoryViewer(deviceInfo);
}

void TMainFormViewerHost::EnableChildActions()
{
    FForm.EnableChildActions();
}

bool TMainFormViewerHost::ConfirmCloseViewers(TViewerKind kind, const QString& uniqueNumber)
{
    return ConfirmCloseDeviceViewers(Viewers(), kind, uniqueNumber);
}

void TMainFormViewerHost::ShowPrintMenu(TViewerKind kind)
{
    // Any kind other than FiscalMemory gets the protected-memory documents menu.
    const QString menu = kind == TViewerKind::FiscalMemory ? QStringLiteral("PopupMenuPrintFMRecords")
                                                           : QStringLiteral("PopupMenuPrintPMDocuments");
    TMainForm::PopupBelow(FForm.PopupMenu(menu), FForm.ToolButton(QStringLiteral("ToolButtonPrint")));
}
