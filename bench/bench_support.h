// What the Google Benchmark programs share: repetitions taken from the
// command line (with a default when none is given) and a console reporter
// that keeps each benchmark's median.
#pragma once

#include "bench/ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace sw::bench {

// argv with --benchmark_repetitions=DEFAULT, aggregates-only output and the
// repetitions of all benchmarks interleaved in random order (so a figure and
// its floor meet the same machine load) added unless the caller gave them;
// `storage` must outlive the run.
inline std::vector<char*> withRepetitions(int& argc, char** argv, int defaultRepetitions,
                                          std::vector<std::string>& storage) {
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
        return false;
    };
    storage.clear();
    storage.reserve(3);
    if (!given("--benchmark_repetitions"))
        storage.push_back("--benchmark_repetitions=" + std::to_string(defaultRepetitions));
    if (!given("--benchmark_display_aggregates_only")) storage.push_back("--benchmark_display_aggregates_only=true");
    if (!given("--benchmark_enable_random_interleaving"))
        storage.push_back("--benchmark_enable_random_interleaving=true");
    for (std::string& s : storage) args.push_back(s.data());
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    return args;
}

// The usual console output, and the median real time of each benchmark (its
// single run's time when repetitions are 1).
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
                medians[name] = r.GetAdjustedRealTime();
        }
    }
    bool has(const std::string& name) const { return medians.count(name) != 0; }
    double at(const std::string& name) const { return medians.at(name); }
    std::map<std::string, double> medians;
};

} // namespace sw::bench
