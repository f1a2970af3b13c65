// Rendering speed: typical receipts on the virtual printer (receipts per
// second), and our QR encoder against libqrencode on the same payloads (both
// at level L, 8-bit/automatic mode), with the ratio printed at the end.
// Not run by CTest: build with -DORM_BENCHMARKS=ON in a Release folder.

#include "rendering/Fonts.h"
#include "rendering/QRCodeSymbol.h"
#include "rendering/VirtualPrinter.h"

#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <QByteArray>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// 23 payloads: 20 query strings whose numbers vary with i, then 300 bytes of 'x', a short receipt
// line and a 39-digit string (13 digits repeated three times).
std::vector<QByteArray> QRPayloads()
{
    std::vector<QByteArray> p;
    for (int i = 0; i < 20; ++i) {
        QByteArray s = "https://example.invalid/e-paragon?nip=1234563218&nr=" + QByteArray::number(1000 + i * 37) +
                       "&sum=" + QByteArray::number(i * 13 + 7) + ",50&kasa=ABC" + QByteArray::number(i);
        p.push_back(s);
    }
    p.push_back(QByteArray(300, 'x'));
    p.push_back(QByteArray("PARAGON 0042/2024 SUMA 99.50 PLN"));
    p.push_back(QByteArray("590123412345759012341234575901234123457"));
    return p;
}

// n varies the item numbers (n % 7), the barcode text and the QR payload; n % 20 picks only among
// the 20 query strings.
void RenderReceipt(TVirtualPrinter& printer, int n)
{
    int stripeY = 0;
    printer.ClearPaper();
    // Each line first sets the printable width to 396 of the paper's 400 and stores the printout
    // length; the barcode and QR code below are given the same two calls.
    auto line = [&](const QByteArray& text, TPrintoutAttributes attrs) {
        printer.SetPrintableWidth(396);
        printer.StorePrintoutLength();
        printer.PrintLine(0, text, attrs, 0);
        if (attrs & paNonFiscal)
            printer.PrintNonFiscalStripes(0, stripeY);
    };
    line("        SKLEP \xA3\xA5KA SP. Z O.O.           ", paBigFont);
    line("ul. D\xB3uga 1, 00-001 Warszawa              ", 0);
    line("NIP 123-456-32-18                           ", 0);
    line("2024-05-01 12:34                    nr 4242", 0);
    line("          PARAGON FISKALNY                ", paDoubleWidth | paDoubleHeight);
    line("", paUnderline);
    // Twelve item lines; i + n % 7 shifts the item numbers, so with n = 9 they run from 2 to 13.
    for (int i = 0; i < 12; ++i)
        line("Towar numer " + QByteArray::number(i + n % 7) + "        1 x 4,50       4,50 A", 0);
    line("", paUnderline);
    line("SUMA PLN              99,50", paBigFont);
    line("Got\xF3wka               100,00", 0);
    line("Reszta                  0,50", 0);
    printer.SetPrintableWidth(396);
    printer.StorePrintoutLength();
    printer.PrintBarCode(0, "NR 0042/2024 " + QByteArray::number(n), 2, 50);
    printer.SetPrintableWidth(396);
    printer.StorePrintoutLength();
    printer.PrintQRCode(0, QRPayloads()[n % 20], 4);
    line("   NIEFISKALNY", paNonFiscal);
    line("   koniec wydruku", paNonFiscal);
    // The paper's length is adjusted once, after every element of the receipt is printed.
    printer.AdjustPaperLength();
}

void BM_RenderReceipts(benchmark::State& state)
{
    // The fonts are loaded before the printer is built, outside the timed loop.
    LoadFonts();
    // The paper starts one pixel high; ClearPaper and AdjustPaperLength change its length as each
    // receipt is printed.
    TMonoBitmap paper(400, 1);
    TVirtualPrinter printer(&paper);
    for (auto _ : state) {
        // 1 000 receipts per iteration; the counter below multiplies iterations by 1 000 and, as a
        // rate, divides by the elapsed time.
        for (int i = 0; i < 1000; ++i) {
            RenderReceipt(printer, i);
            benchmark::DoNotOptimize(paper.Height());
        }
    }
    state.counters["receipts/s"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderReceipts)->Unit(benchmark::kMillisecond);

void BM_QR_Ours(benchmark::State& state)
{
    const auto payloads = QRPayloads();
    // The texts are converted outside the timed loop; Latin-1 maps each byte to one character, so
    // with qrISO88591 both encoders get the same bytes.
    std::vector<QString> texts;
    for (const QByteArray& p : payloads)
        texts.push_back(QString::fromLatin1(p));
    for (auto _ : state)
        for (const QString& t : texts) {
            TQRModules m = EncodeQRCodeMatrix(t, qrISO88591);
            benchmark::DoNotOptimize(m.Width);
        }
    state.counters["symbols/s"] =
        benchmark::Counter(double(texts.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QR_Ours)->Unit(benchmark::kMicrosecond);

void BM_QR_Libqrencode(benchmark::State& state)
{
    const auto payloads = QRPayloads();
    for (auto _ : state)
        for (const QByteArray& p : payloads) {
            // Version 0 lets libqrencode choose the symbol's version itself; level L matches the
            // level used by our encoder.
            QRcode* code = QRcode_encodeData(static_cast<int>(p.size()),
                                             reinterpret_cast<const unsigned char*>(p.constData()), 0,
                                             QR_ECLEVEL_L);
            benchmark::DoNotOptimize(code->width);
            // Each symbol is freed inside the loop, so freeing is part of libqrencode's measured
            // time.
            QRcode_free(code);
        }
    state.counters["symbols/s"] =
        benchmark::Counter(double(payloads.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QR_Libqrencode)->Unit(benchmark::kMicrosecond);

// Seconds for `rounds` passes over the payloads.
template <typename F>
double Time(F f, int rounds)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void PrintRatio()
{
    const auto payloads = QRPayloads();
    std::vector<QString> texts;
    for (const QByteArray& p : payloads)
        texts.push_back(QString::fromLatin1(p));
    // 200 rounds over 23 payloads give 4 600 symbols for each encoder.
    const int rounds = 200;
    const double ours = Time(
        [&] {
            for (const QString& t : texts)
                benchmark::DoNotOptimize(EncodeQRCodeMatrix(t, qrISO88591).Width);
        },
        rounds);
    const double theirs = Time(
        [&] {
            for (const QByteArray& p : payloads) {
                QRcode* c = QRcode_encodeData(static_cast<int>(p.size()),
                                              reinterpret_cast<const unsigned char*>(p.constData()), 0,
                                              QR_ECLEVEL_L);
                benchmark::DoNotOptimize(c->width);
                QRcode_free(c);
            }
        },
        rounds);
    // A ratio above 1 means our encoder took longer than libqrencode.
    std::printf("QR encoding of %zu payloads x %d: ours %.3f s, libqrencode %.3f s, ours/libqrencode time ratio %.2f\n",
                payloads.size(), rounds, ours, theirs, ours / theirs);
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform must be set before QGuiApplication is built, so the program runs
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio is timed by its own clock after the framework's runs, so it can be printed in one
    // line at the end.
    PrintRatio();
    return 0;
}
