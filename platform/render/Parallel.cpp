#include "platform/render/Parallel.h"

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace platform::render {

namespace {

// Below this many pixels the hand-over to the pool costs more than it saves.
constexpr long kMinParallelPixels = 64 * 1024;
constexpr int kMinRowsPerBand = 16;

// The bands of one call, shared by the calling thread and the pool's helpers. Each band is
// claimed by whoever comes first, so the caller starts at once and does the work alone when
// the pool is slow to wake: a helper that starts after every band was claimed leaves without
// touching `rows`, which may then be gone.
class Bands {
public:
    Bands(int count, int bands, const std::function<void(int, int)>& rows)
        : count_(count), bands_(bands), rows_(&rows) {}

    // Claims and runs bands until none is left.
    void work() {
        for (int band = next_.fetch_add(1); band < bands_; band = next_.fetch_add(1)) {
            run(band);
            if (done_.fetch_add(1) + 1 == bands_)
                done_.notify_all();
        }
    }

    // Returns once every band is done; rethrows the first exception a band raised.
    void wait() {
        for (int done = done_.load(); done < bands_; done = done_.load())
            done_.wait(done);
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
    std::mutex errorLock_;
    std::exception_ptr error_;
};

} // namespace

int bandCount(int count, int pixelsPerRow, int bandsPerThread) {
    if (count <= 0)
        return 0;
    const long pixels = long(count) * std::max(pixelsPerRow, 1);
    const int threads = std::max(QThreadPool::globalInstance()->maxThreadCount(), 1);
    if (pixels < kMinParallelPixels || threads == 1)
        return 1;
    return std::clamp(count / kMinRowsPerBand, 1, threads * std::max(bandsPerThread, 1));
}

void parallelRows(int count, int pixelsPerRow, const std::function<void(int, int)>& rows,
                  int bandsPerThread) {
    const int bands = bandCount(count, pixelsPerRow, bandsPerThread);
    if (bands <= 1) {
        if (count > 0)
            rows(0, count);
        return;
    }
    const auto shared = std::make_shared<Bands>(count, bands, rows);
    QThreadPool* pool = QThreadPool::globalInstance();
    // The calling thread is one of the pool's worth of workers.
    const int helpers = std::min(bands, pool->maxThreadCount()) - 1;
    for (int i = 0; i < helpers; ++i)
        pool->start([shared] { shared->work(); });
    shared->work();
    shared->wait();
}

} // namespace platform::render
