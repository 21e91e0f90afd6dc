#include "recorder/URScreenCapture.h"

#include "core/URUtils.h"
#include "graphics/URDX12Base.h"
#include "media/UAudioPlayer.h"
#include "platform/capture/Pointer.h"
#include "platform/capture/Screen.h"
#include "platform/imaging/ImageFile.h"
#include "platform/system/SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <climits>
#include <cmath>

namespace {

namespace render = platform::render;
namespace imaging = platform::imaging;

struct FormatEntry {
    const char* extension;
    imaging::ImageFormat format;
};

// By ScreenshotFormat; every other value is BMP.
constexpr FormatEntry Formats[] = {
    {".bmp", imaging::ImageFormat::Bmp},   {".png", imaging::ImageFormat::Png},
    {".gif", imaging::ImageFormat::Gif},   {".jpg", imaging::ImageFormat::Jpeg},
    {".tif", imaging::ImageFormat::Tiff},  {".heif", imaging::ImageFormat::Heif},
    {".webp", imaging::ImageFormat::WebP},
};

const FormatEntry& formatEntry(int format) {
    return format >= 0 && format < int(std::size(Formats)) ? Formats[format] : Formats[0];
}

// WebP is a lossy key frame at the encoder's best quality; JPEG and HEIF at the quality image
// encoders use by default.
int formatQuality(int format) {
    return formatEntry(format).format == imaging::ImageFormat::WebP ? 100 : 90;
}

constexpr int ShutterWaitMs = 250;

render::BitmapProperties targetProperties() {
    render::BitmapProperties props;
    props.options = render::BitmapOptions::Target;
    return props;
}

render::RectF rectF(const QRect& r) {
    return render::RectF::fromXYWH(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
}

// The context the picture is composed on: the program's shared one, or one of the shot's own
// where the graphics start-up has not run (tools and tests).
render::DeviceContextPtr composeContext() {
    if (D2DContext)
        return D2DContext;
    return render::DeviceContext::create(render::Factory::create());
}

} // namespace

QString ScreenshotExtension(int AFormat) {
    return QString::fromLatin1(formatEntry(AFormat).extension);
}

QString ScreenshotBaseName(const QString& AName, const QString& AStamp, int AFormat) {
    const QString tail = ' ' + AStamp;
    const qsizetype room = NAME_MAX - (tail + ScreenshotExtension(AFormat)).toUtf8().size();
    const QByteArray name =
        platform::system::leadingBytes(ReplaceInvalidFileNameChars(AName).toUtf8(), room);
    return QString::fromUtf8(name) + tail;
}

bool ScreenshotFormatAvailable(int AFormat) {
    return imaging::canWrite(formatEntry(AFormat).format);
}

double ScreenshotLogoScale(int AIndex) {
    static constexpr double Large[] = {1.0, 1.25, 1.5, 1.75, 2.0, 3.0};
    if (AIndex >= 0 && AIndex <= 8)
        return (AIndex + 1) / 10.0;
    if (AIndex >= 9 && AIndex <= 14)
        return Large[AIndex - 9];
    return 1.0;
}

QRect ScreenshotLogoRect(const TSettingsRecord& settings, QSize ALogo, QSize APicture) {
    const double scale = ScreenshotLogoScale(settings.LogoScaleSS);
    const int lw = int(std::lround(ALogo.width() * scale));
    const int lh = int(std::lround(ALogo.height() * scale));
    const int mx = settings.LogoMarginsXSS, my = settings.LogoMarginsYSS;
    const int w = APicture.width(), h = APicture.height();
    switch (settings.LogoPositionSS) {
    case 1:
        return {w - mx - lw, my, lw, lh};
    case 2:
        return {(w - lw) / 2, (h - lh) / 2, lw, lh};
    case 3:
        return {mx, h - my - lh, lw, lh};
    case 4:
        return {w - mx - lw, h - my - lh, lw, lh};
    default:
        return {mx, my, lw, lh};
    }
}

float ScreenshotLogoOpacity(int AIndex) {
    return float(std::min(AIndex + 1, 10)) / 10.0f;
}

TRScreenCapture::TRScreenCapture(TSettingsRecord& settings) : FSettings(settings) {}

TRScreenCapture::~TRScreenCapture() {
    if (FAudioPlayer)
        FAudioPlayer->Stop();
}

void TRScreenCapture::SetParams(const QRect& ACaptureRect, bool ADrawLogo) {
    if (ACaptureRect.width() <= 0 || ACaptureRect.height() <= 0)
        return;
    FCaptureRect = ACaptureRect;
    FDrawLogo = ADrawLogo;
    MediaBitmap = render::Bitmap::create(
        {uint32_t(ACaptureRect.width()), uint32_t(ACaptureRect.height())}, targetProperties());
    if (!MediaBitmap)
        return;
    loadLogo();
    const QString sound = QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral("Depot/Cursor/camera.wav"));
    if (QFileInfo::exists(sound)) {
        FAudioPlayer = std::make_unique<TAudioPlayer>();
        if (!FAudioPlayer->SetFile(sound))
            FAudioPlayer.reset();
    }
}

void TRScreenCapture::loadLogo() {
    const QString file = FSettings.LogoFileNameSS.text();
    if (!FDrawLogo || !FSettings.LogoSS || file.isEmpty() || !QFileInfo::exists(file))
        return;
    const QImage logo = imaging::readImage(file);
    if (!logo.isNull())
        LogoBitmap = render::Bitmap::fromImage(logo);
}

void TRScreenCapture::Capture(const QString& AFileName, const QImage& ACameraBitmap) {
    FileName.clear();
    ErrorText.clear();
    if (!MediaBitmap)
        return;
    playShutterSound();
    const bool taken = ACameraBitmap.isNull() ? grabScreen() : loadCameraFrame(ACameraBitmap);
    if (taken) {
        compose();
        saveCapture(AFileName);
    }
    if (FSettings.ScreenshotSound && FAudioPlayer)
        QThread::msleep(ShutterWaitMs);
}

void TRScreenCapture::playShutterSound() {
    if (!FSettings.ScreenshotSound || !FAudioPlayer)
        return;
    FAudioPlayer->Stop();
    FAudioPlayer->SetPosition(0);
    FAudioPlayer->SetVolume(1.0f);
    FAudioPlayer->Play(1000, true);
}

bool TRScreenCapture::loadCameraFrame(const QImage& camera) {
    // The frame is copied as the camera gave it: no mask, flip or chroma key.
    const QImage frame = camera.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect part = QRect(QPoint(0, 0), FCaptureRect.size()) & frame.rect();
    if (part.isEmpty())
        return false;
    return MediaBitmap->copyFromMemory(frame.constBits(), int(frame.bytesPerLine()),
                                       render::RectL{0, 0, part.width(), part.height()});
}

bool TRScreenCapture::grabScreen() {
    const char* display = Display.isEmpty() ? nullptr : Display.constData();
    platform::capture::ScreenGrabber grabber(FCaptureRect, platform::capture::GrabMethod::GetImage,
                                             display);
    // The grab lands in the picture itself: rows of width × 4 bytes, as the bitmap holds them.
    if (!grabber.ready() || !grabber.grab(MediaBitmap->image().bits()))
        return false;
    if (!FSettings.ScreenshotCursor)
        return true;
    platform::capture::PointerWatcher pointer(display);
    platform::capture::PointerImage shape;
    if (!pointer.image(shape) || shape.transparent())
        return true;
    const QImage straight(shape.bgra.data(), shape.width, shape.height, shape.width * 4,
                          QImage::Format_ARGB32);
    FPointer = render::Bitmap::fromImage(straight);
    // The hot spot, not the shape's corner, is where the pointer points.
    FPointerAt = pointer.position() - shape.hotSpot - FCaptureRect.topLeft();
    return true;
}

void TRScreenCapture::compose() {
    if (!FPointer && !LogoBitmap)
        return;
    const render::DeviceContextPtr context = composeContext();
    const render::BitmapPtr savedTarget = context->target();
    const render::Matrix3x2 savedTransform = context->transform();
    context->setTarget(MediaBitmap);
    context->setTransform({});
    context->beginDraw();
    if (FPointer)
        context->drawBitmap(*FPointer, rectF(QRect(FPointerAt, QSize(FPointer->image().size()))), 1,
                            render::Interpolation::Nearest);
    if (LogoBitmap) {
        const QRect place =
            ScreenshotLogoRect(FSettings, LogoBitmap->image().size(), FCaptureRect.size());
        context->drawBitmap(*LogoBitmap, rectF(place),
                            ScreenshotLogoOpacity(FSettings.LogoOpacitySS),
                            render::Interpolation::Cubic);
    }
    context->endDraw();
    context->setTarget(savedTarget);
    context->setTransform(savedTransform);
}

void TRScreenCapture::saveCapture(const QString& AFileName) {
    const QString name = ReplaceInvalidFileNameChars(AFileName);
    const QString file = QDir(GetImagesFolder(FSettings))
                             .filePath(name + ScreenshotExtension(FSettings.ScreenshotFormat));
    // A picture that could not be written leaves no file, and no name for the caller to list.
    ErrorText =
        imaging::writeImage(file, MediaBitmap->image(), formatQuality(FSettings.ScreenshotFormat));
    if (ErrorText.isEmpty())
        FileName = file;
}
