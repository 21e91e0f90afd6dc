/*
 * Copies several files at once while keeping the callbacks on the calling thread. That thread
 * opens the targets in job order and queues them; workers copy them chunk by chunk, each pausing
 * after a chunk until the calling thread has run its check. One mutex guards the shared state and
 * is released around file work and callbacks. The calling thread alone collects endings and
 * changes the outcome, and it joins the workers before returning.
 */
#include "platform/system/ParallelCopy.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace platform::system {

namespace {

struct Job {
    CopyJob copy;
    std::size_t index = 0;
    int to = -1;
    bool awaitingCheck = false; // a chunk ended and the calling thread has not yet seen it
    bool ended = false;
    bool complete = false; // every byte copied
    bool failed = false;
};

class Copier {
public:
    Copier(const std::vector<CopyJob>& copies,
           const std::function<bool(std::int64_t copied)>& progress)
        : progress_(progress) {
        for (const CopyJob& copy : copies)
            jobs_.push_back(Job{copy, jobs_.size()});
        outcome_.states.assign(jobs_.size(), JobState::Waiting);
    }

    ParallelCopyOutcome run(const std::function<int(std::size_t job)>& openTarget) {
        const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
        // With 8 cores and 3 jobs this gives 3 workers; without jobs there are none and the loop
        // below is skipped.
        const std::size_t workers = std::min<std::size_t>(cores, jobs_.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < workers; ++i)
            threads.emplace_back([this] { work(); });
        std::unique_lock lock(mutex_);
        // Starting is tried again each round, since an ending can free a worker or satisfy a
        // dependency. After a stop nothing more starts, but the loop lasts until running_ is 0,
        // when every opened target has been closed.
        while (startJobs(lock, openTarget, workers) || running_ > 0) {
            toCaller_.wait(lock, [this] { return reports_ > 0 || endings_ > 0; });
            takeEndings();
            if (reports_ > 0)
                check(lock);
        }
        closing_ = true;
        toWorkers_.notify_all();
        // The workers need the mutex to leave their wait, so joining while holding it would never
        // return.
        lock.unlock();
        for (std::thread& thread : threads)
            thread.join();
        return outcome_;
    }

private:
    bool stopped() const { return outcome_.result != CopyResult::Done; }

    // A job stops on a cancel, and on a failure of an earlier job (which, one job after the
    // other, it would never have started); the jobs before a failure end, as they would have.
    bool stops(const Job& job) const {
        // If job 2 fails while 1 and 3 run, firstFailure_ is 2: job 3 stops before its next chunk
        // and job 1 goes on.
        return outcome_.result == CopyResult::Canceled || job.index > firstFailure_;
    }

    bool ready(std::size_t job) const {
        // A negative index means no dependency. Any other must name an earlier job: jobs start in
        // index order, so one waiting for itself or a later job would never become ready.
        const std::ptrdiff_t after = jobs_[job].copy.after;
        return after < 0 || outcome_.states[size_t(after)] == JobState::Done;
    }

    // Starts jobs while workers are free; true while jobs are left to start.
    bool startJobs(std::unique_lock<std::mutex>& lock,
                   const std::function<int(std::size_t)>& openTarget, std::size_t workers) {
        while (!stopped() && next_ < jobs_.size() && running_ < workers && ready(next_)) {
            const std::size_t job = next_++;
            lock.unlock();
            const int to = openTarget(job);
            const QString why = to < 0 ? copyFailureText(-1) : QString();
            lock.lock();
            if (to < 0) {
                fail(why, job);
                break;
            }
            jobs_[job].to = to;
            outcome_.states[job] = JobState::Started;
            queue_.push_back(job);
            ++running_;
            // Workers waiting for a check share this condition, so a single wake-up could reach
            // one of them and leave the job unclaimed.
            toWorkers_.notify_all();
        }
        return !stopped() && next_ < jobs_.size();
    }

    void fail(const QString& why, std::size_t job) {
        if (outcome_.result == CopyResult::Canceled)
            return;
        if (outcome_.result == CopyResult::Done)
            outcome_.error = why;
        outcome_.result = CopyResult::Failed;
        // Failures can arrive out of order: 3 and then 1 leaves 1, which stops job 2 as well.
        firstFailure_ = std::min(firstFailure_, job);
    }

    void takeEndings() {
        for (std::size_t job = 0; endings_ > 0 && job < jobs_.size(); ++job) {
            Job& ending = jobs_[job];
            if (!ending.ended)
                continue;
            ending.ended = false;
            --endings_;
            --running_;
            if (ending.failed)
                fail(failure_, job);
            else if (ending.complete)
                outcome_.states[job] = JobState::Done;
        }
    }

    // Reports the bytes so far (unless the copy already stopped) and lets the workers that
    // waited for it go on or stop.
    void check(std::unique_lock<std::mutex>& lock) {
        if (!stopped()) {
            const std::int64_t copied = copied_;
            lock.unlock();
            const bool goOn = progress_(copied);
            lock.lock();
            if (!goOn && !stopped())
                outcome_.result = CopyResult::Canceled;
        }
        reports_ = 0;
        for (Job& job : jobs_)
            job.awaitingCheck = false;
        toWorkers_.notify_all();
    }

    void work() {
        std::vector<char> buffer;
        std::unique_lock lock(mutex_);
        for (;;) {
            toWorkers_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            // closing_ ends a worker only once the queue is empty, so no queued target is left
            // unclosed.
            if (queue_.empty())
                return;
            Job& job = jobs_[queue_.front()];
            queue_.pop_front();
            const bool copied = copyJob(lock, job, buffer);
            lock.unlock();
            // A close can report a late write error, so it counts as a failure, but the text of an
            // earlier copy failure is kept.
            const bool closed = ::close(job.to) == 0;
            const QString why = closed ? QString() : copyFailureText(-1);
            lock.lock();
            job.failed = !copied || !closed;
            if (!closed && copied)
                failure_ = why;
            job.ended = true;
            ++endings_;
            toCaller_.notify_one();
        }
    }

    // Copies chunk by chunk, waiting after each for the calling thread's check. False on a
    // failure (its text kept); true when done or stopped.
    bool copyJob(std::unique_lock<std::mutex>& lock, Job& job, std::vector<char>& buffer) {
        std::int64_t fromAt = job.copy.fromAt;
        std::int64_t toAt = 0;
        while (!stops(job) && toAt < job.copy.size) {
            // The last chunk is cut to what remains: for a size of 10 and a chunk of 4, want is 4
            // at offset 0 and 2 at offset 8.
            const std::int64_t want = std::min(job.copy.size - toAt, job.copy.chunk);
            lock.unlock();
            const std::int64_t done = copyRange(job.copy.from, fromAt, job.to, toAt, want, buffer);
            const QString why = done == want ? QString() : copyFailureText(done);
            lock.lock();
            if (done != want) {
                failure_ = why;
                return false;
            }
            copied_ += done;
            job.awaitingCheck = true;
            ++reports_;
            toCaller_.notify_one();
            toWorkers_.wait(lock, [&job] { return !job.awaitingCheck; });
        }
        // A job stopped after its last byte is still complete, and so is one of size 0, which
        // never enters the loop.
        job.complete = toAt == job.copy.size;
        return true;
    }

    // Not resized after the constructor, so a worker's Job reference stays valid while the lock is
    // released.
    std::vector<Job> jobs_;
    const std::function<bool(std::int64_t)>& progress_;
    ParallelCopyOutcome outcome_;
    std::mutex mutex_;
    std::condition_variable toCaller_;
    std::condition_variable toWorkers_;
    std::deque<std::size_t> queue_;
    std::size_t next_ = 0;
    std::size_t running_ = 0;
    std::size_t firstFailure_ = std::numeric_limits<std::size_t>::max();
    int reports_ = 0;
    int endings_ = 0;
    std::int64_t copied_ = 0;
    QString failure_;
    bool closing_ = false;
};

} // namespace

ParallelCopyOutcome copyInParallel(const std::vector<CopyJob>& jobs,
                                   const std::function<int(std::size_t job)>& openTarget,
                                   const std::function<bool(std::int64_t copied)>& progress) {
    return Copier(jobs, progress).run(openTarget);
}

// Empties an existing file. Returns a descriptor the caller must close, or -1 with errno set.
int createFileForWriting(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0666);
}

} // namespace platform::system
