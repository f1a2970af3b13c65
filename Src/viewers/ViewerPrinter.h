#pragma once
// The printer a viewer prints on: the system's printer chosen in the print
// dialog, a page surface while a document is open. The widgets library
// installs the real one (gui/QtViewerPrinter.h); tests install stand-ins with
// fixed page metrics or a PDF file.
//
//   auto printer = MakeViewerPrinter();
//   if (!printer || !printer->Setup()) return;      // no printer, or Cancel
//   IPageSurface& page = printer->BeginDoc(title);
//   ... draw ...
//   printer->EndDoc();                               // Abort() when failing

#include "rendering/PrintoutOutput.h"

#include <functional>
#include <memory>

class IViewerPrinter {
public:
    virtual ~IViewerPrinter() = default;
    // The system's printer (no PDF printer, no port) and the print dialog;
    // false when there is no printer or the user cancelled.
    virtual bool Setup() = 0;
    // Starts the document (the print job's title); raises
    // EPrintoutOutputError when it cannot start.
    virtual IPageSurface& BeginDoc(const QString& title) = 0;
    virtual void EndDoc() = 0;
    // Abandons the document; harmless when none was begun.
    virtual void Abort() = 0;
    // Whether the document goes into a file (which only a whole document
    // may replace) rather than onto paper.
    virtual bool WritesFile() const { return false; }
};

using TViewerPrinterFactory = std::function<std::unique_ptr<IViewerPrinter>()>;
// A printer writing an A4 PDF file of that name (Setup shows no dialog).
using TViewerPdfPrinterFactory = std::function<std::unique_ptr<IViewerPrinter>(const QString& fileName)>;

namespace AppServices {
// Installs the maker of printers; returns the previous one.
TViewerPrinterFactory SetViewerPrinterFactory(TViewerPrinterFactory factory);
TViewerPdfPrinterFactory SetViewerPdfPrinterFactory(TViewerPdfPrinterFactory factory);
} // namespace AppServices

// A printer from the installed factory; null without one.
std::unique_ptr<IViewerPrinter> MakeViewerPrinter();
std::unique_ptr<IViewerPrinter> MakeViewerPdfPrinter(const QString& fileName);

// Ends the document when it leaves scope without EndDoc having run: ended
// (Close) or abandoned (the default). A document going into a file is always
// abandoned then: an unfinished one never replaces the file.
class TViewerPrintJob {
public:
    TViewerPrintJob(IViewerPrinter& printer, const QString& title);
    ~TViewerPrintJob();
    TViewerPrintJob(const TViewerPrintJob&) = delete;
    TViewerPrintJob& operator=(const TViewerPrintJob&) = delete;

    IPageSurface& Page() { return *FPage; }
    void End();
    void Abort();
    // The document is ended, not abandoned, when the scope is left early.
    void EndWhateverHappens() { FEndOnExit = true; }

private:
    IViewerPrinter& FPrinter;
    IPageSurface* FPage;
    bool FOpen = true;
    bool FEndOnExit = false;
};
