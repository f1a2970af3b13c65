#include "viewers/gui/QtViewerPrinter.h"

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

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
    if (QPrinterInfo::availablePrinters().isEmpty())
        return false;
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
