#pragma once
// What the recorder's two settings dialogs hold, as plain values, and how those values reach the
// settings record. The quick setup stores them itself (with the source switches); the dialogs
// opened from the tool bar leave it to the tool bar, which stores the same values without the
// switches and then opens the sources again. Combo positions that select nothing, or lie past
// the table, take the table's fallback entry.

#include "core/URSettings.h"
#include "media/UWebCamApi.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

// table[index] when the index lies in the table, else table[fallback].
int TableEntry(std::span<const int> table, int index, int fallback);

// The fallbacks: 30 fps for the screen capture, 25 fps for the video, 10 fps for GIF and WebP,
// 60 % for every quality.
int ScreenCaptureRate(int index);
int VideoFrameRate(int index);
int GifFrameRate(int index);
int CaptureQualityOf(int index);

using TRHotkeyTable = std::array<TRHotkey, RecorderHotkeyCount>;

// The sources both dialogs offer; a device is unset when its list had no valid selection.
struct TRSourceValues {
    bool Screen = false, Camera = false, Mic = false, Sound = false;
    bool FullScreen = false;
    int FullScreenDisplay = 0;
    int CaptureMethod = 0;
    std::optional<QString> CameraName;
    std::optional<TWebCamFormat> CameraFormat;
    std::optional<QString> MicDevice, SoundDevice;
    bool MuteSound = false, UnmuteSound = false;
};

struct TRScreenshotValues {
    int Format = 0;
    QString Name, Folder;
    bool Cursor = false, Camera = false, Sound = false;
};

// The screen recorder dialog's values beyond the sources.
struct TRScreenDialogValues {
    TRSourceValues Sources;
    bool CaptureApplication = false, CaptureHA = false;
    int CaptureRateIndex = -1, CaptureQualityIndex = -1, CameraQualityIndex = -1;
    bool CameraHA = false, CameraPreview = false;
    TRScreenshotValues Shot;
    TRHotkeyTable Hotkeys{}; // entry 3 is not edited by this dialog
    bool DoNotShowAgain = false;
};

struct TRCursorValues {
    bool ShowCursor = false;
    double ScaleCursor = 100;
    bool CursorEffect = false;
    int CEId = 0;
    std::uint32_t CEColor = 0;
    double CESize = 30, CEOpacity = 50, CEZoom = 200;
    bool LeftClick = false;
    std::uint32_t LEColor = 0;
    double LESize = 30;
    bool RightClick = false;
    std::uint32_t REColor = 0;
    double RESize = 30;
};

struct TRCameraOverlayValues {
    bool File = false;
    int Scale = 0, Mask = 0, Position = 0, MarginX = 0, MarginY = 0, BorderWidth = 0;
    std::uint32_t BorderColor = 0;
    bool FlipH = false, FlipV = false;
    double Opacity = 100;
    bool Chroma = false;
    std::uint32_t ChromaColor = 0;
    int ChromaTolerance = 0;
    bool Back = false;
    QString BackFile;
    int BackScaleMode = 0, BackBlur = 0;
};

struct TRLogoValues {
    bool On = false;
    QString File;
    int Position = 0, MarginX = 0, MarginY = 0, Opacity = 0, Scale = 0;
};

struct TROutputValues {
    std::optional<int> FormatCode;
    int FrameRateIndex = -1, FrameMode = 0, QualityIndex = -1;
    QString FileName, Folder;
    std::uint32_t BkColor = 0;
    int AudioBitrate = 0, GifRateIndex = -1, GifOptimize = 0;
    std::uint32_t GifColor = 0;
    int WebOptimize = 0;
};

// The video recorder dialog's values.
struct TRVideoDialogValues {
    TRSourceValues Sources;
    TRCursorValues Cursor;
    TRCameraOverlayValues Camera;
    bool MicFile = false, SoundFile = false;
    TROutputValues Output;
    TRLogoValues Logo, LogoSS;
    TRScreenshotValues Shot;
    TRHotkeyTable Hotkeys{};
    bool DoNotShowAgain = false;
};

// Which folder lists a store changed, for the editor's menus.
struct TRStoredFolders {
    bool Images = false, Recordings = false;
};

// The editor's lists of the kinds a store put a new first folder in are built again and show
// that folder.
void ShowStoredFolders(const TRStoredFolders& folders);

// The quick setup's Save (`wizard`) or the tool bar's copy after a confirmed dialog: the values
// of every chosen source, the screenshot choice and the hot keys; only the quick setup writes
// the source switches and its "do not show again" flag. `hardwareH264` guards the hardware
// switches, which are written only while that encoder works.
TRStoredFolders StoreScreenDialog(TSettingsRecord& s, const TRScreenDialogValues& v, bool wizard,
                                  bool hardwareH264);
TRStoredFolders StoreVideoDialog(TSettingsRecord& s, const TRVideoDialogValues& v, bool wizard);

// The base name of a recording from the output name: trimmed, cleaned of the characters a file
// name cannot hold, without its extension.
QString RecordingBaseName(const QString& fileName);
