/*
 * Gives the application one dark look in three layers: a palette, a default font and a style sheet
 * for the controls it names. InstallStyle applies them together, taking the first two from
 * StylePalette and StyleFont. Scaled turns sizes designed at 96 DPI into those of a widget's
 * screen. Nothing is cached, so each call asks for the DPI anew.
 */
#include "core/ui/URStyle.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QWidget>
#include <cmath>

namespace {

// A literal cannot refer to TRStyleColors, so a colour changed there must be changed here too:
// #2B333E is ButtonFace, #00A1A1 is Highlight. The slider handle overhangs its groove evenly: 3 px
// of groove and 4 px of negative margin above and below make its 11 px. The warning rules match a
// dynamic property, and a widget already polished must be polished again when it changes.
const char* StyleSheet = R"(
QToolTip { color: #ECEAE8; background: #2B333E; border: 1px solid #3E4A5A; }
QMenu { background: #2B333E; color: #ECEAE8; border: 1px solid #3E4A5A; }
QMenu::item { padding: 4px 20px 4px 20px; }
QMenu::item:selected { background: #00A1A1; color: #FFFFFF; }
QMenu::item:disabled { color: #7D848C; }
QMenu::separator { height: 1px; background: #3E4A5A; margin: 3px 6px; }
QAbstractSpinBox, QLineEdit, QComboBox { background: #181D24; color: #ECEAE8;
    border: 1px solid #3E4A5A; border-radius: 3px; padding: 1px 4px; }
QAbstractSpinBox:disabled, QLineEdit:disabled, QComboBox:disabled { color: #7D848C; }
QAbstractSpinBox:focus, QLineEdit:focus, QComboBox:focus { border-color: #00A1A1; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { width: 0px; border: none; }
QComboBox QAbstractItemView { background: #2B333E; color: #ECEAE8;
    selection-background-color: #00A1A1; border: 1px solid #3E4A5A; }
QPushButton { background: #2B333E; color: #ECEAE8; border: 1px solid #3E4A5A;
    border-radius: 3px; padding: 3px 12px; }
QPushButton:hover { border-color: #00A1A1; }
QPushButton:pressed { background: #00A1A1; }
QPushButton:disabled { color: #7D848C; }
QPushButton[warning="true"] { background: #B03030; border-color: #E03C3C; }
QSlider::groove:horizontal { height: 3px; background: #3E4A5A; border-radius: 1px; }
QSlider::sub-page:horizontal { background: #00A1A1; border-radius: 1px; }
QSlider[warning="true"]::sub-page:horizontal { background: #E03C3C; }
QSlider::handle:horizontal { background: #ECEAE8; width: 11px; height: 11px;
    margin: -4px 0; border-radius: 5px; }
QSlider::handle:horizontal:disabled { background: #7D848C; }
QCheckBox { color: #ECEAE8; }
QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid #7D848C;
    border-radius: 2px; background: #20262F; }
QCheckBox::indicator:hover { border-color: #ECEAE8; }
QCheckBox::indicator:checked { background: #00A1A1; border-color: #00A1A1; }
QCheckBox:disabled { color: #7D848C; }
QCheckBox::indicator:disabled { border-color: #3A424D; background: #1B2027; }
QCheckBox::indicator:checked:disabled { border-color: #0E5E63; background: #0E5E63; }
)";

qreal LogicalDpi(const QWidget* widget) {
    // A widget not shown yet finds its screen by the position of its window, a search of
    // every screen: asked once.
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the answer is 96, which makes Scaled return its input unchanged.
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

QPalette StylePalette() {
    QPalette palette;
    // The constants have a zero alpha byte, which this QColor constructor ignores, giving opaque
    // colours. Without a group argument setColor fills the Active, Inactive and Disabled groups
    // alike.
    palette.setColor(QPalette::Window, QColor(TRStyleColors::Window));
    palette.setColor(QPalette::WindowText, QColor(TRStyleColors::Text));
    palette.setColor(QPalette::Base, QColor(TRStyleColors::Base));
    palette.setColor(QPalette::AlternateBase, QColor(TRStyleColors::ButtonFace));
    palette.setColor(QPalette::Text, QColor(TRStyleColors::Text));
    palette.setColor(QPalette::Button, QColor(TRStyleColors::ButtonFace));
    palette.setColor(QPalette::ButtonText, QColor(TRStyleColors::Text));
    palette.setColor(QPalette::Highlight, QColor(TRStyleColors::Highlight));
    palette.setColor(QPalette::HighlightedText, QColor(TRStyleColors::HighlightText));
    palette.setColor(QPalette::ToolTipBase, QColor(TRStyleColors::ButtonFace));
    palette.setColor(QPalette::ToolTipText, QColor(TRStyleColors::Text));
    palette.setColor(QPalette::PlaceholderText, QColor(TRStyleColors::DisabledText));
    // Must follow the calls above: they write the Disabled group too and would overwrite these
    // greyed texts.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(TRStyleColors::DisabledText));
    return palette;
}

void InstallStyle(QApplication& application) {
    // The factory returns null for a style it does not know; the current style then stays and the
    // rest is still installed.
    if (QStyle* fusion = QStyleFactory::create("Fusion"))
        application.setStyle(fusion);
    application.setPalette(StylePalette());
    application.setFont(StyleFont());
    application.setStyleSheet(StyleSheet);
}

QFont StyleFont(qreal pointSize, bool bold) {
    QFont font(StyleFontFamily);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

int Scaled(int n, const QWidget* widget) {
    // At 144 DPI 5 becomes 7.5 and then 8, and -5 becomes -8, as lround takes halves away from
    // zero.
    return static_cast<int>(std::lround(n * LogicalDpi(widget) / 96.0));
}

QColor WithAlpha(QRgb color, int alpha) {
    QColor result(color);
    // The constructor dropped any alpha held in color, so the argument alone decides.
    result.setAlpha(alpha);
    return result;
}
