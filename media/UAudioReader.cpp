/*
 * Decodes one sound stream of a file into 16-bit frames of a chosen rate, channel count and speed,
 * and hands them out in whatever amounts the caller asks for. OpenFile comes first, then
 * SetFormat; until both succeed LoadData does nothing. LoadData copies from FBlock, the current
 * converted block, and calls ReadNextBlock when it is used up, which decodes a sample and passes
 * it through Convert. SetPosition discards the filter state and prepares the block that starts at
 * the new time. After the end, LoadData gives silence until a seek clears FEnded.
 */
#include "media/UAudioReader.h"

#include "platform/media/Resampler.h"
#include "platform/media/SourceReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media = platform::media;

namespace {

constexpr int VolumeLimit = 32700;
constexpr uint32_t MaxChannels = 8;
// How far before the time a seek starts decoding. Compressed sound builds each block on the
// ones before it (the overlap of its transform, the bits an MP3 frame borrows), so a decoder
// started at the block that holds the time gives silence or a fade in for that block.
constexpr int64_t SeekPrerollTicks = 200 * media::TicksPerMs;

} // namespace

TAudioReader::TAudioReader() = default;

TAudioReader::~TAudioReader() = default;

// Speed and volume go back to their defaults along with the file, and OpenFile begins with this
// call, so settings made before opening are lost.
void TAudioReader::Close() {
    preader.reset();
    presampler.reset();
    pResamplerSpeed.reset();
    FIsValid = FFormatted = FEnded = false;
    FDuration = FPosition = 0;
    FDestinationSpeed = 1000;
    FDestinationPreservePitch = true;
    FDestinationVolume = 1.0f;
    FBlock.clear();
    numFramesUsed = numFramesAvailable = 0;
}

bool TAudioReader::OpenFile(const QString& AFileName, int64_t AFileOffset, int64_t AFileSize,
                            int AIndex) {
    Close();
    FFileName = AFileName;
    FFileOffset = AFileOffset;
    FFileSize = AFileSize;
    FIndex = AIndex;
    try {
        preader = std::make_unique<media::SourceReader>(AFileName.toStdString());
        if (preader->streamIndex(AIndex) < 0)
            throw media::MediaError("no such stream");
        const media::MediaType type = preader->mediaType(AIndex);
        if (type.kind != media::MediaKind::Audio)
            throw media::MediaError("not a sound stream");
        int64_t duration = preader->duration(AIndex);
        // A stream without a length of its own takes that of the whole source. What is left below
        // one millisecond becomes 0 and is refused.
        if (duration <= 0)
            duration = preader->duration(media::SourceReader::MediaSource);
        FDuration = duration / media::TicksPerMs;
        if (FDuration <= 0)
            throw media::MediaError("no duration");
        FSourceSamplesPerSecond = uint32_t(type.sampleRate);
        FSourceNumChannels = uint32_t(type.channels);
    } catch (const media::MediaError&) {
        Close();
        return false;
    }
    FIsValid = true;
    return true;
}

bool TAudioReader::SetFormat(uint32_t ASamplesPerSecond, uint32_t ANumChannels,
                             uint32_t ABitsPerSample) {
    if (!FIsValid || ABitsPerSample != 16 || ANumChannels == 0 || ANumChannels > MaxChannels)
        return false;
    try {
        presampler = std::make_unique<media::Resampler>(
            media::AudioFormat{int(ASamplesPerSecond), int(ANumChannels)});
        preader->setStreamSelection(FIndex, true);
    } catch (const media::MediaError&) {
        presampler.reset();
        return false;
    }
    FDestinationSamplesPerSecond = ASamplesPerSecond;
    FDestinationNumChannels = ANumChannels;
    FBlock.clear();
    numFramesUsed = numFramesAvailable = 0;
    // Has to be set before SetSpeed, which creates no speed changer while the reader is
    // unformatted. A speed chosen before the format takes effect here.
    FFormatted = true;
    SetSpeed(FDestinationSpeed, FDestinationPreservePitch);
    return true;
}

void TAudioReader::SetSpeed(int ASpeed, bool APreservePitch) {
    FDestinationSpeed = ASpeed > 0 ? ASpeed : 1000;
    FDestinationPreservePitch = APreservePitch;
    // A new speed changer starts without the old one's buffered sound. Frames already waiting in
    // FBlock keep the speed they were converted with.
    pResamplerSpeed.reset();
    if (!FFormatted || FDestinationSpeed == 1000)
        return;
    pResamplerSpeed = std::make_unique<TMFAudioResampler>();
    pResamplerSpeed->SetParams(
        FDestinationSamplesPerSecond,
        uint32_t(int64_t(FDestinationSamplesPerSecond) * 1000 / FDestinationSpeed),
        uint16_t(FDestinationNumChannels), uint16_t(FDestinationNumChannels), FDestinationSpeed);
}

void TAudioReader::Convert(const media::Sample* sample, size_t skip) {
    std::vector<int16_t> decoded;
    try {
        if (sample)
            presampler->convert(*sample, decoded);
        else
            presampler->flush(decoded);
    } catch (const media::MediaError&) {
        // A sample that cannot be converted is dropped as an empty block, and reading goes on with
        // the next one.
        decoded.clear();
    }
    decoded.erase(decoded.begin(),
                  decoded.begin() +
                      std::ptrdiff_t(std::min(skip * FDestinationNumChannels, decoded.size())));
    const auto frames = uint32_t(decoded.size() / FDestinationNumChannels);
    if (!pResamplerSpeed) {
        FBlock = std::move(decoded);
    } else {
        FBlock.clear();
        if (FDestinationPreservePitch)
            pResamplerSpeed->ResamplePreservePitch(decoded.data(), frames, FBlock);
        else
            pResamplerSpeed->Resample(decoded.data(), frames, FBlock);
        // Only the end of the stream empties the speed changer; between samples it keeps its
        // remainder so that the blocks join without a break.
        if (!sample)
            pResamplerSpeed->Flush(FBlock);
    }
    numFramesUsed = 0;
    numFramesAvailable = FBlock.size() / FDestinationNumChannels;
}

void TAudioReader::ReadNextBlock(uint32_t& flags) {
    flags = ReaderEndOfStream;
    numFramesUsed = numFramesAvailable = 0;
    if (!FIsValid || FEnded)
        return;
    flags = 0;
    media::SourceReader::ReadResult result = preader->readSample(FIndex);
    if (result.status == media::SourceReader::ReadStatus::Sample) {
        // The start time of the block just decoded, so Position advances block by block, not with
        // the frames handed out.
        FPosition = std::max<int64_t>(result.sample.time() / media::TicksPerMs, 0);
        Convert(&result.sample);
        return;
    }
    // The end (or a broken stream): what the filters still hold is the last block.
    FEnded = true;
    FPosition = FDuration;
    Convert(nullptr);
    // If the filters still gave frames, flags stays 0 and LoadData hands them out; the call after
    // that finds FEnded set and reports the end.
    if (numFramesAvailable == 0)
        flags = ReaderEndOfStream;
}

void ApplyAudioGain(int16_t* samples, size_t count, float gain) {
    // Unity gain leaves samples beyond the limit untouched, while other gains clip them: 20000 at
    // gain 2 becomes 32700, and so does 32767 at gain 1.001.
    if (gain == 1.0f)
        return;
    for (size_t i = 0; i < count; ++i)
        samples[i] = int16_t(std::clamp(std::trunc(double(samples[i]) * gain), double(-VolumeLimit),
                                        double(VolumeLimit)));
}

void TAudioReader::ApplyVolume(int16_t* samples, size_t count) const {
    ApplyAudioGain(samples, count, FDestinationVolume.load());
}

void TAudioReader::LoadData(uint32_t numFrames, uint8_t* pData, uint32_t& flags) {
    if (!FIsValid || !FFormatted || !pData)
        return;
    flags = 0;
    auto* out = reinterpret_cast<int16_t*>(pData);
    const size_t channels = FDestinationNumChannels;
    size_t wanted = numFrames;
    while (wanted > 0 && flags == 0) {
        if (numFramesAvailable == 0)
            ReadNextBlock(flags);
        if (flags != 0) {
            // The rest of the request becomes silence. With 1000 frames wanted and 300 left, 300
            // are copied, 700 are zeroed and the end is flagged in the same call; with exactly
            // 1000 left, the flag comes with the next call.
            std::memset(out, 0, wanted * channels * 2);
            break;
        }
        if (numFramesAvailable == 0)
            continue; // the filters held this block back
        const size_t n = std::min(wanted, numFramesAvailable);
        std::memcpy(out, FBlock.data() + numFramesUsed * channels, n * channels * 2);
        // The gain is applied to the caller's copy and not to FBlock, so a new volume already
        // affects the remaining frames of the current block.
        ApplyVolume(out, n * channels);
        out += n * channels;
        wanted -= n;
        numFramesUsed += n;
        numFramesAvailable -= n;
    }
}

void TAudioReader::SetPosition(int64_t AMs) {
    if (!preader || !FFormatted)
        return;
    // Both filters lose what they hold, or sound from before the seek would be heard at the new
    // position.
    presampler->reset();
    SetSpeed(FDestinationSpeed, FDestinationPreservePitch);
    FEnded = false;
    numFramesUsed = numFramesAvailable = 0;
    const int64_t target = std::max<int64_t>(AMs, 0) * media::TicksPerMs;
    if (!preader->seek(std::max<int64_t>(target - SeekPrerollTicks, 0))) {
        GoToEnd();
        return;
    }
    for (;;) {
        media::SourceReader::ReadResult result = preader->readSample(FIndex);
        if (result.status != media::SourceReader::ReadStatus::Sample) {
            GoToEnd();
            return;
        }
        const int64_t start = result.sample.time();
        // A sample that holds the time, or the first one after it (a gap in the stream); the
        // ones before only bring the decoder up to it.
        if (target <= start + result.sample.duration()) {
            // Example: for a target of 1000 ms and a sample starting at 990 ms, 10 ms are skipped,
            // 480 frames at 48 kHz. After a gap the sample starts later than the target, and the
            // skip is 0.
            FPosition = std::max<int64_t>(start / media::TicksPerMs, 0);
            // The frames before the time, to the frame, dropped before the speed change: the
            // changed sound then starts at the time itself.
            Convert(&result.sample, size_t(std::max<int64_t>(target - start, 0) *
                                           FDestinationSamplesPerSecond / media::TicksPerSecond));
            return;
        }
    }
}

// Used when a seek finds no sample for the time. The filters are not drained, so LoadData gives
// silence at once, and a later SetPosition can still bring the reader back.
void TAudioReader::GoToEnd() {
    FEnded = true;
    FPosition = FDuration;
    FBlock.clear();
    numFramesUsed = numFramesAvailable = 0;
}
