#pragma once
// The viewers' printer through Qt: the system's default printer set up for
// A4 portrait with the print dialog, or (pdfFileName given) the A4 PDF output
// into that file without a dialog. The PDF is written beside its name and
// takes the name only when the document ends: an abandoned document leaves
// no file and an existing file of that name as it was.

#include "rendering/gui/PrinterOutput.h"
#include "viewers/ViewerPrinter.h"

class TQtViewerPrinter : public IViewerPrinter {
public:
    explicit TQtViewerPrinter(const QString& pdfFileName = QString());

    bool Setup() override;
    IPageSurface& BeginDoc(const QString& title) override;
    void EndDoc() override;
    void Abort() override;

private:
    QString FPdfFileName;
    QString FPartFileName;
    TPrinterPageSurface FSurface;
};

namespace ViewersGui {
// Installs the Qt printers (system printer and PDF files) for the viewers.
void InstallQtServices();
} // namespace ViewersGui
