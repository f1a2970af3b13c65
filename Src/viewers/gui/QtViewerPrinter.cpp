#include "viewers/gui/QtViewerPrinter.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

TQtViewerPrinter::TQtViewerPrinter(const QString& pdfFileName) : FPdfFileName(pdfFileName)
{
}

bool TQtViewerPrinter::Setup()
{
    if (!FPdfFileName.isEmpty()) {
        FSurface.SetupPrinter(true, FPdfFileName);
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
}

void TQtViewerPrinter::Abort()
{
    FSurface.Abort();
}

void ViewersGui::InstallQtServices()
{
    AppServices::SetViewerPrinterFactory([] { return std::make_unique<TQtViewerPrinter>(); });
}
