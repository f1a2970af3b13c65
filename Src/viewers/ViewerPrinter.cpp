/*
 * Holds the installed printer and PDF printer factories in function-local statics and makes
 * printers from them. TViewerPrintJob begins a document on construction; End, Abort or the
 * destructor finishes it, and only the first of these acts on the printer.
 */
#include "viewers/ViewerPrinter.h"

namespace {
TViewerPrinterFactory& Factory()
{
    static TViewerPrinterFactory factory;
    return factory;
}
TViewerPdfPrinterFactory& PdfFactory()
{
    static TViewerPdfPrinterFactory factory;
    return factory;
}
} // namespace

TViewerPdfPrinterFactory AppServices::SetViewerPdfPrinterFactory(TViewerPdfPrinterFactory factory)
{
    // The swap installs the new factory and leaves the previous one in the parameter, which is
    // returned; installing an empty function removes the factory.
    std::swap(PdfFactory(), factory);
    return factory;
}

std::unique_ptr<IViewerPrinter> MakeViewerPdfPrinter(const QString& fileName)
{
    return PdfFactory() ? PdfFactory()(fileName) : nullptr;
}

TViewerPrinterFactory AppServices::SetViewerPrinterFactory(TViewerPrinterFactory factory)
{
    std::swap(Factory(), factory);
    return factory;
}

std::unique_ptr<IViewerPrinter> MakeViewerPrinter()
{
    return Factory() ? Factory()() : nullptr;
}

TViewerPrintJob::TViewerPrintJob(IViewerPrinter& printer, const QString& title)
    : FPrinter(printer), FPage(&printer.BeginDoc(title))
{
}

TViewerPrintJob::~TViewerPrintJob()
{
    // End and Abort clear FOpen, so a document already finished is not touched again.
    if (!FOpen)
        return;
    try {
        // A file writer is abandoned even after EndWhateverHappens, so an unfinished document
        // never replaces the file.
        if (FEndOnExit && !FPrinter.WritesFile())
            FPrinter.EndDoc();
        else
            FPrinter.Abort();
    } catch (...) {
        // Leaving a failed print: the first failure is the one reported.
    }
}

void TViewerPrintJob::End()
{
    // FOpen is cleared before EndDoc, so the destructor does not retry or abort when EndDoc
    // throws.
    FOpen = false;
    FPrinter.EndDoc();
}

void TViewerPrintJob::Abort()
{
    FOpen = false;
    FPrinter.Abort();
}
