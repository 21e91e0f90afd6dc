/*
 * Gets a media file's peak and loudness arrays, from the cache files beside it or by decoding the
 * sound. SetFile tries the caches first and starts Compute on a worker thread when they do not
 * serve. The worker writes new caches, then leaves its arrays in FResult under FResultLock;
 * TakeResult moves them into FData and FLoudness, reached by a queued call or by WaitCompleted,
 * whichever comes first. FData, FLoudness and FCompleted are touched only on the owner's thread
 * and so need no lock. MeasureLoudness stands apart and decodes on the caller's thread.
 */
#include "media/UAudioWaveForm.h"

#include "platform/media/MediaPlatform.h"
#include "platform/system/BoundedRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <chrono>

namespace {

// At this rate both steps are whole numbers of frames: 1/60 s is 800 and 100 ms is 4800.
constexpr int AnalysisRate = 48000;

// Only the last suffix is replaced: "talk.take2.mp4" with ".waveform" gives "talk.take2.waveform"
// in the same folder.
QString besideMedia(const QString& media, const char* extension) {
    const QFileInfo info(media);
    return info.dir().filePath(info.completeBaseName() + extension);
}

// Reads a whole cache file when it is a regular file of exactly `bytes` bytes (opened without
// waiting: a FIFO at the name blocks nothing).
bool readExactly(const QString& name, int64_t bytes, void* target) {
    QFile file;
    if (!platform::system::openRegularFile(file, name, platform::system::LinkAtRead::Followed) ||
        file.size() != bytes)
        return false;
    return file.read(static_cast<char*>(target), bytes) == bytes;
}

bool writeFile(const QString& name, const void* data, int64_t bytes) {
    QFile::remove(name);
    QFile file(name);
    return file.open(QIODevice::WriteOnly) &&
           file.write(static_cast<const char*>(data), bytes) == bytes;
}

bool openForAnalysis(TAudioReader& reader, const QString& name, int64_t offset, int64_t size,
                     int index) {
    return reader.OpenFile(name, offset, size, index) && reader.SetFormat(AnalysisRate, 2, 16);
}

} // namespace

TAudioWaveForm::TAudioWaveForm() : FReceiver(std::make_unique<QObject>()) {}

// The flag is set before the join so that Compute stops after its current chunk; the join must
// come before the members go, because the worker uses them through `this`.
TAudioWaveForm::~TAudioWaveForm() {
    FTerminated = true;
    if (FAudioWaveFormThread.joinable())
        FAudioWaveFormThread.join();
}

QString TAudioWaveForm::WaveFormFileName(const QString& AMediaFile) {
    return besideMedia(AMediaFile, ".waveform");
}

QString TAudioWaveForm::LoudnessFileName(const QString& AMediaFile) {
    return besideMedia(AMediaFile, ".loudness");
}

// Both files are read into locals first, so a failure of either leaves the members untouched.
// Success completes the object at once, without calling FAudioEndProc.
bool TAudioWaveForm::LoadCaches(const QString& AFileName, int64_t ADuration) {
    std::vector<uint8_t> data(size_t(WaveFormBytes(ADuration)));
    TSingleArray loudness(size_t(LoudnessValues(ADuration)));
    if (!readExactly(WaveFormFileName(AFileName), int64_t(data.size()), data.data()) ||
        !readExactly(LoudnessFileName(AFileName), int64_t(loudness.size() * 4), loudness.data()))
        return false;
    FData = std::move(data);
    FLoudness = std::move(loudness);
    FCompleted = true;
    return true;
}

void TAudioWaveForm::SetFile(const QString& AFileName, int64_t AFileOffset, int64_t AFileSize,
                             int64_t ADuration, int AIndex) {
    // A thread that has ended stays joinable until it is joined, so once a computation was started
    // further calls do nothing.
    if (FAudioWaveFormThread.joinable() || LoadCaches(AFileName, ADuration))
        return;
    // A missing cache, or one of the wrong size, is computed anew.
    FAudioWaveFormThread =
        std::thread(&TAudioWaveForm::Compute, this, AFileName, AFileOffset, AFileSize, AIndex);
}

void TAudioWaveForm::Compute(QString AFileName, int64_t AFileOffset, int64_t AFileSize,
                             int AIndex) {
    // Runs at the program's own priority, not below it: an export of the clip waits for the
    // loudness this brings, for a few seconds at most, and a lowered thread on a busy machine
    // was still at it when that wait ran out (the export then went on without normalising).
    platform::media::ThreadScope media;
    TAudioReader reader;
    // Every way out of Compute goes through Finish, so that a waiter in WaitCompleted wakes on
    // failure too.
    if (!openForAnalysis(reader, AFileName, AFileOffset, AFileSize, AIndex))
        return Finish(std::nullopt);
    // The arrays are sized by the reader's own duration; the caches written here load later only
    // if the ADuration given to SetFile yields the same sizes.
    TAudioAnalysis analysis(reader.Duration());
    std::vector<int16_t> chunk(size_t(WaveFormChunkFrames) * 2);
    for (int64_t i = 0; i < analysis.ChunkCount(); ++i) {
        uint32_t flags = 0;
        // LoadData pads with silence past the end of the stream, so the chunk is always full and
        // the flags need no check.
        reader.LoadData(WaveFormChunkFrames, reinterpret_cast<uint8_t*>(chunk.data()), flags);
        analysis.AddChunk(i, chunk.data());
        if (FTerminated) // no files: a later run must not take half a computation as complete
            return Finish(std::nullopt);
    }
    analysis.Finish();
    const auto& data = analysis.Data();
    const auto& loudness = analysis.Loudness();
    // If either write fails the waveform file is removed, as LoadCaches needs both files and then
    // computes anew. The arrays are still published below.
    if (!writeFile(WaveFormFileName(AFileName), data.data(), int64_t(data.size())) ||
        !writeFile(LoudnessFileName(AFileName), loudness.data(), int64_t(loudness.size() * 4)))
        QFile::remove(WaveFormFileName(AFileName));
    Finish(std::make_pair(std::move(analysis.Data()), std::move(analysis.Loudness())));
}

void TAudioWaveForm::Finish(std::optional<std::pair<std::vector<uint8_t>, TSingleArray>> AResult) {
    const bool publish = AResult.has_value();
    {
        // The result and the ended flag change under one lock, so a waiter that sees the flag also
        // finds the result.
        const std::lock_guard lock(FResultLock);
        FResult = std::move(AResult);
        FBuilderEnded = true;
    }
    FResultReady.notify_all();
    // Without a result nothing is queued, so the owner gets no end notification.
    if (publish)
        QMetaObject::invokeMethod(
            FReceiver.get(), [this] { TakeResult(); }, Qt::QueuedConnection);
}

void TAudioWaveForm::TakeResult() {
    std::optional<std::pair<std::vector<uint8_t>, TSingleArray>> result;
    {
        const std::lock_guard lock(FResultLock);
        // The swap empties FResult, so when WaitCompleted has already taken the arrays the queued
        // call finds none and returns. The lock ends here, and the callback runs without it.
        result.swap(FResult);
    }
    if (!result || FCompleted)
        return;
    FData = std::move(result->first);
    FLoudness = std::move(result->second);
    FCompleted = true;
    if (FAudioEndProc)
        FAudioEndProc(true);
}

bool TAudioWaveForm::WaitCompleted(int ATimeoutMs) {
    if (!FCompleted && FAudioWaveFormThread.joinable()) {
        std::unique_lock lock(FResultLock);
        // The predicate also covers a builder that ended before the wait began.
        FResultReady.wait_for(lock, std::chrono::milliseconds(ATimeoutMs),
                              [this] { return FBuilderEnded; });
        // TakeResult locks the same non-recursive mutex, so it must be released first. After a
        // timeout there is usually nothing to take and the result is false.
        lock.unlock();
        TakeResult();
    }
    return FCompleted;
}

float MeasureLoudness(const QString& AFileName, int AStartMs, int AEndMs) {
    TAudioReader reader;
    if (!openForAnalysis(reader, AFileName, 0, 0, FirstAudioStream))
        return NoLoudness;
    // Only whole 100 ms segments count: 2350 ms gives 23, and the last 50 ms are left out.
    const int64_t segments = reader.Duration() / 100;
    reader.SetPosition(0);
    TLoudnessMeter meter;
    std::vector<int16_t> segment(size_t(LoudnessSegmentFrames) * 2);
    for (int64_t j = 0; j < segments; ++j) {
        uint32_t flags = 0;
        reader.LoadData(LoudnessSegmentFrames, reinterpret_cast<uint8_t*>(segment.data()), flags);
        meter.AddSegment(segment.data());
    }
    // The time range is applied only here, so even a short range costs decoding the whole file.
    return GatedLoudness(meter.Segments(), AStartMs, AEndMs);
}
