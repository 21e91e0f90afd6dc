#include "platform/media/AnimationBudget.h"

#include <utility>

namespace platform::media {

namespace {

// About what ten clips of change frames at 720p would each keep alone (a picture to seek from
// about every twenty frames of 600), and a quarter of it the picture of a 4096 × 4096 survey.
constexpr int64_t SharedBytes = int64_t(256) << 20;

} // namespace

AnimationBudget& AnimationBudget::shared() {
    static AnimationBudget budget(SharedBytes);
    return budget;
}

bool AnimationBudget::take(int64_t bytes) {
    int64_t used = used_.load();
    do {
        if (bytes > limit_ - used)
            return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
}

void AnimationBudget::giveBack(int64_t bytes) {
    used_ -= bytes;
}

BudgetShare::BudgetShare(AnimationBudget& budget, int64_t bytes) {
    if (budget.take(bytes)) {
        budget_ = &budget;
        bytes_ = bytes;
    }
}

BudgetShare::BudgetShare(BudgetShare&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

BudgetShare& BudgetShare::operator=(BudgetShare&& other) noexcept {
    if (this != &other) {
        if (budget_)
            budget_->giveBack(bytes_);
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

BudgetShare::~BudgetShare() {
    if (budget_)
        budget_->giveBack(bytes_);
}

} // namespace platform::media
