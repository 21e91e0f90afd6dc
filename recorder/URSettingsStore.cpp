/*
 * Copies the values of the two settings dialogs into the settings record and turns combo positions
 * into table values on the way. StoreScreenDialog and StoreVideoDialog share small helpers that
 * each fill one group of fields; apart from the source switches, the fields of a source that is
 * off keep what was stored. An unset optional or a blank name likewise leaves the earlier setting
 * alone. Both functions return flags for the folder lists, which ShowStoredFolders takes
 * afterwards to refresh the editor.
 */
#include "recorder/URSettingsStore.h"

#include "core/UREditorServices.h"
#include "core/URFrameRates.h"
#include "core/URUtils.h"

#include <QFileInfo>
#include <cmath>

// The range test is done on ints before the cast, so -1 fails it and takes the fallback. The
// fallback itself is not checked and must be a valid position in the table.
int TableEntry(std::span<const int> table, int index, int fallback) {
    const bool inside = index >= 0 && index < int(table.size());
    return table[std::size_t(inside ? index : fallback)];
}

int ScreenCaptureRate(int index) {
    return TableEntry(VideoFrameRates, index, 6);
}

int VideoFrameRate(int index) {
    return TableEntry(VideoFrameRates, index, 5);
}

int GifFrameRate(int index) {
    return TableEntry(GifFrameRates, index, 4);
}

int CaptureQualityOf(int index) {
    return TableEntry(VideoQualities, index, 1);
}

// Cleaning runs before QFileInfo splits the name, and completeBaseName drops only what follows the
// last dot: "clip.v2.mp4" gives "clip.v2". A cleaned name of ".mp4" gives an empty result, which
// storeOutput treats as no name.
QString RecordingBaseName(const QString& fileName) {
    return QFileInfo(ReplaceInvalidFileNameChars(fileName)).completeBaseName();
}

namespace {

// Halves go away from zero: 2.5 becomes 3.
int rounded(double value) {
    return int(std::lround(value));
}

void storeCamera(TSettingsRecord& s, const TRSourceValues& v) {
    if (!v.CameraName)
        return;
    s.CameraName.setText(*v.CameraName);
    // A name without a format updates the name alone; stream, size, rate and types keep their
    // stored values.
    if (!v.CameraFormat)
        return;
    const TWebCamFormat& f = *v.CameraFormat;
    s.CameraStream = f.Stream;
    s.CameraFPS = f.FPS;
    s.CameraWidth = f.Width;
    s.CameraHeight = f.Height;
    s.CameraSubType = f.SubType;
    s.CameraFormatType = f.FormatType;
}

void storeAudio(TSettingsRecord& s, const TRSourceValues& v) {
    // The mute switches are written whenever the microphone is on, even if no device was selected;
    // the stored device name then stays.
    if (v.Mic) {
        if (v.MicDevice)
            s.MicDevice.setText(*v.MicDevice);
        s.MuteSound = v.MuteSound;
        s.UnmuteSound = v.UnmuteSound;
    }
    if (v.Sound && v.SoundDevice)
        s.SoundDevice.setText(*v.SoundDevice);
}

void storeSwitches(TSettingsRecord& s, const TRSourceValues& v) {
    s.RecordScreen = v.Screen;
    s.RecordCamera = v.Camera;
    s.RecordMic = v.Mic;
    s.RecordSound = v.Sound;
}

void storeScreenSource(TSettingsRecord& s, const TRSourceValues& v) {
    s.FullScreen = v.FullScreen;
    s.FullScreenDisplay = v.FullScreenDisplay;
    s.CaptureMethod = std::uint8_t(v.CaptureMethod);
}

// A blank name keeps the stored name and the images folder list.
bool storeScreenshot(TSettingsRecord& s, const TRScreenshotValues& v) {
    s.ScreenshotFormat = v.Format;
    const QString name = ReplaceInvalidFileNameChars(v.Name);
    const bool named = !name.isEmpty();
    if (named) {
        s.ScreenshotName.setText(name);
        AddImagesFolder(s, v.Folder.trimmed());
    }
    s.ScreenshotCursor = v.Cursor;
    s.ScreenshotCamera = v.Camera;
    s.ScreenshotSound = v.Sound;
    return named;
}

void storeHotkeys(TSettingsRecord& s, const TRHotkeyTable& keys, bool withCameraFit) {
    // Skipping entry 3 keeps the stored key from being overwritten by a table entry the dialog
    // never edited.
    for (int i = 0; i < RecorderHotkeyCount; ++i)
        if (withCameraFit || i != 3)
            s.RecorderHotkeys[i] = keys[std::size_t(i)];
}

void storeCursor(TSettingsRecord& s, const TRCursorValues& c) {
    s.ShowCursor = c.ShowCursor;
    s.ScaleCursor = rounded(c.ScaleCursor);
    s.CursorEffect = c.CursorEffect;
    s.CEId = c.CEId;
    s.CEColor = c.CEColor;
    s.CESize = rounded(c.CESize);
    s.CEOpacity = rounded(c.CEOpacity);
    // Percent to factor: 200 is stored as 2.0.
    s.CEZoom = float(c.CEZoom / 100);
    s.LeftClick = c.LeftClick;
    s.LEColor = c.LEColor;
    s.LESize = rounded(c.LESize);
    s.RightClick = c.RightClick;
    s.REColor = c.REColor;
    s.RESize = rounded(c.RESize);
}

void storeOverlay(TSettingsRecord& s, const TRCameraOverlayValues& c) {
    s.CameraFile = c.File;
    s.CameraScale = c.Scale;
    s.CameraMask = c.Mask;
    s.CameraPosition = c.Position;
    s.CameraMarginX = c.MarginX;
    s.CameraMarginY = c.MarginY;
    s.CameraBorderWidth = c.BorderWidth;
    s.CameraBorderColor = c.BorderColor;
    s.CameraFlipH = c.FlipH;
    s.CameraFlipV = c.FlipV;
    // Cut off, not rounded like the cursor values: 79.9 is stored as 79.
    s.CameraOpacity = int(std::trunc(c.Opacity));
    s.CameraChroma = c.Chroma;
    s.CameraChColor = c.ChromaColor;
    s.CameraChTol = c.ChromaTolerance;
    s.CameraBack = c.Back;
    s.CameraBackFile.setText(c.BackFile);
    s.CameraBackScaleMode = c.BackScaleMode;
    s.CameraBackBlur = c.BackBlur;
}

// An unticked logo keeps its stored file and placement.
struct LogoFields {
    // References into the record let storeLogo serve both logos. The five numbers share one type,
    // so the brace lists in StoreVideoDialog must keep this order; a swapped pair would still
    // compile.
    std::uint8_t& On;
    TRShortString& File;
    std::int32_t &Position, &MarginX, &MarginY, &Opacity, &Scale;
};

void storeLogo(const TRLogoValues& v, LogoFields f) {
    f.On = v.On;
    if (!v.On)
        return;
    f.File.setText(v.File);
    f.Position = v.Position;
    f.MarginX = v.MarginX;
    f.MarginY = v.MarginY;
    f.Opacity = v.Opacity;
    f.Scale = v.Scale;
}

bool storeOutput(TSettingsRecord& s, const TROutputValues& o) {
    if (o.FormatCode)
        s.OutputFormat = *o.FormatCode;
    s.OutputFramePS = VideoFrameRate(o.FrameRateIndex);
    s.OutputFrameMode = o.FrameMode;
    s.OutputVideoQuality = CaptureQualityOf(o.QualityIndex);
    // The file name is only tested here, not stored. When its base name is empty, the recordings
    // folder list stays as it is and the caller gets false.
    const bool named = !RecordingBaseName(o.FileName).isEmpty();
    if (named)
        AddRecordingsFolder(s, o.Folder.trimmed());
    s.OutputBkColor = o.BkColor;
    s.OutputAudioBitrate = o.AudioBitrate;
    s.OutputFrameGIF = GifFrameRate(o.GifRateIndex);
    s.OutputGifOptimize = o.GifOptimize;
    s.OutputGifColor = o.GifColor;
    s.OutputWebOptimize = o.WebOptimize;
    return named;
}

} // namespace

TRStoredFolders StoreScreenDialog(TSettingsRecord& s, const TRScreenDialogValues& v, bool wizard,
                                  bool hardwareH264) {
    const TRSourceValues& src = v.Sources;
    if (wizard)
        storeSwitches(s, src);
    if (src.Screen) {
        storeScreenSource(s, src);
        // Mode 0 captures an application, 1 anything else. The hardware switch is written only in
        // mode 1, so choosing an application keeps the earlier choice.
        s.CaptureMode = v.CaptureApplication ? 0 : 1;
        if (!v.CaptureApplication && hardwareH264)
            s.CaptureModeHA = v.CaptureHA;
        s.CaptureRate = ScreenCaptureRate(v.CaptureRateIndex);
        s.CaptureQuality = CaptureQualityOf(v.CaptureQualityIndex);
    }
    if (src.Camera) {
        storeCamera(s, src);
        s.CameraQuality = CaptureQualityOf(v.CameraQualityIndex);
        if (hardwareH264)
            s.CameraHA = v.CameraHA;
        s.CameraPreview = v.CameraPreview;
    }
    storeAudio(s, src);
    TRStoredFolders folders;
    folders.Images = storeScreenshot(s, v.Shot);
    storeHotkeys(s, v.Hotkeys, false);
    if (wizard && v.DoNotShowAgain)
        s.ShowRecorderWizard = 0;
    return folders;
}

TRStoredFolders StoreVideoDialog(TSettingsRecord& s, const TRVideoDialogValues& v, bool wizard) {
    const TRSourceValues& src = v.Sources;
    if (wizard)
        storeSwitches(s, src);
    TRStoredFolders folders;
    folders.Recordings = storeOutput(s, v.Output);
    // Both logos are stored whatever sources are chosen, each into its own set of fields.
    storeLogo(v.Logo, {s.Logo, s.LogoFileName, s.LogoPosition, s.LogoMarginsX, s.LogoMarginsY,
                       s.LogoOpacity, s.LogoScale});
    storeLogo(v.LogoSS, {s.LogoSS, s.LogoFileNameSS, s.LogoPositionSS, s.LogoMarginsXSS,
                         s.LogoMarginsYSS, s.LogoOpacitySS, s.LogoScaleSS});
    folders.Images = storeScreenshot(s, v.Shot);
    if (src.Screen) {
        storeScreenSource(s, src);
        storeCursor(s, v.Cursor);
    }
    if (src.Camera) {
        storeCamera(s, src);
        storeOverlay(s, v.Camera);
    }
    storeAudio(s, src);
    if (src.Mic)
        s.MicFile = v.MicFile;
    if (src.Sound)
        s.SoundFile = v.SoundFile;
    storeHotkeys(s, v.Hotkeys, true);
    if (wizard && v.DoNotShowAgain)
        s.ShowVideoWizard = 0;
    return folders;
}

void ShowStoredFolders(const TRStoredFolders& folders) {
    if (folders.Recordings)
        EditorServices().ShowRecordingsFolder();
    if (folders.Images)
        EditorServices().ShowImagesFolder();
}
