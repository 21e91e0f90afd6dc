#pragma once
// The pages of the video recorder's settings dialog beyond what both dialogs share: the screen
// with the cursor effects, the webcam overlay, the logos and the output file. Each group builds
// its controls, loads them from the settings, applies its enabling rules and hands back the
// plain values the settings store takes.

#include "core/URSettings.h"
#include "recorder/URSettingsStore.h"

#include <QToolButton>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TRColorButton;
class TRGPEditEx;
class TRLinkLabel;

// 0x00BBGGRR as the settings keep colours, and back.
QColor StoredToColor(std::uint32_t stored);
std::uint32_t ColorToStored(const QColor& color);

// A toggle button showing two triangles meeting at its centre line, side by side (horizontal
// flip) or one above the other (vertical flip).
class TRFlipButton : public QToolButton {
    Q_OBJECT
public:
    TRFlipButton(Qt::Orientation orientation, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation FOrientation;
};

struct TRCursorControls {
    QCheckBox *edShowMouse, *edCursorEffect, *edLeftClick, *edRightClick;
    QComboBox* cbCEname;
    TRGPEditEx *edScaleCursor, *edCERadius, *edCEOpacity, *edCEZoom, *edLERadius, *edRERadius;
    TRColorButton *btnCEColor, *btnLEColor, *btnREColor;
    bool screenOn = false;

    void Build(QWidget* page, QLayout* column);
    void Load(const TSettingsRecord& s);
    // The rules under "Record the Screen" being `on`.
    void Apply(bool on);
    TRCursorValues Values() const;
};

struct TRCameraControls {
    QComboBox *cbCameraMask, *cbCameraScale, *cbCameraPosition, *cbCameraBack;
    TRGPEditEx* edCameraOpacity;
    TRFlipButton *btnFlipH, *btnFlipV;
    QSpinBox *edCameraBorderWidth, *edCameraX, *edCameraY, *edCameraCKTolerance,
        *edCameraBackBlurSize;
    TRColorButton *btnCameraBorderColor, *btnCameraCK;
    QToolButton* btnPicker;
    QCheckBox *edCameraCK, *edCameraBackground, *edCameraFile;
    TRLinkLabel* edCameraBackFile;
    QToolButton* btnOpenBackground;
    QLabel *lbMask, *lbScale, *lbFlip, *lbBorder, *lbPosition, *lbMargins;
    // Runs after every change the preview shows.
    std::function<void()> Changed;
    // Runs a file dialog out of the way of the recorder's windows.
    std::function<void(const std::function<void()>&)> RunHidden;

    void Build(QWidget* page, QLayout* column);
    void Load(const TSettingsRecord& s);
    // The camera rule with "Record Camera" being `on`, then the position and chroma-key rules.
    void Apply(bool on);
    void ApplyPosition();
    void ApplyChroma();
    void ApplyBackground();
    void PickColor();
    void ChooseBackground();
    TRCameraOverlayValues Values() const;
};

struct TRLogoControls {
    QCheckBox* edLogo;
    TRLinkLabel* edLogoFile;
    QToolButton* btnOpenLogo;
    QComboBox *cbLogoPosition, *cbLogoOpacity, *cbLogoScale;
    QSpinBox *edLogoX, *edLogoY;
    QList<QWidget*> ruled;
    std::function<void(const std::function<void()>&)> RunHidden;

    void Build(QWidget* page, QLayout* column, const QString& caption, const QString& unit);
    void Load(bool on, const QString& file, int position, int x, int y, int opacity, int scale);
    void Apply();
    void ChooseFile();
    TRLogoValues Values() const;
};

struct TROutputControls {
    QComboBox *cbFormat, *cbFrameRate, *cbFramerateGIF, *cbFrameRateMode, *cbQuality,
        *cbAudioBitrate, *cbOptimizeGif, *cbOptimizeWebP;
    QLabel *lbFrameRate, *lbAudioBitrate, *lbOptimize;
    TRColorButton *btnBackColor, *btnGifColor;
    QLineEdit* edFilename;
    QToolButton* btnFolder;
    TRLinkLabel* edFolder;
    std::function<void(const std::function<void()>&)> RunHidden;

    void Build(QWidget* page, QLayout* column);
    void Load(TSettingsRecord& s, const QString& fileName);
    // Shows the controls of the chosen format.
    void ApplyFormat();
    void ApplyGifColor();
    int FormatCode() const;
    void ChooseFolder();
    TROutputValues Values() const;
};
