#include "recorder/URCameraLook.h"

TRCameraOverlayValues StoredCameraLook(const TSettingsRecord& s) {
    TRCameraOverlayValues v;
    v.File = s.CameraFile != 0;
    v.Scale = s.CameraScale;
    v.Mask = s.CameraMask;
    v.Position = s.CameraPosition;
    v.MarginX = s.CameraMarginX;
    v.MarginY = s.CameraMarginY;
    v.BorderWidth = s.CameraBorderWidth;
    v.BorderColor = s.CameraBorderColor;
    v.FlipH = s.CameraFlipH != 0;
    v.FlipV = s.CameraFlipV != 0;
    v.Opacity = s.CameraOpacity;
    v.Chroma = s.CameraChroma != 0;
    v.ChromaColor = s.CameraChColor;
    v.ChromaTolerance = s.CameraChTol;
    v.Back = s.CameraBack != 0;
    v.BackFile = s.CameraBackFile.text();
    v.BackScaleMode = s.CameraBackScaleMode;
    v.BackBlur = s.CameraBackBlur;
    return v;
}
