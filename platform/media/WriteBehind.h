// Internal to the layer: a file's writes done on a thread of their own, so that whoever hands
// them over does not wait for the disk while it keeps up. Each write is a copy of its bytes with
// the file offset they go to, done in the order handed over (positional writes: a later write
// over the same bytes stays the later one). At most a given number of bytes wait; beyond it a
// hand-over waits for the disk, so a disk that stopped cannot fill the memory.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::media::detail {

class WriteBehind {
public:
    // Writes `bytes` bytes at `offset` of the file; 0, or the errno the write failed with.
    using Write = std::function<int(const uint8_t* data, int64_t bytes, int64_t offset)>;

    WriteBehind(Write write, int64_t mostWaiting);
    // Does every write handed over, then ends the thread.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Hands a copy of `bytes` bytes over, first waiting while too many bytes wait. 0, or the
    // errno of a write that failed before: after one, nothing more is written.
    int write(const uint8_t* data, int64_t bytes, int64_t offset);
    // Runs `note` on the thread once every write handed over before it is done; never when one
    // of them failed.
    void afterWrites(std::function<void()> note);
    // Waits until every write handed over is done: 0, or the errno of the one that failed.
    int drain();

private:
    struct Item {
        std::vector<uint8_t> bytes;
        int64_t offset = 0;
        std::function<void()> note;
    };

    // Queues the item; with the lock held.
    void queue(Item&& item);
    int perform(const Item& item) const;
    void run();

    const Write write_;
    const int64_t mostWaiting_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    int64_t waitingBytes_ = 0; // of the items not yet done, the one being done included
    int pending_ = 0;          // items not yet done
    int error_ = 0;
    bool stopping_ = false;
    std::thread thread_; // last: it starts once everything else is made
};

} // namespace platform::media::detail
