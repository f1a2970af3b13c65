// Throughput of our CRC-32 and ZDecompress next to plain zlib calls on the
// same 64 MiB buffer; prints the ratio (ours / zlib, time) at the end.
#include "common/Checksums.h"
#include "common/Conversions.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <zlib.h>

namespace {

// 64 << 20 is 67,108,864 bytes, which is 64 MiB.
constexpr qsizetype BufferSize = qsizetype(64) << 20;

// Text-like data: compresses about as well as device documents do.
const QByteArray& Plain()
{
    // The fixed seed makes every run benchmark the same bytes, so results from different runs can
    // be compared.
    static const QByteArray data = [] {
        std::mt19937 rng(12345);
        static const char* words[] = {"{\"nrUnik\":", "\"2024-01-05T10:20:30.123Z\"", ",", "\"kwota\":",
                                      "12345,", "\"PLN\"", "}\r\n", " ", "\"naz\":\"Bu\\u0142ka\"", "0"};
        QByteArray d;
        d.reserve(BufferSize);
        // Each step appends one of the ten words and one digit, so the buffer can overshoot
        // BufferSize; truncate cuts it back to exactly 64 MiB.
        while (d.size() < BufferSize) {
            d += words[rng() % 10];
            d += static_cast<char>('0' + rng() % 10);
        }
        d.truncate(BufferSize);
        return d;
    }();
    return data;
}

const QByteArray& Compressed()
{
    // Compressed once at level 6. compressBound gives zlib's worst-case output size for the
    // buffer, and the buffer is then shrunk to the size compress2 reports.
    static const QByteArray data = [] {
        const QByteArray& in = Plain();
        uLongf size = compressBound(static_cast<uLong>(in.size()));
        QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.constData()),
                  static_cast<uLong>(in.size()), 6);
        out.resize(static_cast<qsizetype>(size));
        return out;
    }();
    return data;
}

void BM_CRC32_Ours(benchmark::State& state)
{
    const QByteArray& d = Plain();
    // DoNotOptimize keeps the checksum alive, so the call cannot be optimized away.
    for (auto _ : state)
        benchmark::DoNotOptimize(BufferCRC32(d.constData(), d.size()));
    // Counting the bytes makes the library report throughput as well as time.
    state.SetBytesProcessed(state.iterations() * d.size());
}

void BM_CRC32_Zlib(benchmark::State& state)
{
    const QByteArray& d = Plain();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(d.constData()), static_cast<uInt>(d.size())));
    state.SetBytesProcessed(state.iterations() * d.size());
}

void BM_ZDecompress_Ours(benchmark::State& state)
{
    const QByteArray& z = Compressed();
    for (auto _ : state) {
        QByteArray out = TConverter::ZDecompress(z, true, true, false);
        benchmark::DoNotOptimize(out.data());
    }
    // Both decompression benchmarks count the decompressed size, so their throughputs measure the
    // same thing.
    state.SetBytesProcessed(state.iterations() * Plain().size());
}

void BM_ZDecompress_Zlib(benchmark::State& state)
{
    // Plain zlib, told the exact size up front (the best case for zlib).
    const QByteArray& z = Compressed();
    for (auto _ : state) {
        // The output buffer is allocated inside the loop, so its cost is timed just as it is in
        // our benchmark.
        QByteArray out(Plain().size(), Qt::Uninitialized);
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(z.constData()),
                       static_cast<uLong>(z.size())) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * Plain().size());
}

// MinTime is in seconds; the slower decompression benchmarks get 2 s each.
BENCHMARK(BM_CRC32_Ours)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CRC32_Zlib)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ZDecompress_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZDecompress_Zlib)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Console output plus the mean time per iteration of every benchmark.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Only per-iteration runs that completed without error are recorded, so aggregate runs do not
    // overwrite them; the key is cut at '/', so "BM_x/min_time:2.000" becomes "BM_x".
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.iterations > 0 && !r.error_occurred && r.run_type == Run::RT_Iteration) {
                // "BM_x/min_time:..." -> "BM_x"
                const std::string name = r.benchmark_name();
                // The adjusted time is in the benchmark's unit, which is milliseconds for all
                // four, so the ratios mix no units.
                Times[name.substr(0, name.find('/'))] = r.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Generating and compressing the buffers here keeps that work out of the first benchmark's
    // timing.
    Plain();
    Compressed();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A line is printed only when both benchmarks ran and zlib's time is positive. For example, 11
    // ms against 10 ms gives 1.100, which counts as "yes", while 11.5 ms gives 1.150, which counts
    // as "NO".
    auto ratio = [&](const char* ours, const char* zlib) {
        const auto a = reporter.Times.find(ours), b = reporter.Times.find(zlib);
        if (a != reporter.Times.end() && b != reporter.Times.end() && b->second > 0)
            std::printf("%-22s ours/zlib time ratio: %.3f (within 10%%: %s)\n", ours, a->second / b->second,
                        a->second <= b->second * 1.10 ? "yes" : "NO");
    };
    ratio("BM_CRC32_Ours", "BM_CRC32_Zlib");
    ratio("BM_ZDecompress_Ours", "BM_ZDecompress_Zlib");
    benchmark::Shutdown();
    // The exit code is 0 whatever the ratios are; the verdict appears only in the printed text.
    return 0;
}
