// Opening an index-and-data document store of 1 000 000 documents and listing
// the first one, next to a plain read of its "PM.IDX" into memory; prints the
// ratio (store / plain read, time) at the end.
#include "protected_memory/PM.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Ids run from 1 to 1 000 000, and the opening benchmark checks that the filtered count equals
// this number.
constexpr int64_t DocumentCount = 1000000;

// The store is written once, directly in its file formats.
const QString& StoreFolder()
{
    // Being static, the folder lives until the program exits, so both benchmarks share one store.
    static QTemporaryDir dir;
    // The lambda runs only on the first call; main makes that call before the benchmarks, so
    // writing the store is never timed.
    static const QString folder = [] {
        const QString f = dir.path() + QStringLiteral("/PMData/");
        QDir().mkpath(f);
        QFile idx(f + QStringLiteral("PM.IDX"));
        QFile bin(f + QStringLiteral("PM.BIN"));
        if (!idx.open(QIODevice::WriteOnly) || !bin.open(QIODevice::WriteOnly))
            std::abort();
        QByteArray idxBlock, binBlock;
        int64_t offset = 0;
        for (int64_t i = 0; i < DocumentCount; ++i) {
            const QByteArray jpk = "{\"naglowek\":{\"nrUnik\":\"ABC12345678\"},\"content\":[{\"paragon\":{\"nrDok\":" +
                                   QByteArray::number(i) + "}}]}\r\n";
            TPMIndexItemRec r;
            r.JPKId = i + 1;
            // One document a minute from serial day 45000; for example, i = 1440 gives 45001.0.
            r.DateAndTime = 45000 + double(i) / 1440;
            r.DocumentType = 2;
            r.JPKOffset = offset;
            r.JPKSize = int32_t(jpk.size());
            // PM.BIN receives only the JSON, so the JWS, printout and metadata offsets all point
            // just past it.
            r.JWSOffset = r.PRNOffset = r.MTDOffset = offset + jpk.size();
            offset += jpk.size();
            idxBlock += r.ToBytes();
            binBlock += jpk;
            // Both buffers are flushed once the index buffer passes 8 MiB (8 388 608 bytes). The
            // remainders are written after the loop.
            if (idxBlock.size() > (8 << 20)) {
                idx.write(idxBlock);
                bin.write(binBlock);
                idxBlock.clear();
                binBlock.clear();
            }
        }
        idx.write(idxBlock);
        bin.write(binBlock);
        return f;
    }();
    return folder;
}

// A function-local static, shared by the benchmarks that fill it and by main, which prints from
// it.
std::map<std::string, double>& Times()
{
    static std::map<std::string, double> t;
    return t;
}

void Note(benchmark::State& state, const char* name, double seconds)
{
    // The average seconds per iteration, which main compares between the two benchmarks.
    Times()[name] = seconds / double(state.iterations());
}

// Times the whole opening path: building the store object, loading the index, showing all
// documents, and fetching the first document's description and JSON.
void BM_OpenStoreAndListFirst(benchmark::State& state)
{
    const QString folder = StoreFolder();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TPM pm(TPMStorageType::IndexAndData, folder);
        pm.LoadIndex();
        // All documents pass an empty filter.
        pm.LoadedIndex()->ShowAll();
        QString first = pm.GetDescription(0);
        QStringList jpk;
        pm.LoadJPK(0, jpk);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(jpk);
        // A filtered count other than one million marks the run with an error.
        if (pm.GetFilteredIndexCount() != DocumentCount)
            state.SkipWithError("wrong count");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Note(state, "store", total);
}
BENCHMARK(BM_OpenStoreAndListFirst)->Unit(benchmark::kMillisecond);

void BM_PlainReadOfIndexFile(benchmark::State& state)
{
    const QString file = StoreFolder() + QStringLiteral("PM.IDX");
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        QByteArray all = f.readAll();
        benchmark::DoNotOptimize(all);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Note(state, "plain", total);
}
BENCHMARK(BM_PlainReadOfIndexFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Writes the store before any benchmark starts, so its creation stays outside all timed loops.
    StoreFolder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Times().count("store") && Times().count("plain"))
        std::printf("open store of %lld documents and list the first: %.1f ms; plain read of PM.IDX: %.1f ms; "
                    "ratio %.2f\n",
                    static_cast<long long>(DocumentCount), Times()["store"] * 1e3, Times()["plain"] * 1e3,
                    Times()["store"] / Times()["plain"]);
    return 0;
}
