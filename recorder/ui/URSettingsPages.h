#pragma once
// What both recorder settings dialogs show alike: the full-screen and capture-method choice, the
// webcam and its format, the audio sources with the live microphone volume, the screenshot
// controls and the hot key rows. Each part loads from the settings and hands back the plain
// values the settings store takes.

#include "core/URSettings.h"
#include "recorder/URRecorderDevices.h"
#include "recorder/URSettingsStore.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class TRGPEditEx;
class TRHotkeyEdit;
class TRLinkLabel;

// Combo items from numbers and a suffix ("30" + " fps ").
void AddNumberItems(QComboBox* combo, std::span<const int> values, const QString& suffix);
// Selects the item whose caption is `text`, else the item at `fallback`.
void SelectItemOr(QComboBox* combo, const QString& text, int fallback);
// Selects `index`, or `fallback` when the combo has no such item.
void SelectIndexOr(QComboBox* combo, int index, int fallback);
// A name field loses the characters a file name cannot hold, and its outer blanks, when the
// focus leaves it.
void CleanNameOnLeave(QLineEdit* edit);
// A value editor with its range, unit, default and favourite values (snap delta 5), showing
// the default; it keeps the height it is made with in a layout.
TRGPEditEx* ValueEdit(QWidget* parent, const QString& caption, double lo, double hi,
                      const QString& unit, double byDefault, const QList<int>& snaps);
// A label with `text` in front of `field` on one row.
QWidget* LabelledRow(const QString& text, QWidget* field, QLabel** label = nullptr);

// "Full Screen" with its display and the capture method.
struct TRScreenChoice {
    QCheckBox* edFullScreen = nullptr;
    QComboBox* cbFSdisplay = nullptr;
    QLabel* lbCaptureMethod = nullptr;
    QComboBox* cbCaptureMethod = nullptr;

    void Build(QWidget* parent);
    void Load(const TSettingsRecord& s);
    // `cbFSdisplay` follows "Full Screen".
    void Apply();
    void Fill(TRSourceValues& v) const;
};

// The webcam list and the formats of the chosen webcam.
struct TRWebcamChoice {
    QComboBox* cbCameraName = nullptr;
    QComboBox* cbCameraFormat = nullptr;
    TRRecorderDevices* Devices = nullptr;

    void Build(QWidget* parent, TRRecorderDevices& devices);
    // False when there is no webcam.
    bool Load(const TSettingsRecord& s);
    void ListFormats();
    void Fill(TRSourceValues& v) const;

private:
    TWebCamFormats formats;
    QString storedName;
    TWebCamFormat stored;
};

// Microphone and system sound; the separate-file boxes only in the video recorder.
class TRAudioPage : public QWidget {
    Q_OBJECT
public:
    TRAudioPage(bool withFiles, TRRecorderDevices& devices, QWidget* parent = nullptr);
    void Load(const TSettingsRecord& s, bool micOn, bool soundOn);
    void Fill(TRSourceValues& v) const;
    bool MicFile() const;
    bool SoundFile() const;
    void Apply();

    QCheckBox *edMic, *edMute, *edUnmute, *edSound;
    QCheckBox *edMicFile = nullptr, *edSoundFile = nullptr;
    QComboBox *cbMic, *cbSound;
    TRGPEditEx* edVolume;

private:
    void micChosen();
    void volumeChanged();

    TRRecorderDevices& devices;
    bool volumeByProgram = false;
};

// The screenshot format, name, folder and the three switches.
class TRScreenshotGroup : public QWidget {
    Q_OBJECT
public:
    explicit TRScreenshotGroup(QWidget* parent = nullptr);
    void Load(TSettingsRecord& s);
    TRScreenshotValues Values() const;
    // Runs the folder dialog out of the way of the recorder's windows; set by the dialog.
    std::function<void(const std::function<void()>&)> RunHidden;

    QComboBox* cbFormatSS;
    QLineEdit* edFilenameSS;
    TRLinkLabel* edFolderSS;
    QToolButton* btnFolderSS;
    QCheckBox *cbShowCursorSS, *cbCameraShotSS, *cbPlaySoundSS;

private:
    void chooseFolder();
};

// The hot key rows: the switchable keys (the camera-fit key only in the video recorder) and
// the drawing tools' keys. Works on copies of the stored table.
class TRHotkeysPage : public QWidget {
    Q_OBJECT
public:
    TRHotkeysPage(bool withCameraFit, QWidget* parent = nullptr);
    void Load(const TRHotkey (&keys)[RecorderHotkeyCount]);
    TRHotkeyTable Keys() const;
    // The edit and, for entries 0..6, the check box of a table entry (null when not shown).
    TRHotkeyEdit* Edit(int entry) const { return edits[std::size_t(entry)]; }
    QCheckBox* Check(int entry) const;
    QScrollArea* ToolList() const { return tools; }

protected:
    // The wheel over the tool list scrolls it by 8 pixels a notch.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checksChanged();

    QScrollArea* tools = nullptr;

    std::array<TRHotkeyEdit*, RecorderHotkeyCount> edits{};
    std::array<QCheckBox*, 7> checks{};
    TRHotkeyTable loaded{};
    bool loading = false;
};
