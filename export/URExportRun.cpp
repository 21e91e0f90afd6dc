#include "export/URExportRun.h"

#include "core/URProject.h"
#include "core/URScenePaint.h"
#include "core/URTempFolders.h"
#include "export/URExportAudio.h"
#include "export/URExportDelivery.h"
#include "export/URExportEncodeThread.h"
#include "export/URExportPlan.h"
#include "export/URFastStartMP4.h"
#include "export/URHtmlExport.h"
#include "media/URExportFormats.h"
#include "objects/kinds/URBareClip.h"
#include "objects/kinds/URVideo.h"
#include "platform/media/Sample.h"
#include "platform/media/VideoConverter.h"
#include "platform/render/Bitmap.h"
#include "platform/render/ContextState.h"
#include "platform/render/DeviceContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cmath>
#include <cstring>

using namespace platform::render;

QString ExportError;

namespace {

// The name every file of the run is written under, without its extension.
QString ExportBaseName(const TRProjectExportOptions& options, const QString& projectName) {
    const QString name = QFileInfo(CleanExportFileName(options.FileName)).completeBaseName();
    return name.isEmpty() ? CleanExportFileName(projectName) : name;
}

bool WantsPage(const TRProjectExportOptions& options) {
    return options.Html && options.Format >= 1 && options.Format <= 4;
}

// Everything one run holds: the plan, the bitmaps, the frame buffer and the encoder.
class TRExportRun {
public:
    TRExportRun(TRProject& project, TRExportReporter& reporter)
        : FProject(project), FReporter(reporter), FOptions(project.ExportOptions()) {}

    TRExportOutcome Run();

private:
    QString Tag() const {
        return QStringLiteral("[%1,%2x%3")
            .arg(FOptions.Format)
            .arg(FOut.width())
            .arg(FOut.height());
    }
    static QString Hex(int32_t result) {
        return QStringLiteral("%1").arg(uint32_t(result), 8, 16, QChar('0')).toUpper();
    }
    bool Fail(const QString& text) {
        ExportError = text;
        FError = true;
        return false;
    }
    // A frame's picture or sound that the encoder refused.
    void FailFrame(const QString& what, int32_t result, std::int64_t time) {
        Fail(QStringLiteral("Cannot encode the ") + what + QStringLiteral(" frame ") + Tag() + ',' +
             Hex(result) + '_' + QString::number(FEncodeStep) +
             QStringLiteral("] at position %1").arg(time));
    }
    bool Prepare();
    bool CreateBitmaps();
    bool PrepareAudio();
    bool StartEncoder();
    void RunPass(const TRExportPass& pass);
    std::int64_t RunFrames(const TRExportPass& pass);
    // Paints into the bitmap of frame slot `slot` the picture handed to the encoder.
    void PaintFrame(std::int64_t time, float progress, int slot);
    // A frame that is one clip's decoded picture as it is goes to the encoder unpainted: as
    // decoded to an encoder that takes it, else converted straight into the slot's bitmap.
    // False when the frame must be painted.
    bool TakeBareFrame(std::int64_t time, int slot);
    // The picture of frame slot `slot` to the encoder.
    int32_t EncodeFrame(int slot);
    // On the encoding thread: the picture of frame slot `slot` and one frame of sound.
    void EncodeSlot(int slot, std::int64_t time);
    // Waits for the frame being encoded; false (with the failure reported) when it failed.
    bool FinishEncoding();
    bool EncodeFrameAt(std::int64_t time, float progress);
    Matrix3x2 CentreTransform() const {
        return Matrix3x2::translation(float(FSize.width() / 2), float(FSize.height() / 2));
    }
    Matrix3x2 OutputTransform() const;
    bool WritePage(TRExportOutcome& outcome);
    bool Deliver(const QString& ext, TRExportOutcome& outcome);
    QString WorkFile(const QString& ext) const { return FProject.TempFolder + FBaseName + ext; }
    QString WorkFile() const { return WorkFile(FExt); }

    TRProject& FProject;
    TRExportReporter& FReporter;
    TRProjectExportOptions FOptions;
    QString FBaseName;
    QString FExt;
    TRExportRange FRange;
    std::vector<TRExportPass> FPasses;
    QSize FSize; // project
    QSize FOut;  // encoded pictures
    bool FWithVideo = true;
    bool FWithAudio = false;
    int FEncodeStep = 0; // 3 once a picture was handed to the encoder
    std::unique_ptr<TRExportAudio> FAudio;
    // The picture is painted into one frame slot while the other one is encoded: with the
    // project's size each slot has its project bitmap, otherwise one project bitmap is drawn
    // into each slot's output bitmap.
    std::shared_ptr<Bitmap> FProjectBitmaps[2];
    std::shared_ptr<Bitmap> FOutputBitmaps[2];
    int FSlot = 0;               // the slot painted next
    std::vector<uint8_t> FFrame; // only when the encoded picture is wider or taller
    // A slot's clip picture as decoded, when the encoder takes it instead of the bitmap.
    platform::media::Sample FDecoded[2];
    platform::media::VideoConverter FConverter; // decoded pictures into BGRA slots
    std::int64_t FBareFrames = 0;               // frames taken by TakeBareFrame
    std::unique_ptr<TMFEncoder> FEncoder;
    // What the encoding thread found wrong with a frame (read after it finished the frame).
    struct EncodeFailure {
        int32_t Result = MF_S_OK;
        bool Audio = false;
        std::int64_t Time = 0;
    } FEncodeFailure;
    DeviceContext* FContext = nullptr;
    std::int64_t FTotalFrames = 0;
    int FProgressBase = 5;
    bool FError = false;
    bool FCanceled = false;
    TRExportEncodeThread FEncodeThread; // last: ends before what its jobs use
};

bool TRExportRun::Prepare() {
    const TRExportFormat* format = ExportFormat(FOptions.Format);
    if (format && !format->HasVideo)
        FWithVideo = false;
    FExt = format ? format->Ext : QString();
    if (FOptions.Format == 6 || FOptions.Format == 7)
        FOptions.FramePS = FOptions.FramePSGIF;
    FBaseName = ExportBaseName(FOptions, FProject.ObjectName());
    FRange = ComputeExportRange(FOptions, FProject.TimeEnd(), FOptions.FramePS);
    FPasses =
        ExportPasses(FRange, FOptions.ExportMode, FOptions.MediaSpeed, FOptions.ReversedSpeed);
    FTotalFrames = CountExportFrames(FPasses);
    std::int32_t width = 0, height = 0;
    FProject.GetProjectSize(width, height);
    FSize = QSize(width, height);
    FOut = ComputeExportOutputSize(FOptions, FSize);
    return (!FWithVideo || CreateBitmaps()) && PrepareAudio();
}

bool TRExportRun::CreateBitmaps() {
    const auto make = [](QSize size) {
        return Bitmap::create(
            SizeU{uint32_t(std::max(size.width(), 0)), uint32_t(std::max(size.height(), 0))},
            BitmapProperties{AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    };
    FContext = SceneContext();
    const bool scaled = FOptions.VideoSize != 0;
    FProjectBitmaps[0] = make(FSize);
    FProjectBitmaps[1] = scaled ? FProjectBitmaps[0] : make(FSize);
    if (scaled) {
        FOutputBitmaps[0] = make(FOut);
        FOutputBitmaps[1] = FOutputBitmaps[0] ? make(FOut) : nullptr;
    }
    if (!FContext || !FProjectBitmaps[0] || !FProjectBitmaps[1] ||
        (scaled && (!FOutputBitmaps[0] || !FOutputBitmaps[1])))
        return Fail(QStringLiteral("Cannot create the bitmaps ") + Tag() + ']');
    if (FOptions.VideoSize == 0 && FOut != FSize) {
        // The columns and rows added for the encoder show the background colour.
        FFrame.resize(size_t(FOut.width()) * size_t(FOut.height()) * 4);
        const uint32_t pixel = 0xFF00'0000u | GifTransparentColor(FOptions.Color);
        for (size_t i = 0; i < FFrame.size(); i += 4)
            std::memcpy(&FFrame[i], &pixel, 4);
    }
    return true;
}

// The sound goes into every format that carries it when the settings ask for it, and always into
// the sound-only formats, which would otherwise make an empty file. A video whose sound cannot
// be mixed down is made without it; a sound-only file cannot be.
bool TRExportRun::PrepareAudio() {
    const TRExportFormat* format = ExportFormat(FOptions.Format);
    if (!format || !format->HasAudio || (!FOptions.Audio && FWithVideo))
        return true;
    FAudio = std::make_unique<TRExportAudio>(FProject, FOptions);
    if (!FAudio->Prepare(FOptions.ExportMode == 1 || FOptions.ExportMode == 2)) {
        FAudio.reset();
        return FWithVideo || Fail(QStringLiteral("Cannot prepare the audio ") + Tag() + ']');
    }
    FWithAudio = true;
    return true;
}

bool TRExportRun::StartEncoder() {
    FEncoder = CreateExportEncoder(FOptions);
    if (!FEncoder)
        return Fail(QStringLiteral("Cannot create the encoder ") + Tag() + ']');
    FEncoder->SetParams(FWithVideo ? FOut.width() : 0, FWithVideo ? FOut.height() : 0,
                        FOptions.FramePS, FOptions.Quality, FWithAudio, 44100,
                        ExportAudioBytesPS(FOptions), FProject.TempFolder + FBaseName);
    const int32_t result = FEncoder->StartEncode();
    if (result != MF_S_OK)
        return Fail(QStringLiteral("Cannot start the encoder ") + Tag() + ']' + Hex(result));
    return true;
}

// Scene pixels to the encoded picture: the project picture centred, scaled as the settings ask
// when the output has a size of its own.
Matrix3x2 TRExportRun::OutputTransform() const {
    if (FOptions.VideoSize == 0)
        return CentreTransform();
    float sx = 1, sy = 1;
    if (FOptions.Scale == 1) {
        sx = float(FOut.width()) / float(FSize.width());
        sy = float(FOut.height()) / float(FSize.height());
    } else if (FOptions.Scale == 2) {
        sx = sy = std::min(float(FOut.width()) / float(FSize.width()),
                           float(FOut.height()) / float(FSize.height()));
    }
    return Matrix3x2::scale(sx, sy) *
           Matrix3x2::translation(float(FOut.width() / 2), float(FOut.height() / 2));
}

void TRExportRun::PaintFrame(std::int64_t time, float progress, int slot) {
    const ContextStateGuard guard(*FContext);
    const std::shared_ptr<Bitmap>& project = FProjectBitmaps[slot];
    FContext->setTarget(project);
    FContext->setTransform(CentreTransform());
    FContext->beginDraw();
    FProject.PaintOnVideo(std::int32_t(std::min<std::int64_t>(time, INT32_MAX)), progress);
    FContext->endDraw();
    if (FOptions.VideoSize == 0)
        return;
    FContext->setTarget(FOutputBitmaps[slot]);
    FContext->setTransform(OutputTransform());
    FContext->beginDraw();
    const TColor c = FOptions.Color;
    FContext->clear(ColorF{float(c & 0xFF) / 255, float((c >> 8) & 0xFF) / 255,
                           float((c >> 16) & 0xFF) / 255, 1});
    const float w = float(FSize.width()) / 2, h = float(FSize.height()) / 2;
    FContext->drawBitmap(*project, RectF{-w, -h, w, h}, 1, Interpolation::Cubic);
    FContext->endDraw();
}

bool TRExportRun::TakeBareFrame(std::int64_t time, int slot) {
    if (FOptions.VideoSize != 0 || !FFrame.empty())
        return false;
    FProject.SetTimePosition(std::int32_t(std::min<std::int64_t>(time, INT32_MAX)));
    TRVideo* clip = BareClipAt(FProject);
    if (!clip)
        return false;
    platform::media::Sample picture = clip->DecodedPicture();
    if (picture.isEmpty() || picture.width() != FOut.width() || picture.height() != FOut.height())
        return false;
    if (FEncoder->TakesDecodedFrame(picture)) {
        FDecoded[slot] = std::move(picture);
    } else {
        QImage& image = FProjectBitmaps[slot]->image();
        try {
            FConverter.convert(picture, image.bits(), int(image.bytesPerLine()));
        } catch (const platform::media::MediaError&) {
            return false;
        }
    }
    ++FBareFrames;
    return true;
}

int32_t TRExportRun::EncodeFrame(int slot) {
    FEncodeStep = 3;
    if (!FDecoded[slot].isEmpty()) {
        const int32_t result = FEncoder->AddDecodedFrame(FDecoded[slot]);
        // The decoder gets its picture back.
        FDecoded[slot] = platform::media::Sample();
        return result;
    }
    const QImage& image =
        (FOutputBitmaps[slot] ? *FOutputBitmaps[slot] : *FProjectBitmaps[slot]).image();
    const uint8_t* pixels = image.constBits();
    if (!FFrame.empty()) {
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(&FFrame[size_t(y) * size_t(FOut.width()) * 4], image.constScanLine(y),
                        size_t(image.width()) * 4);
        pixels = FFrame.data();
    }
    return FEncoder->AddVideoFrame(pixels);
}

void TRExportRun::EncodeSlot(int slot, std::int64_t time) {
    if (FWithVideo) {
        const int32_t result = EncodeFrame(slot);
        if (result != MF_S_OK) {
            FEncodeFailure = {result, false, time};
            return;
        }
    }
    if (FWithAudio) {
        const int32_t result = FAudio->AddFrame(*FEncoder);
        if (result != MF_S_OK)
            FEncodeFailure = {result, true, time};
    }
}

bool TRExportRun::FinishEncoding() {
    FEncodeThread.Wait();
    if (FEncodeFailure.Result == MF_S_OK)
        return true;
    FailFrame(FEncodeFailure.Audio ? QStringLiteral("audio") : QStringLiteral("video"),
              FEncodeFailure.Result, FEncodeFailure.Time);
    FEncodeFailure = {};
    return false;
}

// The picture (when the format has one) and the sound (when it has one) of one frame: painted
// here while the frame before is encoded, then handed to the encoding thread.
bool TRExportRun::EncodeFrameAt(std::int64_t time, float progress) {
    if (FWithVideo && !TakeBareFrame(time, FSlot))
        PaintFrame(time, progress, FSlot);
    if (!FinishEncoding())
        return false;
    FEncodeThread.Start([this, slot = FSlot, time] { EncodeSlot(slot, time); });
    FSlot = 1 - FSlot;
    return true;
}

void TRExportRun::RunPass(const TRExportPass& pass) {
    if (FWithAudio && !FAudio->StartPass(FRange, pass)) {
        Fail(QStringLiteral("Cannot prepare the audio ") + Tag() + ']');
        return;
    }
    const std::int64_t done = RunFrames(pass);
    // The next pass reads other sound; a failure of the last frame ends the run.
    if (FinishEncoding())
        FProgressBase += int(std::lround(double(done) * 85 / double(FTotalFrames + 1)));
}

// The frames of one pass; how many were handed over.
std::int64_t TRExportRun::RunFrames(const TRExportPass& pass) {
    std::int64_t n = 0;
    for (; n < pass.Frames; ++n) {
        const std::int64_t index = pass.Index(n);
        const std::int64_t time = ExportFrameTime(FRange, pass, index, FOptions.FramePS);
        if (!EncodeFrameAt(time, float(index) / float(pass.Frames)))
            return n;
        if (n % 10 == 0) {
            FReporter.SetProgress(FProgressBase +
                                  int(std::lround(double(n) * 85 / double(FTotalFrames + 1))));
            if (FReporter.Canceled()) {
                FCanceled = true;
                return n;
            }
        }
    }
    return n;
}

// The page beside an MP4 when the settings ask for one; a page that cannot be made leaves the
// video to be delivered alone, with a notice that says why.
bool TRExportRun::WritePage(TRExportOutcome& outcome) {
    if (!WantsPage(FOptions))
        return false;
    QString failure;
    if (WriteHtmlExport(FProject, FOut.width(), FOut.height(), FRange.RangeStart, FRange.RangeEnd,
                        OutputTransform(), FBaseName, &failure))
        return true;
    outcome.Notice = QStringLiteral("The HTML file was not created.\r") + failure;
    return false;
}

bool TRExportRun::Deliver(const QString& ext, TRExportOutcome& outcome) {
    const QString work = WorkFile(ext);
    const QString destination = FOptions.FilePath + FBaseName + ext;
    if (!CopyExportedFile(work, destination, FReporter))
        return false;
    // Once delivered, the work file is a second copy of the video in the temporary folder;
    // one left behind at each export would fill the disk. An undelivered one stays for the
    // user to save by hand, and so does one that is itself the delivered file.
    if (QFileInfo(work) != QFileInfo(destination))
        QFile::remove(work);
    outcome.Delivered = true;
    outcome.File = destination;
    return true;
}

TRExportOutcome TRExportRun::Run() {
    // Every frame of the run is a frame of the video: transitions are drawn and the editor's
    // decorations around the frame are left out.
    const bool wasExporting = FProject.Exporting;
    FProject.Exporting = true;
    const auto restore = qScopeGuard([&] { FProject.Exporting = wasExporting; });
    TRExportOutcome outcome;
    // The work files go into the project's folder: never where its name leads once it was taken
    // away.
    if (const QString taken = TempFolderTakenAway(FProject.TempFolder); !taken.isEmpty()) {
        Fail(taken);
        outcome.Error = true;
        return outcome;
    }
    FReporter.InitSteps({QStringLiteral("Preparing audio..."), QStringLiteral("Building video..."),
                         QStringLiteral("Copying file...")});
    FReporter.SetProgress(0);
    FReporter.StartStep(1);
    if (Prepare() && StartEncoder()) {
        FReporter.EndStep(1);
        FReporter.StartStep(2);
        FReporter.SetProgress(5);
        for (const TRExportPass& pass : FPasses)
            if (!FError && !FCanceled)
                RunPass(pass);
        const int32_t stopped = FEncoder->StopEncode();
        if (stopped != MF_S_OK && !FCanceled)
            Fail(ExportError + QStringLiteral(" Cannot close the encoder ") + Tag() + ',' +
                 Hex(stopped) + ']');
    }
    FEncoder.reset();
    FAudio.reset();
    outcome.BareFrames = FBareFrames;
    FReporter.EndStep(2);
    FReporter.SetProgress(90);
    if (FError || FCanceled) {
        QFile::remove(WorkFile());
        outcome.Error = FError;
        return outcome;
    }
    if (FOptions.Format >= 1 && FOptions.Format <= 4)
        FastStartMP4(FProject.TempFolder, FBaseName + FExt);
    const bool page = WritePage(outcome);
    FReporter.StartStep(3);
    if (!Deliver(FExt, outcome) || (page && !Deliver(QStringLiteral(".html"), outcome))) {
        outcome.Delivered = false;
        outcome.Error = true;
        return outcome;
    }
    FReporter.EndStep(3);
    FReporter.SetProgress(100);
    return outcome;
}

} // namespace

QString CleanExportFileName(const QString& name) {
    QString clean = name;
    clean.remove(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|,]")));
    return clean;
}

QStringList ExportTargets(const TRProjectExportOptions& options, const QString& projectName) {
    const TRExportFormat* format = ExportFormat(options.Format);
    const QString base = options.FilePath + ExportBaseName(options, projectName);
    QStringList targets{base + (format ? format->Ext : QString())};
    if (WantsPage(options))
        targets += base + QStringLiteral(".html");
    return targets;
}

TRExportOutcome ExportProjectToFile(TRProject* project, TRExportReporter& reporter) {
    ExportError.clear();
    if (!project)
        return {};
    TRExportRun run(*project, reporter);
    return run.Run();
}
