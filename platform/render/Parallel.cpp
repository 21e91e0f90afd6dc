#include "platform/render/Parallel.h"

#include <QThread>
#include <algorithm>
#include <array>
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

// The longest a thread out of work keeps looking for more before it sleeps. A frame is painted as
// a chain of parallel steps with a little work on one thread between them; waking a sleeping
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

// Spins on `ready()` for about `stay`, then yields its core a few times (on a machine with more
// busy threads than cores a spinning thread would hold up the one it waits for); returns whether
// `ready()` came true.
template <class Ready> bool spinUntil(Ready ready, std::chrono::nanoseconds stay = kStayAwake) {
    const auto until = std::chrono::steady_clock::now() + stay;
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

// How long one helper stays awake after its work, learnt from how long it had to wait for the
// next call: staying awake costs the time spent looking, sleeping costs the wake (a system call
// for the caller, a late start for the helper). Over each run of waits, the cost each of a few
// stays would have had is summed, and the cheapest is kept for the next run: steps that follow
// each other closely keep the helper awake, long pauses between the steps send it to sleep at
// once instead of after looking in vain.
class StayAwake {
public:
    using Clock = std::chrono::steady_clock;

    Clock::duration stay() const { return kStays[chosen_]; }

    // The helper waited `waited` for its next call.
    void add(Clock::duration waited) {
        for (size_t i = 0; i < kStays.size(); ++i)
            cost_[i] += waited > kStays[i] ? kStays[i] + kWake : waited;
        if (++waits_ < kRun)
            return;
        chosen_ = size_t(std::min_element(cost_.begin(), cost_.end()) - cost_.begin());
        cost_ = {};
        waits_ = 0;
    }

private:
    static constexpr Clock::duration kWake = std::chrono::microseconds(30);
    static constexpr int kRun = 64;
    static constexpr std::array<Clock::duration, 5> kStays = {
        std::chrono::microseconds(0), std::chrono::microseconds(6), std::chrono::microseconds(12),
        std::chrono::microseconds(25), kStayAwake};

    std::array<Clock::duration, kStays.size()> cost_{};
    int waits_ = 0;
    size_t chosen_ = kStays.size() - 1;
};

// The bands of one call, shared by the calling thread and the first `seats` of the pool's
// helpers. Each band is claimed by whoever comes first, so the caller starts at once and does the
// work alone when the helpers are busy elsewhere: a helper that comes after every band was claimed
// leaves without touching `rows`, which may then be gone.
class Bands {
public:
    Bands(int count, int bands, int seats, const std::function<void(int, int)>& rows)
        : count_(count), bands_(bands), rows_(&rows), seats_(seats) {}

    // When the call was handed to the helpers.
    std::chrono::steady_clock::time_point offered() const { return offered_; }

    bool exhausted() const { return next_.load(std::memory_order_relaxed) >= bands_; }

    // Whether the helper of `index` (from 0) is one of those the call was handed to.
    bool seats(int index) const { return index < seats_; }

    // Claims and runs bands until none is left; returns how many it ran.
    int work() {
        int ran = 0;
        for (int band = next_.fetch_add(1); band < bands_; band = next_.fetch_add(1), ++ran) {
            run(band);
            if (done_.fetch_add(1) + 1 == bands_ && sleeping_.load())
                done_.notify_all();
        }
        return ran;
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
    const std::chrono::steady_clock::time_point offered_ = std::chrono::steady_clock::now();
    const int seats_;
    std::atomic<int> next_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> sleeping_{false};
    std::mutex errorLock_;
    std::exception_ptr error_;
};

// The helper threads of every parallelRows() call: one fewer than the processor's threads, as
// the caller works too. Calls from several threads at once, and calls from inside a band, share
// them; the helpers take the oldest call with bands left. A call is handed to the first helpers
// only, as many as it asks for: the others are neither woken nor kept awake by it, so that
// helpers the small steps of a frame leave out can sleep.
class Helpers {
public:
    static Helpers& shared() {
        // Never destroyed: a band may still be handed out while other statics go at exit.
        static Helpers* helpers = new Helpers(parallelThreads() - 1);
        return *helpers;
    }

    int count() const { return int(seats_.size()); }

    // Hands `job` to the first `seats` helpers, waking those asleep.
    void offer(const std::shared_ptr<Bands>& job, int seats) {
        {
            const std::lock_guard guard(lock_);
            jobs_.push_back(job);
        }
        for (int i = 0; i < seats; ++i)
            seats_[size_t(i)]->post();
    }

private:
    // What one helper is told: a count of the calls handed to it, and whether it sleeps.
    struct alignas(64) Seat {
        std::atomic<unsigned> posted{0};
        std::atomic<bool> sleeping{false};

        void post() {
            posted.fetch_add(1);
            if (sleeping.load())
                posted.notify_one();
        }
    };

    explicit Helpers(int count) {
        for (int i = 0; i < count; ++i)
            seats_.push_back(std::make_unique<Seat>());
        for (int i = 0; i < count; ++i)
            std::thread([this, i] { serve(i); }).detach();
    }

    // The oldest call handed to the helper of `index` that has bands left.
    std::shared_ptr<Bands> take(int index) {
        const std::lock_guard guard(lock_);
        std::erase_if(jobs_, [](const std::shared_ptr<Bands>& job) { return job->exhausted(); });
        for (const std::shared_ptr<Bands>& job : jobs_)
            if (job->seats(index))
                return job;
        return nullptr;
    }

    [[noreturn]] void serve(int index) {
        Seat& seat = *seats_[size_t(index)];
        StayAwake awake;
        for (;;) {
            const unsigned seen = seat.posted.load();
            if (const std::shared_ptr<Bands> job = take(index)) {
                job->work();
                continue;
            }
            const auto idle = StayAwake::Clock::now();
            if (!spinUntil([&] { return seat.posted.load(std::memory_order_relaxed) != seen; },
                           awake.stay())) {
                // Marked before the last look, so that a post either is seen here or sees a
                // sleeper to wake.
                seat.sleeping.store(true);
                seat.posted.wait(seen);
                seat.sleeping.store(false);
            }
            if (const std::shared_ptr<Bands> job = take(index)) {
                awake.add(std::max(job->offered() - idle, StayAwake::Clock::duration{}));
                job->work();
            }
        }
    }

    std::vector<std::unique_ptr<Seat>> seats_;
    std::mutex lock_;
    std::vector<std::shared_ptr<Bands>> jobs_;
};

// How many helpers a call hands its bands to: every one while they save the calls time, fewer
// once they cost more than they save. A helper costs time when the system takes its core away
// halfway through a band (more busy threads than cores, such as a build running beside the
// program): the calling thread, done with the bands it took, then waits for that band as long as
// the helper stays off its core, milliseconds at every one of the many steps of a frame. Over
// each twentieth of a second the time callers waited is weighed against the time the bands the
// helpers took would have cost the callers: when the waits weigh more, the calls after it use
// one helper fewer (down to none: the caller runs every band itself); after a while without that,
// one more is tried again. A window that weighs against the helpers makes the next while twice as
// long, two helpers added in a row make it half as long (from a tenth of a second to 1.6 s).
class Pace {
public:
    using Clock = std::chrono::steady_clock;

    static Pace& shared() {
        static Pace pace;
        return pace;
    }

    int helpers() const { return helpers_.load(std::memory_order_relaxed); }

    // A call whose caller, done with its own bands (`band` long each), waited `waited` for the
    // `helped` bands the helpers took.
    void report(Clock::duration band, Clock::duration waited, int helped) {
        const std::lock_guard guard(lock_);
        // A call no helper joined kept the caller waiting for nobody.
        if (helped > 0) {
            lost_ += waited;
            saved_ += helped * band;
        }
        const Clock::time_point now = Clock::now();
        if (now - windowStart_ < kWindow)
            return;
        const bool behind = lost_ > saved_;
        windowStart_ = now;
        lost_ = saved_ = {};
        if (behind) {
            helpers_.store(std::max(helpers() - 1, 0), std::memory_order_relaxed);
            retry_ = std::min(retry_ * 2, kLongestRetry);
            behind_ = true;
            changed_ = now;
        } else if (helpers() < Helpers::shared().count() && now - changed_ >= retry_) {
            helpers_.fetch_add(1, std::memory_order_relaxed);
            // Two helpers added in a row: the calls keep pace again.
            if (!behind_)
                retry_ = std::max(retry_ / 2, kFirstRetry);
            behind_ = false;
            changed_ = now;
        }
    }

private:
    static constexpr Clock::duration kWindow = std::chrono::milliseconds(50);
    static constexpr Clock::duration kFirstRetry = std::chrono::milliseconds(100);
    static constexpr Clock::duration kLongestRetry = std::chrono::milliseconds(1600);

    Pace() : helpers_(Helpers::shared().count()) {}

    std::atomic<int> helpers_;
    std::mutex lock_;
    Clock::duration lost_{}, saved_{};
    Clock::time_point windowStart_ = Clock::now();
    Clock::duration retry_ = kFirstRetry;
    Clock::time_point changed_{};
    bool behind_ = false;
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
    Pace& pace = Pace::shared();
    // The caller takes a band itself: more helpers than the other bands would find none.
    const int helpers = std::min(pace.helpers(), bands - 1);
    const auto shared = std::make_shared<Bands>(count, bands, helpers, rows);
    if (helpers > 0)
        Helpers::shared().offer(shared, helpers);
    const auto start = Pace::Clock::now();
    const int mine = shared->work();
    const auto worked = Pace::Clock::now();
    shared->wait();
    if (mine > 0)
        pace.report((worked - start) / mine, Pace::Clock::now() - worked, bands - mine);
}

} // namespace

int bandCount(int count, int pixelsPerRow, int bandsPerThread) {
    return bandsOf(count, pixelsPerRow, bandsPerThread, kMinRowsPerBand);
}

void parallelRows(int count, int pixelsPerRow, const std::function<void(int, int)>& rows,
                  int bandsPerThread) {
    runBands(count, bandCount(count, pixelsPerRow, bandsPerThread), rows);
}

void parallelPainterPasses(int count, int pixelsPerRow, const std::function<void(int, int)>& pass) {
    parallelRows(count, pixelsPerRow, [&](int first, int last) {
        for (int top = first; top < last; top += kMostRowsPerPainterPass)
            pass(top, std::min(last, top + kMostRowsPerPainterPass));
    });
}

void parallelItems(int count, int pixelsEach, const std::function<void(int, int)>& items,
                   int bandsPerThread) {
    runBands(count, bandsOf(count, pixelsEach, bandsPerThread, 1), items);
}

} // namespace platform::render
