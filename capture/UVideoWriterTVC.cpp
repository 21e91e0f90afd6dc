/*
 * Builds a screen-video file in three parts: a head that starts as zeros, the frame records with
 * each one's time behind it, and an index that the head finally points to. StartWrite prepares the
 * encoder and the file, AddFrame appends and lists frames, and StopWrite turns that list into the
 * index. fsoutsize ties them together: it follows the end of the written data, so its value before
 * a write is the offset of what comes next. A failing step leaves its text in FLastError through
 * Fail.
 */
#include "capture/UVideoWriterTVC.h"

#include "platform/system/OpenFolder.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

// Destroying the writer without StopWrite adds no index, and the head keeps its zeros.
TVideoWriterTVC::~TVideoWriterTVC() {
    delete Encoder;
}

bool TVideoWriterTVC::Fail(const QString& Reason) {
    FLastError = Reason;
    return false;
}

// The flush belongs to the success test, so a record counts as stored once it has left QFile's own
// buffer. fsoutsize grows on success alone.
bool TVideoWriterTVC::WriteAll(const uint8_t* Data, int64_t Size) {
    if (fsout.write(reinterpret_cast<const char*>(Data), Size) != Size || !fsout.flush())
        return Fail(QStringLiteral("cannot write %1: %2").arg(FilePath(), fsout.errorString()));
    fsoutsize += Size;
    return true;
}

QString TVideoWriterTVC::FilePath() const {
    return FFileName + QStringLiteral(".tvf");
}

bool TVideoWriterTVC::CreateTrackFile() {
    // A new file of the take's own in its folder: whatever stood at the name (a link to a file
    // elsewhere, a second name of another file) goes and is never written through.
    QByteArray name;
    const int fd = platform::system::folderOfFile(Folder, FilePath(), name)->createFile(name);
    if (fd >= 0 && fsout.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return true;
    // The text for errno is taken before ::close, which may change it. The descriptor is closed
    // here because fsout takes it over only when its open succeeds.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return Fail(QStringLiteral("cannot create %1: %2").arg(FilePath(), reason));
}

bool TVideoWriterTVC::StartWrite(int AWidth, int AHeight, int AQuality, int ABackupTimeMs,
                                 const QString& AFileName, bool ADataIsARGB) {
    FWidth = AWidth;
    FHeight = AHeight;
    FQuality = AQuality;
    FBackupTimeMs = ABackupTimeMs;
    FFileName = AFileName;
    FDataIsARGB = ADataIsARGB;
    delete Encoder;
    Encoder = new TVideoEncoder;
    Encoder->MultiThread = true;
    Encoder->ProcessorCount = ProcessorCount;
    if (Encoder->StartEncode(AWidth, AHeight, AQuality, ADataIsARGB) == 0) {
        delete Encoder;
        Encoder = nullptr;
        return Fail(QStringLiteral("cannot encode %1 x %2 pictures at quantiser step %3")
                        .arg(AWidth)
                        .arg(AHeight)
                        .arg(AQuality));
    }
    if (!CreateTrackFile()) {
        delete Encoder;
        Encoder = nullptr;
        return false;
    }
    fsoutsize = 0;
    // Reserves the head's place with zeros, since the index position is unknown until StopWrite.
    // The first frame therefore lies at offset kTvfHeadBytes.
    const uint8_t head[kTvfHeadBytes] = {};
    if (!WriteAll(head, kTvfHeadBytes))
        return false;
    // The extra bytes let AddFrame put the time right behind the largest possible record and store
    // both with one write.
    bufferdata.Allocate(Encoder->MaxFrameBytes() + kTvfTimeBytes);
    NextIsKeyframe = true;
    CurrentFrameId = 1;
    NrFrames = 0;
    bufferused = 0;
    Frames.clear();
    Frames.reserve(10000);
    return true;
}

int TVideoWriterTVC::AddFrame(const uint8_t* PSrc, int Stride, int TimeMs) {
    if (!Encoder || !fsout.isOpen())
        return 0;
    const int size = Encoder->Encode(NextIsKeyframe, PSrc, Stride, bufferdata.Data());
    if (size == 0)
        return 0;
    // Readers rely on times that never go back.
    if (!Frames.empty())
        TimeMs = std::max(TimeMs, Frames.back().TimeMs);
    // Listed before the write, while fsoutsize is still the record's start. If the write fails,
    // CurrentFrameId does not advance, and stopping then drops this entry.
    Frames.push_back({CurrentFrameId, NextIsKeyframe, TimeMs, fsoutsize, size});
    WriteLE<int32_t>(bufferdata.Data() + size, TimeMs);
    if (!WriteAll(bufferdata.Data(), size + kTvfTimeBytes))
        return -1;
    ++CurrentFrameId;
    NextIsKeyframe = false;
    bufferused += size + kTvfTimeBytes;
    ++NrFrames;
    // With the default limits, frames 1 to 60 form a group and frame 61 is a key frame, or an
    // earlier one is once the group's bytes, times included, pass MaxBytes.
    if (bufferused > MaxBytes || NrFrames >= MaxNrFrames) {
        NextIsKeyframe = true;
        NrFrames = 0;
        bufferused = 0;
    }
    return size;
}

// With frames at 0, 40, 80 and 120 ms and an EndMs of 80, the file is cut at the start of the 120
// ms record; a frame exactly at EndMs stays. The search begins at the second frame, and the min
// keeps that start valid for an empty list.
void TVideoWriterTVC::CutAfter(int EndMs) {
    // Frames are stored in the order of their times, which never go back: those after the end
    // are the file's tail.
    const auto past =
        std::find_if(Frames.begin() + std::min<std::size_t>(1, Frames.size()), Frames.end(),
                     [EndMs](const TFrameHeader& f) { return f.TimeMs > EndMs; });
    if (past == Frames.end())
        return;
    // A file that cannot be cut keeps them: better shown than the file left without its index.
    // The cut moves the write position back to the new end.
    const int64_t tail = past->Offset;
    if (!fsout.resize(tail))
        return;
    Frames.erase(past, Frames.end());
    fsoutsize = tail;
}

bool TVideoWriterTVC::StopWrite(int LastTimeMs, bool EndsThere) {
    delete Encoder;
    Encoder = nullptr;
    bufferdata.Free();
    if (!fsout.isOpen())
        return Fail(QStringLiteral("no screen-video file is open"));
    // CurrentFrameId - 1 is the number of frames stored, so an entry whose write failed at the end
    // of the list is left out of the index.
    Frames.resize(CurrentFrameId - 1);
    if (EndsThere)
        CutAfter(LastTimeMs);
    const int n = static_cast<int>(Frames.size());
    std::vector<uint8_t> index(kTvfIndexHeadBytes + std::size_t(kTvfIndexRecordBytes) * n);
    std::memcpy(index.data(), kTvfMagic, sizeof kTvfMagic);
    WriteLE<int32_t>(index.data() + 8, FWidth);
    WriteLE<int32_t>(index.data() + 12, FHeight);
    // The quantiser step takes a single byte, which is why the fields after it start at 17 and 21.
    index[16] = static_cast<uint8_t>(FQuality);
    WriteLE<int32_t>(index.data() + 17, LastTimeMs);
    WriteLE<int32_t>(index.data() + 21, n);
    for (int i = 0; i < n; ++i)
        WriteFrameHeader(index.data() + kTvfIndexHeadBytes + kTvfIndexRecordBytes * i, Frames[i]);
    // Taken before WriteAll moves fsoutsize past the index.
    const int64_t indexOffset = fsoutsize;
    uint8_t head[kTvfHeadBytes];
    WriteLE<int64_t>(head, indexOffset);
    WriteLE<int64_t>(head + 8, static_cast<int64_t>(index.size()));
    // The index goes out before the head, and a failure stops the chain, so the head does not
    // point to an index that was not fully written.
    const bool ok = WriteAll(index.data(), static_cast<int64_t>(index.size())) && fsout.seek(0) &&
                    WriteAll(head, kTvfHeadBytes);
    fsout.close();
    Frames.clear();
    return ok || Fail(QStringLiteral("cannot finish %1").arg(FilePath()));
}
