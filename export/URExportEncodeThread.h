#pragma once
// The export run's second thread: it encodes one painted frame (picture and sound) while the
// run paints the next, so the encoder never waits for the painting nor the painting for the
// encoder. One job runs at a time; a new one waits for the one before to finish.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TRExportEncodeThread {
public:
    TRExportEncodeThread();
    // Lets the running job finish, then ends the thread.
    ~TRExportEncodeThread();
    TRExportEncodeThread(const TRExportEncodeThread&) = delete;
    TRExportEncodeThread& operator=(const TRExportEncodeThread&) = delete;

    // Waits for the job before, then runs `job` on the thread. What the job wrote is seen by
    // the caller after its next Wait or Start.
    void Start(std::function<void()> job);
    // Waits until no job runs.
    void Wait();

private:
    void Loop();

    std::mutex FLock;
    std::condition_variable FWake;
    std::function<void()> FJob; // set while a job waits or runs
    bool FStop = false;
    std::thread FThread; // last: starts once the rest is ready
};
