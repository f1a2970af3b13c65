#include "rendering/gui/PrinterOutput.h"

#include "common/Format.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

TUnitText rstrPrinterNotStarted{"ProtectedMemory.Viewer.Printer", "Nie można rozpocząć drukowania na drukarce %s."};

TPrinterPageSurface::TPrinterPageSurface() : FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TPrinterPageSurface::~TPrinterPageSurface()
{
    if (FPainter.isActive())
        FPainter.end();
}

void TPrinterPageSurface::SetupPrinter(bool usePdfPrinter, const QString& port)
{
    if (usePdfPrinter) {
        FPrinter->setOutputFormat(QPrinter::PdfFormat);
        FPrinter->setOutputFileName(port);
    } else {
        FPrinter->setOutputFormat(QPrinter::NativeFormat);
        const QPrinterInfo def = QPrinterInfo::defaultPrinter();
        if (!def.isNull())
            FPrinter->setPrinterName(def.printerName());
    }
    FPrinter->setPageSize(QPageSize(QPageSize::A4));
    FPrinter->setPageOrientation(QPageLayout::Portrait);
    FPrinter->setDuplex(QPrinter::DuplexNone);
    // The paper source stays the printer's own: Qt cannot tell here whether
    // a printer has a tractor feed, and asking for a missing one would pick
    // an arbitrary tray.
}

void TPrinterPageSurface::BeginDoc()
{
    if (!FPainter.begin(FPrinter.get()))
        throw EPrinterError(Format(rstrPrinterNotStarted, FPrinter->outputFormat() == QPrinter::PdfFormat
                                                              ? FPrinter->outputFileName()
                                                              : FPrinter->printerName()));
    Attach(&FPainter, FPrinter.get());
}

void TPrinterPageSurface::EndDoc()
{
    if (FPainter.isActive())
        FPainter.end();
}

void TPrinterPageSurface::Abort()
{
    if (FPainter.isActive()) {
        FPrinter->abort();
        FPainter.end();
    }
}

int TPrinterPageSurface::PageWidth() const { return FPrinter->paperRect(QPrinter::DevicePixel).toRect().width(); }

int TPrinterPageSurface::PageHeight() const
{
    return FPrinter->paperRect(QPrinter::DevicePixel).toRect().height();
}

int TPrinterPageSurface::PageOffsetX() const
{
    return FPrinter->pageRect(QPrinter::DevicePixel).toRect().left() -
           FPrinter->paperRect(QPrinter::DevicePixel).toRect().left();
}

int TPrinterPageSurface::PageOffsetY() const
{
    return FPrinter->pageRect(QPrinter::DevicePixel).toRect().top() -
           FPrinter->paperRect(QPrinter::DevicePixel).toRect().top();
}

int TPrinterPageSurface::PageRightMargin() const
{
    return PageWidth() - PageOffsetX() - FPrinter->pageRect(QPrinter::DevicePixel).toRect().width();
}

int TPrinterPageSurface::PageBottomMargin() const
{
    return PageHeight() - PageOffsetY() - FPrinter->pageRect(QPrinter::DevicePixel).toRect().height();
}

int TPrinterPageSurface::PixelsPerInch() const { return FPrinter->logicalDpiX(); }
