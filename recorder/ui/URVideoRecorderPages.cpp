/*
 * Builds the video recorder's control groups for the cursor, the camera overlay, a logo and the
 * output file, and carries their values to and from the settings. Each group is a set of pointers
 * filled by Build, which must run first, then loaded, and read back by Values into a plain record.
 * Changes by the user run the Apply steps, which enable or show only the controls that matter for
 * the present choice. Most combos pass on their index and not the number they display, so the
 * order of their items is part of the stored settings. File dialogs run through RunHidden when it
 * is set, and the camera group reports its edits through Changed.
 */
#include "recorder/ui/URVideoRecorderPages.h"

#include "core/URFrameRates.h"
#include "core/URSettingsRange.h"
#include "core/URUtils.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URFileDialog.h"
#include "core/ui/URGPEditEx.h"
#include "media/URExportFormats.h"
#include "recorder/ui/URLinkLabel.h"
#include "recorder/ui/URSettingsPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

namespace {

// These codes belong to the table behind ExportFormat; the places in the format combo are a
// different matter.
constexpr int GifCode = 6, WebPCode = 7;
// The order in which the format combo lists its entries. TROutputControls::Load leaves out those
// whose table row is missing or not enabled.
const int OfferedFormats[] = {1, 2, 3, 4, GifCode, WebPCode};

// Pairs of caption and patterns parted by '|'. The patterns have to appear inside the caption's
// parentheses as well, since dialogFilter uses only the caption.
const char* const BackgroundFilter =
    "Media Files (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.avi;*.asf;*.wmv;*.wm;*.mp4;*.m4v;*.mov)|"
    "*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.avi;*.asf;*.wmv;*.wm;*.mp4;*.m4v;*.mov";
const char* const LogoFilter =
    "All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.webp;*.heic;*.heif)|*.gif;*.png;"
    "*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.webp;*.heic;*.heif|GIF Image (*.gif)|*.gif|Portable "
    "Network Graphics (*.png)|*.png|JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmaps "
    "(*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles "
    "(*.wmf)|*.wmf|WebP (*.webp)|*.webp|High Efficiency Image File Format "
    "(*.heic;*.heif)|*.heic;*.heif";

// "Caption (*.a;*.b)|*.a;*.b|..." as the file dialog takes it: "Caption (*.a *.b);;...".
QString dialogFilter(const QString& pairs) {
    // Even parts are captions and odd parts their patterns. The patterns are dropped, because Qt
    // reads them from the parentheses of the caption.
    const QStringList parts = pairs.split('|');
    QStringList captions;
    // Steps by pairs; a last caption without patterns after it is ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts[i];
        const int open = caption.indexOf('(');
        // Only the text from the parenthesis on is changed, so "(*.jpg;*.jpeg)" turns into "(*.jpg
        // *.jpeg)" while a semicolon in the wording before it would stay.
        if (open >= 0)
            caption = caption.left(open) + caption.mid(open).replace(';', ' ');
        captions << caption;
    }
    return captions.join(";;");
}

// The full path of a picture the user picks, or nothing when cancelled.
std::optional<QString> pickPicture(QWidget* parent, const QString& pairs) {
    const QString chosen = ChooseFileToImport(parent, DefaultImagesFolder, dialogFilter(pairs));
    if (chosen.isEmpty())
        return std::nullopt;
    return QFileInfo(chosen).absoluteFilePath();
}

QSpinBox* spin(QWidget* parent, int lo, int hi, const QString& unit, const QString& hint) {
    auto* box = new QSpinBox(parent);
    box->setRange(lo, hi);
    // The blank is added here, so callers pass the bare unit; with an empty unit the number stands
    // alone.
    if (!unit.isEmpty())
        box->setSuffix(" " + unit);
    box->setToolTip(hint);
    return box;
}

TRColorButton* swatch(QWidget* parent, const QString& hint) {
    auto* button = new TRColorButton(parent);
    button->setToolTip(hint);
    return button;
}

// The index stands for the percentage: up to 100 % it is (index + 1) * 10, so index 4 is 50 % and
// index 9 is 100 %. The larger steps follow from index 10 on, ending with 300 % at index 14.
// Fallback indexes elsewhere rely on this order.
QComboBox* percentCombo(QWidget* parent, bool withLarger) {
    auto* combo = new QComboBox(parent);
    for (int p = 10; p <= 100; p += 10)
        combo->addItem(QString::number(p) + " %");
    if (withLarger)
        for (int p : {125, 150, 175, 200, 300})
            combo->addItem(QString::number(p) + " %");
    return combo;
}

QWidget* rowOf(QWidget* parent, std::initializer_list<QWidget*> widgets) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // A widget that takes what room there is (a link label) gets the rest of the row.
    bool filled = false;
    for (QWidget* w : widgets) {
        // The widgets were made on the page and now belong to the row, so hiding or deleting the
        // row takes them along.
        w->setParent(row);
        const bool fills = w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored;
        layout->addWidget(w, fills ? 1 : 0);
        filled = filled || fills;
    }
    // With no widget to take the spare width, a stretch at the end keeps the others packed to the
    // left.
    if (!filled)
        layout->addStretch(1);
    return row;
}

QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Short captions share a width of 90 pixels, which lines up the fields of neighbouring rows. A
    // caption that needs more gets its own width and is not cut.
    l->setMinimumWidth(std::max(90, l->sizeHint().width()));
    return l;
}

void enable(std::initializer_list<QWidget*> widgets, bool on) {
    for (QWidget* w : widgets)
        w->setEnabled(on);
}

} // namespace

// Red sits in the lowest byte, green in the next and blue in the third: 0xFF8000 gives red 0,
// green 128 and blue 255. Higher bits are ignored.
QColor StoredToColor(std::uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The reverse of StoredToColor. Red 255, green 128 and blue 0 give 0x0080FF; the alpha value is
// lost and the top byte is zero.
std::uint32_t ColorToStored(const QColor& color) {
    return std::uint32_t(color.red()) | std::uint32_t(color.green()) << 8 |
           std::uint32_t(color.blue()) << 16;
}

// ---- flip buttons ----

TRFlipButton::TRFlipButton(Qt::Orientation orientation, QWidget* parent)
    : QToolButton(parent), FOrientation(orientation) {
    // The pressed state itself holds the setting, so Load and Values use the checked flag and need
    // no separate field.
    setCheckable(true);
    setFixedSize(28, 24);
    setToolTip(orientation == Qt::Horizontal ? "Flip Horizontally" : "Flip Vertically");
}

void TRFlipButton::paintEvent(QPaintEvent*) {
    // A dark face, blue when down, so that the white glyph shows in every style.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? QColor(0x2A, 0x6F, 0xD6) : QColor(0x50, 0x53, 0x59));
    // Only the face is drawn at half strength when disabled. The opacity goes back to 1 before the
    // glyph, whose fill colours carry their own alpha.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    painter.setOpacity(1.0);
    // The glyph is 13 pixels wide at 96 dpi and grows with the screen's density, to 26 at 192 dpi.
    const double side = 13.0 * logicalDpiX() / 96.0;
    const QPointF c = QRectF(rect()).center();
    const double h = side / 2;
    QPainterPath first, second;
    // The glyph is a pair of right triangles that mirror each other, left and right of a vertical
    // axis here and above and below a horizontal one in the other branch. The offsets of 1 leave a
    // gap of 2 pixels along that axis.
    if (FOrientation == Qt::Horizontal) {
        first.addPolygon(
            QPolygonF({c + QPointF(-1, -h), c + QPointF(-1, h), c + QPointF(-h - 1, h)}));
        second.addPolygon(
            QPolygonF({c + QPointF(1, -h), c + QPointF(1, h), c + QPointF(h + 1, h)}));
    } else {
        first.addPolygon(
            QPolygonF({c + QPointF(-h, -1), c + QPointF(h, -1), c + QPointF(h, -h - 1)}));
        second.addPolygon(
            QPolygonF({c + QPointF(-h, 1), c + QPointF(h, 1), c + QPointF(h, h + 1)}));
    }
    // The first triangle is brighter than its mirror image while the button is enabled, and
    // brightest when it is down. Disabled, both have an alpha of 100 and look alike.
    const int strong = !isEnabled() ? 100 : isChecked() ? 255 : 200;
    painter.fillPath(first, QColor(255, 255, 255, strong));
    painter.fillPath(second, QColor(255, 255, 255, 100));
}

// ---- cursor ----

void TRCursorControls::Build(QWidget* page, QLayout* column) {
    edShowMouse = new QCheckBox("Show mouse cursor", page);
    edScaleCursor =
        ValueEdit(page, "Scale", 100, 500, "%", 100, {100, 125, 150, 200, 300, 400, 500});
    edCursorEffect = new QCheckBox("Show cursor", page);
    cbCEname = new QComboBox(page);
    cbCEname->addItems({"Highlight effect", "Magnify effect", "Fisheye Lens  effect"});
    btnCEColor = swatch(page, "Color");
    edCERadius =
        ValueEdit(page, "Radius", 10, 300, "px", 30, {10, 20, 30, 40, 50, 100, 150, 200, 250, 300});
    edCEOpacity =
        ValueEdit(page, "Opacity", 10, 100, "%", 50, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    edCEZoom = ValueEdit(page, "Zoom", 100, 500, "%", 200, {100, 125, 150, 200, 300, 400, 500});
    edLeftClick = new QCheckBox("Show cursor left click effect", page);
    btnLEColor = swatch(page, "Color");
    edLERadius = ValueEdit(page, "Radius", 10, 150, "px", 30, {10, 20, 30, 40, 50, 100, 150});
    edRightClick = new QCheckBox("Show cursor right click effect", page);
    btnREColor = swatch(page, "Color");
    edRERadius = ValueEdit(page, "Radius", 10, 150, "px", 30, {10, 20, 30, 40, 50, 100, 150});
    column->addWidget(edShowMouse);
    column->addWidget(edScaleCursor);
    column->addWidget(rowOf(page, {edCursorEffect, cbCEname, btnCEColor}));
    column->addWidget(edCERadius);
    column->addWidget(edCEOpacity);
    column->addWidget(edCEZoom);
    column->addWidget(rowOf(page, {edLeftClick, btnLEColor}));
    column->addWidget(edLERadius);
    column->addWidget(rowOf(page, {edRightClick, btnREColor}));
    column->addWidget(edRERadius);
    // A click on one of the boxes does not tell whether the whole group is on, so the last value
    // given to Apply is used again.
    const auto reapply = [this] { Apply(screenOn); };
    // The boxes serve as context for the connections, as this struct is no QObject. The lambda
    // keeps `this`, so the struct may not move or go away before its controls.
    for (QCheckBox* box : {edShowMouse, edCursorEffect, edLeftClick, edRightClick})
        QObject::connect(box, &QCheckBox::toggled, box, reapply);
    QObject::connect(cbCEname, &QComboBox::currentIndexChanged, cbCEname, reapply);
}

void TRCursorControls::Load(const TSettingsRecord& s) {
    // Setting boxes and the effect combo can already run Apply with the previous `screenOn`. That
    // touches only enabled and visible states, which the caller's next Apply sets anew.
    edShowMouse->setChecked(s.ShowCursor != 0);
    edScaleCursor->SetValue(s.ScaleCursor);
    edCursorEffect->setChecked(s.CursorEffect != 0);
    SelectIndexOr(cbCEname, s.CEId, 0);
    btnCEColor->SetColor(StoredToColor(s.CEColor));
    btnLEColor->SetColor(StoredToColor(s.LEColor));
    btnREColor->SetColor(StoredToColor(s.REColor));
    edCERadius->SetValue(s.CESize);
    edCEOpacity->SetValue(s.CEOpacity);
    // The record holds a factor and the editor a percentage, so 2.0 is shown as 200.
    edCEZoom->SetValue(double(s.CEZoom) * 100);
    edLeftClick->setChecked(s.LeftClick != 0);
    edLERadius->SetValue(s.LESize);
    edRightClick->setChecked(s.RightClick != 0);
    edRERadius->SetValue(s.RESize);
}

void TRCursorControls::Apply(bool on) {
    // Kept for the signal handlers set up in Build, which call Apply without knowing this state.
    screenOn = on;
    enable({edShowMouse, edCursorEffect, edLeftClick, edRightClick}, on);
    // The scale needs both the group and the cursor itself to be on; the effects below do not
    // depend on whether the cursor is shown.
    edScaleCursor->setEnabled(on && edShowMouse->isChecked());
    const bool effect = on && edCursorEffect->isChecked();
    enable({cbCEname, btnCEColor, edCERadius, edCEOpacity, edCEZoom}, effect);
    // An empty selection, -1, is treated like the highlight effect at index 0. Colour and opacity
    // belong to that effect and the zoom to the other two, while the radius stays visible for all
    // three.
    const bool highlight = cbCEname->currentIndex() <= 0;
    btnCEColor->setVisible(highlight);
    edCEOpacity->setVisible(highlight);
    edCEZoom->setVisible(!highlight);
    enable({btnLEColor, edLERadius}, on && edLeftClick->isChecked());
    enable({btnREColor, edRERadius}, on && edRightClick->isChecked());
}

// Greyed and hidden controls are read as well, so the numbers of an effect that is switched off
// are still handed on.
TRCursorValues TRCursorControls::Values() const {
    TRCursorValues v;
    v.ShowCursor = edShowMouse->isChecked();
    v.ScaleCursor = edScaleCursor->Value();
    v.CursorEffect = edCursorEffect->isChecked();
    v.CEId = cbCEname->currentIndex();
    v.CEColor = ColorToStored(btnCEColor->Color());
    v.CESize = edCERadius->Value();
    v.CEOpacity = edCEOpacity->Value();
    // This is the percentage as shown, not the factor that Load reads from the record: a stored
    // 2.0 leaves here as 200.
    v.CEZoom = edCEZoom->Value();
    v.LeftClick = edLeftClick->isChecked();
    v.LEColor = ColorToStored(btnLEColor->Color());
    v.LESize = edLERadius->Value();
    v.RightClick = edRightClick->isChecked();
    v.REColor = ColorToStored(btnREColor->Color());
    v.RESize = edRERadius->Value();
    return v;
}

// ---- camera overlay ----

void TRCameraControls::Build(QWidget* page, QLayout* column) {
    cbCameraMask = new QComboBox(page);
    cbCameraMask->addItems({"Rectangle", "Rounded Rectangle", "Ellipse", "Circle", "Square"});
    edCameraOpacity =
        ValueEdit(page, "Opacity", 10, 100, "%", 50, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    cbCameraScale = percentCombo(page, false);
    btnFlipH = new TRFlipButton(Qt::Horizontal, page);
    btnFlipV = new TRFlipButton(Qt::Vertical, page);
    edCameraBorderWidth = spin(page, 0, 20, "px", "Border Width");
    btnCameraBorderColor = swatch(page, "Border Color");
    cbCameraPosition = new QComboBox(page);
    // Index 0 means free placement, and ApplyPosition tests for it. The logo's list has no such
    // entry, so the same corner has an index one lower there.
    cbCameraPosition->addItems(
        {"Custom (free move)", "Top-Left", "Top-Right", "Center", "Bottom-Left", "Bottom-Right"});
    // Negative margins are allowed, with the same limit in both directions.
    edCameraX = spin(page, -MaxOverlayMarginX, MaxOverlayMarginX, "px", "Left / Right");
    edCameraY = spin(page, -MaxOverlayMarginY, MaxOverlayMarginY, "px", "Top / Bottom");
    edCameraCK = new QCheckBox("Chroma-key", page);
    btnCameraCK = swatch(page, "Chroma-key Color");
    btnPicker = new QToolButton(page);
    // Being checkable, the button has already changed its state when clicked arrives, which
    // PickColor relies on.
    btnPicker->setCheckable(true);
    btnPicker->setText("Pick");
    btnPicker->setToolTip("Color Picker");
    edCameraCKTolerance = spin(page, 0, 100, "%", "Tolerance");
    edCameraBackground = new QCheckBox("Background", page);
    edCameraBackFile = new TRLinkLabel(page);
    btnOpenBackground = new QToolButton(page);
    btnOpenBackground->setText("...");
    cbCameraBack = new QComboBox(page);
    cbCameraBack->addItems({"Scale To Fill", "Aspect Center", "Aspect Fit", "Aspect Fill"});
    edCameraBackBlurSize = spin(page, 0, 50, "px", "Blur Size");
    edCameraFile = new QCheckBox("Save video track as a separate file (.mp4)", page);
    lbMask = label("Mask", page);
    lbScale = label("Scale", page);
    lbFlip = label("Flip", page);
    lbBorder = label("Border", page);
    lbPosition = label("Position", page);
    lbMargins = label("Margins", page);
    column->addWidget(rowOf(page, {lbMask, cbCameraMask}));
    column->addWidget(edCameraOpacity);
    column->addWidget(rowOf(page, {lbScale, cbCameraScale}));
    column->addWidget(rowOf(page, {lbFlip, btnFlipH, btnFlipV}));
    column->addWidget(rowOf(page, {lbBorder, edCameraBorderWidth, btnCameraBorderColor}));
    column->addWidget(rowOf(page, {lbPosition, cbCameraPosition}));
    column->addWidget(rowOf(page, {lbMargins, edCameraX, edCameraY}));
    column->addWidget(rowOf(page, {edCameraCK, btnCameraCK, btnPicker, edCameraCKTolerance}));
    column->addWidget(rowOf(page, {edCameraBackground, edCameraBackFile, btnOpenBackground}));
    column->addWidget(rowOf(page, {cbCameraBack, edCameraBackBlurSize}));
    column->addWidget(edCameraFile);
    // The link label and the "..." button lead to the same method, so both ways of choosing a file
    // behave alike.
    edCameraBackFile->Chooser = [this] { ChooseBackground(); };
    // Changed is looked up at the time of the signal and not copied, so the owner may set it after
    // Build or leave it empty.
    const auto changed = [this] {
        if (Changed)
            Changed();
    };
    for (QComboBox* combo : {cbCameraMask, cbCameraScale, cbCameraBack})
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, changed);
    for (QSpinBox* box :
         {edCameraBorderWidth, edCameraX, edCameraY, edCameraCKTolerance, edCameraBackBlurSize})
        QObject::connect(box, &QSpinBox::valueChanged, box, changed);
    for (TRColorButton* button : {btnCameraBorderColor, btnCameraCK})
        QObject::connect(button, &TRColorButton::Changed, button, changed);
    for (QToolButton* button :
         {static_cast<QToolButton*>(btnFlipH), static_cast<QToolButton*>(btnFlipV)})
        QObject::connect(button, &QToolButton::toggled, button, changed);
    QObject::connect(edCameraOpacity, &TRGPEditEx::Changed, edCameraOpacity, changed);
    // Position, chroma-key and background go through their own methods, since these also have to
    // enable other controls. Each of them ends up calling Changed.
    QObject::connect(cbCameraPosition, &QComboBox::currentIndexChanged, cbCameraPosition,
                     [this] { ApplyPosition(); });
    QObject::connect(edCameraCK, &QCheckBox::toggled, edCameraCK, [this] { ApplyChroma(); });
    QObject::connect(edCameraBackground, &QCheckBox::toggled, edCameraBackground,
                     [this] { ApplyBackground(); });
    QObject::connect(btnPicker, &QToolButton::clicked, btnPicker, [this] { PickColor(); });
    QObject::connect(btnOpenBackground, &QToolButton::clicked, btnOpenBackground,
                     [this] { ChooseBackground(); });
}

// Most setters here emit a signal when they change something, so Changed can be called several
// times while part of the controls still shows old values. Whoever sets it must be able to cope
// with such in-between states.
void TRCameraControls::Load(const TSettingsRecord& s) {
    edCameraFile->setChecked(s.CameraFile != 0);
    // The fallback 9 is the 100 % entry of the combo, so an unusable stored index gives full
    // scale.
    SelectIndexOr(cbCameraScale, s.CameraScale, 9);
    SelectIndexOr(cbCameraMask, s.CameraMask, 0);
    SelectIndexOr(cbCameraPosition, s.CameraPosition, 0);
    // The spin box limits the number to the range set in Build, so a margin stored outside it is
    // pulled to the nearest end.
    edCameraX->setValue(s.CameraMarginX);
    edCameraY->setValue(s.CameraMarginY);
    btnCameraBorderColor->SetColor(StoredToColor(s.CameraBorderColor));
    edCameraBorderWidth->setValue(s.CameraBorderWidth);
    edCameraOpacity->SetValue(s.CameraOpacity);
    btnFlipH->setChecked(s.CameraFlipH != 0);
    btnFlipV->setChecked(s.CameraFlipV != 0);
    edCameraCK->setChecked(s.CameraChroma != 0);
    btnCameraCK->SetColor(StoredToColor(s.CameraChColor));
    edCameraCKTolerance->setValue(s.CameraChTol);
    edCameraBackground->setChecked(s.CameraBack != 0);
    edCameraBackFile->SetPath(s.CameraBackFile.text());
    SelectIndexOr(cbCameraBack, s.CameraBackScaleMode, 0);
    edCameraBackBlurSize->setValue(s.CameraBackBlur);
}

void TRCameraControls::Apply(bool on) {
    // Only controls that depend on `on` alone are listed. Margins, colour key and background have
    // further conditions and follow in the calls below, which read the enabled state of
    // cbCameraPosition and edCameraCK and therefore must come after this.
    enable({cbCameraMask, lbMask, edCameraOpacity, cbCameraScale, lbScale, btnFlipH, btnFlipV,
            lbFlip, edCameraBorderWidth, btnCameraBorderColor, lbBorder, cbCameraPosition,
            lbPosition, edCameraFile, edCameraCK},
           on);
    ApplyPosition();
    ApplyChroma();
}

void TRCameraControls::ApplyPosition() {
    // Margins count only from a fixed place, so they are greyed for free placement as well as for
    // a disabled group.
    const bool placed = cbCameraPosition->isEnabled() && cbCameraPosition->currentIndex() != 0;
    enable({lbMargins, edCameraX, edCameraY}, placed);
    if (Changed)
        Changed();
}

void TRCameraControls::ApplyChroma() {
    const bool on = edCameraCK->isEnabled() && edCameraCK->isChecked();
    // The background box is ruled by the chroma-key box, and its own dependents come next. This
    // order matters because ApplyBackground asks whether the background box is enabled.
    enable({btnCameraCK, btnPicker, edCameraCKTolerance, edCameraBackground}, on);
    ApplyBackground();
}

void TRCameraControls::ApplyBackground() {
    // A ticked box that is greyed counts as off, so switching the chroma-key off greys the file,
    // scale mode and blur too, without losing the tick.
    const bool on = edCameraBackground->isEnabled() && edCameraBackground->isChecked();
    enable({edCameraBackFile, btnOpenBackground, cbCameraBack, edCameraBackBlurSize}, on);
    if (Changed)
        Changed();
}

void TRCameraControls::PickColor() {
    // Checked means this click has just pressed the button down. A click that released it skips
    // the picking and only passes through the reset below.
    if (btnPicker->isChecked()) {
        // A negative result means that no colour was picked. The 64-bit type leaves room for that
        // beside the full range of 32-bit colours.
        const std::int64_t picked = PickScreenColor(btnPicker->window());
        if (picked >= 0) // black is a pick too
            btnCameraCK->SetColor(StoredToColor(std::uint32_t(picked)));
    }
    // The button comes up again whether or not a colour was picked, ready for the next click.
    btnPicker->setChecked(false);
}

void TRCameraControls::ChooseBackground() {
    const auto choose = [this] {
        // No value means the dialog was cancelled, and the present file stays.
        if (const std::optional<QString> file =
                pickPicture(edCameraBackFile->window(), BackgroundFilter))
            edCameraBackFile->SetPath(*file);
    };
    RunHidden ? RunHidden(choose) : choose();
    // Called even after a cancelled dialog. For the new file to be visible to Changed, RunHidden
    // has to finish the dialog before it returns.
    if (Changed)
        Changed();
}

TRCameraOverlayValues TRCameraControls::Values() const {
    TRCameraOverlayValues v;
    v.File = edCameraFile->isChecked();
    // Scale, mask, position and the background mode are combo indexes: a scale of 4 stands for 50
    // %, not 4 %.
    v.Scale = cbCameraScale->currentIndex();
    v.Mask = cbCameraMask->currentIndex();
    v.Position = cbCameraPosition->currentIndex();
    v.MarginX = edCameraX->value();
    v.MarginY = edCameraY->value();
    v.BorderWidth = edCameraBorderWidth->value();
    v.BorderColor = ColorToStored(btnCameraBorderColor->Color());
    v.FlipH = btnFlipH->isChecked();
    v.FlipV = btnFlipV->isChecked();
    v.Opacity = edCameraOpacity->Value();
    v.Chroma = edCameraCK->isChecked();
    v.ChromaColor = ColorToStored(btnCameraCK->Color());
    v.ChromaTolerance = edCameraCKTolerance->value();
    v.Back = edCameraBackground->isChecked();
    v.BackFile = edCameraBackFile->Path();
    v.BackScaleMode = cbCameraBack->currentIndex();
    v.BackBlur = edCameraBackBlurSize->value();
    return v;
}

// ---- logos ----

void TRLogoControls::Build(QWidget* page, QLayout* column, const QString& caption,
                           const QString& unit) {
    edLogo = new QCheckBox(caption, page);
    edLogoFile = new TRLinkLabel(page);
    btnOpenLogo = new QToolButton(page);
    btnOpenLogo->setText("...");
    cbLogoPosition = new QComboBox(page);
    // Places start at 0 for "Top-Left"; a logo cannot be moved freely as the camera can.
    cbLogoPosition->addItems({"Top-Left", "Top-Right", "Center", "Bottom-Left", "Bottom-Right"});
    edLogoX = spin(page, -MaxOverlayMarginX, MaxOverlayMarginX, unit, "Left / Right");
    edLogoY = spin(page, -MaxOverlayMarginY, MaxOverlayMarginY, unit, "Top / Bottom");
    // Opacity ends at 100 %, whereas the scale on the next line goes on to 300 %. The two combos
    // agree up to index 9.
    cbLogoOpacity = percentCombo(page, false);
    cbLogoScale = percentCombo(page, true);
    QLabel *lbFile = label("File", page), *lbPosition = label("Position", page),
           *lbMargins = label("Margins", page), *lbOpacity = label("Opacity", page),
           *lbScale = label("Scale", page);
    column->addWidget(edLogo);
    column->addWidget(rowOf(page, {lbFile, edLogoFile, btnOpenLogo}));
    column->addWidget(rowOf(page, {lbPosition, cbLogoPosition}));
    column->addWidget(rowOf(page, {lbMargins, edLogoX, edLogoY}));
    column->addWidget(rowOf(page, {lbOpacity, cbLogoOpacity}));
    column->addWidget(rowOf(page, {lbScale, cbLogoScale}));
    // Everything that follows the logo's check box. The box itself must stay out of this list, or
    // unticking it would grey it and it could not be ticked again.
    ruled = {lbFile,  edLogoFile, btnOpenLogo, lbPosition,    cbLogoPosition, lbMargins,
             edLogoX, edLogoY,    lbOpacity,   cbLogoOpacity, lbScale,        cbLogoScale};
    edLogoFile->Chooser = [this] { ChooseFile(); };
    QObject::connect(edLogo, &QCheckBox::toggled, edLogo, [this] { Apply(); });
    QObject::connect(btnOpenLogo, &QToolButton::clicked, btnOpenLogo, [this] { ChooseFile(); });
}

void TRLogoControls::Load(bool on, const QString& file, int position, int x, int y, int opacity,
                          int scale) {
    edLogo->setChecked(on);
    edLogoFile->SetPath(file);
    SelectIndexOr(cbLogoPosition, position, 0);
    edLogoX->setValue(x);
    edLogoY->setValue(y);
    // An unusable index falls back to full opacity, the last entry of this combo. For the scale
    // 100 % is not last, so its index 9 is given directly.
    SelectIndexOr(cbLogoOpacity, opacity, cbLogoOpacity->count() - 1);
    SelectIndexOr(cbLogoScale, scale, 9);
    // Needed because toggled stays silent when the box already had the value of `on`, as with a
    // logo that is off from the start.
    Apply();
}

void TRLogoControls::Apply() {
    for (QWidget* w : ruled)
        w->setEnabled(edLogo->isChecked());
}

void TRLogoControls::ChooseFile() {
    // The lambda may run later or inside RunHidden, so it captures only `this` and asks for the
    // window when it opens the dialog.
    const auto choose = [this] {
        if (const std::optional<QString> file = pickPicture(edLogoFile->window(), LogoFilter))
            edLogoFile->SetPath(*file);
    };
    RunHidden ? RunHidden(choose) : choose();
}

TRLogoValues TRLogoControls::Values() const {
    TRLogoValues v;
    v.On = edLogo->isChecked();
    v.File = edLogoFile->Path();
    v.Position = cbLogoPosition->currentIndex();
    v.MarginX = edLogoX->value();
    v.MarginY = edLogoY->value();
    // Opacity and scale leave as indexes: a scale index of 11 means 150 %.
    v.Opacity = cbLogoOpacity->currentIndex();
    v.Scale = cbLogoScale->currentIndex();
    return v;
}

// ---- output ----

void TROutputControls::Build(QWidget* page, QLayout* column) {
    cbFormat = new QComboBox(page);
    cbFormat->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbFrameRate = new QComboBox(page);
    // The suffix ends in a blank, and Load repeats it exactly when it searches for the stored
    // rate. A change here without one there would make each stored rate fall back.
    AddNumberItems(cbFrameRate, VideoFrameRates, " fps ");
    cbFramerateGIF = new QComboBox(page);
    AddNumberItems(cbFramerateGIF, GifFrameRates, " fps ");
    cbFrameRateMode = new QComboBox(page);
    cbFrameRateMode->addItems({"VFR", "CFR"});
    cbQuality = new QComboBox(page);
    AddNumberItems(cbQuality, VideoQualities, " %");
    btnBackColor = swatch(page, "Background Color");
    cbAudioBitrate = new QComboBox(page);
    cbAudioBitrate->addItems({"96 Kbps", "128 Kbps", "160 Kbps", "192 Kbps"});
    cbOptimizeGif = new QComboBox(page);
    cbOptimizeGif->addItems({"None", "Changes", "Transparency", "All"});
    btnGifColor = swatch(page, "Transparent Color");
    // Disabled until ApplyGifColor finds a choice that uses the colour.
    btnGifColor->setEnabled(false);
    cbOptimizeWebP = new QComboBox(page);
    cbOptimizeWebP->addItems({"None", "Changes"});
    edFilename = new QLineEdit(page);
    // The offered name carries a time stamp: the field takes the row's room to show it whole.
    edFilename->setSizePolicy(QSizePolicy::Ignored, edFilename->sizePolicy().verticalPolicy());
    CleanNameOnLeave(edFilename);
    btnFolder = new QToolButton(page);
    btnFolder->setText("...");
    edFolder = new TRLinkLabel(page);
    lbFrameRate = label("Frame Rate", page);
    lbAudioBitrate = label("Audio Bit Rate", page);
    lbOptimize = label("Optimize", page);
    column->addWidget(rowOf(page, {label("Format", page), cbFormat}));
    // Both rate combos share this row and ApplyFormat shows one of them at a time. The optimise
    // row further down works the same way.
    column->addWidget(rowOf(page, {lbFrameRate, cbFrameRate, cbFramerateGIF}));
    column->addWidget(rowOf(page, {label("Mode", page), cbFrameRateMode}));
    column->addWidget(rowOf(page, {label("Video Quality", page), cbQuality}));
    column->addWidget(rowOf(page, {label("BkColor", page), btnBackColor}));
    column->addWidget(rowOf(page, {lbAudioBitrate, cbAudioBitrate}));
    column->addWidget(rowOf(page, {lbOptimize, cbOptimizeGif, cbOptimizeWebP, btnGifColor}));
    column->addWidget(rowOf(page, {label("Name", page), edFilename, btnFolder}));
    column->addWidget(rowOf(page, {label("Folder", page), edFolder}));
    QObject::connect(cbFormat, &QComboBox::currentIndexChanged, cbFormat,
                     [this] { ApplyFormat(); });
    QObject::connect(cbOptimizeGif, &QComboBox::currentIndexChanged, cbOptimizeGif,
                     [this] { ApplyGifColor(); });
    QObject::connect(cbOptimizeWebP, &QComboBox::currentIndexChanged, cbOptimizeWebP,
                     [this] { ApplyGifColor(); });
    // The short captions are spelled out in the tool tip, which has to follow the selection. Load
    // repeats this, because the signal does not come when the index stays the same.
    QObject::connect(cbFrameRateMode, &QComboBox::currentIndexChanged, cbFrameRateMode, [this] {
        cbFrameRateMode->setToolTip(cbFrameRateMode->currentIndex() == 1 ? "Constant Frame Rate"
                                                                         : "Variable Frame Rate");
    });
    QObject::connect(btnFolder, &QToolButton::clicked, btnFolder, [this] { ChooseFolder(); });
}

void TROutputControls::Load(TSettingsRecord& s, const QString& fileName) {
    {
        // Refilling the combo would otherwise run ApplyFormat for passing selections. The blocker
        // ends with this scope, and the single call at the end of Load does the work.
        const QSignalBlocker quiet(cbFormat);
        cbFormat->clear();
        // The code travels as item data, because the place in the combo depends on which formats
        // are enabled.
        for (int code : OfferedFormats)
            if (const TRExportFormat* row = ExportFormat(code); row && row->Enabled)
                cbFormat->addItem(row->Name, code);
        // Searched by code, not by place: if only code 2 were left out, code 3 would stand at
        // index 1. An unknown code selects the first entry, and an empty combo gets -1.
        const int found = cbFormat->findData(s.OutputFormat);
        cbFormat->setCurrentIndex(found >= 0 ? found : (cbFormat->count() > 0 ? 0 : -1));
    }
    // The record holds the rate itself, so it is matched by its text; a rate that is not in the
    // list selects the item at index 6.
    SelectItemOr(cbFrameRate, QString::number(s.OutputFramePS) + " fps ", 6);
    // Only 1 selects CFR; any other stored number counts as VFR.
    cbFrameRateMode->setCurrentIndex(s.OutputFrameMode == 1 ? 1 : 0);
    cbFrameRateMode->setToolTip(cbFrameRateMode->currentIndex() == 1 ? "Constant Frame Rate"
                                                                     : "Variable Frame Rate");
    SelectItemOr(cbQuality, QString::number(s.OutputVideoQuality) + " %", 3);
    btnBackColor->SetColor(StoredToColor(s.OutputBkColor));
    SelectIndexOr(cbAudioBitrate, s.OutputAudioBitrate, 0);
    edFilename->setText(fileName);
    edFolder->SetPath(GetRecordingsFolder(s));
    SelectItemOr(cbFramerateGIF, QString::number(s.OutputFrameGIF) + " fps ", 4);
    SelectIndexOr(cbOptimizeGif, s.OutputGifOptimize, 0);
    btnGifColor->SetColor(StoredToColor(s.OutputGifColor));
    SelectIndexOr(cbOptimizeWebP, s.OutputWebOptimize, 0);
    ApplyFormat();
}

// Gives 0 when nothing is selected, a number that none of the offered formats uses.
int TROutputControls::FormatCode() const {
    return cbFormat->currentIndex() >= 0 ? cbFormat->currentData().toInt() : 0;
}

void TROutputControls::ApplyFormat() {
    const int code = FormatCode();
    // GIF and WebP share the lower row of choices: they use the GIF rate list and an optimise
    // combo, and have no audio bit rate. The remaining formats use the video rates and the bit
    // rate instead.
    const bool gif = code == GifCode, webp = code == WebPCode;
    lbOptimize->setVisible(gif || webp);
    cbOptimizeGif->setVisible(gif);
    btnGifColor->setVisible(gif);
    cbOptimizeWebP->setVisible(webp);
    cbFramerateGIF->setVisible(gif || webp);
    cbFrameRate->setVisible(!gif && !webp);
    lbAudioBitrate->setVisible(!gif && !webp);
    cbAudioBitrate->setVisible(!gif && !webp);
    ApplyGifColor();
}

void TROutputControls::ApplyGifColor() {
    const int optimise = cbOptimizeGif->currentIndex();
    // The colour matters for "Transparency" at index 2 and "All" at index 3. With "None" or
    // "Changes" the button is greyed.
    btnGifColor->setEnabled(cbOptimizeGif->isEnabled() && (optimise == 2 || optimise == 3));
}

void TROutputControls::ChooseFolder() {
    const auto choose = [this] {
        // Without a selection FormatCode is 0, which names no offered format, so the row of code 1
        // supplies the filter and the extension.
        const TRExportFormat* row = ExportFormat(FormatCode() > 0 ? FormatCode() : 1);
        QFileDialog dialog(edFolder->window(), QString(),
                           QDir(edFolder->Path()).filePath(edFilename->text()),
                           dialogFilter(row->Filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        // Everything after the first character of Ext is used. Qt appends this suffix to a typed
        // name that has none.
        dialog.setDefaultSuffix(row->Ext.mid(1));
        FitFileDialogColumns(dialog);
        // Leaving here on a cancelled dialog keeps both the folder and the name.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QFileInfo file(dialog.selectedFiles().first());
        edFolder->SetPath(file.absolutePath());
        // The name keeps its extension, unlike in the screenshot group, which cuts it off.
        edFilename->setText(file.fileName());
    };
    RunHidden ? RunHidden(choose) : choose();
}

TROutputValues TROutputControls::Values() const {
    TROutputValues v;
    // With no format selected, FormatCode in the record keeps the state a new TROutputValues has,
    // and is not set to 0.
    if (cbFormat->currentIndex() >= 0)
        v.FormatCode = FormatCode();
    // Frame rates and quality leave as places in their lists, although Load took the actual
    // numbers from the settings. The receiver has to look them up in the same VideoFrameRates,
    // GifFrameRates and VideoQualities.
    v.FrameRateIndex = cbFrameRate->currentIndex();
    v.FrameMode = cbFrameRateMode->currentIndex();
    v.QualityIndex = cbQuality->currentIndex();
    v.FileName = edFilename->text();
    v.Folder = edFolder->Path();
    v.BkColor = ColorToStored(btnBackColor->Color());
    v.AudioBitrate = cbAudioBitrate->currentIndex();
    v.GifRateIndex = cbFramerateGIF->currentIndex();
    v.GifOptimize = cbOptimizeGif->currentIndex();
    v.GifColor = ColorToStored(btnGifColor->Color());
    v.WebOptimize = cbOptimizeWebP->currentIndex();
    return v;
}
