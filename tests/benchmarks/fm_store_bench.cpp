// Loading and filtering a fiscal-memory record store of 100 000 records,
// beside a plain read of the same files. Loading and filtering must stay
// within three times the plain read.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DORM_BENCHMARKS=ON
//   cmake --build build-rel --target fm_store_bench && build-rel/tests/fm_store_bench

#include "device_model/FMRecordStore.h"
#include "support/FMRecordBuilder.h"
#include "support/FMStoreBuilder.h"
#include "support/FMSyntheticStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

// The number of records in both stores: the index-and-data store and the one-file-per-record
// store.
constexpr int RecordCount = 100000;

// indexFolder is filled when the store is first used; separateFolder only once a SeparateFiles
// benchmark runs, with separateCount 0 meaning not yet written.
struct Store {
    QTemporaryDir dir;
    QString indexFolder;
    QString separateFolder;
    int separateCount = 0;
};

Store& TheStore()
{
    // Built once, on the first call, and the same files then serve every benchmark and the final
    // check in main.
    static Store s = [] {
        Store st;
        st.indexFolder = st.dir.filePath(QStringLiteral("IndexAndData"));
        FMSyntheticStore::WriteIndexAndData(st.indexFolder, RecordCount, 50);
        return st;
    }();
    return s;
}

// One file per record: made on first use (100 000 small files).
void MakeSeparateFiles(Store& st)
{
    // Both separate-file benchmarks call this; the guard makes the second call return at once.
    if (st.separateCount)
        return;
    st.separateFolder = st.dir.filePath(QStringLiteral("SeparateFiles"));
    QDir().mkpath(st.separateFolder);
    const QByteArray receipt = FMRecordBuilder::MinimalRecord(20);
    // The date-like arguments are derived from n: for n = 45 000 they are 2020, 1, 5, 0, 0, 0, 0;
    // n = 100 000 gives 2021 as the first.
    for (int n = 1; n <= RecordCount; ++n)
        FMStoreBuilder::WriteFile(st.separateFolder + u'/' +
                                      FMStoreBuilder::RecordFileName(n, 2019 + n / 40000, 1 + n % 12, 1 + n % 28,
                                                                     n % 24, n % 60, n % 60, n % 1000, 20),
                                  FMStoreBuilder::RecordFile(20, n, receipt));
    // Set only after the last file is written.
    st.separateCount = RecordCount;
}

// The same filter is used by both filtering benchmarks and by the check in main: records from
// number 1000 on, from DateTime(2019, 2, 1) on, of sale and daily-report types only.
TFiscalMemoryViewerParameters Params()
{
    TFiscalMemoryViewerParameters p;
    p.UseFromRecordNumber = true;
    p.FromRecordNumber = 1000;
    p.UseFromDateAndTime = true;
    p.FromDateAndTime = FMStoreBuilder::DateTime(2019, 2, 1);
    p.RecordTypes = FMInfo().GetInt64MaskForSaleRecords() | FMInfo().GetInt64MaskForDailyReports();
    return p;
}

// The baseline: both store files read whole, with the byte count returned so that the reads are
// kept.
int64_t PlainRead(const QString& folder)
{
    int64_t total = 0;
    for (const char* name : {"FM.IDX", "FM.BIN"}) {
        QFile f(folder + u'/' + QLatin1String(name));
        f.open(QIODevice::ReadOnly);
        total += f.readAll().size();
    }
    return total;
}

// Returns how many records passed the filter, so the work cannot be optimized away.
int64_t LoadAndFilter(const QString& folder, const TFiscalMemoryViewerParameters& p)
{
    TFM fm(TFMStorageType::IndexAndData, folder);
    fm.LoadIndex();
    fm.Filter(&p);
    return fm.GetFilteredIndexCount();
}

void BM_PlainRead(benchmark::State& state)
{
    Store& st = TheStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainRead(st.indexFolder));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_LoadAndFilter(benchmark::State& state)
{
    Store& st = TheStore();
    const auto p = Params();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadAndFilter(st.indexFolder, p));
}
BENCHMARK(BM_LoadAndFilter)->Unit(benchmark::kMillisecond);

void BM_SeparateFilesPlainRead(benchmark::State& state)
{
    Store& st = TheStore();
    MakeSeparateFiles(st);
    for (auto _ : state) {
        int64_t total = 0;
        // NoSort spares sorting 100 000 names, which would add cost unrelated to reading.
        for (const QString& name : QDir(st.separateFolder).entryList(QDir::Files, QDir::NoSort)) {
            QFile f(st.separateFolder + u'/' + name);
            f.open(QIODevice::ReadOnly);
            total += f.readAll().size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_SeparateFilesPlainRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SeparateFilesFilter(benchmark::State& state)
{
    Store& st = TheStore();
    MakeSeparateFiles(st);
    const auto p = Params();
    for (auto _ : state) {
        // This storage type is filtered with no LoadIndex call before it.
        TFM fm(TFMStorageType::SeparateFiles, st.separateFolder);
        fm.Filter(&p);
        benchmark::DoNotOptimize(fm.GetFilteredIndexCount());
    }
}
BENCHMARK(BM_SeparateFilesFilter)->Unit(benchmark::kMillisecond)->Iterations(3);

// Returns the fastest run in milliseconds; 1e300 is replaced by the first run, and runs of 0
// return 1e300.
template <class F> double BestOf(int runs, F f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The limit: best of several runs, the files in the page cache for both.
    Store& st = TheStore();
    const auto p = Params();
    const double plain = BestOf(7, [&] { PlainRead(st.indexFolder); });
    int64_t passed = 0;
    // passed keeps the count from the last run; every run filters the same store with the same
    // parameters.
    const double load = BestOf(7, [&] { passed = LoadAndFilter(st.indexFolder, p); });
    const double ratio = load / plain;
    std::printf("%d records: plain read %.2f ms, load and filter %.2f ms (%lld passed), ratio %.2f (limit 3.00): %s\n",
                RecordCount, plain, load, static_cast<long long>(passed), ratio, ratio <= 3.0 ? "PASS" : "FAIL");
    // The exit code carries the verdict: plain 10 ms against load 31 ms gives a ratio of 3.1,
    // prints FAIL and exits with 1.
    return ratio <= 3.0 ? 0 : 1;
}
