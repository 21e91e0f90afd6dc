#pragma once
// Copying many runs of bytes out of one file into files of their own, several at a time: one
// worker thread per core, each with its own target, since the writes into one file queue up
// behind each other in the kernel while writes into different files do not.
//
// The calling thread opens the targets, in the order of the jobs, and hears every chunk's end
// before the worker goes on: its progress report can stop all workers within a chunk.

#include "platform/system/FileCopy.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::system {

struct CopyJob {
    int from = -1; // read at `fromAt` without moving its position: jobs share it
    std::int64_t fromAt = 0;
    std::int64_t size = 0;
    std::int64_t chunk = 1;    // bytes between two progress reports
    std::ptrdiff_t after = -1; // a job that must have ended before this one starts, or -1
};

// Where each job got to: a Started job stopped part way (its target holds some of the bytes).
enum class JobState { Waiting, Started, Done };

struct ParallelCopyOutcome {
    CopyResult result = CopyResult::Done;
    std::vector<JobState> states;
    QString error; // why it failed, when a copy failed
};

// Runs the jobs, starting them in order. `openTarget(job)` runs on the calling thread and gives
// the job's target (a descriptor the copy then owns and closes) or -1 to fail, after which no
// further job starts. `progress` runs on the calling thread with the bytes copied so far by all
// jobs; returning false stops every job at its next chunk (Canceled). A failure (Failed) stops
// the jobs after the failing one at their next chunk while the jobs before it end: what is
// left Done is what a copy of one job after the other would have finished.
ParallelCopyOutcome copyInParallel(const std::vector<CopyJob>& jobs,
                                   const std::function<int(std::size_t job)>& openTarget,
                                   const std::function<bool(std::int64_t copied)>& progress);

// Creates or empties the file for writing: a descriptor, or -1 (errno tells why).
int createFileForWriting(const QString& path);

} // namespace platform::system
