#pragma once
// The viewers' printer through Qt: the system's default printer set up for
// A4 portrait with the print dialog, or (pdfFileName given) the A4 PDF output
// into that file without a dialog.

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
    TPrinterPageSurface FSurface;
};

namespace ViewersGui {
// Installs the Qt printer for the viewers.
void InstallQtServices();
} // namespace ViewersGui
