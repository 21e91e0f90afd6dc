/*
 * Runs a capture worker's thread from start to join, stamps its samples with media time and keeps
 * its first failure. A stop hands the worker to FinishWorker, which polls until Execute has
 * returned, then joins and frees it, or parks it in a list when it hangs. Status, result and flags
 * are atomics, so another thread can read them while the worker runs; the failure text has its own
 * lock. TReceiverLink carries messages to a receiver until the link is closed.
 */
#include "capture/UCaptureWorker.h"

#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "platform/media/SinkWriter.h"
#include "platform/system/Clock.h"
#include "platform/system/Messages.h"

#include <QMetaObject>
#include <chrono>
#include <utility>

int64_t CaptureClockMs() {
    int64_t frequency = platform::system::performanceFrequency();
    if (frequency == 0)
        frequency = 1;
    // At a frequency of 10,000,000 a counter of 25,000,000 gives 2 * 1000 + 5,000,000 * 1000 /
    // 10,000,000 = 2500.
    const int64_t counter = platform::system::performanceCounter();
    // Split so that the product cannot overflow whatever the counter's size.
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

QString CaptureStatusText(bool started, bool terminated, bool finished, bool recording, int status,
                          int32_t hr, int step, QChar separator) {
    QString text = QStringLiteral("%1%2%3%4%5")
                       .arg(int(started))
                       .arg(int(terminated))
                       .arg(int(finished))
                       .arg(int(recording))
                       .arg(status);
    // The cast keeps a negative hr from printing a minus sign: status digits "10013" with hr
    // 0x80004005 at step 12 give "1001380004005_12".
    if (hr != 0)
        text += QString::number(uint32_t(hr), 16).rightJustified(8, QLatin1Char('0')).toUpper() +
                separator + QString::number(step);
    return text;
}

TCaptureWorker::~TCaptureWorker() {
    Join();
}

void TCaptureWorker::Join() {
    if (FThread.joinable()) {
        FTerminated = true;
        FThread.join();
    }
}

void TCaptureWorker::Start() {
    FStarted = true;
    FThread = std::thread([this] {
        Execute();
        FFinished = true;
    });
}

// On a timeout the thread stays joinable, so the wait can be repeated.
bool TCaptureWorker::WaitFor(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!FFinished && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!FFinished)
        return false;
    if (FThread.joinable())
        FThread.join();
    return true;
}

QString TCaptureWorker::GetStatus() const {
    return CaptureStatusText(FStarted, FTerminated, FFinished, FRecording, FStatus, FHr, FStep);
}

void TCaptureWorker::SetResult(int32_t hr, int step) {
    if (hr == 0 || hr == 1 || FHr != 0)
        return;
    // The step is stored first, so a thread that sees a non-zero FHr and then reads FStep gets the
    // step belonging to it.
    FStep = step;
    FHr = hr;
}

QString TCaptureWorker::Failure() const {
    std::lock_guard lock(FFailureLock);
    return FFailure;
}

void TCaptureWorker::SetFailure(const QString& text) {
    std::lock_guard lock(FFailureLock);
    if (FFailure.isEmpty())
        FFailure = text;
}

// With a start of 8000 and 1000 of pauses, a later sample at 10500 gets 1500. FFirst is a plain
// bool, so only one thread may call this.
int64_t TCaptureWorker::MediaTime() {
    const int64_t now = CaptureClockMs();
    if (FFirst) {
        FFirst = false;
        return 0;
    }
    return now - FStartTime - FTotalPause;
}

void TCaptureWorker::SleepMs(int ms) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!FTerminated) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0))
            return;
        // The last nap is cut to what is left: 120 ms sleeps as 50, 50 and 20.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
    }
}

TBreadcrumbSink DefaultBreadcrumbSink() {
    // Written behind: a stop on a busy disk never waits for its breadcrumbs' syncs.
    return [](const QString& step) { NoteLastStep(SettingsRecord, nullptr, step); };
}

namespace {
std::mutex AbandonedLock;
std::vector<std::unique_ptr<TCaptureWorker>> Abandoned;
} // namespace

// Nothing here asks the worker to end: call Terminate first unless Execute ends by itself.
bool FinishWorker(std::unique_ptr<TCaptureWorker> worker, const QString& prefix,
                  const QString& name, const TBreadcrumbSink& breadcrumb, int limitMs,
                  QStringList* failures, TWaitCount count) {
    const QString step = prefix + name;
    const auto start = std::chrono::steady_clock::now();
    // Set a second back so that the first poll leaves a breadcrumb at once.
    auto lastCrumb = start - std::chrono::seconds(1);
    // The limit counts from the last write a recording's file received: a finish that goes on
    // writing is waited for, however long the disk takes; only an engine that makes no progress
    // is called hung.
    uint64_t written = platform::media::SinkWriter::writeProgress();
    auto progressed = start;
    for (int polls = 1; !worker->Finished(); ++polls) {
        const auto now = std::chrono::steady_clock::now();
        const uint64_t progress = platform::media::SinkWriter::writeProgress();
        if (progress != written) {
            written = progress;
            progressed = now;
        }
        // With a limit of 10000, a last write seen 7 s into the wait puts the hang at 17 s.
        if (now - progressed >= std::chrono::milliseconds(limitMs)) {
            SendCaptureReport(QStringLiteral("Error:") + step + QStringLiteral("_hang_") +
                              worker->GetStatus());
            std::lock_guard lock(AbandonedLock);
            // Parked, not freed: the destructor joins, so freeing a hung worker would block the
            // stop.
            Abandoned.push_back(std::move(worker));
            return false;
        }
        // Each breadcrumb is a write of the settings file: at most one per 100 ms.
        if (now - lastCrumb >= std::chrono::milliseconds(100)) {
            const int waited = count == TWaitCount::Seconds ? polls * 5 / 1000 : polls;
            breadcrumb(step + QStringLiteral("_wf_") + worker->GetStatus() + QLatin1Char('_') +
                       QString::number(waited));
            lastCrumb = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    breadcrumb(step + QStringLiteral("_waitfor"));
    // Execute has already returned, so this only joins the thread.
    worker->WaitFor(limitMs);
    if (const QString failure = worker->Failure(); failures && !failure.isEmpty())
        *failures << failure;
    breadcrumb(step + QStringLiteral("_free"));
    worker.reset();
    return true;
}

// The caller becomes the owner, and freeing a worker blocks until its Execute returns.
std::vector<std::unique_ptr<TCaptureWorker>> TakeAbandonedWorkers() {
    std::lock_guard lock(AbandonedLock);
    return std::exchange(Abandoned, {});
}

void TReceiverLink::Post(int message, int64_t wParam, int64_t lParam) {
    // Held through the post, so Close cannot return between the test and the use of FReceiver.
    std::lock_guard lock(FLock);
    if (FReceiver)
        platform::system::postMessage(FReceiver, message, wParam, lParam);
}

void TReceiverLink::Invoke(std::function<void()> call) {
    std::lock_guard lock(FLock);
    // Queued, so the call runs without FLock held and may itself close the link.
    if (FReceiver)
        QMetaObject::invokeMethod(FReceiver, std::move(call), Qt::QueuedConnection);
}

void TReceiverLink::Close() {
    std::lock_guard lock(FLock);
    FReceiver = nullptr;
}

void CloseLink(std::shared_ptr<TReceiverLink>& link) {
    // Other holders may keep the link alive, so it is closed before this reference goes.
    if (link)
        link->Close();
    link.reset();
}

void SendCaptureReport(const QString& text) {
    QString reply;
    SendServerMessage(reply, true, 0, text);
}
