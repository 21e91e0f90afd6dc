#pragma once
// The webcam preview's picture, composed without a window: in video mode the camera cut by its
// mask, with the chroma key over the replacement background (a picture, or a video looping on
// the monotonic clock, blurred as set), mirrored, with its border and opacity, exactly as the
// overlay will look in the output; in project mode the plain camera picture.

#include "graphics/URCameraOverlay.h"
#include "media/UBackgroundSource.h"
#include "recorder/URCameraLook.h"

#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>

struct TRPreviewScene {
    bool VideoMode = false;
    bool ScreenRecorded = false; // without the screen, the output's colour lies behind the camera
    uint32_t OutputBkColor = 0;
    TRCameraOverlayValues Look;
};

class TRPreviewPicture {
public:
    // Milliseconds of a monotonic clock; a background video plays by it from its opening.
    using TClock = std::function<double()>;
    explicit TRPreviewPicture(TClock clock = {});
    ~TRPreviewPicture();
    TRPreviewPicture(const TRPreviewPicture&) = delete;
    TRPreviewPicture& operator=(const TRPreviewPicture&) = delete;

    // The camera picture composed into `size`: premultiplied ARGB, transparent outside the mask.
    // A null picture when there is no camera picture or the size is empty. Valid until the next
    // call.
    const QImage& Compose(const QImage& camera, QSize size, const TRPreviewScene& scene);
    // Frees the background (its picture or video reader and frame); the next picture with a
    // background opens it again.
    void CleanUpBackgroundMemory();

private:
    bool Prepare(const QImage& camera, QSize size);
    void ComposeVideo(const TRPreviewScene& scene);
    void DrawKeyedCamera(const TRCameraOverlayValues& look,
                         const platform::render::Matrix3x2& mirror);
    void DrawBackground(const TRCameraOverlayValues& look);

    TClock FClock;
    platform::render::FactoryPtr FFactory;
    platform::render::DeviceContextPtr FContext;
    platform::render::BitmapPtr FTarget, FCamera;
    platform::render::EffectPtr FChromaKey;
    TRCameraBackdrop FBackdrop;
    TRBackgroundSource FBackground;
    double FBackgroundStart = 0; // clock time the background was opened
    QImage FNone;
};
