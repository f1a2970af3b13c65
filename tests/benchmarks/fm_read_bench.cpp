// Reading a fiscal-memory image in stream mode from the test device on a
// pseudo-terminal paced at 115 200 baud. Prints the rate of bytes on the
// line during the read beside the line rate measured in the same run (one
// long answer of the same device) and the nominal line rate; the goal is at
// least 90 % of the line rate. The line time of the read ends when its last
// portion has been taken; saving and walking the image are not part of it.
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
double ReferenceRate = 0;
double ReadRate = 0;
double ImageRate = 0;
double RoundTrip = 0;

QString Config(const QString& pts, const QString& storage)
{
    return QStringLiteral("PortName=%1;DataBits=8;Speed=115200;Parity=N;StopBits=1;FlowControl=N;"
                          "ReadTimeout=3000;WriteTimeout=1000;StorageFolderName=%2;")
        .arg(pts, storage);
}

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
    channel.SetConfigString(Config(server.ServeOnPseudoTerminal(), tmp.path()));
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
        ReferenceRate = channel.ReadBytesCount() / Seconds(start);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) {
            ref.SendCommand("PING");
            ref.ReadResponse(answer);
        }
        RoundTrip = Seconds(start) / 20 * 1000;

        TFiscalPrinterFMReader reader(&channel, &info);
        start = std::chrono::steady_clock::now();
        if (!reader.Execute())
            state.SkipWithError("read failed");
        const double s = std::chrono::duration<double>(LastPortionShown - start).count();
        ReadRate = channel.ReadBytesCount() / s;
        ImageRate = reader.ReadInStreamMode / s;
        state.SetIterationTime(s);
    }
    channel.Close();
}
BENCHMARK(BM_StreamRead115200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("line rate %.0f B/s nominal, %.0f B/s measured; fiscal-memory read %.0f B/s on the line "
                "(%.1f %% of the measured line rate), %.0f B/s of image; a short exchange takes %.1f ms\n",
                LineRate, ReferenceRate, ReadRate, ReferenceRate > 0 ? 100.0 * ReadRate / ReferenceRate : 0.0,
                ImageRate, RoundTrip);
    benchmark::Shutdown();
    return 0;
}
