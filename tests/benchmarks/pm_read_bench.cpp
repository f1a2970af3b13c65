// Reading protected-memory documents from the test device on a
// pseudo-terminal paced at 115 200 baud, in stream mode and in document mode.
// Prints the rate of bytes on the line during each read beside the line rate
// measured in the same run (one long answer of the same device) and the
// nominal line rate (goal: at least 90 %), and the rate of storing documents
// in an index-and-data store beside a plain write of the same bytes.
// The number of documents is ORM_BENCH_DOCUMENTS (default 10 000).
#include "common/ProgressInfo.h"
#include "device_link/Communication.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "support/BenchmarkRatioReporter.h"
#include "support/TestDeviceProtectedMemory.h"
#include "support/TestDeviceServer.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// The test device's pseudo-terminal is paced at this rate, and the same speed is written into the
// channel's configuration below.
constexpr int Baud = 115200;
// With 8 data bits, no parity and 1 stop bit, each byte takes a start bit as well, so 115 200 baud
// gives 11 520 bytes per second.
constexpr double LineRate = Baud / 10.0; // bytes per second, 10 bits a byte
// Filled in by BM_Read115200 and read by main after the benchmarks have run; they stay 0 when that
// benchmark is filtered out, and main then skips the percentages.
double ReferenceRate = 0;
double StreamRate = 0;
double DocumentRate = 0;

// Any value that atoi cannot turn into a positive number, such as "abc", "0" or "-5", falls back
// to 10 000.
int DocumentCount()
{
    const char* n = std::getenv("ORM_BENCH_DOCUMENTS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 10000;
}

// The same document list feeds both the read benchmark and the two store benchmarks, with 50
// documents per daily report.
QList<TTestDeviceProtectedMemory::TDocument> Documents()
{
    QList<TTestDeviceProtectedMemory::TDocument> docs =
        TTestDeviceProtectedMemory::MakeDocuments(DocumentCount(), QStringLiteral("ABC1234567890"), 50);
    for (auto& d : docs)
        d.PRN.truncate(240); // four printout records
    return docs;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A progress view that shows nothing and never reports a cancel request, so the reader runs to the
// end without a visible window.
class TQuietProgressView final : public IProgressView {
public:
    void ShowProgress(int, const QString&, const QString&) override {}
    void SetImageIndex(int) override {}
    void SetMainText(const QString&) override {}
    void SetSubText(const QString&) override {}
    int BarFullWidth() const override { return 500; }
    int BarWidth() const override { return 0; }
    void SetBarWidth(int) override {}
    bool TakeCancelRequest() override { return false; }
};

// range(0) chooses the mode: 1 reads in stream mode and 0 in document mode. Both modes use 60 KiB
// portions over the same paced pseudo-terminal.
void BM_Read115200(benchmark::State& state)
{
    const bool stream = state.range(0) != 0;
    AppServices::SetProgressViewFactory([] { return std::make_unique<TQuietProgressView>(); });
    QTemporaryDir tmp;
    auto device = std::make_shared<TTestDevice>();
    TTestDeviceProtectedMemory pm;
    pm.SetDocuments(Documents());
    pm.StreamPortionSize = 60 * 1024;
    pm.DocumentPortionSize = 60 * 1024;
    pm.Install(*device);
    // The "REF" answer is one 60 KiB block, the same size as the portions set above, and its
    // transfer time gives the measured line rate.
    const QByteArray block(60 * 1024, 'R');
    device->AddHandler("REF", [block](const QByteArray&) { return TTestDevice::TAnswer::Data(block); });
    TTestDeviceServer server(device, Baud);
    TCommunication channel;
    channel.SetConfigString(QStringLiteral("PortName=%1;DataBits=8;Speed=115200;Parity=N;StopBits=1;FlowControl=N;"
                                           "ReadTimeout=3000;WriteTimeout=1000;StorageFolderName=%2;")
                                .arg(server.ServeOnPseudoTerminal(), tmp.path()));
    channel.Open();
    // The device information is set from the test device's own memory (unique number, daily report
    // count, last document id), so it agrees with what the device holds.
    TDeviceInfo info(channel.ConfigString());
    info.SetNumerUnikatowy(QStringLiteral("ABC1234567890"));
    info.SetLiczbaRaportowDobowych(pm.DailyReportCount());
    info.SetOstatniJPKID(pm.Documents().size());
    for (auto _ : state) {
        TFiscalPrinterDataReader ref(&channel, &info);
        auto start = std::chrono::steady_clock::now();
        // The byte counter is reset so that ReadBytesCount covers only the REF exchange. For
        // example, 61 440 bytes in 5.4 s gives about 11 378 B/s.
        channel.ResetStatistics();
        QByteArray answer;
        ref.SendCommand("REF");
        ref.ReadResponse(answer);
        ReferenceRate = channel.ReadBytesCount() / Seconds(start);

        TProtectedMemoryReaderParameters p(&info);
        p.StreamMode = stream;
        TProtectedMemoryReader reader(&channel, &info, &p, QString(), false);
        start = std::chrono::steady_clock::now();
        if (!reader.Execute())
            state.SkipWithError("read failed");
        const double s = Seconds(start);
        (stream ? StreamRate : DocumentRate) = channel.ReadBytesCount() / s;
        // With manual time, only the reader's Execute is reported; the REF exchange before it is
        // left out.
        state.SetIterationTime(s);
    }
}
// Stream mode runs first, then document mode, each for a single iteration, because one read of the
// whole memory at line rate takes seconds.
BENCHMARK(BM_Read115200)->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The stored parts of the documents.
struct TParts {
    // The parts that get stored: the JSON as the JPK part, the shortened printout, and the
    // metadata. No JWS part is kept.
    QByteArray JPK, PRN, MTD;
};
QList<TParts> StoredParts()
{
    QList<TParts> out;
    for (const auto& d : Documents())
        out.append({d.JSON, d.PRN, d.MTD});
    return out;
}

// Each iteration builds a fresh store. Ids run from 1, and the times advance one second per id, so
// id 86 400 falls on 45353.0. The index is sorted and saved once, after all the appends.
void BM_StoreDocuments(benchmark::State& state)
{
    const QList<TParts> parts = StoredParts();
    for (auto _ : state) {
        QTemporaryDir tmp;
        TPM store(TPMStorageType::IndexAndData, tmp.path());
        int64_t id = 0;
        for (const TParts& p : parts) {
            ++id;
            store.Append(id, 45352.0 + id / 86400.0, 2, p.JPK, QByteArray(), p.PRN, p.MTD, false);
        }
        store.SortAndSaveIndex();
    }
}
BENCHMARK(BM_StoreDocuments)->Unit(benchmark::kMillisecond);

// The same bytes in the same order, written into one file; main uses this time as the baseline for
// the storing ratio.
void BM_PlainWrite(benchmark::State& state)
{
    const QList<TParts> parts = StoredParts();
    for (auto _ : state) {
        QTemporaryDir tmp;
        QFile f(tmp.path() + "/plain.bin");
        f.open(QIODevice::WriteOnly);
        for (const TParts& p : parts) {
            f.write(p.JPK);
            f.write(p.PRN);
            f.write(p.MTD);
        }
        f.close();
    }
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The reporter collects each benchmark's time by name into Times, which is read below for the
    // ratio.
    TBenchmarkRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nDocuments: %d\n", DocumentCount());
    std::printf("Line rate: nominal %.0f B/s, measured %.0f B/s (one long answer)\n", LineRate, ReferenceRate);
    if (ReferenceRate > 0) {
        std::printf("Stream mode:   %.0f B/s = %.1f %% of the measured line rate\n", StreamRate,
                    100 * StreamRate / ReferenceRate);
        std::printf("Document mode: %.0f B/s = %.1f %% of the measured line rate\n", DocumentRate,
                    100 * DocumentRate / ReferenceRate);
    }
    const auto store = reporter.Times.find("BM_StoreDocuments");
    const auto plain = reporter.Times.find("BM_PlainWrite");
    // The ratio is printed only when both benchmarks ran, for example when neither was excluded by
    // --benchmark_filter.
    if (store != reporter.Times.end() && plain != reporter.Times.end() && store->second > 0)
        std::printf("Storing documents: %.2f x the time of a plain write of the same bytes\n",
                    store->second / plain->second);
    benchmark::Shutdown();
    return 0;
}
