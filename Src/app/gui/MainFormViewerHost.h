#pragma once
// The main window's child windows as the data commands see them
// (app/ViewerHost.h). What a viewer is and how one opens is installed by the
// viewers' side (TViewerAccess); a child widget that itself implements
// IViewerWindow counts as a viewer too.

#include "app/ViewerHost.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TMainForm;

struct TViewerAccess {
    // The viewer shape of a child widget; null for a widget that is no viewer.
    std::function<std::shared_ptr<IViewerWindow>(QWidget*)> Adapt;
    std::function<void(const QString&)> OpenFiscalMemoryViewer;
    std::function<void(const QString&)> OpenProtectedMemoryViewer;
    std::function<void(const TDeviceInfo&)> ShowFiscalMemoryViewer;
    std::function<void(const TDeviceInfo&)> ShowProtectedMemoryViewer;
};

// Installs the access to the viewers; members left empty keep the defaults
// (no other viewers; opening raises ENotImplementedYet).
void SetViewerAccess(TViewerAccess access);

class TMainFormViewerHost : public IViewerHost {
public:
    explicit TMainFormViewerHost(TMainForm& form);

    std::vector<IViewerWindow*> Viewers() override;
    IViewerWindow* ActiveViewer() override;
    void OpenFiscalMemoryViewer(const QString& folder) override;
    void OpenProtectedMemoryViewer(const QString& folder) override;
    void ShowFiscalMemoryViewer(const TDeviceInfo& deviceInfo) override;
    void ShowProtectedMemoryViewer(const TDeviceInfo& deviceInfo) override;
    void EnableChildActions() override;
    bool ConfirmCloseViewers(TViewerKind kind, const QString& uniqueNumber) override;
    void ShowPrintMenu(TViewerKind kind) override;

private:
    IViewerWindow* Adapt(QWidget* widget);

    TMainForm& FForm;
    std::vector<std::shared_ptr<IViewerWindow>> FAdapted; // kept while the host lives
};
