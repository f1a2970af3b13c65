#pragma once
// The print job of the protected-memory viewer on the system's printer or
// into a PDF file: the printer page surface with the system print dialog.
// A PDF is written beside its name first and takes the name only when the
// job ends; an aborted job leaves no file and an existing file as it was.

#include "rendering/gui/PrinterOutput.h"
#include "viewers/PMViewerServices.h"

class QWidget;

class TQtPrintJobTarget : public IPrintJobTarget {
public:
    // The print dialog's parent window.
    explicit TQtPrintJobTarget(QWidget* DialogParent = nullptr) : FDialogParent(DialogParent) {}
    void SetupPrinter(bool Pdf, const QString& FileName) override;
    bool ExecutePrintDialog() override;
    IPageSurface& Surface() override { return FSurface; }
    void BeginDoc(const QString& Title) override;
    void EndDoc() override;
    void Abort() override;

private:
    QWidget* FDialogParent;
    QString FPdfFileName;
    QString FPartFileName;
    TPrinterPageSurface FSurface;
};
