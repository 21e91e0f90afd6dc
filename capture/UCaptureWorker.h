#pragma once
// The protocol every capture engine follows: a facade on the user-interface thread owns worker
// threads that start idle, work only while Recording is set and stamp what they take with a
// media time in milliseconds that leaves out the paused spans. The facade writes the clock
// values and flags; the workers read them without a lock, so they are atomics.

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The shared clock in milliseconds (performance counter × 1000 div its frequency).
int64_t CaptureClockMs();

// "<started><terminated><finished><recording><status>", then, when hr is not 0, its eight
// upper-case hexadecimal digits, the separator and the step. The screen and live video workers
// separate with "_", the camera worker and the audio writer with "-".
QString CaptureStatusText(bool started, bool terminated, bool finished, bool recording, int status,
                          int32_t hr, int step, QChar separator = QLatin1Char('_'));

class TCaptureWorker {
public:
    TCaptureWorker() = default;
    virtual ~TCaptureWorker();
    TCaptureWorker(const TCaptureWorker&) = delete;
    TCaptureWorker& operator=(const TCaptureWorker&) = delete;

    // Runs Execute on the worker's own thread.
    void Start();
    void Terminate() { FTerminated = true; }
    // Waits up to timeoutMs for Execute to end; true when it ended (the thread is joined).
    bool WaitFor(int timeoutMs);

    void StartRecording() {
        const int64_t now = CaptureClockMs();
        int64_t never = 0;
        FFirstRecordingSince.compare_exchange_strong(never, now);
        FRecordingSince = now;
        FRecording = true;
    }
    // Returns once a sample being taken (TakeLock) is taken: what the screen shows after a pause
    // (the tool bar coming back) never gets into the recording. The moment of the switch-off is
    // kept, on the worker's clock, before the switch.
    // An end told as passed for this switch-off is where the recorded time stops.
    void StopRecording() {
        const int64_t now = ClockMs();
        FRecordingUntil = EndPassedTold() ? std::min(now, FPauseTime.load()) : now;
        FRecording = false;
        const std::lock_guard<std::mutex> settled(FTakeLock);
    }
    void SetStartTime(int64_t v) { FStartTime = v; }
    // `passed`: v lies back, at the user's act (see TRRecorderEngine::SetPauseTime); what the
    // worker takes after it is left out.
    void SetPauseTime(int64_t v, bool passed = false) {
        FEndPassed = passed;
        FPauseTime = v;
    }
    void SetTotalPause(int64_t v) { FTotalPause = v; }

    bool Started() const { return FStarted; }
    bool Terminated() const { return FTerminated; }
    bool Finished() const { return FFinished; }
    bool Recording() const { return FRecording; }
    virtual QString GetStatus() const;

    // Why the worker's track could not be written, in words for the user; empty while all is
    // well.
    QString Failure() const;

    int m_status() const { return FStatus; }
    int32_t m_hr() const { return FHr; }
    int m_step() const { return FStep; }

protected:
    virtual void Execute() = 0;
    // Virtual so that tests can follow every status a worker passes through.
    virtual void SetStatus(int status) { FStatus = status; }
    // Keeps the first failing result and its call site; later ones are ignored.
    void SetResult(int32_t hr, int step);
    // Keeps the first failure of the worker's track.
    void SetFailure(const QString& text);
    // Media time of a sample taken now: 0 for the worker's first, else now - start - pauses.
    int64_t MediaTime();
    // The clock the worker's media time runs on; tests give a clock of their own.
    virtual int64_t ClockMs() const { return CaptureClockMs(); }
    // `now`, a reading of ClockMs() taken before this call, held at the moment recording was last
    // switched off while it is off. A worker left unscheduled between its look at the clock and
    // at the switch then still counts no time past a switch-off, and a worker that did not look
    // between the switch-off and its next look still counts the time up to it.
    int64_t RecordedUntil(int64_t now) const {
        return FRecording ? now : std::min(now, FRecordingUntil.load());
    }
    // Media time now by ClockMs(), held at the moment recording was last switched off while it
    // is off.
    int64_t RecordedMediaTime() const {
        return RecordedUntil(ClockMs()) - FStartTime - FTotalPause;
    }
    // Media time of the recording's end: pause time - start - pauses.
    int64_t EndTime() const { return FPauseTime - FStartTime - FTotalPause; }
    // mt, or the recording's end when a pause time for this switch-off (told at or after the
    // last switch-on) was told and mt is past it: what is stamped past it would never be shown.
    int64_t WithinEnd(int64_t mt) const {
        return FPauseTime >= FRecordingSince ? std::min(mt, EndTime()) : mt;
    }
    // An end told as passed (at or after the last switch-on) and the recorded time gone past it:
    // what the worker would take now shows what came after the user's act.
    bool PastPassedEnd() const { return EndPassedTold() && RecordedMediaTime() > EndTime(); }
    // Sleeps up to ms, in steps short enough to notice Terminate within 100 ms.
    void SleepMs(int ms) const;
    // Asks the thread to end and waits until it has. Each worker's own destructor calls it before
    // its members go: a worker let go while held in its close (an abandoned one) still reaches
    // them once it is let on, and the base's destructor runs only after they are freed.
    void Join();

    std::atomic<bool> FRecording{false};
    // The shared clock's reading when recording was last switched on, and when first.
    std::atomic<int64_t> FRecordingSince{0}, FFirstRecordingSince{0};
    // The clock's reading when recording was last switched off.
    std::atomic<int64_t> FRecordingUntil{0};
    // Held by the worker from its last look at FRecording until its sample is taken.
    std::mutex FTakeLock;
    std::atomic<int64_t> FStartTime{0}, FPauseTime{0}, FTotalPause{0};
    // The pause time was told as passed (set before it).
    std::atomic<bool> FEndPassed{false};

    // An end was told as passed for the last switch-off.
    bool EndPassedTold() const { return FEndPassed && FPauseTime >= FRecordingSince; }

private:
    std::thread FThread;
    std::atomic<bool> FStarted{false}, FTerminated{false}, FFinished{false};
    std::atomic<int> FStatus{0};
    std::atomic<int32_t> FHr{0};
    std::atomic<int> FStep{0};
    bool FFirst = true;
    mutable std::mutex FFailureLock;
    QString FFailure;
};

// Stores one breadcrumb of a stop (by default the settings record's step, written behind).
using TBreadcrumbSink = std::function<void(const QString& step)>;
TBreadcrumbSink DefaultBreadcrumbSink();

// How a stop's wait breadcrumb numbers the wait: by the polls made so far, or by the seconds
// they waited (polls × 5 div 1000).
enum class TWaitCount { Polls, Seconds };

// The end of one worker in a facade's stop: waits for Finished, polling every 5 ms, with a
// breadcrumb prefix + name + "_wf_" + status + "_" + the wait's number (`count`) at most every
// 100 ms, then prefix + name + "_waitfor", joins, prefix + name + "_free" and frees it. A
// worker that has not finished after limitMs without a recording's file receiving a write (a
// finish that progresses is waited for) is reported ("Error:" + prefix + name + "_hang_" +
// status), kept alive among the abandoned workers and never freed. True when the worker was
// freed.
// A worker that ended adds its failure, if any, to `failures` when given: a track's file is
// finished by its worker, and a failed write seen then is known only once it ended.
bool FinishWorker(std::unique_ptr<TCaptureWorker> worker, const QString& prefix,
                  const QString& name, const TBreadcrumbSink& breadcrumb, int limitMs = 10000,
                  QStringList* failures = nullptr, TWaitCount count = TWaitCount::Polls);

// Workers that outlived their stop; tests take them back to end them.
std::vector<std::unique_ptr<TCaptureWorker>> TakeAbandonedWorkers();

// A worker's way to a receiver that its owner frees after the stop. The owner closes the link
// before it frees the receiver; a worker that outlived its stop then posts into nothing.
class TReceiverLink {
public:
    explicit TReceiverLink(QObject* receiver) : FReceiver(receiver) {}
    // Posts a message unless the link is closed.
    void Post(int message, int64_t wParam = 0, int64_t lParam = 0);
    // Queues call on the receiver's thread unless the link is closed.
    void Invoke(std::function<void()> call);
    // Returns once no post is in progress; none begins after it.
    void Close();

private:
    std::mutex FLock;
    QObject* FReceiver;
};

// Closes the link, if any, and lets go of it.
void CloseLink(std::shared_ptr<TReceiverLink>& link);

// Sends a diagnostic report in the background.
void SendCaptureReport(const QString& text);
