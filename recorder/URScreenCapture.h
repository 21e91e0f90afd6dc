#pragma once
// One still picture for the recorder: the capture area of the screen (with the pointer when
// wanted) or the current webcam frame, with the screenshot logo stamped on it when allowed,
// written into the images folder in the screenshot format of the settings. One object per
// shot: SetParams, Capture, read FileName. UI thread only.

#include "core/URSettings.h"
#include "platform/render/Bitmap.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>

class TAudioPlayer;

// The file extension of a screenshot format; every value not listed is BMP.
QString ScreenshotExtension(int AFormat);
// The name Capture takes for a shot named `AName` (the user's screenshot name) taken at
// `AStamp`: the name cleaned of the characters file names cannot hold, a space and the stamp.
// The name is cut at a character so that the file's name with the format's extension fits the
// longest file name a folder takes (NAME_MAX bytes).
QString ScreenshotBaseName(const QString& AName, const QString& AStamp, int AFormat);
// Whether this machine can write the screenshot format (HEIF needs an encoder).
bool ScreenshotFormatAvailable(int AFormat);
// The logo's scale by its index: 0..8 tenths from 0.1, then 1, 1.25, 1.5, 1.75, 2 and 3; any
// other index 1.
double ScreenshotLogoScale(int AIndex);
// Where the logo of `ALogo` pixels goes on a picture of `APicture` pixels.
QRect ScreenshotLogoRect(const TSettingsRecord& settings, QSize ALogo, QSize APicture);
// The logo's opacity by its index: 0..9 give 10 % .. 100 %.
float ScreenshotLogoOpacity(int AIndex);

class TRScreenCapture {
public:
    explicit TRScreenCapture(TSettingsRecord& settings);
    ~TRScreenCapture();
    TRScreenCapture(const TRScreenCapture&) = delete;
    TRScreenCapture& operator=(const TRScreenCapture&) = delete;

    // Prepares one shot of ACaptureRect (screen pixels; for a camera frame (0, 0, width,
    // height)). ADrawLogo allows the screenshot logo. An empty rectangle prepares nothing.
    void SetParams(const QRect& ACaptureRect, bool ADrawLogo);
    // Takes the picture (the screen when ACameraBitmap is null), stamps the logo and writes the
    // file named AFileName (cleaned of the characters file names cannot hold) plus the format's
    // extension into the images folder. FileName names the written file; it stays empty when
    // nothing was written.
    void Capture(const QString& AFileName, const QImage& ACameraBitmap = QImage());

    QString FileName;
    // Why no file was written, when a taken picture could not be (empty otherwise).
    QString ErrorText;
    // The X display to grab (empty: $DISPLAY).
    QByteArray Display;

private:
    bool grabScreen();
    bool loadCameraFrame(const QImage& camera);
    void loadLogo();
    void compose();
    void saveCapture(const QString& AFileName);
    void playShutterSound();

    TSettingsRecord& FSettings;
    QRect FCaptureRect;
    bool FDrawLogo = false;
    platform::render::BitmapPtr MediaBitmap;
    platform::render::BitmapPtr LogoBitmap;
    // The pointer to draw over the grab, and where its top-left corner goes on the picture.
    platform::render::BitmapPtr FPointer;
    QPoint FPointerAt;
    std::unique_ptr<TAudioPlayer> FAudioPlayer;
};
