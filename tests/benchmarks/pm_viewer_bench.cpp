// Opening the protected-memory viewer on a device folder of 1 000 000
// documents (printout-graphics folder present, so nothing is extracted) up to
// its first screen: the list filled, the first document shown and the texts
// of the rows a list shows made; next to a plain read of its "PM.IDX" into
// memory. Prints both times and their ratio at the end; the first screen
// must come within 1 s.
#include "benchmarks/ManyFilesStore.h"
#include "common/SettingsStore.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMIndex.h"
#include "rendering/Fonts.h"
#include "viewers/ProtectedMemoryViewerModel.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int64_t DocumentCount = 1000000;
constexpr int RowsOnScreen = 40;

QTemporaryDir& Root()
{
    static QTemporaryDir dir;
    return dir;
}

QString Config()
{
    return QStringLiteral("StorageFolderName=%1;").arg(Root().path());
}

std::unique_ptr<TDeviceInfo> Device()
{
    auto device = std::make_unique<TDeviceInfo>(Config());
    device->SetNumerUnikatowy(QStringLiteral("ABC12345678"));
    device->SetIloscZnakowWLiniiMax(54);
    return device;
}

// The store is written once, directly in its file formats; every document
// carries a printout of two records.
const QString& StoreFolder()
{
    static const QString folder = [] {
        const QString f = Device()->GetProtectedMemoryStorageFolder(true);
        QDir().mkpath(Device()->GetPrintoutGraphicsFolder(false));
        QFile idx(f + QStringLiteral("PM.IDX"));
        QFile bin(f + QStringLiteral("PM.BIN"));
        if (!idx.open(QIODevice::WriteOnly) || !bin.open(QIODevice::WriteOnly))
            std::abort();
        QByteArray prn;
        for (const char* line : {"PARAGON FISKALNY", "SUMA PLN 1,00"}) {
            QByteArray record("\x40\0\0\0\x2A\0", 6);
            record += QByteArray(line).leftJustified(54, ' ');
            prn += record;
        }
        QByteArray idxBlock, binBlock;
        int64_t offset = 0;
        for (int64_t i = 0; i < DocumentCount; ++i) {
            const QByteArray jpk = "{\"content\":[{\"paragon\":{\"nrDok\":" + QByteArray::number(i) + "}}]}\r\n";
            const TPMIndexItemRec r = ManyFilesStore::DocumentRecord(i, offset, jpk.size(), prn.size());
            idxBlock += r.ToBytes();
            binBlock += jpk + prn;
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

std::map<std::string, double>& Times()
{
    static std::map<std::string, double> t;
    return t;
}

void BM_ViewerFirstScreen(benchmark::State& state)
{
    StoreFolder();
    const auto device = Device();
    double total = 0;
    for (auto _ : state) {
        TMemorySettingsStore viewerStore;
        TMemorySettingsStore mainStore;
        const auto start = std::chrono::steady_clock::now();
        TProtectedMemoryViewerModel model(viewerStore, mainStore);
        model.SetDeviceInfo(*device);
        for (int row = 0; row < RowsOnScreen; ++row)
            benchmark::DoNotOptimize(model.ListModel().index(row).data().toString());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (model.DocumentCount() != DocumentCount || !model.PrintoutVisible())
            state.SkipWithError("wrong first screen");
        if (model.ListModel().TextsMade() > RowsOnScreen)
            state.SkipWithError("texts made for rows not shown");
    }
    Times()["viewer"] = total / double(state.iterations());
}
BENCHMARK(BM_ViewerFirstScreen)->Unit(benchmark::kMillisecond);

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
    Times()["plain"] = total / double(state.iterations());
}
BENCHMARK(BM_PlainReadOfIndexFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    LoadFonts();
    // The viewer's copy of the device information takes the configuration
    // string in force: the storage folder of this run.
    AppServices::SetConfigStringProvider([] { return Config(); });
    benchmark::Initialize(&argc, argv);
    StoreFolder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Times().count("viewer") && Times().count("plain"))
        std::printf("viewer's first screen over %lld documents: %.1f ms (%s 1 s); plain read of PM.IDX: %.1f ms; "
                    "ratio %.2f\n",
                    static_cast<long long>(DocumentCount), Times()["viewer"] * 1e3,
                    Times()["viewer"] < 1.0 ? "within" : "NOT within", Times()["plain"] * 1e3,
                    Times()["viewer"] / Times()["plain"]);
    FreeFonts();
    return 0;
}
