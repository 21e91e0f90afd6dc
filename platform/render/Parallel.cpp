#include "platform/render/Parallel.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::render {

namespace {

// Below this many pixels the hand-over to the pool costs more than it saves.
constexpr long kMinParallelPixels = 64 * 1024;
constexpr int kMinRowsPerBand = 16;

// How long a thread out of work keeps looking for more before it sleeps. A frame is painted as a
// chain of parallel steps with a little work on one thread between them; waking a sleeping
// thread is a system call (tens of microseconds in a virtual machine) and its first band starts
// late, so the helpers stay awake across those gaps.
constexpr auto kStayAwake = std::chrono::microseconds(50);

void pause() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins on `ready()` for about kStayAwake, then yields its core a few times (on a machine with
// more busy threads than cores a spinning thread would hold up the one it waits for); returns
// whether `ready()` came true.
template <class Ready> bool spinUntil(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kStayAwake;
    for (int round = 0;; ++round) {
        for (int i = 0; i < 64; ++i) {
            if (ready())
                return true;
            pause();
        }
        if (std::chrono::steady_clock::now() >= until)
            break;
        if (round % 8 == 7)
            std::this_thread::yield();
    }
    return ready();
}

// The bands of one call, shared by the calling thread and the pool's helpers. Each band is
// claimed by whoever comes first, so the caller starts at once and does the work alone when
// the helpers are busy elsewhere: a helper that comes after every band was claimed leaves
// without touching `rows`, which may then be gone.
class Bands {
public:
    Bands(int count, int bands, const std::function<void(int, int)>& rows)
        : count_(count), bands_(bands), rows_(&rows) {}

    bool exhausted() const { return next_.load(std::memory_order_relaxed) >= bands_; }

    // Claims and runs bands until none is left.
    void work() {
        for (int band = next_.fetch_add(1); band < bands_; band = next_.fetch_add(1)) {
            run(band);
            if (done_.fetch_add(1) + 1 == bands_ && sleeping_.load())
                done_.notify_all();
        }
    }

    // Returns once every band is done; rethrows the first exception a band raised.
    void wait() {
        if (!spinUntil([this] { return done_.load() == bands_; })) {
            sleeping_.store(true);
            for (int done = done_.load(); done < bands_; done = done_.load())
                done_.wait(done);
        }
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    void run(int band) {
        const int first = int(long(count_) * band / bands_);
        const int last = int(long(count_) * (band + 1) / bands_);
        if (last <= first)
            return;
        try {
            (*rows_)(first, last);
        } catch (...) {
            const std::lock_guard lock(errorLock_);
            if (!error_)
                error_ = std::current_exception();
        }
    }

    const int count_;
    const int bands_;
    const std::function<void(int, int)>* rows_;
    std::atomic<int> next_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> sleeping_{false};
    std::mutex errorLock_;
    std::exception_ptr error_;
};

// The helper threads of every parallelRows() call: one fewer than the processor's threads, as
// the caller works too. Calls from several threads at once, and calls from inside a band, share
// them; the helpers take the oldest call with bands left.
class Helpers {
public:
    static Helpers& shared() {
        // Never destroyed: a band may still be handed out while other statics go at exit.
        static Helpers* helpers = new Helpers(parallelThreads() - 1);
        return *helpers;
    }

    void offer(const std::shared_ptr<Bands>& job) {
        {
            const std::lock_guard guard(lock_);
            jobs_.push_back(job);
        }
        posted_.fetch_add(1);
        if (sleeping_.load() > 0)
            posted_.notify_all();
    }

private:
    explicit Helpers(int count) {
        for (int i = 0; i < count; ++i)
            std::thread([this] { serve(); }).detach();
    }

    std::shared_ptr<Bands> take() {
        const std::lock_guard guard(lock_);
        std::erase_if(jobs_, [](const std::shared_ptr<Bands>& job) { return job->exhausted(); });
        return jobs_.empty() ? nullptr : jobs_.front();
    }

    [[noreturn]] void serve() {
        for (;;) {
            const unsigned seen = posted_.load();
            if (const std::shared_ptr<Bands> job = take()) {
                job->work();
                continue;
            }
            if (spinUntil([&] { return posted_.load(std::memory_order_relaxed) != seen; }))
                continue;
            // Counted before the last look, so that an offer either is seen here or sees a
            // sleeper to wake.
            sleeping_.fetch_add(1);
            posted_.wait(seen);
            sleeping_.fetch_sub(1);
        }
    }

    std::mutex lock_;
    std::vector<std::shared_ptr<Bands>> jobs_;
    std::atomic<unsigned> posted_{0};
    std::atomic<int> sleeping_{0};
};

} // namespace

int parallelThreads() {
    static const int threads = std::max(QThread::idealThreadCount(), 1);
    return threads;
}

namespace {

// Bands of at least `minPerBand` of the `count` rows or items.
int bandsOf(int count, int pixelsEach, int bandsPerThread, int minPerBand) {
    if (count <= 0)
        return 0;
    const long pixels = long(count) * std::max(pixelsEach, 1);
    const int threads = parallelThreads();
    if (pixels < kMinParallelPixels || threads == 1)
        return 1;
    return std::clamp(count / minPerBand, 1, threads * std::max(bandsPerThread, 1));
}

void runBands(int count, int bands, const std::function<void(int, int)>& rows) {
    if (bands <= 1) {
        if (count > 0)
            rows(0, count);
        return;
    }
    const auto shared = std::make_shared<Bands>(count, bands, rows);
    Helpers::shared().offer(shared);
    shared->work();
    shared->wait();
}

} // namespace

int bandCount(int count, int pixelsPerRow, int bandsPerThread) {
    return bandsOf(count, pixelsPerRow, bandsPerThread, kMinRowsPerBand);
}

void parallelRows(int count, int pixelsPerRow, const std::function<void(int, int)>& rows,
                  int bandsPerThread) {
    runBands(count, bandCount(count, pixelsPerRow, bandsPerThread), rows);
}

void parallelItems(int count, int pixelsEach, const std::function<void(int, int)>& items,
                   int bandsPerThread) {
    runBands(count, bandsOf(count, pixelsEach, bandsPerThread, 1), items);
}

} // namespace platform::render
