#pragma once
// The viewers' printer through Qt: the system's default printer set up for
// A4 portrait with the print dialog, or (pdfFileName given) the A4 PDF output
// into that file without a dialog. A print into a file (that one, or a file
// chosen in the print dialog) is made in memory and saved whole when the
// document ends well (rendering/gui/PrinterOutput.h): an abandoned or failed
// document leaves an existing file of that name as it was, and a failure
// names the file and the system's reason.

#include "rendering/gui/PrinterOutput.h"
#include "viewers/ViewerPrinter.h"

class TQtViewerPrinter : public IViewerPrinter {
public:
    explicit TQtViewerPrinter(const QString& pdfFileName = QString());

    bool Setup() override;
    IPageSurface& BeginDoc(const QString& title) override;
    void EndDoc() override;
    void Abort() override;
    bool WritesFile() const override { return FSurface.WritesFile(); }

protected:
    // The print dialog on the system's printer; false when there is no
    // printer or the user cancelled.
    virtual bool ChoosePrinter(QPrinter& printer);

private:
    QString FPdfFileName;
    TPrinterPageSurface FSurface;
};

namespace ViewersGui {
// Installs the Qt printers (system printer and PDF files) for the viewers.
void InstallQtServices();
} // namespace ViewersGui
