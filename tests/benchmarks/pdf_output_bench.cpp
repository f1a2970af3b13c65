// The PDF of a long printout picture, saved as the user saves it (under the
// program's progress window): the time per page of a tall picture at 100
// and at 400 pages beyond what a one-page PDF costs, whose ratio is the
// reference (the same per page at any length: goal at most 1.3), and the PDF
// of the picture of a ten-year periodical report (3 650 daily reports)
// against the goal of 15 s, beside what its pages cost at the time per page
// measured at 100 pages.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DORM_TESTS=OFF -DORM_BENCHMARKS=ON
//   cmake --build build-rel --target pdf_output_bench && build-rel/tests/pdf_output_bench

#include "rendering/PrintoutOutput.h"
#include "support/TenYearBenchmark.h"
#include "viewers/FiscalMemoryViewerModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>

namespace {

constexpr double RatioGoal = 1.3;
constexpr double TenYearGoalSeconds = 15.0;
// About three columns of 2 270 rows a page.
constexpr int RowsPerPage = 6800;

// A picture of text lines: 20 rows of print, then 4 blank rows, the
// stripes' columns left white.
TMonoBitmap TallPicture(int height)
{
    TMonoBitmap line(384, 24);
    for (int y = 0; y < 20; ++y)
        for (int x = 16 + y % 5; x < 384 - 16; x += 7)
            line.SetPixel(x, y, true);
    TMonoBitmap picture(384, height);
    for (int y = 0; y < height; y += line.Height())
        picture.Blit(0, y, line);
    return picture;
}

int PdfPages(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QString data = QString::fromLatin1(file.readAll());
    return static_cast<int>(data.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

struct TSaved {
    double Seconds = 0;
    int Pages = 0;
};

TSaved SavePdf(const QString& title, const TMonoBitmap& picture, const QString& fileName)
{
    QElapsedTimer timer;
    timer.start();
    SaveBitmapAsPdf(title, picture, fileName);
    TSaved saved;
    saved.Seconds = timer.nsecsElapsed() / 1e9;
    saved.Pages = PdfPages(fileName);
    QFile::remove(fileName);
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    TBenchmarkApp bench(argc, argv);

    // The first PDF also pays for loading the fonts and the PDF writer; a
    // one-page PDF then gives the cost of any PDF (the progress window, the
    // writer, the file), which the time per page leaves out.
    SavePdf(QStringLiteral("Wydruk"), TallPicture(RowsPerPage), bench.Dir.filePath(QStringLiteral("warm-up.pdf")));
    const TSaved onePage =
        SavePdf(QStringLiteral("Wydruk"), TallPicture(RowsPerPage / 2), bench.Dir.filePath(QStringLiteral("one.pdf")));
    std::printf("one page: %.3f s\n", onePage.Seconds);
    const auto perPage = [&](const TSaved& saved) {
        return saved.Pages > 1 ? (saved.Seconds - onePage.Seconds) / (saved.Pages - 1) : 0;
    };
    TSaved tall[2];
    const int pages[2] = {100, 400};
    for (int i = 0; i < 2; ++i) {
        const TMonoBitmap picture = TallPicture(pages[i] * RowsPerPage);
        tall[i] = SavePdf(QStringLiteral("Wydruk"), picture, bench.Dir.filePath(QStringLiteral("tall.pdf")));
        std::printf("tall picture of %d rows: %d pages in %.2f s, %.2f ms a page beyond the first\n", picture.Height(),
                    tall[i].Pages, tall[i].Seconds, 1000 * perPage(tall[i]));
    }
    const double ratio = perPage(tall[0]) > 0 ? perPage(tall[1]) / perPage(tall[0]) : 0;
    std::printf("time a page at %d pages against %d pages: ratio %.2f (goal at most %.2f): %s\n", tall[1].Pages,
                tall[0].Pages, ratio, RatioGoal, ratio <= RatioGoal ? "within the goal" : "above the goal");

    // The ten-year periodical report, generated as the viewer generates it.
    TDeviceInfo info(bench.Config);
    SetUpTenYearDevice(info);
    TFiscalMemoryViewerModel model;
    model.SetDeviceInfo(info);
    model.PeriodicalReportGenerate(0, 0);
    const TMonoBitmap& report = model.Picture().Bitmap();
    if (report.IsEmpty()) {
        std::printf("the report was not generated\n");
        return 1;
    }
    const TSaved ten = SavePdf(QStringLiteral("Wygenerowany raport okresowy"), report,
                               bench.Dir.filePath(QStringLiteral("report.pdf")));
    const double expected = onePage.Seconds + (ten.Pages - 1) * perPage(tall[0]);
    std::printf("%d daily reports: picture %d x %d, PDF of %d pages in %.2f s (goal %.2f s, ratio %.2f): %s; "
                "one page and %d more at the time a page of %d pages: %.2f s (ratio %.2f)\n",
                TenYearFiscalMemory::DailyReportCount, report.Width(), report.Height(), ten.Pages, ten.Seconds,
                TenYearGoalSeconds, ten.Seconds / TenYearGoalSeconds,
                ten.Seconds <= TenYearGoalSeconds ? "within the goal" : "above the goal", ten.Pages - 1, tall[0].Pages,
                expected, expected > 0 ? ten.Seconds / expected : 0.0);
    return 0;
}
