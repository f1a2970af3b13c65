#pragma once
// What the protected-memory viewer needs from outside its own window, each
// installed by the one who owns it: the print job of a printer or PDF file
// (the widgets side, over rendering/gui/PrinterOutput.h), the reprint of a
// document on the fiscal device through the main window's channel, and the
// commands of the check-data menu that the document checks register.

#include "rendering/PrintoutOutput.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class TDeviceInfo;
class TProtectedMemoryViewerModel;

// One print job on a printer or into a PDF file.
class IPrintJobTarget {
public:
    virtual ~IPrintJobTarget() = default;
    // Pdf: output into the PDF file FileName; otherwise the system printer.
    virtual void SetupPrinter(bool Pdf, const QString& FileName) = 0;
    // The printer dialog; false on Cancel.
    virtual bool ExecutePrintDialog() = 0;
    // The page surface of the job (valid between BeginDoc and EndDoc/Abort,
    // and for measuring after SetupPrinter).
    virtual IPageSurface& Surface() = 0;
    virtual void BeginDoc(const QString& Title) = 0;
    virtual void EndDoc() = 0;
    virtual void Abort() = 0;
};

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

// A command of the check-data menu: its caption, the caption of its submenu
// (empty: directly in the menu), and what it does with the viewer.
struct TPMViewerCheckCommand {
    QString Name; // object name of its action
    QString SubMenu;
    QString Caption;
    QString Hint;
    std::function<void(TProtectedMemoryViewerModel&)> Execute;
};

// The commands registered so far, in the check-data menu's order (those the
// menu does not list last, in order of registration); the viewer's form
// builds its check-data menu from them.
std::vector<TPMViewerCheckCommand>& PMViewerCheckCommands();
// Adds a command (a command of the same name is replaced).
void RegisterPMViewerCheckCommand(TPMViewerCheckCommand Command);
