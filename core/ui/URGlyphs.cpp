/*
 * Turns glyph numbers into drawings, as painted shapes, icons or small clickable widgets. One
 * constant table gives each number either a character of the glyph font or an SVG text. DrawGlyph
 * looks a number up, moves the painter to the middle of the target rectangle and draws one or the
 * other there; the icon engine and TRGlyphImage both paint through it, so size, colour and
 * rotation are handled in one place. A number without a table entry draws nothing.
 */
#include "core/ui/URGlyphs.h"

#include "core/ui/URStyle.h"

#include <QIconEngine>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <map>

namespace {

// Svg decides: when it is set, DrawGlyph uses it and Character is 0; when it is null, Character is
// drawn from the font.
struct TGlyph {
    char16_t Character;
    const char* Svg; // "currentColor" stands for the glyph's colour
};

// Built on the first call and constant afterwards, so pointers into it stay valid. Numbers must be
// unique: a map built from a list keeps the first entry for a key and silently drops later ones.
// Two numbers may share a character, as GlyphExpand and GlyphMoveRight do with 0xe5cc. In an SVG
// only currentColor follows the caller; a literal colour such as the #E53935 dot of GlyphRecording
// stays as written. The GlyphCategory entries run from + 1 to + 11, and other numbers have to stay
// clear of them.
const std::map<int, TGlyph>& Glyphs() {
    static const std::map<int, TGlyph> glyphs{
        {GlyphKindZoomArea, {0xe8ff, nullptr}},
        {GlyphKindText, {0xe264, nullptr}},
        {GlyphKindVideoEffect, {0xe663, nullptr}},
        {GlyphKindSketch, {0xe155, nullptr}},
        {GlyphKindShape, {0xe574, nullptr}},
        {GlyphExpand, {0xe5cc, nullptr}},
        {GlyphReset, {0xe5d5, nullptr}},
        {GlyphKindSpeech, {0xe91f, nullptr}},
        {GlyphKindTransition, {0xe8d4, nullptr}},
        {GlyphKindKeystroke, {0xe312, nullptr}},
        {GlyphKindVideoAction, {0xe039, nullptr}},
        {GlyphKindImage, {0xe3f4, nullptr}},
        {GlyphKindAudio, {0xe405, nullptr}},
        {GlyphKindVideo, {0xe02c, nullptr}},
        {GlyphKindCaption, {0xe01c, nullptr}},
        {GlyphAlignLeft, {0xe236, nullptr}},
        {GlyphAlignCenter, {0xe234, nullptr}},
        {GlyphAlignRight, {0xe237, nullptr}},
        {GlyphAlignTop, {0xe25a, nullptr}},
        {GlyphAlignMiddle, {0xe259, nullptr}},
        {GlyphAlignBottom, {0xe258, nullptr}},
        {GlyphBold, {0xe238, nullptr}},
        {GlyphItalic, {0xe23f, nullptr}},
        {GlyphUnderline, {0xe249, nullptr}},
        {GlyphDropDown, {0xe5c5, nullptr}},
        {GlyphCheck, {0xe5ca, nullptr}},
        {GlyphVisible, {0xe8f4, nullptr}},
        {GlyphHidden, {0xe8f5, nullptr}},
        {GlyphLink, {0xe157, nullptr}},
        {GlyphFlip, {0xe3e8, nullptr}},
        {GlyphRecording,
         {0, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
             "<circle cx='12' cy='12' r='9' fill='none' stroke='currentColor' stroke-width='2'/>"
             "<circle cx='12' cy='12' r='5' fill='#E53935'/></svg>"}},
        {GlyphFlipHorizontal,
         {0, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
             "<path d='M11 4 L11 20 L3 20 Z' fill='currentColor'/>"
             "<path d='M13 4 L13 20 L21 20 Z' fill='currentColor' fill-opacity='0.4'/></svg>"}},
        // A keyframe diamond with a minus: the animation into it goes.
        {GlyphDeleteKeyframe,
         {0, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
             "<path d='M12 3 L21 12 L12 21 L3 12 Z' fill='none' stroke='currentColor' "
             "stroke-width='2' stroke-linejoin='round'/>"
             "<path d='M8 12 H16' stroke='currentColor' stroke-width='2.4'/></svg>"}},
        // A slow-fast-slow curve between two keyframe dots.
        {GlyphEasing,
         {0, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
             "<path d='M4 19 C13 19 11 5 20 5' fill='none' stroke='currentColor' "
             "stroke-width='2.2' stroke-linecap='round'/>"
             "<circle cx='4' cy='19' r='2' fill='currentColor'/>"
             "<circle cx='20' cy='5' r='2' fill='currentColor'/></svg>"}},
        // A clip cut at the playhead line: the faint part before (or after) it goes.
        {GlyphTrimFront,
         {0, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
             "<rect x='2' y='8' width='7' height='8' rx='1' fill='currentColor' "
             "fill-opacity='0.35'/>"
             "<rect x='13' y='8' width='9' height='8' rx='1' fill='currentColor'/>"
             "<path d='M11 3 V21' stroke='currentColor' stroke-width='2'/></svg>"}},
        {GlyphTrimEnd,
         {0, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
             "<rect x='2' y='8' width='9' height='8' rx='1' fill='currentColor'/>"
             "<rect x='15' y='8' width='7' height='8' rx='1' fill='currentColor' "
             "fill-opacity='0.35'/>"
             "<path d='M13 3 V21' stroke='currentColor' stroke-width='2'/></svg>"}},
        {GlyphLock, {0xe897, nullptr}},
        {GlyphUnlock, {0xe898, nullptr}},
        {GlyphUnlink, {0xe16f, nullptr}},
        {GlyphPlay, {0xe037, nullptr}},
        {GlyphSkipStart, {0xe045, nullptr}},
        {GlyphSkipEnd, {0xe044, nullptr}},
        {GlyphPreviousFrame, {0xe408, nullptr}},
        {GlyphNextFrame, {0xe409, nullptr}},
        {GlyphVolume, {0xe050, nullptr}},
        {GlyphClose, {0xe5cd, nullptr}},
        {GlyphSave, {0xe161, nullptr}},
        {GlyphRecord, {0xe061, nullptr}},
        {GlyphAddKeyframe, {0xe145, nullptr}},
        {GlyphStop, {0xe047, nullptr}},
        {GlyphVolumeOff, {0xe04f, nullptr}},
        {GlyphTimelineTools, {0xe14e, nullptr}},
        {GlyphMicrophone, {0xe029, nullptr}},
        {GlyphFixedDuration, {0xe897, nullptr}},
        {GlyphFreeDuration, {0xe898, nullptr}},
        {GlyphExtendLeft, {0xe5dc, nullptr}},
        {GlyphExtendRight, {0xe5dd, nullptr}},
        {GlyphMoveLeft, {0xe5cb, nullptr}},
        {GlyphMoveRight, {0xe5cc, nullptr}},
        {GlyphFolder, {0xe2c7, nullptr}},
        {GlyphFolderOpen, {0xe2c8, nullptr}},
        {GlyphEdit, {0xe3c9, nullptr}},
        {GlyphDelete, {0xe872, nullptr}},
        {GlyphUpload, {0xe2c3, nullptr}},
        {GlyphNewProject, {0xe89c, nullptr}},
        {GlyphCamera, {0xe04b, nullptr}},
        {GlyphLibrary, {0xe04a, nullptr}},
        {GlyphDrawLine, {0xe15b, nullptr}},
        {GlyphDrawArrow, {0xe0b2, nullptr}},
        {GlyphDrawRectangle, {0xe3c6, nullptr}},
        {GlyphDrawEllipse, {0xe836, nullptr}},
        {GlyphDrawPen, {0xe155, nullptr}},
        {GlyphDrawHighlighter, {0xe25f, nullptr}},
        {GlyphDrawNumbering, {0xe400, nullptr}},
        {GlyphUndo, {0xe166, nullptr}},
        {GlyphRedo, {0xe15a, nullptr}},
        {GlyphClearAll, {0xe16c, nullptr}},
        {GlyphCategory + 1, {0xe89f, nullptr}},  // placement: move arrows
        {GlyphCategory + 2, {0xe8ff, nullptr}},  // zoom and flip
        {GlyphCategory + 3, {0xe323, nullptr}},  // cursor: mouse
        {GlyphCategory + 4, {0xe40a, nullptr}},  // fill and border: palette
        {GlyphCategory + 5, {0xe262, nullptr}},  // text
        {GlyphCategory + 6, {0xe3c2, nullptr}},  // zoom source: frame
        {GlyphCategory + 7, {0xe429, nullptr}},  // colour and effects: sliders
        {GlyphCategory + 8, {0xe155, nullptr}},  // sketch: gesture
        {GlyphCategory + 9, {0xe8d4, nullptr}},  // transitions
        {GlyphCategory + 10, {0xe913, nullptr}}, // interactivity: touch
        {GlyphCategory + 11, {0xe050, nullptr}}, // volume
    };
    return glyphs;
}

// Returns null for an unknown number, which callers have to check; otherwise the pointer refers to
// the static table and needs no release.
const TGlyph* Find(int index) {
    const auto& glyphs = Glyphs();
    const auto found = glyphs.find(index);
    return found == glyphs.end() ? nullptr : &found->second;
}

// Parses the SVG anew on each call, because the colour is written into its text first.
void DrawSvg(QPainter& painter, const QRectF& rect, const char* svg, const QColor& color) {
    QByteArray text(svg);
    // HexRgb leaves the alpha out, so it comes back below as painter opacity: alpha 128 draws at
    // about half strength, on top of any opacity the painter already has. It fades the literal
    // colours in the SVG too.
    text.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(text);
    painter.save();
    painter.setOpacity(painter.opacity() * color.alphaF());
    renderer.render(&painter, rect);
    painter.restore();
}

// Paints the glyph at the size asked for instead of scaling a stored bitmap, so an icon stays
// sharp at different sizes. It keeps just the number and the colour; the on/off state is ignored,
// and disabled is the one mode that looks different.
class TGlyphIconEngine : public QIconEngine {
public:
    TGlyphIconEngine(int index, QColor color) : FIndex(index), FColor(color) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = FColor;
        // Integer halving: an opaque 255 becomes 127.
        if (mode == QIcon::Disabled)
            color.setAlpha(color.alpha() / 2);
        DrawGlyph(*painter, rect, FIndex, color);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // The size is taken in logical pixels: 24 by 24 at scale 2 makes a 48 by 48 pixmap. With
        // the ratio set before the painter opens, paint still works in a 24 by 24 rectangle.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new TGlyphIconEngine(FIndex, FColor); }

private:
    int FIndex;
    QColor FColor;
};

} // namespace

QList<int> GlyphIndexes() {
    QList<int> indexes;
    for (const auto& [index, glyph] : Glyphs())
        indexes.append(index);
    return indexes;
}

// 0 stands both for an unknown number and for an SVG glyph; GlyphIsSvg tells the two apart.
char16_t GlyphCharacter(int index) {
    const TGlyph* glyph = Find(index);
    return glyph ? glyph->Character : 0;
}

bool GlyphIsSvg(int index) {
    const TGlyph* glyph = Find(index);
    return glyph && glyph->Svg;
}

// Rotation is in degrees, clockwise, about the centre of rect. A square rect suits both kinds of
// glyph: an SVG is stretched to fill the rectangle, while a font glyph takes its size from the
// shorter side.
void DrawGlyph(QPainter& painter, const QRectF& rect, int index, const QColor& color,
               qreal rotation) {
    const TGlyph* glyph = Find(index);
    if (!glyph)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(rect.center());
    painter.rotate(rotation);
    // After the translation the origin is the centre, so 20 by 20 becomes a rectangle from -10 to
    // 10 both ways and the turn leaves its middle in place.
    const QRectF local(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height());
    if (glyph->Svg) {
        DrawSvg(painter, local, glyph->Svg, color);
    } else {
        QFont font(GlyphFontFamily);
        // A 30 by 18 rectangle gives 18 pixels; the floor of 1 matters for an empty rectangle, as
        // QFont does not accept a pixel size of 0.
        font.setPixelSize(qMax(1, qRound(qMin(rect.width(), rect.height()))));
        font.setHintingPreference(QFont::PreferNoHinting);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(local, Qt::AlignCenter, QString(QChar(glyph->Character)));
    }
    painter.restore();
}

QIcon GlyphIcon(int index, const QColor& color) {
    return QIcon(new TGlyphIconEngine(index, color));
}

TRGlyphImage::TRGlyphImage(int glyphIndex, QWidget* parent)
    : QWidget(parent), FGlyphIndex(glyphIndex), FColor(TRStyleColors::Text) {
    setCursor(Qt::PointingHandCursor);
}

void TRGlyphImage::SetGlyphIndex(int index) {
    FGlyphIndex = index;
    update();
}

void TRGlyphImage::SetRotationAngle(int degrees) {
    // An animation may write the same whole degree several times; an unchanged angle costs no
    // repaint. The value is not wrapped, so 360 stays 360.
    if (FRotationAngle == degrees)
        return;
    FRotationAngle = degrees;
    update();
}

void TRGlyphImage::SetGlyphColor(const QColor& color) {
    FColor = color;
    update();
}

void TRGlyphImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // When disabled, the glyph drops its own alpha for a fixed 90, whatever SetGlyphColor was
    // given.
    DrawGlyph(painter, rect(), FGlyphIndex, isEnabled() ? FColor : WithAlpha(FColor.rgb(), 90),
              FRotationAngle);
}

void TRGlyphImage::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the widget cancels the click, as with a normal button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}
