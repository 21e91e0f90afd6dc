#include "recorder/URCameraLook.h"

TRCameraLook CameraLookFromSettings(const TSettingsRecord& r) {
    TRCameraLook l;
    l.Scale = r.CameraScale;
    l.Mask = r.CameraMask;
    l.Position = r.CameraPosition;
    l.MarginX = r.CameraMarginX;
    l.MarginY = r.CameraMarginY;
    l.Opacity = r.CameraOpacity;
    l.BorderWidth = r.CameraBorderWidth;
    l.BorderColor = r.CameraBorderColor;
    l.FlipH = r.CameraFlipH != 0;
    l.FlipV = r.CameraFlipV != 0;
    l.Chroma = r.CameraChroma != 0;
    l.ChromaColor = r.CameraChColor;
    l.ChromaTolerance = r.CameraChTol;
    l.Back = r.CameraBack != 0;
    l.BackFile = r.CameraBackFile.text();
    l.BackScaleMode = r.CameraBackScaleMode;
    l.BackBlur = r.CameraBackBlur;
    return l;
}

TRCameraLookSource::~TRCameraLookSource() = default;
