#pragma once
// The printer as a page surface for the printout layout: a QPrinter set up for
// A4 portrait, one-sided. The
// "PDF printer" is Qt's own PDF output into the file given as the port.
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

    // Raises EPrinterError when the printer cannot start.
    void BeginDoc();
    void EndDoc();
    void Abort();
    bool Printing() const { return FPainter.isActive(); }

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
    std::unique_ptr<QPrinter> FPrinter;
    QPainter FPainter;
};
