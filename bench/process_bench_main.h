// The main of the benchmarks that run whole simhost processes, one child a
// run: each benchmark runs a fixed number of times, timed alike, and the
// report ends with the program's own summary.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bench/guarded.h"

namespace tavrel_bench {

struct ProcessBenchmark {
    const char* name;
    void (*body)(benchmark::State&);
};

// How every benchmark of the program runs: this many iterations, timed by
// the body (SetIterationTime) or by the wall clock, reported in the unit.
struct ProcessRuns {
    int iterations;
    bool manual_time;
    benchmark::TimeUnit unit;
};

// Registers the benchmarks in order, runs those the command line selects
// (1, with nothing run, for an argument it does not know), then the summary,
// which is told which benchmarks failed (by their registered names) and
// prints those as failed, never with the figures a failed run leaves; then
// each failure with its message. 1 when any benchmark failed.
// Starts simhost with `arguments`, its standard output on /dev/null and its
// standard error into the file `error_log` (empty: /dev/null too), each
// variable of `environment` set in the child (a null value: unset). The
// child's pid, or -1 when it could not be made.
inline pid_t start_simhost(const std::vector<std::string>& arguments, const std::string& error_log = {},
                           const std::vector<std::pair<const char*, const char*>>& environment = {}) {
    std::vector<std::string> text = {std::string(TAVREL_BIN_DIR) + "/simhost"};
    text.insert(text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (const auto& [name, value] : environment) {
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    const int null_out = open("/dev/null", O_WRONLY);
    const int err = error_log.empty() ? null_out : open(error_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null_out < 0 || err < 0) _exit(126);
    dup2(null_out, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
}

inline int run_process_benchmarks(int argc, char** argv, std::initializer_list<ProcessBenchmark> benchmarks,
                                  ProcessRuns runs,
                                  const std::function<void(const FailureKeepingReporter&)>& summary) {
    for (const ProcessBenchmark& b : benchmarks) {
        benchmark::internal::Benchmark* registered = benchmark::RegisterBenchmark(b.name, b.body);
        registered->Iterations(runs.iterations);
        if (runs.manual_time)
            registered->UseManualTime();
        else
            registered->UseRealTime();
        registered->Unit(runs.unit);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FailureKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    summary(reporter);
    return reporter.report_failures();
}

}  // namespace tavrel_bench
