// Benchmarks that time the program beside a peer doing the same job (the ffmpeg command line,
// cp, tar) run the sides alternately in one benchmark run (ours, peer, ours, peer, ...) and
// compare the medians of each side, so that a machine whose load changes during the run weighs
// on both sides alike and the ratio survives it.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace benchmark {
class State;
}

// The wall and CPU seconds of one run and the size of what it wrote (0 when it wrote nothing
// worth reporting).
struct Measure {
    double Wall = 0;
    double Cpu = 0;
    double Bytes = 0;
};

// A side: its name in the counters and one run that measures itself and returns false when it
// failed. A run prepares what it needs untimed before it starts timing.
struct Contestant {
    std::string Name;
    std::function<bool(Measure&)> Run;
};

// What one run of every side does, for a rate beside the times: {600, "frames/s"} reports
// "<side> frames/s", 600 over the side's median wall seconds.
struct RunWork {
    double Amount = 0;
    std::string Rate;
};

double Median(std::vector<double> values);

// CPU seconds (user and system) of this process's threads (RUSAGE_SELF) or of its waited-for
// children (RUSAGE_CHILDREN).
double CpuSeconds(int who);

// The rounds of a comparison: TAVRIN_BENCH_RUNS when set, else `fallback`.
int BenchRuns(int fallback);

// Times `work` in this process: wall seconds and the CPU seconds of all its threads.
bool TimeInProcess(const std::function<bool()>& work, Measure& measure);

// Starts `program` the way a shell would (no helper process in between, output as this
// process's) and waits for it; true when it exited with 0.
bool RunProgram(const QString& program, const QStringList& arguments);

// Times RunProgram from the program's start (process creation included): wall seconds and the
// child's CPU seconds.
bool TimeProgram(const QString& program, const QStringList& arguments, Measure& measure);

// Runs every contestant once per round, in turn, `rounds` rounds per iteration of `state`, and
// reports each one's medians ("<name> wall s", "<name> CPU s", "<name> MB" when it wrote
// something, and the rate of `work` when given) and the first contestant's (ours) ratios to
// each of the others ("wall ratio to <name>", "CPU ratio to <name>", "size ratio to <name>":
// below 1 is better than the peer). Returns false, with the reason on `state`, when a run
// failed.
bool CompareAlternately(benchmark::State& state, const std::vector<Contestant>& contestants,
                        int rounds, const RunWork& work = {});
