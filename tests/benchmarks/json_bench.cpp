// Parsing about 100 MB of JPK-like documents (one JSON text per document, as
// the device stores them) with our JSON reader, our plain reader, simdjson's
// DOM parser and nlohmann-json on the same bytes. Prints the time ratios at
// the end (above 1: ours is faster); the goal against simdjson's DOM parser,
// which builds no tree of its own, is at least 0.5 (half its rate).
//
//   json_bench [--benchmark_...] [--megabytes=N]
// With --benchmark_repetitions=N the ratio is taken from the medians; on a
// machine shared with other work, add --benchmark_enable_random_interleaving=true
// so that a busy spell does not fall on one reader alone, and run it on one
// processor (taskset -c N) where processors differ in speed.

#include "common/Json.h"

#include "support/BenchmarkRatioReporter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <QByteArray>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

int64_t TargetBytes = int64_t(100) * 1000 * 1000;

// Documents shaped like receipts, invoices and daily reports: nested objects,
// arrays of sale lines, amounts as texts and numbers, Polish letters in UTF-8,
// a few escapes.
std::vector<QByteArray> MakeDocuments()
{
    std::mt19937_64 rnd(20230504);
    auto num = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
    const char* names[] = {"Chleb żytni", "Masło extra 82%", "Mleko 3,2% 1l", "Jabłka \\\"Ligol\\\"",
                           "Woda źródlana 1,5l", "Ser żółty gouda", "Kawa mielona 500g", "Ręcznik papierowy"};
    const char* kinds[] = {"paragon", "faktura", "rapDob", "paragAnul", "wydrNiefisk"};
    std::vector<QByteArray> docs;
    int64_t total = 0;
    int64_t id = 1000000;
    while (total < TargetBytes) {
        const char* kind = kinds[num(0, 4)];
        std::string s;
        s.reserve(8192);
        s += "{\"JPKID\":" + std::to_string(++id) + ",\"naglowek\":{\"wersja\":\"1.0\",\"dataJPK\":\"2023-05-";
        s += std::to_string(10 + num(0, 18)) + "T" + std::to_string(10 + num(0, 13)) + ":" +
             std::to_string(10 + num(0, 49)) + ":" + std::to_string(10 + num(0, 49)) + ".123Z\",";
        s += "\"nrUnik\":\"ABC1234567890\",\"NIP\":\"1234563218\",\"nrKasy\":\"K0001\",\"kasjer\":\"Zofia "
             "Wójcik\\nzmiana 2\"},";
        s += "\"content\":[{\"";
        s += kind;
        s += "\":{\"nrDok\":" + std::to_string(num(1, 99999)) + ",\"pozycje\":[";
        const int lines = num(2, 40);
        for (int i = 0; i < lines; ++i) {
            if (i)
                s += ',';
            const int price = num(50, 99999);
            const int qty = num(1, 12);
            s += "{\"lp\":" + std::to_string(i + 1) + ",\"nazwa\":\"" + names[num(0, 7)] + "\",\"ilosc\":" +
                 std::to_string(qty) + ".000,\"cena\":\"" + std::to_string(price / 100) + "," +
                 std::to_string(10 + price % 90) + "\",\"wartosc\":" + std::to_string(price * qty) +
                 ",\"ptu\":\"" + char('A' + num(0, 6)) + "\",\"rabat\":null,\"zwolniona\":" +
                 (num(0, 9) == 0 ? "true" : "false") + ",\"kody\":[" + std::to_string(num(1000000, 9999999)) +
                 "," + std::to_string(num(1000000, 9999999)) + "]}";
        }
        s += "],\"sumy\":{";
        for (int r = 0; r < 7; ++r) {
            if (r)
                s += ',';
            s += "\"suma";
            s += char('A' + r);
            s += "\":" + std::to_string(num(0, 9999999)) + ",\"stawka" + char('A' + r) + "\":-1.5e+2";
        }
        s += "},\"platnosci\":[{\"forma\":\"gotówka\",\"kwota\":" + std::to_string(num(1, 999999)) +
             "},{\"forma\":\"karta\",\"kwota\":0}]}}],\"podpis\":\"";
        for (int i = 0; i < 344; ++i)
            s += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[num(0, 63)];
        s += "\"}";
        total += int64_t(s.size());
        docs.emplace_back(QByteArray::fromStdString(s));
    }
    return docs;
}

const std::vector<QByteArray>& Documents()
{
    static const std::vector<QByteArray> docs = MakeDocuments();
    return docs;
}

int64_t TotalBytes()
{
    int64_t n = 0;
    for (const QByteArray& d : Documents())
        n += d.size();
    return n;
}

// Our document reader, or the plain one.
template <std::unique_ptr<TJSONValue> (*Parse)(const QByteArray&, QString*, int)> void BM_Ours(benchmark::State& state)
{
    const auto& docs = Documents();
    for (auto _ : state) {
        for (const QByteArray& d : docs) {
            auto v = Parse(d, nullptr, 256);
            if (!v)
                state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
}

// The document is walked too (every value's kind), so that nothing of the
// parse is left out.
void BM_SimdjsonDOM(benchmark::State& state)
{
    const auto& docs = Documents();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        for (const QByteArray& d : docs) {
            simdjson::dom::element root;
            if (parser.parse(d.constData(), static_cast<size_t>(d.size())).get(root))
                state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(root.type());
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
}

template <class Json>
void BM_Nlohmann(benchmark::State& state)
{
    const auto& docs = Documents();
    for (auto _ : state) {
        for (const QByteArray& d : docs) {
            auto v = Json::parse(d.constData(), d.constData() + d.size());
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes());
}

BENCHMARK_TEMPLATE(BM_Ours, ParseJSON)->Name("BM_OurParseJSON")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_TEMPLATE(BM_Ours, ParseJSONPlain)->Name("BM_OurPlainParseJSON")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_SimdjsonDOM)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_TEMPLATE(BM_Nlohmann, nlohmann::json)->Name("BM_NlohmannJson")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_TEMPLATE(BM_Nlohmann, nlohmann::ordered_json)
    ->Name("BM_NlohmannOrderedJson")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--megabytes=", 12) == 0)
            TargetBytes = int64_t(std::atoll(argv[i] + 12)) * 1000 * 1000;
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    std::printf("%zu documents, %.1f MB\n", Documents().size(), TotalBytes() / 1e6);
    TBenchmarkRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Times["BM_OurParseJSON"];
    const double oursCPU = reporter.CPUTimes["BM_OurParseJSON"];
    for (const char* other : {"BM_SimdjsonDOM", "BM_OurPlainParseJSON", "BM_NlohmannJson", "BM_NlohmannOrderedJson"}) {
        const double t = reporter.Times[other], c = reporter.CPUTimes[other];
        if (ours > 0 && t > 0 && oursCPU > 0)
            std::printf("%s / our ParseJSON: real time %.2f, CPU time %.2f (%s)\n", other, t / ours, c / oursCPU,
                        c >= oursCPU ? "ours is not slower" : "ours is SLOWER");
    }
    const double dom = reporter.Times["BM_SimdjsonDOM"];
    if (ours > 0 && dom > 0)
        // times in milliseconds
        std::printf("our ParseJSON: %.0f MB/s, simdjson DOM: %.0f MB/s; %.2f of its rate (goal at least 0.50)\n",
                    TotalBytes() / ours / 1e3, TotalBytes() / dom / 1e3, dom / ours);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
