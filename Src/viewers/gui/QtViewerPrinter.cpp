/*
 * Implements the Qt viewer printer over a printer page surface and installs the factories that
 * give the viewers a dialog printer or a PDF printer bound to a file name.
 */
#include "viewers/gui/QtViewerPrinter.h"

#include "common/Dialog.h"
#include "common/UnitText.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
TUnitText rstrNoPrinterInstalled{"Viewers.Printer", "Nie znaleziono żadnej drukarki. Zainstaluj drukarkę albo "
                                                    "wydrukuj dokumenty do plików PDF."};
} // namespace

TQtViewerPrinter::TQtViewerPrinter(const QString& pdfFileName) : FPdfFileName(pdfFileName)
{
}

bool TQtViewerPrinter::Setup()
{
    // With a file name set no dialog is shown and the surface prints a PDF into that file.
    if (!FPdfFileName.isEmpty()) {
        FSurface.SetupPrinter(true, FPdfFileName);
        return true;
    }
    FSurface.SetupPrinter(false, QString());
    // False when ChoosePrinter finds no printer or the user cancels; nothing is printed then.
    if (!ChoosePrinter(FSurface.Printer()))
        return false;
    // "Print to file" in the dialog: the file is saved whole, as the PDF
    // printer's is.
    FSurface.TakeFileOutput();
    return true;
}

bool TQtViewerPrinter::ChoosePrinter(QPrinter& printer)
{
    // Without a printer the print dialog could only be cancelled: say why
    // nothing prints.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // Warns that no printer exists and suggests PDF files, since the dialog could not print
        // anywhere.
        TDialog::ShowWarning(rstrNoPrinterInstalled);
        return false;
    }
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    return dialog.exec() == QDialog::Accepted;
}

IPageSurface& TQtViewerPrinter::BeginDoc(const QString& title)
{
    FSurface.Printer().setDocName(title);
    FSurface.BeginDoc();
    return FSurface;
}

void TQtViewerPrinter::EndDoc()
{
    FSurface.EndDoc();
}

void TQtViewerPrinter::Abort()
{
    FSurface.Abort();
}

void ViewersGui::InstallQtServices()
{
    // The plain factory gives a printer with an empty file name, which goes through the print
    // dialog in Setup; the PDF factory binds the given file name.
    AppServices::SetViewerPrinterFactory([] { return std::make_unique<TQtViewerPrinter>(); });
    AppServices::SetViewerPdfPrinterFactory(
        [](const QString& fileName) { return std::make_unique<TQtViewerPrinter>(fileName); });
}
