// The writes a continuous sink writer leaves to a thread of their own: in the order handed over,
// the caller held back only past the bound of bytes waiting, and nothing written after a write
// that failed.
#include "platform/media/WriteBehind.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string>

using platform::media::detail::WriteBehind;

namespace {

// A file in memory whose writes wait at a gate until it opens; it refuses the writes at
// `refusedAt` with ENOSPC.
class HeldFile {
public:
    explicit HeldFile(int64_t refusedAt = -1) : refusedAt_(refusedAt) {}

    WriteBehind::Write writer() {
        return [this](const uint8_t* data, int64_t bytes, int64_t offset) {
            std::unique_lock lock(lock_);
            opened_.wait(lock, [this] { return open_; });
            if (offset == refusedAt_)
                return ENOSPC;
            if (content_.size() < size_t(offset + bytes))
                content_.resize(size_t(offset + bytes), '.');
            content_.replace(size_t(offset), size_t(bytes), reinterpret_cast<const char*>(data),
                             size_t(bytes));
            return 0;
        };
    }
    void open() {
        {
            std::lock_guard lock(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }
    std::string content() {
        std::lock_guard lock(lock_);
        return content_;
    }

private:
    const int64_t refusedAt_;
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
    std::string content_;
};

int writeText(WriteBehind& behind, const std::string& text, int64_t offset) {
    return behind.write(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()),
                        offset);
}

} // namespace

// With the disk held, hand-overs return until six bytes wait; the next waits for the disk. Once
// it goes on, the bytes land in order (the later write over the earlier one's bytes) and a note
// runs after the writes handed over before it, before the ones after.
TEST(WriteBehindTest, WritesInOrderAndHoldsTheCallerOnlyPastTheBound) {
    HeldFile file;
    std::string noted;
    {
        WriteBehind behind(file.writer(), 6);
        EXPECT_EQ(writeText(behind, "AAAA", 0), 0);
        EXPECT_EQ(writeText(behind, "BB", 1), 0);
        behind.afterWrites([&] { noted = file.content(); });
        auto past = std::async(std::launch::async, [&] { return writeText(behind, "CC", 4); });
        EXPECT_EQ(past.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
            << "the bytes waiting went past their bound";
        file.open();
        EXPECT_EQ(past.get(), 0);
        EXPECT_EQ(behind.drain(), 0);
        EXPECT_EQ(file.content(), "ABBACC");
        EXPECT_EQ(noted, "ABBA");
        EXPECT_EQ(writeText(behind, "D", 7), 0);
    }
    EXPECT_EQ(file.content(), "ABBACC.D") << "the end lost what waited";
}

// A write that fails ends the file there: nothing handed over after it is written, its notes
// never run, and the hand-overs and the drain report its errno.
TEST(WriteBehindTest, AWriteThatFailsEndsTheFileAndIsReported) {
    HeldFile file(4);
    file.open();
    WriteBehind behind(file.writer(), 1 << 20);
    bool noted = false;
    EXPECT_EQ(writeText(behind, "AAAA", 0), 0);
    EXPECT_EQ(writeText(behind, "XX", 4), 0);
    behind.afterWrites([&] { noted = true; });
    writeText(behind, "YY", 6); // handed over or refused, as the thread stands
    EXPECT_EQ(behind.drain(), ENOSPC);
    EXPECT_EQ(writeText(behind, "ZZ", 8), ENOSPC);
    EXPECT_EQ(file.content(), "AAAA");
    EXPECT_FALSE(noted);
}
