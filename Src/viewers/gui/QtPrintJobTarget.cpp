/*
 * Prints through the printer page surface; a PDF is written into FileName plus ".part" and renamed
 * to FileName only in EndDoc, and Abort removes the part file.
 */
#include "viewers/gui/QtPrintJobTarget.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>

void TQtPrintJobTarget::SetupPrinter(bool Pdf, const QString& FileName)
{
    FPdfFileName = Pdf ? FileName : QString();
    FPartFileName = Pdf ? FileName + QStringLiteral(".part") : QString();
    FSurface.SetupPrinter(Pdf, Pdf ? FPartFileName : FileName);
}

void TQtPrintJobTarget::EndDoc()
{
    FSurface.EndDoc();
    if (FPdfFileName.isEmpty())
        return;
    // QFile::rename does not replace an existing file, so the old one is removed first; a failed
    // rename removes the part file and raises EPdfDocumentNotCreated.
    QFile::remove(FPdfFileName);
    if (!QFile::rename(FPartFileName, FPdfFileName)) {
        QFile::remove(FPartFileName);
        throw EPdfDocumentNotCreated(rstrPdfDocumentNotCreated.Text());
    }
}

void TQtPrintJobTarget::Abort()
{
    FSurface.Abort();
    if (!FPartFileName.isEmpty())
        QFile::remove(FPartFileName);
}

bool TQtPrintJobTarget::ExecutePrintDialog()
{
    QPrintDialog dialog(&FSurface.Printer(), FDialogParent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    return dialog.exec() == QDialog::Accepted;
}

void TQtPrintJobTarget::BeginDoc(const QString& Title)
{
    FSurface.Printer().setDocName(Title);
    FSurface.BeginDoc();
}
