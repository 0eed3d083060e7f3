// Benchmark bodies whose failure ends the benchmark, not the program, and a
// report that says which ended so.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tavrel_bench {

// A failure (a refused frame, an engine that cannot start) ends the
// benchmark with its message instead of ending the program.
template <void (*Body)(benchmark::State&)>
void guarded(benchmark::State& state) {
    try {
        Body(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// The console's report, keeping the benchmarks that ended with an error by
// their full names as printed (with their messages): a failed run's time
// reads 0, which a ratio or a summary would show as a result.
class FailureKeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred) {
                failures_[run.benchmark_name()] = run.error_message;
                failed_registered_.insert(run.run_name.function_name);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, std::string>& failures() const { return failures_; }
    bool failed(const std::string& name) const { return failures_.count(name) != 0; }
    // By the name the benchmark was registered under, without the run's
    // suffixes ("/iterations:3/manual_time").
    bool failed_registered(const std::string& name) const { return failed_registered_.count(name) != 0; }

    // Each failure as "NAME: FAILED (MESSAGE)"; the program's exit status, 1
    // when any benchmark failed.
    int report_failures() const {
        for (const auto& [name, message] : failures_)
            std::printf("%s: FAILED (%s)\n", name.c_str(), message.c_str());
        return failures_.empty() ? 0 : 1;
    }

private:
    std::map<std::string, std::string> failures_;
    std::set<std::string> failed_registered_;
};

}  // namespace tavrel_bench
