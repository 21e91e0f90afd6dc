/*
 * Turns frames and sound handed over per frame interval into calls on a SinkWriter, and keeps the
 * clock that stamps them. StartEncode builds the writer from the virtual settings methods and
 * resets the counters; each added frame then passes through WriteSlot or PassSlots, and StopEncode
 * finalizes the file or removes it when nothing was written. Times are recomputed from the slot
 * count rather than summed. Exceptions from the writer are turned into result codes with the
 * reason in FLastError. IsValid and ppSinkWriter tell the other methods whether an encode is
 * running.
 */
#include "media/UMFencoder.h"

#include "platform/media/SinkWriter.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unistd.h>

using namespace platform::media;

namespace {

// Codecs without a case of their own are looked up as H.264.
EncodedFormat encodedFormatOf(VideoCodec codec) {
    switch (codec) {
    case VideoCodec::Hevc:
        return EncodedFormat::Hevc;
    case VideoCodec::Wmv:
        return EncodedFormat::Wmv;
    case VideoCodec::Vp8:
        return EncodedFormat::Vp8;
    default:
        return EncodedFormat::H264;
    }
}

// Copies the four bytes instead of casting the pointer, so the row needs no particular alignment.
uint32_t PixelAt(const uint8_t* row, int x) {
    uint32_t pixel;
    std::memcpy(&pixel, row + size_t(x) * 4, 4);
    return pixel;
}

// The first column of [from, to) whose pixels differ; `to` when none does.
int FirstDifferentPixel(const uint8_t* a, const uint8_t* b, int from, int to) {
    for (int x = from; x < to; ++x)
        if (PixelAt(a, x) != PixelAt(b, x))
            return x;
    return to;
}

// The last column of [from, to) whose pixels differ; `none` when none does.
int LastDifferentPixel(const uint8_t* a, const uint8_t* b, int from, int to, int none) {
    for (int x = to - 1; x >= from; --x)
        if (PixelAt(a, x) != PixelAt(b, x))
            return x;
    return none;
}

// Writes 1 or 0 for each column, so the caller's mask needs no clearing beforehand.
void MarkUnchangedPixels(const uint8_t* a, const uint8_t* b, int width, uint8_t* mask) {
    for (int x = 0; x < width; ++x)
        mask[x] = PixelAt(a, x) == PixelAt(b, x) ? 1 : 0;
}

} // namespace

// The limits are inclusive: a height of 720 gives 5 Mbit/s, 721 already gives 8 Mbit/s.
int64_t BitRateForHeight(int height) {
    if (height <= 360)
        return 1'000'000;
    if (height <= 480)
        return 2'500'000;
    if (height <= 720)
        return 5'000'000;
    if (height <= 1080)
        return 8'000'000;
    if (height <= 1440)
        return 16'000'000;
    return 35'000'000;
}

// Multiplies before dividing, in 64 bits, so the fraction is cut once from the total and not once
// per interval. A rate of fps 0 or below gives 0 instead of a division by zero.
int64_t AudioFramesBefore(int64_t chunks, int rate, int fps) {
    return fps > 0 ? chunks * rate / fps : 0;
}

int64_t MissedSlots(int timeMs, int64_t writtenMs, int fps, int64_t heldSlots) {
    if (timeMs == 0)
        return 0;
    // With a frame at 1000 ms, 500 ms written, 30 fps and 10 held slots: 500 * 30 / 1000 = 15,
    // less 10, less 1, gives 4 missed slots. A frame that comes early makes the sum negative,
    // which counts as 0.
    return std::max<int64_t>(0, (timeMs - writtenMs) * fps / 1000 - heldSlots - 1);
}

// Both pictures must be packed, width * 4 bytes per row without gaps. The bounds start inverted
// (minimum at the size, maximum at -1), so the first differing row sets all four and equal
// pictures leave MaxX at -1.
TChangedBounds FindChangedPixels(const uint8_t* frame, const uint8_t* previous, int width,
                                 int height, uint8_t* unchangedMask) {
    TChangedBounds bounds{width, height, -1, -1};
    const size_t rowBytes = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * size_t(width);
        const uint8_t* a = frame + row * 4;
        const uint8_t* b = previous + row * 4;
        // Stands before the equal-row shortcut because the mask must be filled for unchanged rows
        // too.
        if (unchangedMask)
            MarkUnchangedPixels(a, b, width, unchangedMask + row);
        if (std::memcmp(a, b, rowBytes) == 0)
            continue;
        // Only the columns outside the bounds found so far can widen them.
        bounds.MinX = FirstDifferentPixel(a, b, 0, bounds.MinX);
        // If one row differs at columns 3 and 5 the bounds are 3 to 5. If the next differs at
        // column 1 alone, the left search covers 0 to 2 and finds 1, while the right search starts
        // at 6, finds nothing and keeps 5.
        bounds.MaxX = LastDifferentPixel(a, b, bounds.MaxX + 1, width, bounds.MaxX);
        bounds.MinY = std::min(bounds.MinY, y);
        bounds.MaxY = y;
    }
    return bounds;
}

int64_t SlotTime(int64_t slots, int fps) {
    // At 30 fps slot 1 is at 333,333 and slot 3 at 1,000,000, where adding up three rounded
    // durations would give 999,999.
    return fps > 0 ? int64_t(std::nearbyint(double(slots) * 10'000'000.0 / fps)) : 0;
}

TMFEncoder::TMFEncoder() = default;

TMFEncoder::~TMFEncoder() = default;

// Must come before StartEncode, which sizes its frame buffer and picks its streams from these
// values. A width or height of 0 or less means sound alone.
void TMFEncoder::SetParams(int AWidth, int AHeight, int AVideoFramePS, int AQuality, bool AAudio,
                           int AAudioFramePS, int AAudioBytesPS, const QString& AFileName) {
    FWidth = AWidth;
    FHeight = AHeight;
    FVideo = AWidth > 0 && AHeight > 0;
    // Without a picture the file becomes .m4a, unless the extension is already one of the two
    // other sound formats.
    if (!FVideo && FFileNameExt != QLatin1String(".mp3") && FFileNameExt != QLatin1String(".wav"))
        FFileNameExt = QStringLiteral(".m4a");
    FVideoFramePS = AVideoFramePS;
    FQuality = AQuality;
    FAudio = AAudio;
    FAudioFramePS = AAudioFramePS;
    FAudioBytesPS = AAudioBytesPS;
    // Widened to 64 bits before multiplying, since the byte count of a very large picture does not
    // fit an int.
    RawBufferSizeRGB32 = FVideo ? int64_t(AWidth) * AHeight * 4 : 0;
    RawBufferSizeInput = RawBufferSizeRGB32;
    FFileName = AFileName;
}

int64_t TMFEncoder::VideoBitRate() const {
    return FQuality != 0 ? 10'000'000 : BitRateForHeight(FHeight);
}

// An empty result is how callers learn that there is no encoder; TestEncode and StartEncode turn
// it into E_MF_NO_ENCODER, with the reason already in FLastError.
std::string TMFEncoder::VideoEncoderName() {
    const EncoderCatalog software(false);
    const EncoderCatalog& catalog = UseHardware ? EncoderCatalog::instance() : software;
    const std::optional<EncoderEntry> entry =
        catalog.find(encodedFormatOf(FOutputGuid), UseHardware);
    if (entry)
        return entry->encoder;
    FLastError = UseHardware ? QStringLiteral("no hardware encoder: ") +
                                   QString::fromStdString(catalog.hardwareAbsence())
                             : QStringLiteral("no encoder for the video format");
    return {};
}

VideoEncoderSettings TMFEncoder::CreateVideoOutputType() {
    VideoEncoderSettings settings;
    settings.encoder = VideoEncoderName();
    settings.width = FWidth;
    settings.height = FHeight;
    settings.frameRate = Rational{FVideoFramePS, 1};
    settings.bitRate = VideoBitRate();
    settings.options = GetEncodingParameters();
    // A recording converts each picture on its encoding thread (a few milliseconds for a 1080p
    // picture): on a busy machine each hand-off to the scaler's helper threads waits for the
    // scheduler, and the helpers take the processor from the capture and the X server.
    if (RealTime || Recoverable)
        settings.conversionThreads = 1;
    return settings;
}

EncoderOptions TMFEncoder::GetEncodingParameters() {
    return {};
}

PictureView TMFEncoder::ConvertFrame(const uint8_t* Source) {
    PictureView view = PictureView::contiguous(FInputGuid, FWidth, FHeight, Source);
    // A stride of 0, or one below the pitch already in the view, changes nothing. The view points
    // into the caller's memory, so the frame has to stay valid until the write returns.
    if (FInputGuid == PixelFormat::Bgra)
        view.pitches[0] = std::max(view.pitches[0], InputStride);
    return view;
}

AudioEncoderSettings TMFEncoder::CreateAudioOutputType() {
    AudioEncoderSettings settings;
    settings.encoder = "aac";
    settings.sampleRate = FAudioFramePS;
    settings.channels = 2;
    // The field is in bytes per second and the encoder wants bits: 16,000 becomes 128,000.
    settings.bitRate = int64_t(FAudioBytesPS) * 8;
    settings.profile = "aac_low";
    return settings;
}

int32_t TMFEncoder::Fail(const QString& reason) {
    FLastError = reason;
    return E_MF_ENCODER;
}

int32_t TMFEncoder::Fail(const std::exception& error) {
    return Fail(QString::fromStdString(error.what()));
}

// Takes the time from the total count, so rounding errors do not build up over a long encode.
void TMFEncoder::PassSlots(int64_t slots) {
    FNrVideoFrames += slots;
    FSampleVideoStart = SlotTime(FNrVideoFrames, FVideoFramePS);
}

namespace {

// The output's name in its folder.
QByteArray NameIn(const QString& fileName) {
    return QFile::encodeName(QFileInfo(fileName).fileName());
}

} // namespace

// Has to resolve the output the same way as RemoveOutput and OpenOwnOutput, or a failed encode
// would leave its file behind and delete another.
std::unique_ptr<SinkWriter> TMFEncoder::MakeWriter(SinkWriter::Durability durability) const {
    if (Folder)
        return std::make_unique<SinkWriter>(*Folder, NameIn(FileName()).toStdString(), durability);
    return std::make_unique<SinkWriter>(FileName().toStdString(), durability);
}

void TMFEncoder::RemoveOutput() const {
    if (Folder)
        Folder->removeEntry(NameIn(FileName()));
    else
        QFile::remove(FileName());
}

bool TMFEncoder::OpenOwnOutput(QFile& file) const {
    if (!Folder) {
        file.setFileName(FileName());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }
    const int fd = Folder->createFile(NameIn(FileName()));
    if (fd >= 0 &&
        file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return true;
    // QFile takes the descriptor over when its open succeeds; after a failed open it still belongs
    // to this method and would leak.
    if (fd >= 0)
        ::close(fd);
    return false;
}

// The system may write less than it was asked to, when the disk fills up in the middle of a
// write, and Qt reports that short write with no error of its own (its error string stays
// "Unknown error"). The rest is asked for again: that write is the one the system refuses, and
// its reason ("No space left on device") becomes the file's error string.
bool TMFEncoder::WriteWhole(QFileDevice& file, QByteArrayView bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        // A write of 0 bytes counts as failure too, otherwise the loop could spin without
        // progress. Empty input never enters the loop and succeeds.
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// An earlier failure is passed on with its reason untouched, as it explains the missing frames
// better than the general message.
int32_t TMFEncoder::WithoutFrames(int32_t result) {
    RemoveOutput();
    if (result != MF_S_OK)
        return result;
    FLastError = QStringLiteral("no frame was added; no file was written");
    return E_MF_NO_FRAMES;
}

int32_t TMFEncoder::TestEncode() {
    int32_t result = MF_S_OK;
    try {
        const VideoEncoderSettings settings = CreateVideoOutputType();
        if (settings.encoder.empty()) {
            result = E_MF_NO_ENCODER;
        } else {
            // The temporary writer is destroyed at the end of this statement, so it is gone before
            // RemoveOutput deletes what it made.
            MakeWriter(SinkWriter::Durability::AtFinish)->addVideoStream(settings);
        }
    } catch (const std::exception& error) {
        result = Fail(error);
    }
    RemoveOutput();
    return result;
}

// Cleared first, IsValid makes the add methods return MF_S_NOTHING after any early return below. A
// writer left from an earlier encode is dropped without being finalized.
int32_t TMFEncoder::StartEncode() {
    IsValid = false;
    ppSinkWriter.reset();
    if (FVideoFramePS <= 0 || (FAudio && FAudioFramePS <= 0))
        return Fail(QStringLiteral("the frame or sample rate is not positive"));
    try {
        std::unique_ptr<SinkWriter> writer = MakeWriter(
            Recoverable ? SinkWriter::Durability::Continuous : SinkWriter::Durability::AtFinish);
        if (FVideo) {
            const VideoEncoderSettings settings = CreateVideoOutputType();
            if (settings.encoder.empty()) {
                writer.reset();
                RemoveOutput();
                return E_MF_NO_ENCODER;
            }
            VideoStreamIndex = writer->addVideoStream(settings);
        }
        if (FAudio)
            AudioStreamIndex = writer->addAudioStream(CreateAudioOutputType());
        // The streams must be added before this call. The member receives the writer only after it
        // succeeds, so a failed start leaves ppSinkWriter empty.
        writer->beginWriting();
        ppSinkWriter = std::move(writer);
    } catch (const std::exception& error) {
        RemoveOutput();
        return Fail(error);
    }
    FSampleVideoStart = 0;
    FSampleVideoDuration = SlotTime(1, FVideoFramePS);
    FSampleAudioStart = 0;
    FSampleAudioDuration = FSampleVideoDuration;
    FNrVideoFrames = 0;
    FNrAudioFrames = 0;
    FVideoSamplesWritten = 0;
    first = true;
    // Holds one packed BGRA frame; AddVideoFrame compares and copies exactly this many bytes.
    lastdata.assign(size_t(RawBufferSizeRGB32), 0);
    IsValid = true;
    return MF_S_OK;
}

// The callback reads FSampleVideoStart while it runs, so the slot may be passed only afterwards.
template <class Write> int32_t TMFEncoder::WriteSlot(Write&& write) {
    int32_t result = MF_S_OK;
    try {
        write();
        ++FVideoSamplesWritten;
    } catch (const std::exception& error) {
        result = Fail(error);
    }
    // A failed write does not hold the clock back.
    PassSlots(1);
    return result;
}

int32_t TMFEncoder::WriteVideoSample(const uint8_t* Frame, int) {
    // Forgotten before the write and set again only on success, so that RepeatVideoFrame cannot
    // repeat a picture whose conversion failed.
    FConvertedFrame = nullptr;
    const int32_t result = WriteSlot([&] {
        ppSinkWriter->writeVideo(VideoStreamIndex, ConvertFrame(Frame), FSampleVideoStart);
    });
    if (result == MF_S_OK)
        FConvertedFrame = Frame;
    return result;
}

int32_t TMFEncoder::RepeatVideoFrame(const uint8_t* picture) {
    // Compares the address, not the pixels: a caller that reused the buffer for new content must
    // call AddVideoFrame instead. A null picture ends up there as well and passes the slot.
    if (!picture || picture != FConvertedFrame || UseVFR || !IsValid || !FVideo)
        return AddVideoFrame(picture);
    return WriteSlot([&] { ppSinkWriter->repeatVideo(VideoStreamIndex, FSampleVideoStart); });
}

bool TMFEncoder::TakesDecodedFrame(const Sample& picture) const {
    // A variable rate compares BGRA frames.
    return IsValid && FVideo && !UseVFR && ppSinkWriter &&
           ppSinkWriter->takesDecoded(VideoStreamIndex, picture);
}

int32_t TMFEncoder::AddDecodedFrame(const Sample& picture) {
    if (!TakesDecodedFrame(picture))
        return Fail(QStringLiteral("the decoded picture cannot be encoded as it is"));
    // The writer's last picture no longer comes from a BGRA frame, so a later RepeatVideoFrame
    // must convert anew.
    FConvertedFrame = nullptr;
    return WriteSlot(
        [&] { ppSinkWriter->writeVideo(VideoStreamIndex, picture, FSampleVideoStart); });
}

int32_t TMFEncoder::AddVideoFrame(const uint8_t* PVideoDataRGB) {
    if (!IsValid || !FVideo)
        return MF_S_NOTHING;
    const size_t bytes = size_t(RawBufferSizeRGB32);
    // A skipped slot still moves the clock. At a variable 30 fps, frames A A A B give two samples,
    // A at 0 and B at 1,000,000. The test of first matters because lastdata starts as zeros and
    // would equal an all-zero first picture.
    if (!PVideoDataRGB ||
        (UseVFR && !first && std::memcmp(PVideoDataRGB, lastdata.data(), bytes) == 0)) {
        PassSlots(1);
        return MF_S_OK;
    }
    const int32_t result = WriteVideoSample(PVideoDataRGB, 1);
    if (UseVFR) {
        std::memcpy(lastdata.data(), PVideoDataRGB, bytes);
        first = false;
    }
    return result;
}

// The difference of two running totals. At 44,100 Hz and 16 fps the totals 2756, 5512, 8268 and
// 11,025 give chunks of 2756, 2756, 2756 and 2757.
int TMFEncoder::AudioChunkFrames() const {
    return int(AudioFramesBefore(FNrAudioFrames + 1, FAudioFramePS, FVideoFramePS) -
               AudioFramesBefore(FNrAudioFrames, FAudioFramePS, FVideoFramePS));
}

// PAudioData must hold AudioChunkBytes() bytes, asked anew before each call because the size can
// change from one interval to the next.
int32_t TMFEncoder::AddAudioFrame(const uint8_t* PAudioData) {
    if (!IsValid || !FAudio)
        return MF_S_NOTHING;
    int32_t result = MF_S_OK;
    try {
        ppSinkWriter->writeAudio(AudioStreamIndex, reinterpret_cast<const int16_t*>(PAudioData),
                                 AudioChunkFrames());
    } catch (const std::exception& error) {
        result = Fail(error);
    }
    // Counted after a failed write too, so later chunk sizes and times stay in step with the video
    // slots.
    ++FNrAudioFrames;
    FSampleAudioStart = SlotTime(FNrAudioFrames, FVideoFramePS);
    return result;
}

int32_t TMFEncoder::StopEncode() {
    if (!ppSinkWriter)
        return MF_S_NOTHING;
    std::unique_ptr<SinkWriter> writer;
    // The last picture lasts until the end of the stream.
    if (UseVFR && !first)
        WriteVideoSample(lastdata.data(), 1);
    // Empties the member before finalizing, so a second StopEncode returns MF_S_NOTHING even if
    // finalizing fails.
    writer.swap(ppSinkWriter);
    IsValid = false;
    FConvertedFrame = nullptr;
    lastdata.clear();
    lastdata.shrink_to_fit();
    // With a video stream the pictures decide: sound alone does not keep the file.
    const bool nothingWritten = FVideo ? FVideoSamplesWritten == 0 : FNrAudioFrames == 0;
    if (nothingWritten) {
        // The writer has to be gone before WithoutFrames removes its output.
        writer.reset();
        return WithoutFrames(MF_S_OK);
    }
    try {
        // Milliseconds become 100 ns units: 1500 ms is 15,000,000. Without EndAt no end is passed.
        writer->finalize(FEndAtMs ? std::optional<int64_t>(*FEndAtMs * 10'000) : std::nullopt);
    } catch (const std::exception& error) {
        return Fail(error);
    }
    return MF_S_OK;
}

// A failure is reported but leaves IsValid set, so the recording can go on taking frames.
template <class Call> int32_t TMFEncoder::CallRecordingWriter(Call&& call) {
    if (!IsValid || !Recoverable || !ppSinkWriter)
        return MF_S_NOTHING;
    try {
        call(*ppSinkWriter);
    } catch (const std::exception& error) {
        return Fail(error);
    }
    return MF_S_OK;
}

int32_t TMFEncoder::CutFragment() {
    return CallRecordingWriter([](SinkWriter& writer) { writer.cutFragment(); });
}

int32_t TMFEncoder::HandOverFragment() {
    return CallRecordingWriter([](SinkWriter& writer) { writer.handOverFragment(); });
}

int32_t TMFEncoder::WaitForWrites() {
    return CallRecordingWriter([](SinkWriter& writer) { writer.waitForWrites(); });
}

// The base drops the frame, leaves the clock alone and reports success; encoders that take timed
// frames override this.
int32_t TMFEncoder::AddVideoFrameFromRecording(const uint8_t*, int) {
    return MF_S_OK;
}

uint64_t TMFEncoder::GetVideoCompressedSize() {
    // Goes through the virtual statistics, so an encoder that overrides those gets a matching size
    // here.
    return GetVideoStatistics().bytesWritten;
}

StreamStatistics TMFEncoder::GetVideoStatistics() const {
    // StopEncode gives the writer up, so figures have to be read before it; afterwards this
    // returns default values.
    if (!ppSinkWriter || VideoStreamIndex < 0 || !FVideo)
        return {};
    return ppSinkWriter->statistics(VideoStreamIndex);
}

uint64_t TMFEncoder::GetAudioCompressedSize() const {
    if (!ppSinkWriter || AudioStreamIndex < 0 || !FAudio)
        return 0;
    return ppSinkWriter->statistics(AudioStreamIndex).bytesWritten;
}

int64_t TMFEncoder::GetNumVideoSamplesToEncode() const {
    const StreamStatistics stats = GetVideoStatistics();
    // The backlog in the encoder: 120 samples received and 112 encoded leave 8.
    return stats.samplesReceived - stats.samplesEncoded;
}

int64_t TMFEncoder::GetNumAudioSamplesToEncode() const {
    if (!ppSinkWriter || AudioStreamIndex < 0 || !FAudio)
        return 0;
    const StreamStatistics stats = ppSinkWriter->statistics(AudioStreamIndex);
    return stats.samplesReceived - stats.samplesEncoded;
}
