/*
 * Times jobs, either work in this process or a child program, and compares several of them by
 * running them in turn. Each timing reads the CPU total before the job and subtracts it from the
 * total afterwards, while a stopwatch gives the wall time. The CPU totals cover the whole process
 * or all its waited-for children, so timings must not overlap. The comparison stores one Measure
 * per contestant and round and works out medians after the benchmark loop has ended.
 */
#include "bench/support/Alternation.h"

#include "bench/support/Stopwatch.h"
#include "tests/support/ProgramArguments.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the two middle values, so {1, 2, 4, 10} gives 3; an empty list gives
    // 0.
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int BenchRuns(int fallback) {
    const int runs = qEnvironmentVariableIntValue("TAVRIN_BENCH_RUNS");
    // Unset, non-numeric, zero and negative values all end up at the fallback.
    return runs > 0 ? runs : fallback;
}

bool TimeInProcess(const std::function<bool()>& work, Measure& measure) {
    const double cpu = CpuSeconds(RUSAGE_SELF);
    const Stopwatch watch;
    const bool done = work();
    // The times are filled in even when the work failed; Bytes is left to the caller.
    measure.Wall = watch.seconds();
    measure.Cpu = CpuSeconds(RUSAGE_SELF) - cpu;
    return done;
}

bool RunProgram(const QString& program, const QStringList& arguments) {
    const ProgramArguments argv(program, arguments);
    pid_t child = 0;
    int status = 0;
    // A child killed by a signal counts as failed, because WIFEXITED is then false.
    return posix_spawnp(&child, argv.program(), nullptr, nullptr, argv.argv(), environ) == 0 &&
           waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool TimeProgram(const QString& program, const QStringList& arguments, Measure& measure) {
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    const Stopwatch watch;
    const bool done = RunProgram(program, arguments);
    measure.Wall = watch.seconds();
    // RUSAGE_CHILDREN includes a child only once it has been waited for, which RunProgram has done
    // by now.
    measure.Cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu;
    return done;
}

bool CompareAlternately(benchmark::State& state, const std::vector<Contestant>& contestants,
                        int rounds, const RunWork& work) {
    std::vector<std::vector<Measure>> measures(contestants.size());
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round)
            for (size_t i = 0; i < contestants.size(); ++i) {
                Measure measure;
                if (!contestants[i].Run(measure)) {
                    // Google Benchmark allows leaving its loop early only after SkipWithError.
                    state.SkipWithError((contestants[i].Name + " failed").c_str());
                    return false;
                }
                measures[i].push_back(measure);
            }
    }
    // Each field is ranked separately, so the wall and CPU medians may come from different runs.
    const auto median = [&](size_t i, double Measure::*field) {
        std::vector<double> values;
        for (const Measure& m : measures[i])
            values.push_back(m.*field);
        return Median(values);
    };
    for (size_t i = 0; i < contestants.size(); ++i) {
        const std::string& name = contestants[i].Name;
        const double wall = median(i, &Measure::Wall);
        state.counters[name + " wall s"] = wall;
        state.counters[name + " CPU s"] = median(i, &Measure::Cpu);
        if (median(i, &Measure::Bytes) > 0)
            state.counters[name + " MB"] = median(i, &Measure::Bytes) / 1e6;
        if (work.Amount > 0 && wall > 0)
            state.counters[name + " " + work.Rate] = work.Amount / wall;
        if (i == 0)
            continue;
        // The first contestant is the numerator: 2 s against 4 s gives 0.5.
        state.counters["wall ratio to " + name] = median(0, &Measure::Wall) / wall;
        state.counters["CPU ratio to " + name] =
            median(0, &Measure::Cpu) / median(i, &Measure::Cpu);
        if (median(i, &Measure::Bytes) > 0)
            state.counters["size ratio to " + name] =
                median(0, &Measure::Bytes) / median(i, &Measure::Bytes);
    }
    return true;
}
