#pragma once
// The printer as a page surface for the printout layout: a QPrinter set up for
// A4 portrait, one-sided. The "PDF printer" is Qt's own PDF output into the
// file given as the port.
//
// A print into a file (the PDF printer, or a file the user chose in the print
// dialog) is made in memory and saved whole (common/WholeFileSave.h) once the
// document has ended well: a failure keeps the earlier file of that name byte
// for byte and names the file and the system's reason.
//
// Printing: SetupPrinter; the caller's print dialog on Printer() for a real
// printer; BeginDoc; the layout of rendering/PrintoutOutput.h; EndDoc, or
// Abort when nothing was printed.

#include "rendering/PrintoutOutput.h"

#include <QPainter>
#include <memory>

class QPrinter;

ORM_DECLARE_EXCEPTION(EPrinterError, EPrintoutOutputError);

extern TUnitText rstrPrinterNotStarted; // "Nie można rozpocząć drukowania na drukarce %s."

class TPrinterPageSurface : public TPainterPageSurface {
public:
    TPrinterPageSurface();
    ~TPrinterPageSurface() override;
    TPrinterPageSurface(const TPrinterPageSurface&) = delete;
    TPrinterPageSurface& operator=(const TPrinterPageSurface&) = delete;

    // With usePdfPrinter, output goes into the PDF file named by port;
    // otherwise to the system's default printer on its own port.
    void SetupPrinter(bool usePdfPrinter, const QString& port);
    QPrinter& Printer() { return *FPrinter; }
    // After the print dialog: a file chosen there is written as the PDF
    // printer's is (in memory, then saved whole).
    void TakeFileOutput();

    // Raises EPrinterError when the printer cannot start.
    void BeginDoc();
    // Ends the document; a print into a file is then saved in place of the
    // file. Raises EPdfDocumentNotCreated when the document did not end well
    // or the file cannot be saved ("Nie można zapisać pliku %s: %s"); the
    // earlier file stays as it was.
    void EndDoc();
    void Abort();
    bool Printing() const { return FPainter.isActive(); }
    // Whether the document goes into a file.
    bool WritesFile() const { return !FTargetFile.isEmpty(); }

    // PHYSICALWIDTH/HEIGHT, PHYSICALOFFSETX/Y, the rest of the page right of
    // and below the printable area, LOGPIXELSX.
    int PageWidth() const override;
    int PageHeight() const override;
    int PageOffsetX() const override;
    int PageOffsetY() const override;
    int PageRightMargin() const override;
    int PageBottomMargin() const override;
    int PixelsPerInch() const override;

private:
    void OpenMemoryOutput();
    void DropMemoryOutput();

    std::unique_ptr<QPrinter> FPrinter;
    QPainter FPainter;
    QString FTargetFile;    // the file a print into a file saves
    int FMemoryOutput = -1; // the memory file the printer writes into
};
