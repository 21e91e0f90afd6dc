#pragma once
// Writes the screen-video file on a thread of its own, so that encoding one picture never holds
// up the capture of the next: a picture that came late would leave its frame slot empty.
// Pictures live in a small pool. The capture fills one (Canvas), hands it over (Write) and gets
// it back once it is encoded; a picture it does not write goes back at once (Release). The pool
// grows while every picture is in use, up to a limit; then Canvas waits for the encoder.

#include "capture/UVideoWriterTVC.h"
#include "platform/system/OpenFolder.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class TScreenVideoQueue {
public:
    TScreenVideoQueue(int width, int height);
    ~TScreenVideoQueue();
    TScreenVideoQueue(const TScreenVideoQueue&) = delete;
    TScreenVideoQueue& operator=(const TScreenVideoQueue&) = delete;

    // Creates fileName + ".tvf" (in `folder` when one is given: see TVideoWriterTVC::Folder) and
    // starts the writer; false when the file cannot be written, after which every picture handed
    // over is dropped.
    bool Start(int qstep, int backupTimeMs, const QString& fileName,
               platform::system::SharedFolder folder = {});
    // A picture of the pool to fill (width × 4 bytes per row); its contents are undefined.
    uint8_t* Canvas();
    // Queues a picture from Canvas for encoding with its media time.
    void Write(uint8_t* picture, int64_t mt);
    // Gives a picture from Canvas back unwritten.
    void Release(uint8_t* picture);
    // Bytes of the frame records stored so far.
    int64_t Bytes() const { return FBytes; }
    // Encodes what is queued and closes the file with endMs as its duration; with endsThere,
    // what was taken after endMs is cut from the file (see TVideoWriterTVC::StopWrite).
    void Stop(int64_t endMs, bool endsThere = false);

    // Pictures the pool holds at most: one being filled, one pending, one being encoded and
    // some queued behind it.
    static constexpr std::size_t MaxPictures = 5;
    // Pictures made ready when the writer starts: one being filled, one being encoded, one
    // queued behind it.
    static constexpr std::size_t PrefilledPictures = 3;

private:
    void Prefill();
    void Run();
    void Join();

    int FWidth, FHeight;
    std::size_t FPictureBytes;
    TVideoWriterTVC FWriter;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::unique_ptr<uint8_t[]>> FPictures;
    std::vector<uint8_t*> FFree;
    std::deque<std::pair<uint8_t*, int64_t>> FQueued;
    bool FStopping = false;
    std::atomic<int64_t> FBytes{0};
    std::thread FThread;
};
