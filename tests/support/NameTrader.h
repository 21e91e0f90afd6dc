#pragma once
// Another process of the user at work on two names: a thread that trades what stands at them
// (renameat2 with RENAME_EXCHANGE, both in one step) again and again, for at most a number of
// trades and a time, so that a test of code that must not be led astray by such trades stays
// bounded whatever the code does. Stopped (or dropped), it trades once more when it must so that
// each name holds again what it held at the start.

#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <stdio.h>
#include <thread>

class NameTrader {
public:
    NameTrader(const QString& a, const QString& b, std::chrono::seconds patience)
        : a_(QFile::encodeName(a)), b_(QFile::encodeName(b)),
          deadline_(std::chrono::steady_clock::now() + patience), worker_([this] { Run(); }) {}
    ~NameTrader() { Stop(); }
    NameTrader(const NameTrader&) = delete;
    NameTrader& operator=(const NameTrader&) = delete;

    void Stop() {
        if (!worker_.joinable())
            return;
        stop_ = true;
        worker_.join();
        if (trades_ % 2 != 0 && Trade())
            ++trades_;
    }
    // Trades done so far.
    long Trades() const { return trades_; }
    // Whether the work racing the trades goes on: while it has rounds left, and past them until
    // the names were traded once (where the work makes one of the names only for a moment, a
    // single or busy core may not let this thread run while both stand) or the trader gave up.
    bool GoesOn(bool roundsLeft) const {
        return roundsLeft || (trades_ == 0 && std::chrono::steady_clock::now() < deadline_);
    }

private:
    bool Trade() const {
        return ::renameat2(AT_FDCWD, a_.constData(), AT_FDCWD, b_.constData(), RENAME_EXCHANGE) ==
               0;
    }
    void Run() {
        while (!stop_ && trades_ < MaxTrades && std::chrono::steady_clock::now() < deadline_)
            if (Trade())
                ++trades_;
    }

    static constexpr long MaxTrades = 50'000'000;
    const QByteArray a_;
    const QByteArray b_;
    const std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> stop_{false};
    std::atomic<long> trades_{0};
    std::thread worker_;
};
