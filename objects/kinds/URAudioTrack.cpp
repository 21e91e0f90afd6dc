/*
 * Turns a clip's times, media window, speed and volume group into sound and a drawn waveform. Open
 * must succeed first: it builds reader, analysis and player together, and the other methods return
 * early or fall back to defaults without them. Loudness and peak come from the analysis data and
 * feed GetVolume, which the preview, both export routes and the painting share. Both exports move
 * the one reader, setting its speed and position before use. The analysis reports back through
 * AudioEndWaveForm, which may switch normalisation on and so change what GetVolume returns.
 */
#include "objects/kinds/URAudioTrack.h"

#include "core/UREditorServices.h"
#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URScenePaint.h"
#include "core/URSettings.h"
#include "core/URTimelineClip.h"
#include "media/UAudioPlayer.h"
#include "media/UAudioReader.h"
#include "media/UAudioWaveForm.h"
#include "media/UMFencoderAAC.h"
#include "media/URAudioExporter.h"
#include "objects/URPropAudio.h"
#include "platform/render/DeviceContext.h"
#include "platform/system/Clock.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

using namespace platform::render;

namespace {

constexpr int GridFPS = 30;       // the export's audio grid
constexpr int WaveFormPerS = 60;  // waveform samples per second of media
constexpr int ExportRate = 44100; // the reader's and the export's sample rate

// Truncates to whole grid frames, so 1050 ms gives 31 and not 31.5. The 64-bit argument keeps the
// product from overflowing on long timelines.
std::int32_t GridFrame(std::int64_t ms) {
    return std::int32_t(ms * GridFPS / 1000);
}

std::int32_t GridFrames(float ms) {
    return std::int32_t(std::trunc(double(ms) * GridFPS / 1000));
}

std::int32_t WaveFormSample(double ms) {
    return std::int32_t(std::trunc(ms * WaveFormPerS / 1000));
}

// A clip without a speed group plays at normal speed. PreservePitchOf likewise falls back to
// keeping the pitch.
std::int32_t SpeedOf(const TRObject& o) {
    return o.MediaSpeed() ? o.MediaSpeed()->Speed() : NormalMediaSpeed;
}

bool PreservePitchOf(const TRObject& o) {
    return !o.MediaSpeed() || o.MediaSpeed()->PreservePitch();
}

std::unique_ptr<TMFEncoder> CreateAudioEncoder(TRAudioExportTarget::Kind kind) {
    switch (kind) {
    case TRAudioExportTarget::Wav:
        return std::make_unique<TMFEncoderPCM>();
    case TRAudioExportTarget::Mp3:
        return std::make_unique<TMFEncoderMP3>();
    case TRAudioExportTarget::Aac:
        // AAC leaves the switch for the shared return below, so a value outside the enum would
        // also get an encoder rather than null.
        break;
    }
    return std::make_unique<TMFEncoderAAC>();
}

} // namespace

// Object 7 at tick 123456 with "C:/in/song.mp3" gives "m7_123456_song.mp3". The file name is
// substituted last, so a "%1" inside it is not taken for a placeholder.
QString ProjectMediaName(std::int32_t objectId, const QString& fileName) {
    return QStringLiteral("m%1_%2_%3")
        .arg(objectId)
        .arg(platform::system::tickCount())
        .arg(QFileInfo(fileName).fileName());
}

std::int32_t MediaSpanAt(std::int64_t projectMs, std::int32_t speed) {
    // The product is formed in 64 bits before dividing: 1001 ms at speed 1500 gives 1501, the half
    // millisecond being dropped.
    return std::int32_t(projectMs * speed / 1000);
}

// Example: a clip starting at 1000 with speed 2000 and media 500 to 2500 maps time 1500 to 500 × 2
// + 500 = 1500. At time 2300 the result would be 3100, past the window; looping, the period is
// 1000 ms, so 1300 wraps to 300 and gives 1100.
std::int32_t ClipMediaTime(const TRObject& clip, std::int32_t time, bool loop) {
    const std::int32_t speed = SpeedOf(clip);
    const std::int64_t t = std::max<std::int64_t>(std::int64_t(time) - clip.TimeStart(), 0);
    const std::int64_t m = std::int64_t(MediaSpanAt(t, speed)) + clip.MediaStart();
    if (m <= clip.MediaEnd())
        return std::int32_t(m);
    const std::int64_t window = std::int64_t(clip.MediaEnd()) - clip.MediaStart();
    // An empty or reversed window cannot loop. A speed of 0 does not reach the division below
    // either: it yields the media start, which is returned above or belongs to a reversed window
    // caught here.
    if (!loop || window <= 0)
        return clip.MediaEnd();
    const std::int64_t period = window * 1000 / speed;
    // A window of 1 ms at speed 2000 has a period of 0, and the remainder below would then divide
    // by zero.
    if (period < 1)
        return clip.MediaStart();
    return MediaSpanAt(t % period, speed) + clip.MediaStart();
}

// With 90 frames, fade-in end 30, fade-out start 60 and volume 0.8, frame 15 gets 0.4, frame 75
// gets 0.4 and frame 90 gets 0. Where the fades overlap, the fade-in wins because it is tested
// first.
float TRAudioExportPlan::GainAt(std::int32_t i) const {
    if (i < FadeInEnd && FadeInEnd > 0)
        return Volume * float(i) / float(FadeInEnd);
    if (i > FadeOutStart && Frames > FadeOutStart)
        return Volume * float(Frames - i) / float(Frames - FadeOutStart);
    return Volume;
}

TRAudioExportTarget AudioExportTarget(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    TRAudioExportTarget target;
    // One more than the suffix length is cut so that the dot goes too. Only the last extension
    // counts: "song.final.MP3" leaves the base "song.final".
    target.Base = suffix.isEmpty() ? fileName : fileName.chopped(suffix.size() + 1);
    const QString ext = suffix.toLower();
    if (ext == QLatin1String("wav")) {
        target.Type = TRAudioExportTarget::Wav;
        // Uncompressed stereo 16-bit sound: 44100 × 2 channels × 2 bytes.
        target.BytesPS = 176400;
    } else if (ext == QLatin1String("mp3")) {
        target.Type = TRAudioExportTarget::Mp3;
        target.BytesPS = 40000;
    } else {
        target.Type = TRAudioExportTarget::Aac;
        target.BytesPS = 24000;
    }
    return target;
}

namespace {

// The encoder of an export to `fileName`, set up for the file it writes.
std::unique_ptr<TMFEncoder> AudioExportEncoder(const QString& fileName) {
    const TRAudioExportTarget target = AudioExportTarget(fileName);
    std::unique_ptr<TMFEncoder> encoder = CreateAudioEncoder(target.Type);
    encoder->SetParams(0, 0, GridFPS, 0, true, ExportRate, target.BytesPS, target.Base);
    return encoder;
}

} // namespace

QString AudioExportFileName(const QString& fileName) {
    // Builds a configured encoder just to ask for its name and does not start it, so the answer
    // matches what ExportAudio will write.
    return AudioExportEncoder(fileName)->FileName();
}

TRAudioTrack::TRAudioTrack(TRObject& owner, TRVolumeGroupFn volumeGroup)
    : FOwner(owner), FVolumeGroup(std::move(volumeGroup)) {}

TRAudioTrack::~TRAudioTrack() {
    // The waveform's callback holds a pointer to this track, so the analysis has to end before the
    // track goes.
    Close();
}

void TRAudioTrack::Close() {
    FAudioPlayer.reset();
    FAudioWaveForm.reset();
    FAudioReader.reset();
}

bool TRAudioTrack::Open(const QString& path) {
    Close();
    // The three parts are built in locals and moved into the members only at the end. A reader
    // that fails therefore leaves the track closed, with the previous file already released.
    auto reader = std::make_unique<TAudioReader>();
    if (!reader->OpenFile(path, 0, 0, FirstAudioStream) || !reader->SetFormat(ExportRate, 2, 16))
        return false;
    auto waveform = std::make_unique<TAudioWaveForm>();
    // Set before SetFile, so the callback is in place when the analysis begins. It captures this,
    // which is one reason the track cannot be copied.
    waveform->SetOnAudioEndWaveFormProc([this](bool canChange) { AudioEndWaveForm(canChange); });
    waveform->SetFile(path, 0, 0, reader->Duration(), FirstAudioStream);
    auto player = std::make_unique<TAudioPlayer>();
    player->SetFile(path, 0, 0, FirstAudioStream);
    FAudioReader = std::move(reader);
    FAudioWaveForm = std::move(waveform);
    FAudioPlayer = std::move(player);
    return true;
}

// ---- loudness and gain ----

bool TRAudioTrack::CanUseLoudness() const {
    if (!FAudioWaveForm)
        return false;
    const TSingleArray& curve = FAudioWaveForm->Loudness();
    // More than five entries are required because GetLoudness caps its indices at size − 5, which
    // must stay a valid index.
    return curve.size() > 5 && curve.back() != 0;
}

std::int32_t TRAudioTrack::UsedMediaEnd() const {
    const TRObject& o = FOwner;
    if (std::int64_t(o.TimeStart()) + o.MediaEnd() - o.MediaStart() > o.TimeEnd())
        return o.MediaStart() + o.TimeEnd() - o.TimeStart();
    return o.MediaEnd();
}

float TRAudioTrack::GetLoudness() const {
    if (!CanUseLoudness())
        return NoLoudness;
    const TSingleArray& curve = FAudioWaveForm->Loudness();
    const auto n = std::int32_t(curve.size());
    // The curve is indexed in steps of 100 ms of media, so a media start of 2500 begins at entry
    // 25.
    const std::int32_t s = std::min(FOwner.MediaStart() / 100, n - 5);
    const std::int32_t l = std::min(UsedMediaEnd() / 100, n - 5);
    if (s == m_lastSeg1 && l == m_lastSeg2)
        return m_lastLoudness;
    // This is the −70 LUFS absolute gate in the curve's linear units: 10 × log10 of it is −69.309,
    // and the −0.691 offset used below brings that to −70.
    const auto absoluteGate = float(std::pow(10.0, -6.9309));
    // The mean of the blocks above `gate` from s to l; count 0 when none is.
    const auto gated = [&](float gate, int& count) {
        float sum = 0;
        count = 0;
        for (std::int32_t i = std::max(s, 0); i <= l; ++i)
            if (curve[size_t(i)] > gate) {
                sum += curve[size_t(i)];
                ++count;
            }
        return count > 0 ? sum / float(count) : 0.0f;
    };
    int count = 0;
    float result = NoLoudness;
    const float mean = gated(absoluteGate, count);
    if (count > 0) {
        // A tenth of the first mean lies 10 dB below it, so quiet passages do not pull the result
        // down. The maximum keeps this second gate from falling under the absolute one.
        const float relativeGate = std::max(mean / 10.0f, absoluteGate);
        const float gatedMean = gated(relativeGate, count);
        if (count > 0)
            result = 10.0f * std::log10(gatedMean) - 0.691f;
    }
    m_lastSeg1 = s;
    m_lastSeg2 = l;
    m_lastLoudness = result;
    return result;
}

// Samples are treated as percentages of full scale: a peak of 50 gives 9800 / 50 = 196. A silent
// segment keeps 200, which also avoids dividing by zero.
std::int32_t TRAudioTrack::GetMaxGainVolume() const {
    if (!FAudioWaveForm || !FAudioWaveForm->Completed() || FAudioWaveForm->Data().empty())
        return 200;
    const std::vector<uint8_t>& data = FAudioWaveForm->Data();
    const auto n = std::int32_t(data.size());
    const std::int32_t s = std::min(WaveFormSample(FOwner.MediaStart()), n - 1);
    const std::int32_t l = std::min(WaveFormSample(UsedMediaEnd()), n - 1);
    if (s == m_lastG1 && l == m_LastG2)
        return m_lastGain;
    int peak = 0;
    for (std::int32_t i = std::max(s, 0); i <= l; ++i)
        peak = std::max<int>(peak, data[size_t(i)]);
    std::int32_t gain = 200;
    if (peak >= 100)
        gain = 100;
    else if (peak > 0)
        gain = 9800 / peak;
    m_lastG1 = s;
    m_LastG2 = l;
    m_lastGain = gain;
    return gain;
}

float TRAudioTrack::GetVolume() const {
    const TRPropAudio* group = VolumeGroup();
    if (!group)
        return 1.0f;
    if (group->FNormalizeLoudness) {
        const float loudness = GetLoudness();
        // The difference in decibels becomes an amplitude factor, hence the 20: a target of −14
        // against a measured −20 gives 10^0.3, about 2. An unmeasurable clip falls through to the
        // group's own volume.
        if (loudness > NoLoudness)
            return float(std::pow(10.0, double(float(group->FLoudness - loudness)) / 20.0));
    }
    return group->FVolume;
}

// ---- preview ----

void TRAudioTrack::PrepareAudioToPlay(std::int32_t value) {
    if (!FAudioPlayer)
        return;
    const TRObject& o = FOwner;
    FAudioPlayer->SetReaderSpeed(SpeedOf(o), PreservePitchOf(o));
    // The end of the media is the default, so a clip already over at `value` has nothing left to
    // play.
    std::int64_t position = FAudioPlayer->Duration();
    // Also true when `value` lies before the clip, so a clip still to come is prepared ahead of
    // its start.
    const bool sounds =
        value <= o.TimeEnd() && value <= std::int64_t(o.TimeStart()) + o.MediaDuration();
    if (value <= o.TimeStart())
        position = o.MediaStart();
    else if (sounds)
        position = std::int64_t(MediaSpanAt(value - o.TimeStart(), SpeedOf(o))) + o.MediaStart();
    FAudioPlayer->SetPosition(position);
    // Connected before the clock starts, the sound starts with the picture.
    if (sounds)
        FAudioPlayer->Prepare();
}

// Dereferences the volume group unchecked, so the caller must make sure there is one, as PlayAudio
// does. 500 ms into a 2000 ms fade-in the volume is a quarter of GetVolume.
float TRAudioTrack::PreviewVolume() const {
    const TRPropAudio* group = VolumeGroup();
    float v = GetVolume();
    const TRObject& o = FOwner;
    const float elapsed = float(o.TimePosition() - o.TimeStart());
    const float remaining =
        float(std::int64_t(o.TimeStart()) + o.MediaDuration() - o.TimePosition());
    if (group->FFadeIN > 0 && group->FFadeIN > elapsed)
        v = v * elapsed / group->FFadeIN;
    else if (group->FFadeOUT > 0 && group->FFadeOUT > remaining)
        v = v * remaining / group->FFadeOUT;
    return v;
}

void TRAudioTrack::PlayAudio() {
    if (!FAudioPlayer)
        return;
    if (VolumeGroup())
        FAudioPlayer->SetVolume(PreviewVolume());
    const TRObject& o = FOwner;
    // The project time and the timeline's playhead hold the same position while playing.
    const std::int32_t playHead = o.TimePosition();
    const std::int64_t mediaEnd = std::int64_t(o.TimeStart()) + o.MediaDuration();
    // A running player is only ever stopped here, not started again, so repeated calls during
    // playback leave its sound uninterrupted.
    if (FAudioPlayer->Running()) {
        if (mediaEnd < playHead || o.TimeEnd() < playHead)
            FAudioPlayer->Stop();
        return;
    }
    if (o.TimeStart() <= playHead && playHead <= o.TimeEnd() && playHead <= mediaEnd)
        FAudioPlayer->Play(EditorServices().PreviewSpeed(),
                           EditorServices().PreviewPreservePitch());
}

void TRAudioTrack::StopAudio() {
    if (FAudioPlayer)
        FAudioPlayer->Stop();
}

// ---- export ----

std::int32_t TRAudioTrack::PlayedEnd() const {
    const TRObject& o = FOwner;
    // The sum is formed in 64 bits and narrowed only after the minimum, which cannot exceed the
    // clip's 32-bit end.
    return std::int32_t(
        std::min<std::int64_t>(std::int64_t(o.TimeStart()) + o.MediaDuration(), o.TimeEnd()));
}

void TRAudioTrack::WaitForAnalysis() {
    // Only a normalised volume (now, or once the analysis ends and the settings switch it on)
    // depends on the analysis.
    const TRPropAudio* group = VolumeGroup();
    const bool normalises =
        group && (group->FNormalizeLoudness || SettingsRecord.NormalizeLoudness != 0);
    if (normalises && FAudioWaveForm && !FAudioWaveForm->Completed())
        FAudioWaveForm->WaitCompleted(AnalysisWaitMs);
}

void TRAudioTrack::AddAudioToVideoExporter(TRAudioExporter& exporter) {
    if (!FAudioReader)
        return;
    const TRObject& o = FOwner;
    FAudioReader->SetSpeed(SpeedOf(o), PreservePitchOf(o));
    FAudioReader->SetPosition(o.MediaStart());
    // The gain travels separately as an argument of AddSoundSpan, so the reader itself stays at
    // unity and the volume is not applied twice.
    FAudioReader->SetVolume(1.0f);
    std::int32_t fadeIn = 0, fadeOut = 0;
    float volume = 1.0f;
    if (const TRPropAudio* group = VolumeGroup()) {
        // Negative lengths are cut to 0 because the values are passed on as unsigned, where −1
        // would become a huge fade.
        fadeIn = std::max(GridFrames(group->FFadeIN), 0);
        fadeOut = std::max(GridFrames(group->FFadeOUT), 0);
        // Must come before GetVolume: the analysis supplies the loudness, and its end may switch
        // normalisation on.
        WaitForAnalysis();
        volume = GetVolume();
    }
    // The clip sounds from the frame of its start to that of its end, not in whole grid frames:
    // the two parts of a clip cut within a grid frame then join there, rather than sounding
    // together through that grid frame (doubled, or cancelled where their phases differ).
    const auto frameAt = [](std::int64_t ms) { return ms * ExportRate / 1000; };
    // The span is in sample frames (1010 ms is 44541) while the fades are in 30-fps grid frames.
    // The exporter gets a bare pointer and the track keeps ownership, so the track must not be
    // closed or reopened while the exporter still reads.
    exporter.AddSoundSpan(FAudioReader.get(), frameAt(o.TimeStart()), frameAt(PlayedEnd()),
                          std::uint32_t(fadeIn), std::uint32_t(fadeOut), volume);
}

TRAudioExportPlan TRAudioTrack::ExportPlan() {
    TRAudioExportPlan plan;
    // Both ends are put on the grid before subtracting: 1010 to 2000 ms gives 60 − 30 = 30 frames,
    // whereas the length of 990 ms alone would give 29.
    plan.Frames = GridFrame(PlayedEnd()) - GridFrame(FOwner.TimeStart());
    plan.FadeOutStart = plan.Frames;
    if (const TRPropAudio* group = VolumeGroup()) {
        plan.FadeInEnd = std::min(plan.Frames, GridFrames(group->FFadeIN));
        // A fade-out longer than the clip starts at frame 0 instead of a negative one.
        plan.FadeOutStart = std::max(0, plan.Frames - GridFrames(group->FFadeOUT));
        WaitForAnalysis();
        plan.Volume = GetVolume();
    }
    return plan;
}

bool TRAudioTrack::ExportAudio(const QString& fileName) {
    FLastError.clear();
    if (!FAudioReader) {
        FLastError = QStringLiteral("The clip has no sound.");
        return false;
    }
    const TRObject& o = FOwner;
    FAudioReader->SetSpeed(SpeedOf(o), PreservePitchOf(o));
    FAudioReader->SetPosition(o.MediaStart());
    const TRAudioExportPlan plan = ExportPlan();
    std::unique_ptr<TMFEncoder> encoder = AudioExportEncoder(fileName);
    // The loop below changes the volume for every chunk, and the reader belongs to the track
    // beyond this export, so its old volume is put back afterwards.
    const float restore = FAudioReader->Volume();
    int32_t result = encoder->StartEncode();
    std::vector<uint8_t> buffer;
    for (std::int32_t i = 0; result == MF_S_OK && i <= plan.Frames; ++i) {
        // The chunk size is asked for anew each time, so the buffer follows the encoder if it
        // varies.
        buffer.resize(size_t(encoder->AudioChunkBytes()));
        FAudioReader->SetVolume(plan.GainAt(i));
        uint32_t flags = 0;
        FAudioReader->LoadData(uint32_t(encoder->AudioChunkFrames()), buffer.data(), flags);
        result = encoder->AddAudioFrame(buffer.data());
    }
    // Called even after a failed start or write. Its result counts only when all went well before,
    // so the first error is the one reported.
    const int32_t stopped = encoder->StopEncode();
    FAudioReader->SetVolume(restore);
    if (result == MF_S_OK)
        result = stopped;
    if (result != MF_S_OK) {
        FLastError = encoder->LastError().isEmpty()
                         ? QStringLiteral("Cannot write ") + encoder->FileName() + QLatin1Char('.')
                         : encoder->LastError();
        return false;
    }
    return true;
}

// ---- timeline ----

void TRAudioTrack::PaintWaveForm(bool closeAtLastSample) {
    // Dropped before the checks, so a pass that draws nothing leaves no outdated figure behind for
    // WaveFormGeometry.
    FAudioWFGeometry.reset();
    const TRTimelineControl* control = TimelineControl();
    DeviceContext* dc = SceneContext();
    if (!FAudioWaveForm || FAudioWaveForm->Data().empty() || !control || !dc)
        return;
    const BrushPtr& fill =
        FAudioWaveForm->Completed() ? control->m_brush_wave : control->m_brush_stop;
    if (!fill || !control->m_brush_back)
        return;
    const TRObject& o = FOwner;
    const QRectF& rect = o.rectTimeline;
    const auto top = float(rect.top() + 3), bottom = float(rect.bottom() - 3);
    const float height = bottom - top + 1;
    const auto left = float(rect.left() + 1), right = float(rect.right() - 1);
    const TRPropAudio* group = VolumeGroup();
    const std::int32_t fadeIn = group ? WaveFormSample(group->FFadeIN) : 0;
    const std::int32_t fadeOut = group ? WaveFormSample(group->FFadeOUT) : 0;
    const float volume = GetVolume();

    const std::vector<uint8_t>& data = FAudioWaveForm->Data();
    const auto n = std::int32_t(data.size());
    // Keeping both ends at or below n − 2 makes every index `first + i` in the loop valid. The
    // inner maximum covers data with a single sample.
    const std::int32_t first = std::clamp(WaveFormSample(o.MediaStart()), 0, std::max(n - 2, 0));
    std::int32_t last = WaveFormSample(o.MediaEnd());
    // A clip that ends before its media does shows only the part it plays: 1000 ms at speed 2000
    // covers 2000 ms of media.
    if (o.TimeEnd() < std::int64_t(o.TimeStart()) + o.MediaDuration())
        last = WaveFormSample(double(MediaSpanAt(o.TimeEnd() - o.TimeStart(), SpeedOf(o))) +
                              o.MediaStart());
    last = std::max(std::clamp(last, 0, std::max(n - 2, 0)), first);
    const std::int32_t count = last - first;
    // Pixels per waveform sample: 120 pixels per second at normal speed gives 2, and double speed
    // squeezes that to 1.
    const float step = float(control->PixelPS) / 60.0f * 1000.0f / float(SpeedOf(o));

    PathBuilder path;
    path.setFillMode(FillMode::Winding);
    path.beginFigure({left, bottom});
    auto lastX = std::int32_t(left);
    float closeX = right;
    for (std::int32_t i = 0; i < count; ++i) {
        const float x = left + float(i) * step;
        const auto column = std::int32_t(x);
        // Draws at most one point per pixel column and none outside the visible area, which limits
        // the figure's size for long clips. The first sample falls on the starting column and is
        // skipped too.
        if (column < control->LeftSpace || float(column) > control->Width || column == lastX)
            continue;
        float gain = volume;
        if (i < fadeIn && fadeIn > 0)
            gain = volume * float(i) / float(fadeIn);
        else if (i > count - fadeOut && fadeOut > 0)
            gain = volume * float(count - i) / float(fadeOut);
        // A sample of 50 with gain 1.5 reaches 0.75 of the height. Amplified peaks are capped at 1
        // so they stay inside the clip.
        const float amplitude = std::min(gain * float(data[size_t(first + i)]) / 100.0f, 1.0f);
        path.addLine({x, bottom - height * amplitude});
        lastX = column;
        closeX = x;
        if (i == count - 1)
            path.addLine({x, bottom});
    }
    // When no point was drawn, closeX still equals the right edge, so both modes close the figure
    // there.
    path.addLine({closeAtLastSample ? closeX : right, bottom});
    path.endFigure(FigureEnd::Closed);
    FAudioWFGeometry = path.close();
    dc->fillGeometry(*FAudioWFGeometry, *fill);
    dc->drawGeometry(*FAudioWFGeometry, *control->m_brush_back, 0.5f);
}

void TRAudioTrack::AudioEndWaveForm(bool canChange) {
    try {
        TRPropAudio* group = VolumeGroup();
        // Normalisation is switched on only if the settings ask for it, `canChange` allows it and
        // a volume group exists. A flag already set is not cleared here.
        if (SettingsRecord.NormalizeLoudness != 0 && canChange && group)
            group->FNormalizeLoudness = true;
        TRProject* project = FOwner.Project();
        // The property panel is refreshed only when this clip is the selected one of the active
        // project. The timeline is repainted regardless, since the wave's brush depends on the
        // analysis being complete.
        if (project && project == EditorServices().ActiveProject() &&
            project->SelectedObject == &FOwner)
            EditorServices().UpdateAudioProperties();
        EditorServices().RepaintTimeline();
    } catch (...) {
        // The end of an analysis never takes the program down.
    }
}
