// Work on many threads, finished in order: the animated-picture encoders compress frames side by
// side and write them one after the other. At most one item per thread of the machine is under
// way; handing in one more finishes the oldest first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <thread>

template <class Result> class TOrderedWork {
public:
    // Takes an item's result on the caller's thread, in the order the items were handed in.
    using Finish = std::function<int32_t(Result&)>;
    // Turns what an item threw into a result.
    using Failure = std::function<int32_t(const std::exception&)>;

    TOrderedWork(Finish finish, Failure failure)
        : FFinish(std::move(finish)), FFailure(std::move(failure)) {}

    // Starts `work` on a thread of its own; finishes the oldest items while too many are under
    // way. The first failing finish is the result (0 when all succeeded).
    int32_t Add(std::function<Result()> work) {
        try {
            FItems.push_back(std::async(std::launch::async, std::move(work)));
        } catch (const std::exception& error) {
            return FFailure(error);
        }
        int32_t result = 0;
        while (FItems.size() > std::max(1u, std::thread::hardware_concurrency()))
            Keep(result, FinishOldest());
        return result;
    }
    // Finishes every item under way.
    int32_t FinishAll() {
        int32_t result = 0;
        while (!FItems.empty())
            Keep(result, FinishOldest());
        return result;
    }
    // Waits for the items under way and drops their results.
    void Clear() { FItems.clear(); }
    bool Empty() const { return FItems.empty(); }

private:
    static void Keep(int32_t& first, int32_t result) {
        if (first == 0)
            first = result;
    }
    int32_t FinishOldest() {
        std::future<Result> item = std::move(FItems.front());
        FItems.pop_front();
        try {
            Result result = item.get();
            return FFinish(result);
        } catch (const std::exception& error) {
            return FFailure(error);
        }
    }

    Finish FFinish;
    Failure FFailure;
    std::deque<std::future<Result>> FItems;
};
