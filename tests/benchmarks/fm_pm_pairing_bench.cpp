// Both pairing commands over ten years of a device (3 650 daily reports and
// two receipts a day on each side), beside a plain read of both stores
// (every record and every document's JPK loaded once). The goal: each command
// within one second.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DORM_TESTS=OFF -DORM_BENCHMARKS=ON
//   cmake --build build-rel --target fm_pm_pairing_bench && build-rel/tests/fm_pm_pairing_bench

#include "common/ConfigString.h"
#include "common/SettingsStore.h"
#include "device_model/FMRecordStore.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMFilter.h"
#include "protected_memory/PMViewerParameters.h"
#include "support/BenchmarkRatioReporter.h"
#include "support/PairedMemories.h"
#include "support/RecordingServices.h"
#include "viewers/FMPMPairing.h"
#include "viewers/FiscalMemoryViewerModel.h"
#include "viewers/ProtectedMemoryViewerModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Each day adds three entries (two receipts and one daily report), so 3650 days give 10 950
// entries: 7 300 receipts and 3 650 daily reports.
constexpr int Days = 3650;

// One synthetic device shared by all three benchmarks: the temporary folder is the storage root,
// and the two settings stores feed the protected-memory viewer; FM and PM are rebuilt by Open for
// each iteration.
struct TDevice {
    QTemporaryDir Dir;
    QString Config;
    std::unique_ptr<TDeviceInfo> Info;
    TMemorySettingsStore ViewerStore;
    TMemorySettingsStore MainStore;
    std::unique_ptr<TFiscalMemoryViewerModel> FM;
    std::unique_ptr<TProtectedMemoryViewerModel> PM;
};

TDevice& Device()
{
    // The static initializer writes the whole history once, on the first call, and that call comes
    // before each benchmark's timed loop, so the write is never measured.
    static TDevice d = [] {
        TDevice dev;
        dev.Config = "StorageFolderName=" + dev.Dir.path() + ";CreateLog=0;";
        // The provider captures a copy of the config string, so it does not refer to the local
        // dev; it is set before TDeviceInfo is built from that config.
        AppServices::SetConfigStringProvider([c = dev.Config] { return c; });
        dev.Info = std::make_unique<TDeviceInfo>(dev.Config);
        dev.Info->SetNumerUnikatowy(QStringLiteral("ABC12345678"));
        std::vector<PairedMemories::TEntry> entries;
        for (int day = 1; day <= Days; ++day) {
            // The second value runs without gaps across days: day 1 gives 10002 and 10003, day 2
            // gives 10004 and 10005; daily reports take the day number itself.
            entries.push_back({PairedMemories::TEntry::Receipt, 10000 + 2 * day, 31 + day, 9});
            entries.push_back({PairedMemories::TEntry::Receipt, 10001 + 2 * day, 31 + day, 10});
            entries.push_back({PairedMemories::TEntry::DailyReport, day, 31 + day, 23});
        }
        PairedMemories::Write(*dev.Info, entries);
        return dev;
    }();
    return d;
}

// Builds fresh models for each run, so nothing loaded by an earlier run is reused; the chooser is
// set again because the previous FM model is destroyed on reassignment.
void Open(TDevice& d)
{
    d.FM = std::make_unique<TFiscalMemoryViewerModel>();
    d.FM->SetDeviceInfo(*d.Info);
    d.PM = std::make_unique<TProtectedMemoryViewerModel>(d.ViewerStore, d.MainStore);
    d.PM->SetDeviceInfo(*d.Info);
    // The chooser ignores both arguments and always hands the pairing code this run's FM model.
    FMPMPairing::SetViewerChooser([fm = d.FM.get()](const QString&, const QString&) { return fm; });
}

// The reference for both commands: every filtered FM record's binary data and the first JPK line
// of every filtered PM document, summed so that the loads cannot be dropped.
void PlainRead(benchmark::State& state)
{
    TDevice& d = Device();
    for (auto _ : state) {
        TFM fm(TFMStorageType::IndexAndData, d.Info->GetFiscalMemoryStorageFolder(false));
        fm.LoadIndex();
        fm.Filter(nullptr);
        int64_t bytes = 0;
        for (int64_t i = 0; i < fm.GetFilteredIndexCount(); ++i)
            bytes += fm.LoadObject(i)->BinaryData().size();
        TPM pm(TPMStorageType::IndexAndData, d.Info->GetProtectedMemoryStorageFolder(false));
        pm.LoadIndex();
        TPMFilter::Filter(pm, TProtectedMemoryViewerParameters());
        QStringList lines;
        for (int64_t i = 0; i < pm.GetFilteredIndexCount(); ++i) {
            pm.LoadJPK(i, lines);
            // value(0) yields an empty string when LoadJPK left no lines, so such a document adds
            // 0.
            bytes += lines.value(0).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void CheckSigns(benchmark::State& state)
{
    TDevice& d = Device();
    TRecordingServicesScope services;
    for (auto _ : state) {
        // Opening the models is setup, not pairing, so it runs with the timer paused.
        state.PauseTiming();
        Open(d);
        state.ResumeTiming();
        FMPMPairing::CheckSigns(*d.PM);
    }
    // Success is judged after the loop by an Info dialog having been recorded; otherwise the
    // Warning texts are joined, with CRLF turned into spaces, into the error.
    if (services.Dialogs->Texts("Info").isEmpty())
        state.SkipWithError(("the memories did not agree: " + services.Dialogs->Texts("Warning").join(' ').replace(QStringLiteral("\r\n"), QStringLiteral(" "))).toStdString().c_str());
}

void CompareDailyReports(benchmark::State& state)
{
    TDevice& d = Device();
    TRecordingServicesScope services;
    for (auto _ : state) {
        state.PauseTiming();
        Open(d);
        state.ResumeTiming();
        FMPMPairing::CompareDailyReports(*d.PM);
    }
    if (services.Dialogs->Texts("Info").isEmpty())
        state.SkipWithError("the daily reports did not agree");
}

// A fixed three iterations, because each run covers the full ten-year history.
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CheckSigns)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CompareDailyReports)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // TZ is set before anything reads times, so local-time conversions give the same results on
    // every machine.
    qputenv("TZ", "UTC");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TBenchmarkRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.Times["PlainRead"];
    for (const char* name : {"CheckSigns", "CompareDailyReports"}) {
        const double t = reporter.Times[name];
        // The plain > 0 guard keeps the ratio at 0.0 when PlainRead has no time, instead of
        // dividing by zero.
        std::printf("%s: %.0f ms, %.2fx the plain read of both stores (%.0f ms); goal under 1000 ms: %s\n", name, t,
                    plain > 0 ? t / plain : 0.0, plain, t < 1000 ? "met" : "NOT met");
    }
    benchmark::Shutdown();
    return 0;
}
