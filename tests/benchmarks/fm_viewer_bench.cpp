// Opening and filtering a store of 1 000 000 fiscal-memory records in the
// viewer model (index loaded, list filtered, count caption written, first
// record shown), beside a plain read of the store's two files. The goal:
// within three times the plain read.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DORM_TESTS=OFF -DORM_BENCHMARKS=ON
//   cmake --build build-rel --target fm_viewer_bench && build-rel/tests/fm_viewer_bench

#include "common/SettingsStore.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordCatalogue.h"
#include "support/BenchmarkRatioReporter.h"
#include "support/FMSyntheticStore.h"
#include "viewers/FiscalMemoryViewerModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int RecordCount = 1000000;
const QString UniqueNumber = QStringLiteral("BEN12345678");

struct TStore {
    QTemporaryDir Dir;
    QString Config;
    QString Folder;
};

TStore& TheStore()
{
    static TStore s = [] {
        TStore st;
        st.Config = "StorageFolderName=" + st.Dir.path() + ";CreateLog=0;";
        st.Folder = st.Dir.path() + "/" + UniqueNumber + "/FMData";
        FMSyntheticStore::WriteIndexAndData(st.Folder, RecordCount, 500);
        return st;
    }();
    return s;
}

int64_t PlainRead()
{
    int64_t total = 0;
    for (const char* name : {"FM.IDX", "FM.BIN"}) {
        QFile f(TheStore().Folder + u'/' + QLatin1String(name));
        f.open(QIODevice::ReadOnly);
        total += f.readAll().size();
    }
    return total;
}

// The viewer opened on the store, then its list filtered to the daily reports.
int64_t OpenAndFilter()
{
    TDeviceInfo info(TheStore().Config);
    info.SetNumerUnikatowy(UniqueNumber);
    info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    TFiscalMemoryViewerModel viewer;
    viewer.SetDeviceInfo(info);
    viewer.ShowDailyReportsOnly();
    return viewer.ListedCount();
}

void BM_PlainRead(benchmark::State& state)
{
    TheStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainRead());
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_ViewerOpenAndFilter(benchmark::State& state)
{
    TheStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenAndFilter());
}
BENCHMARK(BM_ViewerOpenAndFilter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    AppServices::SetConfigStringProvider([] { return TheStore().Config; });
    benchmark::Initialize(&argc, argv);
    TBenchmarkRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double plain = reporter.Times["BM_PlainRead"];
    const double viewer = reporter.Times["BM_ViewerOpenAndFilter"];
    if (plain <= 0 || viewer <= 0)
        return 0;
    const double ratio = viewer / plain;
    std::printf("%d records: plain read %.2f ms, viewer open and filter %.2f ms (%lld daily reports), ratio %.2f "
                "(goal 3.00): %s\n",
                RecordCount, plain, viewer, static_cast<long long>(OpenAndFilter()), ratio,
                ratio <= 3.0 ? "within the goal" : "above the goal");
    return 0;
}
