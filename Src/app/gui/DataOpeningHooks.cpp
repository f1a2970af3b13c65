/*
 * Wires the main window's data commands to TDataOpening. InstallDataOpening first gives the data
 * layer the GUI's viewer adapter and viewer openers. It then registers a default handler for each
 * opening, saving, printing and sending command. Each handler builds a fresh viewer host and data
 * opening over the current main form at the moment it runs, so no window is bound at install time.
 */
#include "app/gui/DataOpeningHooks.h"

#include "app/CommandLineRead.h"
#include "app/DataOpening.h"
#include "app/EMailDataTransfer.h"
#include "app/MainFormModel.h"
#include "app/gui/MainForm.h"
#include "app/gui/MainFormViewerHost.h"
#include "app/gui/ViewerWindows.h"
#include "viewers/gui/FiscalMemoryViewer.h"
#include "viewers/gui/ProtectedMemoryViewer.h"

#include <functional>

namespace {

// Runs a command over the one main window; nothing without it.
void WithWindow(const std::function<void(TDataOpening&, IViewerHost&, TMainForm&)>& command)
{
    // A command that fires while no main window exists does nothing instead of failing.
    if (!MainForm)
        return;
    // The host and the opening live only for the duration of this one command.
    TMainFormViewerHost host(*MainForm);
    TDataOpening opening(host, MainForm->FormStorage());
    command(opening, host, *MainForm);
}

void Handle(TMainCommand id, std::function<void(TDataOpening&)> command)
{
    // command is copied into the handler; the inner lambda can capture it by reference because
    // WithWindow calls it before returning.
    TMainFormModel::SetDefaultHandler(id, [command] {
        WithWindow([&command](TDataOpening& o, IViewerHost&, TMainForm&) { command(o); });
    });
}

} // namespace

void InstallDataOpening()
{
    TViewerAccess access;
    access.Adapt = &AdaptViewerWindow;
    access.OpenFiscalMemoryViewer = [](const QString& folder) { OpenFiscalMemoryViewer(folder); };
    access.ShowFiscalMemoryViewer = [](const TDeviceInfo& info) { ShowFiscalMemoryViewer(info); };
    access.OpenProtectedMemoryViewer = [](const QString& folder) { OpenProtectedMemoryViewer(folder); };
    access.ShowProtectedMemoryViewer = [](const TDeviceInfo& info) { ShowProtectedMemoryViewer(info); };
    SetViewerAccess(access);

    using C = TMainCommand;
    Handle(C::OpenFiscalMemoryFiles, [](TDataOpening& o) { o.OpenFiscalMemoryFiles(); });
    Handle(C::OpenProtectedMemoryFiles, [](TDataOpening& o) { o.OpenProtectedMemoryFiles(); });
    Handle(C::Open, [](TDataOpening& o) { o.Open(); });
    Handle(C::OpenProtectedMemoryCard, [](TDataOpening& o) { o.OpenProtectedMemoryCard(); });
    // The three binary-dump commands share one opener and differ only in the dump layout they
    // pass.
    Handle(C::OpenFP128FiscalMemoryBinaryFile, [](TDataOpening& o) { o.OpenFiscalMemoryBinaryFile(TDumpCommand::FP128); });
    Handle(C::OpenFP64FiscalMemoryBinaryFile, [](TDataOpening& o) { o.OpenFiscalMemoryBinaryFile(TDumpCommand::FP64); });
    Handle(C::OpenECR64FiscalMemoryBinaryFile, [](TDataOpening& o) { o.OpenFiscalMemoryBinaryFile(TDumpCommand::ECR64); });
    Handle(C::OpenVirtualECRData, [](TDataOpening& o) { o.OpenVirtualECRData(); });
    Handle(C::GetFromEMail, [](TDataOpening& o) { o.GetFromEMail(); });
    Handle(C::Save, [](TDataOpening& o) { o.Save(); });
    Handle(C::Print, [](TDataOpening& o) { o.Print(); });
    // Maps each print command to its viewer print mode; per TViewerPrintMode, the first two are
    // fiscal-memory modes and the other four protected-memory modes.
    const std::pair<C, TViewerPrintMode> prints[] = {
        {C::PrintSelectedRecordsList, TViewerPrintMode::RecordList},
        {C::PrintSelectedRecords, TViewerPrintMode::Records},
        {C::PrintPMDocumentsAsSinglePrintout, TViewerPrintMode::AsSinglePrintout},
        {C::PrintPMDocumentsAsSeparatedPrintouts, TViewerPrintMode::AsSeparatedPrintouts},
        {C::PrintPMDocumentsAsSinglePDF, TViewerPrintMode::AsSinglePDF},
        {C::PrintPMDocumentsAsSeparatedPDFs, TViewerPrintMode::AsSeparatedPDFs},
    };
    for (const auto& [id, mode] : prints) {
        // A local copy lets the lambda capture the mode by value, since lambdas cannot capture
        // structured bindings before C++20.
        const TViewerPrintMode m = mode;
        Handle(id, [m](TDataOpening& o) { o.PrintFromActiveViewer(m); });
    }
    // Lets other code open a software register's data file through the current window; when there
    // is no window, the request does nothing.
    AppServices::SetVirtualECRDataFileOpener([](const QString& fileName, bool raiseOnError) {
        // Capturing by reference is enough because WithWindow runs the call before the outer
        // lambda returns.
        WithWindow([&](TDataOpening& o, IViewerHost&, TMainForm&) { o.OpenVirtualECRDataFile(fileName, raiseOnError); });
    });
    // Sending works on the viewer host and the form storage rather than on TDataOpening, so these
    // two handlers are registered directly instead of through Handle.
    TMainFormModel::SetDefaultHandler(C::SendAllData, [] {
        WithWindow([](TDataOpening&, IViewerHost& host, TMainForm& form) { SendAllData(host, form.FormStorage()); });
    });
    TMainFormModel::SetDefaultHandler(C::SendSelectedData, [] {
        WithWindow(
            [](TDataOpening&, IViewerHost& host, TMainForm& form) { SendSelectedData(host, form.FormStorage()); });
    });
}


