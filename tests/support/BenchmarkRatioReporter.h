#pragma once
// Console output of a benchmark program plus the time per iteration of every
// benchmark, for the ratios the program prints at the end. With
// --benchmark_repetitions=N the median of the repetitions is kept, else the run.
// Header-only: it needs Google Benchmark, which only the benchmarks link.

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class TBenchmarkRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median" : !Medians.count(name)) {
                Times[name] = r.GetAdjustedRealTime();
                CPUTimes[name] = r.GetAdjustedCPUTime();
                if (r.run_type == Run::RT_Aggregate)
                    Medians.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Times;
    std::map<std::string, double> CPUTimes;
    std::set<std::string> Medians;
};
