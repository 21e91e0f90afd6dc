/*
 * Callers queue copies of their data, and one thread takes them in order and writes them with the
 * lock released. A single mutex guards the queue, the counts and the first error, and a single
 * condition variable wakes both sides. Destruction lets the thread empty the queue before joining
 * it.
 */
#include "platform/media/WriteBehind.h"

#include <utility>

namespace platform::media::detail {

WriteBehind::WriteBehind(Write write, int64_t mostWaiting)
    : write_(std::move(write)), mostWaiting_(mostWaiting), thread_([this] { run(); }) {}

WriteBehind::~WriteBehind() {
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

int WriteBehind::write(const uint8_t* data, int64_t bytes, int64_t offset) {
    Item item{std::vector<uint8_t>(data, data + bytes), offset, {}};
    {
        std::unique_lock lock(lock_);
        // One hand-over larger than the bound still goes, alone.
        changed_.wait(lock, [&] {
            // With a bound of 100 and 80 waiting, a hand-over of 30 waits until 70 or fewer
            // remain. An error also ends the wait.
            return error_ != 0 || waitingBytes_ == 0 || waitingBytes_ + bytes <= mostWaiting_;
        });
        if (error_ != 0)
            return error_;
        queue(std::move(item));
    }
    changed_.notify_all();
    return 0;
}

void WriteBehind::afterWrites(std::function<void()> note) {
    {
        std::lock_guard lock(lock_);
        queue(Item{{}, 0, std::move(note)});
    }
    changed_.notify_all();
}

void WriteBehind::queue(Item&& item) {
    waitingBytes_ += int64_t(item.bytes.size());
    ++pending_;
    items_.push_back(std::move(item));
}

int WriteBehind::drain() {
    std::unique_lock lock(lock_);
    // Counts items, not the queue's length, because the item being done has already left the
    // queue. A note therefore must not call drain(): it would wait for itself.
    changed_.wait(lock, [this] { return pending_ == 0; });
    return error_;
}

int WriteBehind::perform(const Item& item) const {
    if (item.note) {
        item.note();
        return 0;
    }
    return write_(item.bytes.data(), int64_t(item.bytes.size()), item.offset);
}

void WriteBehind::run() {
    std::unique_lock lock(lock_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !items_.empty(); });
        // Tests the queue, not stopping_, so items left at shutdown are still done.
        if (items_.empty())
            return;
        Item item = std::move(items_.front());
        items_.pop_front();
        const bool failed = error_ != 0;
        lock.unlock();
        // After a write that failed nothing more is written: the file ends where it failed.
        const int code = failed ? 0 : perform(item);
        const int64_t done = int64_t(item.bytes.size());
        // Frees the bytes before they are subtracted from the count, and outside the lock.
        item = Item{};
        lock.lock();
        if (code != 0 && error_ == 0)
            error_ = code;
        waitingBytes_ -= done;
        --pending_;
        changed_.notify_all();
    }
}

} // namespace platform::media::detail
