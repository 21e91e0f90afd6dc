/*
 * Translates the settings record and the state of a starting run into the options of the live
 * compositor. BuildVideoRecorderOptions takes what is being recorded from the run, while three
 * helpers copy the cursor, camera and output settings, each into its own group of fields. The
 * helpers write to one options object and do not depend on each other's results.
 */
#include "recorder/URRecorderOptions.h"

#include "recorder/URCameraLook.h"

namespace {

// Rings of clicks are drawn opaque, 2 px thick, for 300 ms.
constexpr float ClickOpacity = 1.0f;
constexpr float ClickThickness = 2.0f;
constexpr float ClickDurationMs = 300.0f;

void fillCursor(TRVideoRecorderOptions& o, const TSettingsRecord& s) {
    o.ShowCursor = s.ShowCursor != 0;
    o.ScaleCursor = float(s.ScaleCursor);
    o.CursorEffect = s.CursorEffect != 0;
    o.CEId = s.CEId;
    o.CEColor = s.CEColor;
    // The setting is a percentage and the option a fraction: 60 becomes 0.6.
    o.CEOpacity = float(s.CEOpacity) / 100.0f;
    o.CESize = float(s.CESize);
    o.CEZoom = s.CEZoom;
    o.LeftClick = s.LeftClick != 0;
    o.LEColor = s.LEColor;
    // Opacity, thickness and duration are the same constants for left and right clicks; only the
    // switch, colour and size come from the settings.
    o.LEOpacity = ClickOpacity;
    o.LESize = float(s.LESize);
    o.LEThickness = ClickThickness;
    o.LEDuration = ClickDurationMs;
    o.RightClick = s.RightClick != 0;
    o.REColor = s.REColor;
    o.REOpacity = ClickOpacity;
    o.RESize = float(s.RESize);
    o.REThickness = ClickThickness;
    o.REDuration = ClickDurationMs;
}

// The overlay's look is read from the settings in one place, the one the webcam preview uses.
void fillCamera(TRVideoRecorderOptions& o, const TSettingsRecord& s) {
    // The frame size is not taken from the look, so it is copied from the settings directly.
    o.CameraWidth = s.CameraWidth;
    o.CameraHeight = s.CameraHeight;
    const TRCameraOverlayValues look = StoredCameraLook(s);
    o.CameraScale = look.Scale;
    o.CameraMask = look.Mask;
    o.CameraBorderWidth = look.BorderWidth;
    o.CameraBorderColor = look.BorderColor;
    o.CameraFlipH = look.FlipH;
    o.CameraFlipV = look.FlipV;
    o.CameraOpacity = int32_t(look.Opacity);
    o.CameraChroma = look.Chroma;
    o.CameraChColor = look.ChromaColor;
    o.CameraChTol = look.ChromaTolerance;
    o.CameraBack = look.Back;
    o.CameraBackFile = look.BackFile;
    o.CameraBackScaleMode = look.BackScaleMode;
    o.CameraBackBlur = look.BackBlur;
}

// The fields of all output formats are copied, whichever format is chosen; OutputFormat goes along
// to tell them apart.
void fillOutput(TRVideoRecorderOptions& o, const TSettingsRecord& s) {
    o.OutputFormat = s.OutputFormat;
    o.OutputFramePS = s.OutputFramePS;
    o.OutputFrameMode = s.OutputFrameMode;
    o.OutputVideoQuality = s.OutputVideoQuality;
    o.OutputBkColor = s.OutputBkColor;
    o.OutputAudioBitrate = s.OutputAudioBitrate;
    o.OutputFrameGIF = s.OutputFrameGIF;
    o.OutputGifOptimize = s.OutputGifOptimize;
    o.OutputGifColor = s.OutputGifColor;
    o.OutputWebOptimize = s.OutputWebOptimize;
    o.Logo = s.Logo != 0;
    o.LogoFileName = s.LogoFileName.text();
    o.LogoPosition = s.LogoPosition;
    o.LogoMarginsX = s.LogoMarginsX;
    o.LogoMarginsY = s.LogoMarginsY;
    o.LogoOpacity = s.LogoOpacity;
    o.LogoScale = s.LogoScale;
}

} // namespace

TRVideoRecorderOptions BuildVideoRecorderOptions(const TSettingsRecord& settings,
                                                 const TRVideoRunSources& run) {
    TRVideoRecorderOptions o;
    o.RecordScreen = run.Screen;
    o.ScreenWidth = run.Input.width();
    o.ScreenHeight = run.Input.height();
    fillCursor(o, settings);
    // The camera is a picture of its own only without the screen; over the screen it is
    // composed as an overlay from the camera's frames.
    o.RecordCamera = !run.Screen && run.CameraOpen;
    // Filled even when RecordCamera is false, because an overlay on the screen needs the mask,
    // border and key as well.
    fillCamera(o, settings);
    // These follow the engines that are open, not the settings alone: the run passes true only for
    // an engine it holds.
    o.RecordMic = run.Mic;
    o.RecordSC = run.Sound;
    o.OutputFileName = run.OutputFileName;
    fillOutput(o, settings);
    return o;
}
