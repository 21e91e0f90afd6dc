/*
 * Sounds are queued as items on a grid of video frames and become one WAV file when Save runs. The
 * Add methods only queue. Save drains the queue through GroupItems, which joins overlapping items
 * into separate groups, then walks these in time order, writing silence for the gaps and one mixed
 * buffer per group. Sound readers are not read before Save, so they must stay alive until it
 * returns, and TempPath and FrameEnd must be set before it.
 */
#include "media/URAudioExporter.h"

#include "media/UAudioReader.h"
#include "media/UMFAudioResampler.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>

namespace {

const QString ClickName = "mouse_click_sound";
constexpr int MixLimit = 32700;

int16_t saturate(double value) {
    // The clamp comes before the cast because converting a double outside the range of int16_t is
    // undefined. A sum of 40000 becomes 32700.
    return int16_t(std::clamp(value, -double(MixLimit), double(MixLimit)));
}

bool overlaps(const TAudioExportItem& item, const TAudioExportGroup& group) {
    // Both ends are inclusive, so 0 to 10 and 10 to 20 overlap, while 0 to 10 and 11 to 20 do not.
    return item.BeginFrame <= group.EndFrame && item.EndFrame >= group.BeginFrame;
}

// The gain of grid frame k: fades rise from 0 at the first frame and fall to 0 at the last.
float gainAt(const TAudioExportItem& item, uint32_t k) {
    double gain = item.Volume;
    // The second test keeps the divisor above zero. With BeginFrame 10 and FadeInEnd 20, frame 15
    // gets 5/10 of the volume. A frame inside both ramps gets only the fade-in.
    if (k < item.FadeInEnd && item.BeginFrame < item.FadeInEnd)
        gain = double(item.Volume) * (k - item.BeginFrame) / (item.FadeInEnd - item.BeginFrame);
    else if (k > item.FadeOutStart && item.EndFrame > item.FadeOutStart)
        gain = double(item.Volume) * (item.EndFrame - k) / (item.EndFrame - item.FadeOutStart);
    return float(gain);
}

} // namespace

TRAudioExporter::TRAudioExporter(const QString& AClickFile, int AFramesPerSecond)
    : FGrid(SampleRate, AFramesPerSecond) {
    if (AClickFile.isEmpty() || !QFile::exists(AClickFile))
        return;
    TAudioReader reader;
    if (!reader.OpenFile(AClickFile) || !reader.SetFormat(SampleRate, Channels, 16))
        return;
    // The duration is taken as milliseconds: 250 gives 11025 stereo frames, hence 22050 samples.
    const auto frames = uint32_t(std::trunc(reader.Duration() * SampleRate / 1000.0));
    FClickSoundData.resize(size_t(frames) * Channels);
    uint32_t flags = 0;
    reader.LoadData(frames, reinterpret_cast<uint8_t*>(FClickSoundData.data()), flags);
}

void TRAudioExporter::AddSound(TAudioReader* AReader, uint32_t AFrameBegin, uint32_t AFrameEnd,
                               uint32_t AFrameFIn, uint32_t AFrameFOut, float AVolume) {
    if (!AReader || AFrameEnd < AFrameBegin)
        return;
    // AFrameEnd is inclusive, so the span runs up to the start of the next grid frame; widening
    // before adding 1 keeps the largest uint32_t from wrapping to 0.
    FList.push_back({AFrameBegin,
                     AFrameEnd,
                     AFrameFIn,
                     AFrameFOut,
                     AVolume,
                     AReader,
                     {},
                     FGrid.FrameStart(AFrameBegin),
                     FGrid.FrameStart(int64_t(AFrameEnd) + 1)});
}

void TRAudioExporter::AddSoundSpan(TAudioReader* AReader, int64_t AFirst, int64_t AEnd,
                                   uint32_t AFadeInFrames, uint32_t AFadeOutFrames, float AVolume) {
    if (!AReader || AFirst < 0 || AEnd <= AFirst)
        return;
    const auto begin = uint32_t(FGrid.FrameOf(AFirst));
    // AEnd is not part of the sound, so a sound that stops exactly on a grid border does not claim
    // the frame after it.
    const auto end = uint32_t(FGrid.FrameOf(AEnd - 1));
    // Limiting both fades to the item's length keeps their marks inside it and the subtraction
    // below from wrapping: begin 10, end 15 and a fade-in of 8 put the mark at 15.
    const uint32_t fadeIn = begin + std::min(AFadeInFrames, end - begin);
    const uint32_t fadeOut = end - std::min(AFadeOutFrames, end - begin);
    FList.push_back({begin, end, fadeIn, fadeOut, AVolume, AReader, {}, AFirst, AEnd});
}

void TRAudioExporter::AddMouseClickSound(uint32_t AFrameBegin, float AVolume) {
    const int64_t clickFrames = int64_t(FClickSoundData.size()) / Channels;
    const auto end = uint32_t(AFrameBegin + FGrid.FrameOf(clickFrames));
    FList.push_back({AFrameBegin, end, AFrameBegin, end, AVolume, nullptr, ClickName,
                     FGrid.FrameStart(AFrameBegin), FGrid.FrameStart(int64_t(end) + 1)});
}

QString TRAudioExporter::FileName() const {
    return QDir(TempPath).filePath("ntmp.wav");
}

// Empties FList, so a later Save mixes only sounds added since.
std::vector<TAudioExportGroup> TRAudioExporter::GroupItems() {
    std::vector<TAudioExportGroup> groups;
    while (!FList.empty()) {
        TAudioExportGroup group{FList.front().BeginFrame, FList.front().EndFrame, {}};
        group.Items.push_back(FList.front());
        FList.erase(FList.begin());
        // Overlap is transitive. With 0-10, 20-30 and 8-22, the second item is passed over at
        // first, the third widens the group to 0-22, and the new scan then takes in 20-30.
        for (auto it = FList.begin(); it != FList.end();) {
            if (!overlaps(*it, group)) {
                ++it;
                continue;
            }
            group.BeginFrame = std::min(group.BeginFrame, it->BeginFrame);
            group.EndFrame = std::max(group.EndFrame, it->EndFrame);
            group.Items.push_back(*it);
            FList.erase(it);
            it = FList.begin(); // the span grew: scan again from the start
        }
        // The order matters to the result, because the mix is clamped after each item and not once
        // at the end.
        std::stable_sort(group.Items.begin(), group.Items.end(),
                         [](const auto& a, const auto& b) { return a.EndFrame < b.EndFrame; });
        groups.push_back(std::move(group));
    }
    // Save writes the file front to back, so the groups must come in order of time; they cannot
    // overlap, since overlapping items were joined above.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.BeginFrame < b.BeginFrame; });
    return groups;
}

bool TRAudioExporter::Save() {
    const std::vector<TAudioExportGroup> groups = GroupItems();
    QFile::remove(FileName());
    QFile file(FileName());
    const TWaveFormat format = TWaveFormat::Pcm16(SampleRate, Channels);
    if (!file.open(QIODevice::WriteOnly) || !WriteWavHeader(format, file))
        return false;
    bool ok = true;
    int64_t next = 0; // the first grid frame not written yet
    for (const TAudioExportGroup& group : groups) {
        ok = ok && WriteSilence(file, next, group.BeginFrame) && MixGroup(file, group);
        next = int64_t(group.EndFrame) + 1;
    }
    ok = ok && WriteSilence(file, next, int64_t(FrameEnd) + 1);
    // The header call stands first so that it runs even after a failed write; here the file
    // already holds its samples.
    return WriteWavHeader(format, file) && ok;
}

bool TRAudioExporter::WriteSilence(QFile& file, int64_t firstFrame, int64_t lastFrame) {
    // A difference of zero or less writes nothing, which covers adjoining groups and a FrameEnd
    // that lies before the end of the last group.
    int64_t bytes = (FGrid.FrameStart(lastFrame) - FGrid.FrameStart(firstFrame)) * Channels * 2;
    static const QByteArray zeros(1 << 16, '\0');
    while (bytes > 0) {
        const int64_t n = std::min<int64_t>(bytes, zeros.size());
        if (file.write(zeros.constData(), n) != n)
            return false;
        bytes -= n;
    }
    return true;
}

bool TRAudioExporter::MixGroup(QFile& file, const TAudioExportGroup& group) {
    const int64_t start = FGrid.FrameStart(group.BeginFrame);
    SMALLINT_ARRAY mix(size_t(FGrid.FrameStart(int64_t(group.EndFrame) + 1) - start) * Channels, 0);
    for (const TAudioExportItem& item : group.Items) {
        if (item.Name == ClickName)
            MixClick(item, (FGrid.FrameStart(item.BeginFrame) - start) * Channels, mix);
        else
            MixSound(item, start, mix);
    }
    const auto bytes = qint64(mix.size() * 2);
    return file.write(reinterpret_cast<const char*>(mix.data()), bytes) == bytes;
}

void TRAudioExporter::MixClick(const TAudioExportItem& item, int64_t offset,
                               SMALLINT_ARRAY& mix) const {
    // A click longer than the rest of the group's buffer is cut there, and an empty click sample
    // gives a count of 0.
    const size_t count = std::min(FClickSoundData.size(), mix.size() - size_t(offset));
    for (size_t i = 0; i < count; ++i) {
        int16_t& target = mix[size_t(offset) + i];
        target = saturate(std::trunc(double(FClickSoundData[i]) * item.Volume + target));
    }
}

void TRAudioExporter::MixSound(const TAudioExportItem& item, int64_t groupStart,
                               SMALLINT_ARRAY& mix) {
    SMALLINT_ARRAY block;
    // Grid frame by grid frame, each with its gain; the first and the last may be in part.
    for (int64_t at = item.First; at < item.End;) {
        const int64_t k = FGrid.FrameOf(at);
        // Each piece ends at the next grid border or at the item's end. With 1470 stereo frames
        // per grid frame, a span from 1000 to 3000 is read in pieces of 470, 1470 and 60.
        const int64_t frames = std::min(item.End, FGrid.FrameStart(k + 1)) - at;
        // The block is zeroed for every piece, so samples the reader does not fill add silence and
        // not the previous piece again.
        block.assign(size_t(frames) * Channels, 0);
        uint32_t flags = 0;
        // No position is passed, so the pieces must be requested in order, without gaps.
        item.Reader->LoadData(uint32_t(frames), reinterpret_cast<uint8_t*>(block.data()), flags);
        const float gain = gainAt(item, uint32_t(k));
        int16_t* target = mix.data() + (at - groupStart) * Channels;
        for (int16_t sample : block) {
            *target = saturate(std::trunc(double(sample) * gain) + *target);
            ++target;
        }
        if (k % 30 == 0 && OnProgress)
            OnProgress();
        at += frames;
    }
}
