#pragma once
// What the protected-memory viewer needs from outside its own window, each
// installed by the one who owns it: the reprint of a document on the fiscal
// device through the main window's channel, the main window's stored values,
// and the commands of the check-data menu that the document checks register.
// Printers come from viewers/ViewerPrinter.h.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ISettingsStore;
class TDeviceInfo;
class TProtectedMemoryViewerModel;

// Printing a stored document again on the device, through the main window's
// channel. Start opens the channel when it is closed; Finish closes it only
// when Start opened it.
class IDocumentReprint {
public:
    virtual ~IDocumentReprint() = default;
    virtual void Start() = 0;
    virtual void Finish() = 0;
    // The document of that printout number; false when the device did not
    // end printing within its wait. Device errors are raised.
    virtual bool PrintDocument(const TDeviceInfo& DeviceInfo, int64_t PrintoutId, bool AsNonFiscal) = 0;
};

using TDocumentReprintFactory = std::function<std::unique_ptr<IDocumentReprint>()>;

namespace AppServices {
// Installs the maker of the device reprint (the main window's channel and the
// device print command); returns the previous one. Without one a viewer has
// no reprint.
TDocumentReprintFactory SetDocumentReprintFactory(TDocumentReprintFactory factory);
std::unique_ptr<IDocumentReprint> MakeDocumentReprint();
// The main window's stored values ("PMViewerExportDataLastFolder"); null: a
// store in memory for the program's run.
void SetMainWindowSettings(ISettingsStore* store);
ISettingsStore& MainWindowSettings();
} // namespace AppServices

// A command of the check-data menu: its caption, the caption of its submenu
// (empty: directly in the menu), and what it does with the viewer.
struct TPMViewerCheckCommand {
    QString Name; // object name of its action
    QString SubMenu;
    QString Caption;
    QString Hint;
    std::function<void(TProtectedMemoryViewerModel&)> Execute;
};

// The commands registered so far, in order of registration; the viewer's
// form builds its check-data menu from them.
std::vector<TPMViewerCheckCommand>& PMViewerCheckCommands();
// Adds a command (a command of the same name is replaced).
void RegisterPMViewerCheckCommand(TPMViewerCheckCommand Command);
