// Reading a fiscal-memory image in stream mode from the test device paced at
// 115 200 baud, on a pseudo-terminal and on loopback TCP. Prints, per
// transport, the rate of bytes on the line beside the line rate measured in
// the same run on the same transport (one long answer of the same device)
// and the nominal line rate; the goal is at least 90 % of the line rate end
// to end: from the first request until the store is complete ("FM.bin"
// written and the image walked into records). The rate up to the last
// portion taken is printed beside it.
#include "common/ProgressInfo.h"
#include "device_link/Communication.h"
#include "device_link/FiscalPrinterDataReader.h"
#include "device_link/FiscalPrinterFMReader.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordCatalogue.h"
#include "support/FMRecordBuilder.h"
#include "support/TestDeviceFiscalMemory.h"
#include "support/TestDeviceServer.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

constexpr int Baud = 115200;
constexpr double LineRate = Baud / 10.0; // bytes per second, 10 bits a byte

QString SerialConfig(const QString& pts, const QString& storage)
{
    return QStringLiteral("PortName=%1;DataBits=8;Speed=115200;Parity=N;StopBits=1;FlowControl=N;"
                          "ReadTimeout=3000;WriteTimeout=1000;StorageFolderName=%2;")
        .arg(pts, storage);
}

QString TCPConfig(int port, const QString& storage)
{
    return QStringLiteral("PortName=TCP/IP;Host=127.0.0.1;Port=%1;ConnectionTimeout=1000;TCPIPTimeout=3000;"
                          "StorageFolderName=%2;")
        .arg(port)
        .arg(storage);
}

struct TFigures {
    double ReferenceRate = 0;
    double EndToEndRate = 0;
    double TransferRate = 0;
    double ImageRate = 0;
    double RoundTrip = 0;
    double Tail = 0; // seconds from the last portion to the store complete
};
TFigures Figures[2]; // pseudo-terminal, TCP

// A progress window that notes when the last portion of the read was shown:
// the end of the line time (saving and walking the image come after it).
std::chrono::steady_clock::time_point LastPortionShown;
class TTimingProgressView final : public IProgressView {
public:
    void ShowProgress(int, const QString&, const QString&) override {}
    void SetImageIndex(int) override {}
    void SetMainText(const QString& text) override
    {
        if (text.startsWith(QString::fromUtf8("Odczyt rekordów")))
            LastPortionShown = std::chrono::steady_clock::now();
    }
    void SetSubText(const QString&) override {}
    int BarFullWidth() const override { return 500; }
    int BarWidth() const override { return 0; }
    void SetBarWidth(int) override {}
    bool TakeCancelRequest() override { return false; }
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StreamRead115200(benchmark::State& state)
{
    const bool tcp = state.range(0) != 0;
    TFigures& f = Figures[tcp ? 1 : 0];
    AppServices::SetProgressViewFactory([] { return std::make_unique<TTimingProgressView>(); });
    QTemporaryDir tmp;
    auto device = std::make_shared<TTestDevice>();
    TTestDeviceFiscalMemory fm(512);
    for (int i = 0; i < FMInfo().Count(); ++i) {
        const TFMRecordInfo* kind = FMInfo().Item(i);
        if (kind->RecordType() != TFMRecordType::Unknown)
            fm.Add(kind->ID(), FMRecordBuilder::MinimalRecord(kind->ID()));
    }
    // Chip contents that do not compress, after the records.
    std::mt19937 random(5);
    QByteArray noise(96 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    fm.PutData(uint32_t(fm.ImageBytes().size() + 64), noise);
    fm.Install(*device);
    // The reference: one answer of the same size as a portion, many times.
    const QByteArray block(60 * 1024, 'R');
    device->AddHandler("REF", [block](const QByteArray&) { return TTestDevice::TAnswer::Data(block); });
    device->AddHandler("PING", [](const QByteArray&) { return TTestDevice::TAnswer::Data("PONG"); });

    TTestDeviceServer server(device, Baud);
    TCommunication channel;
    channel.SetConfigString(tcp ? TCPConfig(server.ServeOnLoopback(), tmp.path())
                                : SerialConfig(server.ServeOnPseudoTerminal(), tmp.path()));
    channel.Open();
    TDeviceInfo info(channel.ConfigString());
    info.SetNumerUnikatowy("ABC1234567890");
    info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    info.SetRozmiarPamieciFiskalnej(0x3E00000);
    info.SetTrybDzialania(TTrybDzialania::TrybFiskalny);

    for (auto _ : state) {
        TFiscalPrinterDataReader ref(&channel, &info);
        auto start = std::chrono::steady_clock::now();
        channel.ResetStatistics();
        QByteArray answer;
        ref.SendCommand("REF");
        ref.ReadResponse(answer);
        f.ReferenceRate = channel.ReadBytesCount() / Seconds(start);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) {
            ref.SendCommand("PING");
            ref.ReadResponse(answer);
        }
        f.RoundTrip = Seconds(start) / 20 * 1000;

        TFiscalPrinterFMReader reader(&channel, &info);
        start = std::chrono::steady_clock::now();
        if (!reader.Execute())
            state.SkipWithError("read failed");
        const double s = Seconds(start);
        const double transfer = std::chrono::duration<double>(LastPortionShown - start).count();
        f.EndToEndRate = channel.ReadBytesCount() / s;
        f.TransferRate = channel.ReadBytesCount() / transfer;
        f.ImageRate = reader.ReadInStreamMode / s;
        f.Tail = s - transfer;
        state.SetIterationTime(s);
    }
    channel.Close();
}
BENCHMARK(BM_StreamRead115200)
    ->ArgName("tcp")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("line rate %.0f B/s nominal\n", LineRate);
    const char* names[] = {"pseudo-terminal", "loopback TCP"};
    for (int t = 0; t < 2; ++t) {
        const TFigures& f = Figures[t];
        if (f.ReferenceRate <= 0)
            continue;
        std::printf("%s: line rate %.0f B/s measured; fiscal-memory read end to end %.0f B/s on the line "
                    "(%.1f %% of the measured line rate), up to the last portion %.0f B/s (%.1f %%), "
                    "%.3f s from the last portion to the complete store; %.0f B/s of image; "
                    "a short exchange takes %.1f ms\n",
                    names[t], f.ReferenceRate, f.EndToEndRate, 100.0 * f.EndToEndRate / f.ReferenceRate,
                    f.TransferRate, 100.0 * f.TransferRate / f.ReferenceRate, f.Tail, f.ImageRate, f.RoundTrip);
    }
    benchmark::Shutdown();
    return 0;
}
