// The viewers' printer: a document begun is ended or abandoned on every path,
// and the Qt printer writes an A4 PDF when given a file.

#include "viewers/ViewerPrinter.h"
#include "viewers/gui/QtViewerPrinter.h"

#include "support/FixedPageSurface.h"
#include "support/TestApp.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// Records each printer call in order, so the tests can check that a job is ended or abandoned;
// File sets what WritesFile reports.
class TRecordingPrinter : public IViewerPrinter {
public:
    QStringList Calls;
    TFixedPageSurface Page;
    bool Setup() override { return true; }
    IPageSurface& BeginDoc(const QString& title) override
    {
        Calls << "Begin " + title;
        return Page;
    }
    void EndDoc() override { Calls << "End"; }
    void Abort() override { Calls << "Abort"; }
    bool WritesFile() const override { return File; }
    bool File = false;
};

TEST(ViewerPrintJob, AFailureAbandonsTheDocumentUnlessItIsToBeEndedWhateverHappens)
{
    // Job A throws before End, so it is aborted. Job B was marked to end whatever happens, so it
    // ends despite the throw. Job C ends normally.
    TRecordingPrinter printer;
    try {
        TViewerPrintJob job(printer, "A");
        throw std::runtime_error("no paper");
    } catch (const std::runtime_error&) {
    }
    try {
        TViewerPrintJob job(printer, "B");
        job.EndWhateverHappens();
        throw std::runtime_error("no paper");
    } catch (const std::runtime_error&) {
    }
    {
        TViewerPrintJob job(printer, "C");
        job.End();
    }
    EXPECT_EQ(printer.Calls, QStringList({"Begin A", "Abort", "Begin B", "End", "Begin C", "End"}));
}

TEST(ViewerPrintJob, AnUnfinishedDocumentIntoAFileIsAlwaysAbandoned)
{
    // Even when marked to end whatever happens, a job writing a file that fails part way is
    // aborted, not ended.
    TRecordingPrinter printer;
    printer.File = true;
    try {
        TViewerPrintJob job(printer, "A");
        job.EndWhateverHappens();
        throw std::runtime_error("cancelled");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(printer.Calls, QStringList({"Begin A", "Abort"}));
}

TEST(ViewerPrinter, WithoutAnInstalledPrinterThereIsNone)
{
    // With no factory installed, MakeViewerPrinter returns null. The previous factory is put back
    // at the end so later tests see it unchanged.
    auto old = AppServices::SetViewerPrinterFactory(nullptr);
    EXPECT_EQ(MakeViewerPrinter(), nullptr);
    AppServices::SetViewerPrinterFactory([] { return std::make_unique<TRecordingPrinter>(); });
    EXPECT_NE(MakeViewerPrinter(), nullptr);
    AppServices::SetViewerPrinterFactory(old);
}

TEST(QtViewerPrinter, WritesAnA4PdfIntoTheGivenFile)
{
    // TestApp is called before the Qt printer is used; the test is skipped where pdfinfo is
    // missing, since it checks the file.
    TestApp();
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
        GTEST_SKIP() << "pdfinfo is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    TQtViewerPrinter printer(pdf);
    ASSERT_TRUE(printer.Setup());
    IPageSurface& page = printer.BeginDoc("Lista");
    page.TextOut(0, 0, "Pierwsza");
    // NewPage between the two texts is what should make pdfinfo report two pages.
    page.NewPage();
    page.TextOut(0, 0, "Druga");
    printer.EndDoc();
    QProcess p;
    p.start("pdfinfo", {pdf});
    // The wait is bounded at eight minutes, so a hanging pdfinfo fails the test instead of
    // blocking it.
    ASSERT_TRUE(p.waitForFinished(8 * 60 * 1000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+2\\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains("(A4)")) << out.toStdString();
}

} // namespace
