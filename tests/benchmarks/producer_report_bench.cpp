// The readout protocol of a fiscal memory used for ten years: 3 650 daily
// reports with a tax-rate change each year, walked into the protocol data and
// written out as the protocol text, beside loading the same records alone.
// The goal: walk and text under 1 s.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DORM_BENCHMARKS=ON
//   cmake --build build-rel --target producer_report_bench && build-rel/tests/producer_report_bench

#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "device_model/records/FiscalMemoryObject.h"
#include "support/BenchmarkRatioReporter.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/FMStoreBuilder.h"
#include "viewers/ProducerReportBuilder.h"
#include "viewers/ProducerReportData.h"
#include "viewers/ProducerReportText.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int Days = 3650;

// Dir is declared before FM, so it is built first (FM's file lives in it) and destroyed last,
// after FM has let go of that file.
struct TStore {
    QTemporaryDir Dir;
    std::unique_ptr<TFM> FM;
    // The device description is built from an empty string and is only handed to the protocol
    // walk.
    std::unique_ptr<TDeviceInfo> Device = std::make_unique<TDeviceInfo>(QString());
};

TStore& Store()
{
    // Built once, on the first call, and then shared by both benchmarks, so each pass reads the
    // same store.
    static TStore s = [] {
        TStore st;
        st.FM = std::make_unique<TFM>(TFMStorageType::IndexAndData, st.Dir.filePath(QStringLiteral("FMData")));
        const double day0 = FMStoreBuilder::DateTime(2015, 1, 1);
        int no = 1;
        // Ten years of 365 days; no numbers the records 1, 2, 3 and on across both kinds, ending
        // at 3 660 (3 650 reports plus 10 rate changes).
        for (int d = 0; d < Days; ++d) {
            // A rate change goes before the report of each day 0, 365, 730 and on, dated 1 January
            // of its year; d = 730 gives 2017.
            if (d % 365 == 0)
                st.FM->Append(no++, day0 + d, 4, true, true, false,
                              FMRecordBuilder::TaxRatesChange(FMRecordBuilder::FMDate(2015 + d / 365, 1, 1),
                                                              {2300, 800, 500, 0, 9899, 9999, 9999}, {}),
                              false);
            FMRecordBuilder::TDailyReportFields f;
            f.No = uint16_t(d + 1);
            // The arrays sum to the totals below: 10000 + d + 500 + 300 + 20 = 10820 + d for the
            // sale, and 1870 + d / 10 + 37 + 14 = 1921 + d / 10 for the tax.
            f.ReceiptSaleArray = {uint32_t(10000 + d), 500, 300, 0, 20, 0, 0};
            f.ReceiptSale = uint32_t(10820 + d);
            f.TaxArray = {uint32_t(1870 + d / 10), 37, 14, 0, 0, 0, 0};
            f.Tax = uint32_t(1921 + d / 10);
            f.ReceiptCount = 40;
            st.FM->Append(no++, day0 + d, 1, true, true, false, FMRecordBuilder::DailyReport(1, f), false);
        }
        // The index is loaded and the filter cleared before any reader runs; LoadRecordsAlone
        // walks GetFilteredIndexCount, which counts what the filter lets through.
        st.FM->LoadIndex();
        st.FM->Filter(nullptr);
        return st;
    }();
    return s;
}

int64_t LoadRecordsAlone()
{
    TStore& st = Store();
    // One record object is reused for every load, so the loop measures loading and not allocation.
    auto record = TFiscalMemoryObject::Create(-1, -1, TBytes());
    int64_t bytes = 0;
    for (int64_t i = 0; i < st.FM->GetFilteredIndexCount(); ++i) {
        st.FM->LoadObject(*record, i);
        // Summing the byte sizes gives a result that DoNotOptimize can hold, so the loads cannot
        // be dropped.
        bytes += record->BinaryData().size();
    }
    return bytes;
}

qsizetype WalkAndText()
{
    TStore& st = Store();
    TProducerReportData data;
    CollectProducerReportData(st.Device.get(), st.FM.get(), data);
    // The text's length is returned so that building the text stays inside the measured work.
    return ProducerReportText(data).size();
}

void BM_LoadRecordsAlone(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadRecordsAlone());
}
BENCHMARK(BM_LoadRecordsAlone)->Unit(benchmark::kMillisecond);

void BM_WalkAndText(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(WalkAndText());
}
BENCHMARK(BM_WalkAndText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TBenchmarkRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A name missing from Times reads as 0; the ratio below is guarded by load > 0.
    const double load = reporter.Times["BM_LoadRecordsAlone"];
    const double walk = reporter.Times["BM_WalkAndText"];
    std::printf("%d daily reports: records alone %.1f ms, walk and text %.1f ms, ratio %.2f; goal under 1000 ms: %s\n",
                Days, load, walk, load > 0 ? walk / load : 0.0, walk < 1000 ? "PASS" : "FAIL");
    // The exit code carries the goal: 0 when the walk and text take under 1 000 ms, 1 otherwise.
    return walk < 1000 ? 0 : 1;
}
