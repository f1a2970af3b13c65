/*
 * Routes viewer windows and viewer commands through one process-wide TViewerHost kept in a
 * function-local static. Without an installed AddViewer, a viewer becomes a stand-alone window
 * that deletes itself on close. Without RunCommand, the command runs under a local catch that
 * shows the error. RunViewerCommand disables the enabled sibling windows of the viewer's
 * multiple-document area for the length of the command, whichever way it runs.
 */
#include "viewers/gui/ViewerHost.h"

#include "common/Dialog.h"
#include "common/Exception.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace {

TViewerHost& Host()
{
    static TViewerHost host;
    return host;
}

// Must be called from inside a catch handler: the bare throw rethrows the current exception so it
// can be sorted by type; exceptions of any other type show nothing.
void ShowFailure()
{
    try {
        throw;
    } catch (const Exception& e) {
        TDialog::ShowError(e.Message());
    } catch (const std::exception& e) {
        TDialog::ShowError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
}

// The windows beside the viewer's own: its siblings in the multiple-document
// area.
std::vector<QPointer<QWidget>> OtherWindows(QWidget* viewer)
{
    std::vector<QPointer<QWidget>> others;
    QMdiSubWindow* own = nullptr;
    // Walks up the parents until the enclosing sub-window is found; a viewer outside a
    // multiple-document area gives an empty list.
    for (QWidget* w = viewer; w && !own; w = w->parentWidget())
        own = qobject_cast<QMdiSubWindow*>(w);
    if (!own || !own->mdiArea())
        return others;
    for (QMdiSubWindow* sub : own->mdiArea()->subWindowList())
        if (sub != own && sub->isEnabled())
            others.emplace_back(sub);
    return others;
}

} // namespace

TViewerHost AppServices::SetViewerHost(TViewerHost host)
{
    // Swapping leaves the old host in the parameter, which is returned.
    std::swap(Host(), host);
    return host;
}

void AddViewerWindow(QWidget* viewer)
{
    if (Host().AddViewer) {
        Host().AddViewer(viewer);
        return;
    }
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
}

void RunViewerCommand(QWidget* viewer, const std::function<void()>& command)
{
    const std::vector<QPointer<QWidget>> others = OtherWindows(viewer);
    for (const QPointer<QWidget>& w : others)
        w->setEnabled(false);
    // The destructor enables the windows on every way out, after the host's command, after the
    // local catch or after an exception, and QPointer skips windows closed meanwhile.
    struct TEnableAgain {
        const std::vector<QPointer<QWidget>>& Windows;
        ~TEnableAgain()
        {
            for (const QPointer<QWidget>& w : Windows)
                if (w)
                    w->setEnabled(true);
        }
    } enableAgain{others};
    if (Host().RunCommand) {
        Host().RunCommand(command);
        return;
    }
    try {
        command();
    } catch (...) {
        ShowFailure();
    }
}
