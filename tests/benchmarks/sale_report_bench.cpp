// The sale, goods and aggregated goods reports over 100 000 receipts held in
// memory, each next to parsing the same JPKs alone (the least any report must
// do); prints the ratio (report / parsing, fastest of three runs each) of each
// at the end. Goal: within 2x. Where processors differ in speed (a virtual
// machine's may), run it on one (taskset -c N) to compare runs.
#include "common/Json.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "support/RecordingServices.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReport.h"
#include "viewers/SaleReportSource.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int DocumentCount = 100000;

// Receipts as devices write them: a few goods, tax table, totals, payments.
class TMemorySource : public ISaleReportSource {
public:
    TMemorySource()
    {
        const char* goods[] = {"Chleb", "Mleko 3,2%", "Woda", "Mas\xB3o", "Jab\xB3ka", "Kawa", "Herbata", "Ser"};
        FJPKs.reserve(DocumentCount);
        for (int i = 0; i < DocumentCount; ++i) {
            QByteArray items;
            for (int k = 0; k < 4; ++k) {
                const int g = (i + k * 3) % 8;
                items += QByteArray(k ? "," : "") + "{\"towar\":{\"nazwa\":\"" + goods[g] + "\",\"idStPTU\":\"" +
                         char('A' + g % 3) + "\",\"ilosc\":\"" + QByteArray::number(k + 1) + " szt\",\"cena\":" +
                         QByteArray::number(100 + g) + ",\"brutto\":" + QByteArray::number((100 + g) * (k + 1)) +
                         "}}";
            }
            FJPKs.push_back(
                "{\"JPKID\":" + QByteArray::number(i + 1) +
                ",\"naglowek\":{\"nrUnik\":\"ABC12345678\",\"dataJPK\":\"2024-05-06T10:00:00Z\"},\"content\":[{"
                "\"paragon\":{\"nrDok\":" +
                QByteArray::number(i + 10) + ",\"nrParag\":\"" + QByteArray::number(i) +
                "\",\"nrKasy\":\"K1\",\"kasjer\":\"Anna\",\"zakSprzed\":\"2024-05-06T10:" +
                QByteArray::number(10 + i % 50) +
                ":00Z\",\"podsum\":{\"sprzedNO\":0,\"sumaBrutto\":1000,\"sumaOpust\":0,\"waluta\":\"PLN\"},"
                "\"pozycja\":[" +
                items +
                "],\"stPTU\":[{\"id\":\"A\",\"wart\":2300},{\"id\":\"B\",\"wart\":800},{\"id\":\"C\",\"wart\":500}],"
                "\"sumaNetto\":[{\"idStPTU\":\"A\",\"vat\":187,\"brutto\":1000}],"
                "\"platnosc\":[{\"forma\":1,\"nazwa\":\"Got\xF3wka\",\"wart\":1000}]}}]}\r\n");
        }
    }
    int64_t GetFilteredIndexCount() const override { return DocumentCount; }
    TPMDocumentType GetDocumentType(int64_t) const override { return TPMDocumentType::Receipt; }
    std::unique_ptr<TJSONValue> LoadJPKObject(int64_t i) const override
    {
        return TPM::ParseJPKObject(FJPKs[static_cast<size_t>(i)]);
    }
    bool JWSExists(int64_t) const override { return false; }
    bool MTDExists(int64_t) const override { return false; }
    void LoadMTD(int64_t, QStringList&) const override {}
    bool PRNExists(int64_t) const override { return false; }
    void LoadPRN(int64_t, QByteArray&) const override {}

private:
    std::vector<QByteArray> FJPKs;
};

const TMemorySource& Source()
{
    static const TMemorySource s;
    return s;
}

// The fastest run of each (the machine may be busy with other work).
std::map<std::string, double>& Times()
{
    static std::map<std::string, double> t;
    return t;
}

void Note(const char* name, double seconds)
{
    auto it = Times().find(name);
    if (it == Times().end() || seconds < it->second)
        Times()[name] = seconds;
}

void BM_ParseJPKsAlone(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < DocumentCount; ++i) {
            auto v = Source().LoadJPKObject(i);
            benchmark::DoNotOptimize(v);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Note("parse", total / double(state.iterations()));
}
BENCHMARK(BM_ParseJPKsAlone)->Unit(benchmark::kMillisecond)->Repetitions(3);

void RunReport(benchmark::State& state, const char* name, TSalesDocumentContents contents)
{
    TRecordingServicesScope services;
    QTemporaryDir dir;
    TDeviceInfo device;
    device.SetNumerUnikatowy(QStringLiteral("ABC12345678"));
    TProtectedMemorySaleReportParameters params(true);
    params.AddPaymentForms = true;
    double total = 0;
    for (auto _ : state) {
        services.Dialogs->FileAnswers.push_back(dir.path() + QStringLiteral("/report.txt"));
        const auto start = std::chrono::steady_clock::now();
        TSaleReport report(device, params);
        report.Prepare(Source(), contents);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!QFile::exists(dir.path() + QStringLiteral("/report.txt")))
            state.SkipWithError("no report written");
    }
    Note(name, total / double(state.iterations()));
}

void BM_SaleReport(benchmark::State& state) { RunReport(state, "sale", {TSalesDocumentContent::Summary}); }
void BM_GoodsReport(benchmark::State& state) { RunReport(state, "goods", {TSalesDocumentContent::Lines}); }
void BM_AggregatedReport(benchmark::State& state)
{
    RunReport(state, "aggregated", {TSalesDocumentContent::AggregatedLines});
}
BENCHMARK(BM_SaleReport)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_GoodsReport)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_AggregatedReport)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Source();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!Times().count("parse"))
        return 0;
    const double parse = Times()["parse"];
    std::printf("parsing %d JPKs alone: %.1f ms\n", DocumentCount, parse * 1e3);
    for (const char* r : {"sale", "goods", "aggregated"})
        if (Times().count(r))
            std::printf("%s report: %.1f ms; ratio %.2f (goal within 2x)\n", r, Times()[r] * 1e3,
                        Times()[r] / parse);
    return 0;
}
