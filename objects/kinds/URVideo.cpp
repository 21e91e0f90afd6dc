#include "objects/kinds/URVideo.h"

#include "core/UREditorServices.h"
#include "core/URFormHooks.h"
#include "core/URProject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URScenePaint.h"
#include "core/URTempFolders.h"
#include "media/UAudioWaveForm.h"
#include "media/UVideoReaderAnimated.h"
#include "objects/URPropAudio.h"
#include "objects/URPropPlacement.h"
#include "objects/kinds/URAudio.h"
#include "objects/kinds/URMediaHooks.h"
#include "platform/system/Clock.h"
#include "platform/system/OpenFolder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMetaObject>
#include <QStringList>
#include <chrono>
#include <cmath>
#include <exception>
#include <stop_token>
#include <thread>

using namespace platform::render;

namespace {

// Overlay scales from the smallest up; the last one is the full size.
constexpr float CameraScales[] = {0.25f, 0.5f, 0.75f, 1.0f};
constexpr int MinCameraLines = 240;

// The canvas shows the frame an animated picture's thread brought, from the thread that paints.
void AskRepaint() {
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [] { EditorServices().RepaintScene(); }, Qt::QueuedConnection);
}

// How long an animated picture's thread holds a frame it reached for the repaint's fetch before
// its survey goes on without it.
constexpr std::chrono::seconds HeldForTheRepaintMost{2};

} // namespace

QString VideoFileFilter() {
    return QStringLiteral(
        "All (*.avi;*.asf;*.wmv;*.wm;*.mp4;*.m4v;*.mov;*.mkv;*.webm)|*.avi;*.asf;*.wmv;*.wm;*.mp4;"
        "*.m4v;*.mov;*.mkv;*.webm|Audio Visual Interleave (*.avi)|*.avi|Advanced Systems Format "
        "(*.asf)|*.asf|Windows Media Video (*.wmv,* .wm)|*.wmv;*.wm|Moving Pictures Experts Group "
        "(*.mp4;*.m4v;*.mov)|*.mp4;*.m4v;*.mov|Matroska Media Container (*.mkv)|*.mkv|WebM Media "
        "Container (*.webm)|*.webm");
}

float CameraOverlayScale(int cameraHeight) {
    for (float scale : CameraScales)
        if (scale * float(cameraHeight) >= float(MinCameraLines))
            return scale;
    return 1.0f;
}

TRVideo::TRVideo(TRProject* project, TRObjectType type)
    : TRImage(project, type),
      FAudioTrack(*this, [this] { return dynamic_cast<TRPropAudio*>(AudioV()); }) {
    FObjectName = QStringLiteral("Video ") + QString::number(FObjectId);
    FMediaName.clear();
}

TRVideo::~TRVideo() = default;

bool TRVideo::IsAnimatedPicture() const {
    const QString suffix = QFileInfo(FMediaName).suffix();
    return suffix.compare(QStringLiteral("gif"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QStringLiteral("webp"), Qt::CaseInsensitive) == 0;
}

std::int32_t TRVideo::GetMediaTime(std::int32_t time) const {
    return ClipMediaTime(*this, time, LoopAnimation);
}

void TRVideo::FetchFrame(std::int32_t time, bool whole) {
    FLastFrameTime = time;
    // Opaque frames are shown as the reader holds them, else decoded straight into the bitmap:
    // an opaque BGRA picture is its own premultiplied form, so no conversion is needed.
    if (!IsAnimatedPicture() && FMediaBitmap->sharePixels(readerex->SharedFrame(time)))
        return;
    QImage& pixels = FMediaBitmap->image();
    if (!IsAnimatedPicture()) {
        readerex->GetFrame(time, pixels.bits());
        return;
    }
    const TFrameTarget target{pixels.bits(), int(pixels.bytesPerLine()), pixels.width(),
                              pixels.height()};
    if (whole)
        readerex->GetFrame(time, target);
    else if (!readerex->GetFrameWithin(time, target, TVideoReaderAnimated::SeekWork))
        FLastFrameTime = -1; // the survey's thread draws the rest, then asks for a repaint
}

platform::media::Sample TRVideo::DecodedPicture() {
    if (!readerex || IsAnimatedPicture())
        return {};
    return readerex->DecodedFrame(GetMediaTime(FTimePosition));
}

void TRVideo::UpdateMediaFrame() {
    if (!readerex || !FMediaBitmap)
        return;
    const std::int32_t time = GetMediaTime(FTimePosition);
    if (time != FLastFrameTime)
        FetchFrame(time, FProject && FProject->Exporting);
    // Playing, the next pictures are wanted in order from here: decoding them ahead starts with
    // the first frame instead of waiting on the decoder at the second.
    if (ScenePlaybackActive())
        readerex->DecodeAhead();
}

void TRVideo::StopAudio() {
    FAudioTrack.StopAudio();
    // An animated picture's survey waits while the clip plays: it goes on once the play stops.
    if (readerex)
        readerex->StopDecodeAhead();
}

void TRVideo::CloseMedia() {
    CloseAndFreeMediaAudio();
    FSurvey = {};
    readerex.reset();
    FMediaBitmap.reset();
    FLastFrameTime = -1;
}

void TRVideo::StartSurvey() {
    auto* animation = dynamic_cast<TVideoReaderAnimated*>(readerex->Reader());
    if (!animation)
        return;
    // At the program's own priority: the seeks the user makes next wait for it, and on a busy
    // machine a lowered thread would still be surveying when they come. It stays for the seeks
    // that the thread that paints leaves it.
    FSurvey = std::jthread([animation](std::stop_token stop) {
        while (!stop.stop_requested()) {
            switch (animation->WorkStep()) {
            case TVideoReaderAnimated::Work::Idle:
                animation->WaitForWork(stop);
                break;
            case TVideoReaderAnimated::Work::Reached:
                // The frame waits for the repaint's fetch, which finds the reader free. A clip
                // no repaint fetches (the playhead left it meanwhile) holds the survey no longer
                // than a busy machine's repaint could take.
                AskRepaint();
                if (!animation->WaitForWork(stop, std::chrono::steady_clock::now() +
                                                      HeldForTheRepaintMost))
                    animation->LetGoOfFrameReached();
                break;
            case TVideoReaderAnimated::Work::Drawn:
                break;
            }
        }
    });
}

bool TRVideo::OpenMedia() {
    FSurvey = {};
    FMediaBitmap.reset();
    FLastFrameTime = -1;
    if (!FProject)
        return false;
    const QString path = FProject->TempFolder + FMediaName;
    if (FMediaName.isEmpty() || !QFileInfo(path).isFile())
        return false;
    try {
        readerex = std::make_unique<TVideoReaderEx>(path);
        if (!readerex->IsValid()) {
            CloseMedia();
            return false;
        }
        const SizeU size{std::uint32_t(readerex->GetWidth()), std::uint32_t(readerex->GetHeight())};
        FMediaBitmap =
            Bitmap::create(size, {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
        if (IsAnimatedPicture())
            LoopAnimation = true;
        if (FMediaBitmap)
            FetchFrame(0, true);
        StartSurvey();
        OpenMediaAudio();
        return true;
    } catch (const std::exception&) {
        CloseMedia();
        return false;
    }
}

bool TRVideo::OpenMediaAudio() {
    CloseAndFreeMediaAudio();
    const QString& folder = FProject->TempFolder;
    if (FMediaName.isEmpty() || !QFileInfo(folder + FMediaName).isFile())
        return false;
    // An animated picture holds no sound: looking for some would read the whole file through,
    // seconds for a long clip, on the thread that imports it.
    if (!IsAnimatedPicture() && FAudioTrack.Open(folder + FMediaName))
        return true;
    return !FAudioName.isEmpty() && QFileInfo(folder + FAudioName).isFile() &&
           FAudioTrack.Open(folder + FAudioName);
}

void TRVideo::TakeMediaSize(std::int32_t& width, std::int32_t& height) {
    const SizeU pixels = FMediaBitmap->pixelSize();
    const QSize size(int(pixels.width), int(pixels.height));
    if (auto* placement = Get<TRPropPlacement>(ptPlacement, true)) {
        placement->FSize = size;
        placement->FOriginalSize = size;
        placement->FAspectRatio = true;
    }
    width = size.width();
    height = size.height();
    if (!readerex)
        return;
    const std::int32_t duration = HoldStartFor(readerex->GetDurationMs());
    SetTimeEnd(HeldStoredTime(std::int64_t(FTimeStart) + duration));
    FMediaOffset = 0;
    FMediaStart = 0;
    FMediaEnd = duration;
}

bool TRVideo::LoadMedia(const QString& fileName, std::int32_t& width, std::int32_t& height,
                        const QString&) {
    width = 0;
    height = 0;
    const QString chosen =
        QFileInfo(fileName).isFile() ? fileName : ChooseMediaFile(VideoFileFilter());
    if (chosen.isEmpty())
        return false;
    const QString name = QFileInfo(chosen).fileName();
    TRWaitingReporter* waiting = InstalledWaiting();
    if (waiting) {
        waiting->Show();
        waiting->UpdateInfo(QStringLiteral("Loading the file..."));
    }
    bool result = false;
    try {
        if (FProject && !FProject->TempFolder.isEmpty()) {
            FMediaName = QStringLiteral("m%1_%2_%3")
                             .arg(FObjectId)
                             .arg(platform::system::tickCount())
                             .arg(FilterFileNameChars(name));
            result = CopyIntoTempFolder(chosen, FProject->TempFolder, FMediaName) && OpenMedia();
        }
        if (result && FMediaBitmap && EnsurePropertiesPageHook)
            EnsurePropertiesPageHook(otVideo);
    } catch (const std::exception&) {
        result = false;
    }
    if (waiting)
        waiting->Close();
    if (result && FMediaBitmap)
        TakeMediaSize(width, height);
    if (!result)
        ShowMediaError(QStringLiteral("Cannot open ") + name + QStringLiteral(" file."));
    return result;
}

void TRVideo::AddRecordedSound(std::vector<RecordedTrack>& tracks, const QString& audioFileName) {
    if (audioFileName.isEmpty() || !FProject)
        return;
    const QString name = QFileInfo(audioFileName).fileName();
    if (ReadableSound(FProject->TempFolder + name))
        tracks.push_back({name, &FAudioName});
}

bool TRVideo::NoteTakenTracks(const std::vector<RecordedTrack>& tracks, const QString& prefix) {
    QStringList names;
    for (const RecordedTrack& track : tracks)
        names << prefix + track.File;
    return NoteTakenTrackNames(FProject->TempFolder, names);
}

namespace {

// The names of the waveform and loudness caches computed beside the sound `media` of a folder.
QList<QByteArray> SoundCaches(const QString& media) {
    QList<QByteArray> names;
    for (const QString& cache :
         {TAudioWaveForm::WaveFormFileName(media), TAudioWaveForm::LoudnessFileName(media)})
        names << QFile::encodeName(QFileInfo(cache).fileName());
    return names;
}

// A sound's caches go with it: left under the recorder's name they are litter, and beside the
// next take's track of that name they would pass for its own.
void MoveSoundCaches(const platform::system::OpenFolder& folder, const QString& from,
                     const QString& to) {
    const QList<QByteArray> sources = SoundCaches(from), targets = SoundCaches(to);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        folder.removeEntry(targets[i]);
        if (!folder.renameEntry(sources[i], targets[i]))
            folder.removeEntry(sources[i]);
    }
}

} // namespace

bool TRVideo::RenameTracks(const std::vector<RecordedTrack>& tracks, const QString& prefix,
                           bool back) {
    // Within the folder the project holds, and never onto a name taken: a link put there is no
    // way out of the folder, and what stands at a name stays.
    const platform::system::OpenFolder folder = OpenTempFolder(FProject->TempFolder);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const QString from = (back ? prefix : QString()) + tracks[i].File;
        const QString to = (back ? QString() : prefix) + tracks[i].File;
        if (!folder.renameEntry(QFile::encodeName(from), QFile::encodeName(to))) {
            // Put the tracks moved so far back under their recorder names.
            if (!back)
                RenameTracks({tracks.begin(), tracks.begin() + std::ptrdiff_t(i)}, prefix, true);
            return false;
        }
        MoveSoundCaches(folder, from, to);
    }
    return true;
}

bool TRVideo::TakeRecordedTracks(const std::vector<RecordedTrack>& tracks) {
    const auto open = [this] {
        try {
            return OpenMedia();
        } catch (const std::exception&) {
            return false;
        }
    };
    const auto name = [&tracks](const QString& prefix) {
        for (const RecordedTrack& track : tracks)
            *track.Name = prefix.isNull() ? QString() : prefix + track.File;
    };
    if (!FProject || FProject->TempFolder.isEmpty())
        return false;
    const platform::system::OpenFolder folder = OpenTempFolder(FProject->TempFolder);
    if (!folder.isOpen())
        return false;
    // Caches under a recorder's name are an earlier take's: this take's track is new.
    for (const RecordedTrack& track : tracks)
        for (const QByteArray& cache : SoundCaches(track.File))
            folder.removeEntry(cache);
    // A recording that cannot be opened stays as the recorder left it, for a later recovery.
    name(QStringLiteral(""));
    bool opened = open();
    CloseMedia();
    const QString prefix =
        QStringLiteral("m%1_%2_").arg(FObjectId).arg(platform::system::tickCount());
    if (opened && NoteTakenTracks(tracks, prefix) && RenameTracks(tracks, prefix, false)) {
        name(prefix);
        opened = open();
        if (!opened) {
            CloseMedia();
            RenameTracks(tracks, prefix, true);
        }
    } else {
        opened = false;
    }
    if (!opened)
        name(QString());
    return opened;
}

bool TRVideo::LoadCamera(std::int32_t& width, std::int32_t& height, std::int32_t screenWidth,
                         std::int32_t screenHeight, const QString& audioFileName) {
    if (!FProject)
        return false;
    const QString& folder = FProject->TempFolder;
    const QString source =
        QFileInfo(folder + QStringLiteral("camera.mp4")).isFile()   ? QStringLiteral("camera.mp4")
        : QFileInfo(folder + QStringLiteral("camera.tvf")).isFile() ? QStringLiteral("camera.tvf")
                                                                    : QString();
    if (source.isEmpty())
        return false;
    std::vector<RecordedTrack> tracks{{source, &FMediaName}};
    AddRecordedSound(tracks, audioFileName);
    if (!TakeRecordedTracks(tracks) || !FMediaBitmap)
        return false;
    const std::int32_t screenW = width, screenH = height;
    TakeMediaSize(width, height);
    auto* placement = Get<TRPropPlacement>(ptPlacement, true);
    if (placement && screenWidth != 0 && screenHeight != 0) {
        const float scale = CameraOverlayScale(height);
        placement->FScale = scale;
        placement->FPosition = QPointF(std::trunc(float(screenW) / 2 - float(width) * scale / 2),
                                       std::trunc(float(screenH) / 2 - float(height) * scale / 2));
    }
    return true;
}
