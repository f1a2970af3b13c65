#include "viewers/gui/QtViewerPrinter.h"

#include "common/Dialog.h"
#include "common/UnitText.h"

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
TUnitText rstrNoPrinterInstalled{"Viewers.Printer", "Nie znaleziono żadnej drukarki. Zainstaluj drukarkę albo "
                                                    "wydrukuj dokumenty do plików PDF."};
} // namespace

TQtViewerPrinter::TQtViewerPrinter(const QString& pdfFileName)
    : FPdfFileName(pdfFileName),
      FPartFileName(pdfFileName.isEmpty() ? QString() : pdfFileName + QStringLiteral(".part"))
{
}

bool TQtViewerPrinter::Setup()
{
    if (!FPdfFileName.isEmpty()) {
        FSurface.SetupPrinter(true, FPartFileName);
        return true;
    }
    FSurface.SetupPrinter(false, QString());
    // Without a printer the print dialog could only be cancelled: say why
    // nothing prints.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        TDialog::ShowWarning(rstrNoPrinterInstalled);
        return false;
    }
    QPrintDialog dialog(&FSurface.Printer(), QApplication::activeWindow());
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
    if (FPdfFileName.isEmpty())
        return;
    QFile::remove(FPdfFileName);
    if (!QFile::rename(FPartFileName, FPdfFileName)) {
        QFile::remove(FPartFileName);
        throw EPdfDocumentNotCreated(rstrPdfDocumentNotCreated.Text());
    }
}

void TQtViewerPrinter::Abort()
{
    FSurface.Abort();
    if (!FPartFileName.isEmpty())
        QFile::remove(FPartFileName);
}

void ViewersGui::InstallQtServices()
{
    AppServices::SetViewerPrinterFactory([] { return std::make_unique<TQtViewerPrinter>(); });
    AppServices::SetViewerPdfPrinterFactory(
        [](const QString& fileName) { return std::make_unique<TQtViewerPrinter>(fileName); });
}
