// A periodical report over a ten-year device (3 650 daily reports) in the
// fiscal-memory viewer as the user meets it: the range confirmed, every
// record listed, the records collected, the printout built and drawn under
// the progress window, the window painted. It prints the time until the
// report is shown against the goal of 5 s, and the growth of the program's
// peak memory against twice the picture's 1-bit size, beside the time of
// drawing the same lines alone (the reference measured in the same run).
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DORM_TESTS=OFF -DORM_BENCHMARKS=ON
//   cmake --build build-rel --target periodical_report_bench && build-rel/tests/periodical_report_bench

#include "common/SettingsStore.h"
#include "device_model/FMRecordStore.h"
#include "support/ProcessMemory.h"
#include "support/TenYearBenchmark.h"
#include "viewers/PrintoutLinesPicture.h"
#include "viewers/gui/FiscalMemoryViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

constexpr int DailyReportCount = TenYearFiscalMemory::DailyReportCount;
constexpr double TimeGoalSeconds = 5.0;

} // namespace

int main(int argc, char** argv)
{
    TBenchmarkApp bench(argc, argv);
    TDeviceInfo info(bench.Config);
    SetUpTenYearDevice(info);

    TFiscalMemoryViewer viewer(std::make_unique<TMemorySettingsStore>());
    viewer.resize(1028, 557);
    viewer.SetDeviceInfo(info);
    viewer.show();
    QApplication::processEvents();

    const bool peakKnown = ProcessMemory::ResetPeak();
    const int64_t before = ProcessMemory::StatusKilobytes("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    viewer.ActionPeriodicalReportGenerateExecute();
    QApplication::processEvents();
    viewer.repaint();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const int64_t peak = ProcessMemory::StatusKilobytes("VmHWM:");

    const TMonoBitmap& picture = viewer.Model().Picture().Bitmap();
    const TPrintoutLines& lines = viewer.Model().PrintoutLines();
    if (picture.IsEmpty() || viewer.Model().PrintoutTabCaption() != QStringLiteral("Raport okresowy")) {
        std::printf("the report was not shown\n");
        return 1;
    }
    // The reference: drawing the same lines alone, without a window.
    timer.restart();
    const TMonoBitmap again = DrawPrintoutLines(lines);
    const double drawSeconds = timer.nsecsElapsed() / 1e9;

    const double pictureMB = static_cast<double>(picture.ByteSize()) / (1024.0 * 1024.0);
    std::printf("%d daily reports: %lld lines, picture %d x %d pixels, %.1f MB as bits%s\n", DailyReportCount,
                static_cast<long long>(lines.size()), picture.Width(), picture.Height(), pictureMB,
                again == picture ? "" : " (a second drawing differs!)");
    std::printf("report shown in %.2f s (goal %.2f s, ratio %.2f): %s; drawing alone %.2f s (ratio %.2f)\n", seconds,
                TimeGoalSeconds, seconds / TimeGoalSeconds,
                seconds <= TimeGoalSeconds ? "within the goal" : "above the goal", drawSeconds,
                drawSeconds > 0 ? seconds / drawSeconds : 0.0);
    if (!peakKnown || before < 0 || peak < 0) {
        std::printf("peak memory: not measurable here (/proc/self/clear_refs)\n");
        return 0;
    }
    const double grownMB = static_cast<double>(peak - before) / 1024.0;
    std::printf("peak memory %.1f MB before, %.1f MB at the peak: grew by %.1f MB (goal %.1f MB = 2 x the picture, "
                "ratio %.2f): %s\n",
                before / 1024.0, peak / 1024.0, grownMB, 2 * pictureMB, grownMB / (2 * pictureMB),
                grownMB <= 2 * pictureMB ? "within the goal" : "above the goal");
    return 0;
}
