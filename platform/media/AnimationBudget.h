// The memory that animated pictures keep beside their own picture: the composed pictures kept to
// seek from and the surveys' pictures, of every reader open in the process. A reader draws bytes
// from it before it allocates them and gives them back when it lets them go; what does not fit is
// not kept (the reader composes from further back instead). Without one budget for all, each clip
// of an editing project would keep as much as one clip alone may, and ten clips ten times that.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::media {

class AnimationBudget {
public:
    explicit AnimationBudget(int64_t limit) : limit_(limit) {}
    AnimationBudget(const AnimationBudget&) = delete;
    AnimationBudget& operator=(const AnimationBudget&) = delete;

    // The process's, shared by every reader open.
    static AnimationBudget& shared();

    // Takes `bytes` when they fit beside what is taken: false, taking nothing, when they do not.
    // Safe from any thread.
    bool take(int64_t bytes);
    void giveBack(int64_t bytes);

    int64_t limit() const { return limit_; }
    int64_t used() const { return used_.load(); }

private:
    const int64_t limit_;
    std::atomic<int64_t> used_ = 0;
};

// Bytes taken from a budget, given back when it goes (or is assigned another share).
class BudgetShare {
public:
    BudgetShare() = default;
    // Takes `bytes` from `budget`: an empty share when they do not fit.
    BudgetShare(AnimationBudget& budget, int64_t bytes);
    BudgetShare(BudgetShare&& other) noexcept;
    BudgetShare& operator=(BudgetShare&& other) noexcept;
    ~BudgetShare();

    explicit operator bool() const { return budget_ != nullptr; }

private:
    AnimationBudget* budget_ = nullptr;
    int64_t bytes_ = 0;
};

} // namespace platform::media
