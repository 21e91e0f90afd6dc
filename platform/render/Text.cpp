/*
 * Lays text out with Qt and turns it into placed glyph runs that a renderer can draw.
 * TextLayoutBox::create() calls layOut() once, which unifies the line breaks, has Qt fill the
 * lines, fixes the vertical offset and only then collects the runs, since their baselines include
 * that offset. Drawing and ink bounds work from these runs, while metrics and hit tests ask the
 * kept QTextLayout. FontFace objects are shared between layouts and hold outlines and decoration
 * measures in design units, which are scaled by em size over units per em when used.
 */
#include "platform/render/Text.h"

#include "platform/render/DeviceContext.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QImage>
#include <QTextBoundaryFinder>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <map>

namespace platform::render {

namespace {

// Text is shaped for a 96-DPI device so that one font pixel is one DIP.
const QPaintDevice* dipDevice() {
    // Static because the pointer is returned; the lambda makes the resolution part of the one-time
    // initialisation, so no caller sees the image before it is set.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780); // rounds to 96 DPI
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}

// Reads a signed value stored high byte first: the bytes FF 9C give -100. A missing or short table
// reads as 0, which the FontFace constructor takes as no value and replaces with a fallback.
qint16 bigEndianShort(const QByteArray& table, int offset) {
    if (table.size() < offset + 2)
        return 0;
    // Through quint8 first, since a plain char may be signed and a byte from 0x80 up would then
    // spread its sign over the high bits.
    const auto hi = static_cast<quint8>(table[offset]);
    const auto lo = static_cast<quint8>(table[offset + 1]);
    return static_cast<qint16>((hi << 8) | lo);
}

Qt::Alignment qtAlignment(TextAlignment a) {
    switch (a) {
    case TextAlignment::Trailing:
        return Qt::AlignTrailing;
    case TextAlignment::Center:
        return Qt::AlignHCenter;
    case TextAlignment::Justified:
        return Qt::AlignJustify;
    case TextAlignment::Leading:
        break;
    }
    return Qt::AlignLeading;
}

// Fills glyphs and decorations with one brush: the layout's own drawing.
class BrushRenderer : public TextRenderer {
public:
    explicit BrushRenderer(const Brush& brush) : brush_(brush) {}
    void drawGlyphRun(DeviceContext* context, PointF origin, const GlyphRun& run,
                      const GlyphRunDescription&) override {
        // The outline comes with its pen start at (0, 0) and its baseline on y = 0, so a plain
        // shift by `origin` places it. An odd bidi level means right to left.
        const GeometryPtr outline =
            run.fontFace->glyphRunOutline(run.emSize, run.glyphIndices, run.glyphAdvances,
                                          run.glyphOffsets, run.bidiLevel % 2 != 0);
        context->fillGeometry(*outline->transformed(Matrix3x2::translation(origin.x, origin.y)),
                              brush_);
    }
    void drawUnderline(DeviceContext* context, PointF origin, const TextDecoration& d) override {
        fillDecoration(*context, origin, d);
    }
    void drawStrikethrough(DeviceContext* context, PointF origin,
                           const TextDecoration& d) override {
        fillDecoration(*context, origin, d);
    }

private:
    void fillDecoration(DeviceContext& context, PointF origin, const TextDecoration& d) {
        // `d.offset` leads from the baseline to the top edge of the bar, positive downwards.
        context.fillRectangle(RectF::fromXYWH(origin.x, origin.y + d.offset, d.width, d.thickness),
                              brush_);
    }
    // Only a reference: the brush must outlive the renderer, as it does in draw(), which makes a
    // renderer for a single call.
    const Brush& brush_;
};

} // namespace

// The range is checked before the cast, so that a switch over the result meets only real
// enumerators: 4 or -1 gives Leading.
TextAlignment textAlignmentFromByte(int value) {
    return value >= 0 && value <= 3 ? static_cast<TextAlignment>(value) : TextAlignment::Leading;
}

ParagraphAlignment paragraphAlignmentFromByte(int value) {
    return value >= 0 && value <= 2 ? static_cast<ParagraphAlignment>(value)
                                    : ParagraphAlignment::Near;
}

// --- TextFormat ------------------------------------------------------------------------------

std::shared_ptr<TextFormat> TextFormat::create(const TextFormatProperties& props) {
    // The negated comparison refuses NaN together with zero and negative sizes.
    if (!(props.size > 0) || !std::isfinite(props.size))
        return nullptr;
    // Only the held copy is capped, so a size beyond maxEmSize still gives a format, and
    // properties of the caller stay untouched.
    TextFormatProperties held = props;
    held.size = std::min(held.size, maxEmSize);
    return std::shared_ptr<TextFormat>(new TextFormat(held));
}

QFont TextFormat::font() const {
    QFont font(props_.family);
    // Sizes are in DIPs, Qt's in points of 1/72 inch: 16 becomes 16 * 72 / 96 = 12 points, which
    // the 96 DPI of dipDevice() turns back into 16 pixels.
    font.setPointSizeF(props_.size * 72 / 96);
    // Qt accepts weights from 1 to 1000 only.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(props_.weight, 1, 1000)));
    font.setStyle(props_.style == FontStyle::Italic    ? QFont::StyleItalic
                  : props_.style == FontStyle::Oblique ? QFont::StyleOblique
                                                       : QFont::StyleNormal);
    // Hinting would fit the advances to the pixel grid at this size, while the drawn outlines are
    // taken at design size and merely scaled.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// --- FontFace --------------------------------------------------------------------------------

std::shared_ptr<const FontFace> FontFace::of(const QRawFont& font) {
    // One face serves all sizes of a font, so the size is left out of the key. The map holds its
    // faces until the program ends, and collectRuns() depends on getting the same pointer for the
    // same key when it compares faces.
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const FontFace>> faces;
    // The separator keeps neighbouring fields from running together: "A" with "BC" and "AB" with
    // "C" stay two keys.
    const QString key = font.familyName() + QChar(0x1f) + font.styleName() + QChar(0x1f) +
                        QString::number(font.weight()) + QChar(0x1f) +
                        QString::number(static_cast<int>(font.style()));
    const std::lock_guard lock(mutex);
    // A new key starts as an empty pointer and is filled under the same lock, so two threads
    // asking at once share one face.
    auto& face = faces[key];
    if (!face)
        face.reset(new FontFace(font));
    return face;
}

FontFace::FontFace(const QRawFont& font) : designFont_(font) {
    // At least 1, because glyphRunOutline() and draw() divide by it.
    unitsPerEm_ = std::max<float>(1, static_cast<float>(font.unitsPerEm()));
    // At this pixel size one pixel equals one design unit, so the measures Qt returns can be mixed
    // with the raw table values below.
    designFont_.setPixelSize(unitsPerEm_);
    ascent_ = static_cast<float>(designFont_.ascent());
    descent_ = static_cast<float>(designFont_.descent());
    // The post table holds the height of the underline's top above the baseline (offset 8,
    // negative below it) and its thickness (offset 10).
    const QByteArray post = designFont_.fontTable("post");
    const qint16 underlineTop = bigEndianShort(post, 8);
    const qint16 underlineSize = bigEndianShort(post, 10);
    // Both decoration positions are kept as the centre of the bar, positive below the baseline. A
    // top of -100 with thickness 50 gives 25 + 100 = 125; draw() takes off half the thickness
    // again and starts the bar 100 below the baseline.
    underlineThickness_ =
        underlineSize > 0 ? underlineSize : static_cast<float>(designFont_.lineThickness());
    underlinePosition_ = underlineTop < 0 ? underlineThickness_ / 2 - underlineTop
                                          : static_cast<float>(designFont_.underlinePosition());
    // The OS/2 table holds the strike-out size (offset 26) and the height of its top above the
    // baseline (offset 28).
    const QByteArray os2 = designFont_.fontTable("OS/2");
    const qint16 size = bigEndianShort(os2, 26);
    const qint16 position = bigEndianShort(os2, 28);
    // A height of 250 with size 50 gives 25 - 250 = -225, a centre above the baseline. Without a
    // usable height the bar crosses at half the x-height.
    strikethroughThickness_ = size > 0 ? size : underlineThickness_;
    strikethroughPosition_ = position > 0 ? strikethroughThickness_ / 2 - position
                                          : -static_cast<float>(designFont_.xHeight()) / 2;
}

// Outlines are cached in design units, so one entry serves every em size. The result is a copy
// made while the lock is held, so later insertions by other threads cannot disturb it.
QPainterPath FontFace::glyphOutline(quint32 glyph) const {
    const std::lock_guard lock(cacheMutex_);
    auto it = outlines_.find(glyph);
    if (it == outlines_.end())
        it = outlines_.emplace(glyph, designFont_.pathForGlyph(glyph)).first;
    return it->second;
}

GeometryPtr FontFace::glyphRunOutline(float emSize, std::span<const quint32> glyphs,
                                      std::span<const float> advances,
                                      std::span<const PointF> offsets, bool rightToLeft) const {
    // Only the outlines are scaled; advances and offsets are already in the units of `emSize`.
    const qreal scale = emSize / unitsPerEm_;
    QPainterPath result;
    // Contours that overlap, within a glyph or between neighbours, must stay filled.
    result.setFillRule(Qt::WindingFill);
    float pen = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // Either list may be shorter than the glyphs; what is lacking counts as zero.
        const float advance = i < advances.size() ? advances[i] : 0;
        const PointF offset = i < offsets.size() ? offsets[i] : PointF{};
        // Right to left, the pen moves before the glyph is placed, because the origin is the run's
        // right end. Advances 10 and 8 put the glyphs at -10 and -18, against 0 and 10 from left
        // to right.
        if (rightToLeft)
            pen -= advance;
        const QTransform place(scale, 0, 0, scale, pen + offset.x, offset.y);
        result.addPath(place.map(glyphOutline(glyphs[i])));
        if (!rightToLeft)
            pen += advance;
    }
    return Geometry::fromPath(result);
}

// --- TextLayoutBox ---------------------------------------------------------------------------

TextRenderer::~TextRenderer() = default;

std::shared_ptr<TextLayoutBox> TextLayoutBox::create(const QString& text, TextFormatPtr format,
                                                     float maxWidth, float maxHeight) {
    if (!format)
        return nullptr;
    std::shared_ptr<TextLayoutBox> box(new TextLayoutBox);
    box->format_ = std::move(format);
    // With 0 as the first argument std::max also turns NaN into 0, as the comparison with NaN
    // fails.
    box->maxWidth_ = std::max(0.f, maxWidth);
    box->maxHeight_ = std::max(0.f, maxHeight);
    box->layOut(text);
    return box;
}

void TextLayoutBox::layOut(const QString& source) {
    QString text = source.left(maxLayoutLength);
    // Never half a surrogate pair at the cut.
    if (text.size() < source.size() && !text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    // The pair must go first: replaced one character at a time, it would become two separators and
    // add an empty line.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);

    const bool wraps = format_->wordWrapping() == WordWrapping::Wrap;
    QTextOption option(qtAlignment(format_->textAlignment()));
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    qtLayout_.setText(text);
    qtLayout_.setFont(QFont(format_->font(), dipDevice()));
    qtLayout_.setTextOption(option);
    // Without the cache Qt discards most of its layout data at endLayout(), and the glyph runs and
    // cursor positions asked for later would have to be worked out again.
    qtLayout_.setCacheEnabled(true);

    const std::vector<int> breaks = wraps ? lineBreaks(text) : std::vector<int>();
    qreal y = 0;
    qtLayout_.beginLayout();
    for (QTextLine line = qtLayout_.createLine(); line.isValid(); line = qtLayout_.createLine()) {
        // Qt fills a line when its width is set, so the height read below is valid only after
        // this.
        if (wraps)
            wrapLine(line, breaks, int(text.size()));
        else
            line.setLineWidth(maxWidth_);
        // Qt's lines are stacked from 0 and know nothing of offsetY_: collectRuns() and the hit
        // test add it, and metrics() reports it as the top.
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    qtLayout_.endLayout();

    // Text taller than the box gives a negative offset: 130 in a box of 100 starts at -30 for Far,
    // rising out of the top, and at -15 for Center, spilling equally at both ends.
    switch (format_->paragraphAlignment()) {
    case ParagraphAlignment::Far:
        offsetY_ = maxHeight_ - static_cast<float>(y);
        break;
    case ParagraphAlignment::Center:
        offsetY_ = (maxHeight_ - static_cast<float>(y)) / 2;
        break;
    case ParagraphAlignment::Near:
        offsetY_ = 0;
        break;
    }
    // One boundary finder for the whole text: made per line, it would cost the whole text's
    // length on every line.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (int i = 0; i < qtLayout_.lineCount(); ++i)
        collectRuns(qtLayout_.lineAt(i), text, graphemes);
}

// Where a line may break, in text order: the break opportunities, and the places before and
// after every blank, where Qt's layout breaks as well. A no-break space (U+00A0, U+2007, U+202F)
// joins the words beside it into one, for Qt as for the reader: a run of words so joined is
// one long word.
std::vector<int> TextLayoutBox::lineBreaks(const QString& text) {
    // For "ab cd" the finder gives 3 and 5 and the blank at 2 adds 2 and 3, sorted to 2, 3, 3, 5.
    // Duplicates do no harm, since wrapLine() only looks for the first entry beyond a position.
    std::vector<int> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (int at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary())
        breaks.push_back(at);
    for (int at = 0; at < text.size(); ++at)
        if (text[at].isSpace() && text[at].decompositionTag() != QChar::NoBreak) {
            breaks.push_back(at);
            breaks.push_back(at + 1);
        }
    std::sort(breaks.begin(), breaks.end());
    return breaks;
}

// Qt wraps at the last word boundary that fits and breaks a word too long for the line
// anywhere, but it reads that word to its end first, on every line it fills: the lines of one
// word of a hundred thousand characters would take quadratic time. A line that starts inside a
// run longer than any word, with no break for maxWordLength characters, is broken anywhere
// instead, which reads only what the line holds and breaks where Qt would; should the whole run
// fit after all, the line is laid out again at word boundaries.
void TextLayoutBox::wrapLine(QTextLine& line, const std::vector<int>& breaks, int textLength) {
    const int start = line.textStart();
    // Strictly after the start: a break at the start itself is the one that began this line.
    const auto next = std::upper_bound(breaks.begin(), breaks.end(), start);
    const int nextBreak = next == breaks.end() ? textLength : *next;
    if (nextBreak - start <= maxWordLength) {
        line.setLineWidth(maxWidth_);
        return;
    }
    // Qt reads the wrap mode while it fills the line, so the mode is changed before the width is
    // set and put back at once for the lines that follow.
    QTextOption option = qtLayout_.textOption();
    option.setWrapMode(QTextOption::WrapAnywhere);
    qtLayout_.setTextOption(option);
    line.setLineWidth(maxWidth_);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qtLayout_.setTextOption(option);
    // Reaching the break means the run did fit, and the line may have cut into a word after it;
    // setting the width again lays the same line out at word boundaries. If the run ends at 5000
    // and the line at 80, the first result stands.
    if (line.textStart() + line.textLength() >= nextBreak)
        line.setLineWidth(maxWidth_);
}

// Glyph runs are assembled grapheme by grapheme, so every glyph knows the characters it shows.
void TextLayoutBox::collectRuns(const QTextLine& line, const QString& text,
                                QTextBoundaryFinder& graphemes) {
    const float baseline = static_cast<float>(line.y() + line.ascent()) + offsetY_;
    // Asking for the glyphs of one grapheme costs time growing with its place in the line, so
    // only the start of a very long (unwrapped) line gets glyphs: the rest lies far outside any
    // picture.
    const int lineEnd = line.textStart() + std::min(line.textLength(), int(maxGlyphedLineLength));
    // Starts empty on each line, so no run spans two lines.
    Run* run = nullptr;
    // The finder is shared by all lines and may stand elsewhere, as when the previous line was cut
    // short.
    graphemes.setPosition(line.textStart());
    for (int start = line.textStart(); start < lineEnd;) {
        int end = graphemes.toNextBoundary();
        // The cut of a long line can fall inside a grapheme; ending there keeps the loop within
        // the line and sure to finish.
        if (end < 0 || end > lineEnd)
            end = lineEnd;
        // One grapheme may come in several pieces, for instance when its characters need different
        // fonts.
        for (const QGlyphRun& piece : line.glyphRuns(start, end - start)) {
            const QRawFont font = piece.rawFont();
            const FontFacePtr face = FontFace::of(font);
            const bool rtl = piece.isRightToLeft();
            const auto emSize = static_cast<float>(font.pixelSize());
            const QList<quint32> indexes = piece.glyphIndexes();
            const QList<QPointF> positions = piece.positions();
            const QList<QPointF> advances = font.advancesForGlyphIndexes(indexes);
            // A run has a single face, size and direction, so a change in any of them opens a new
            // one.
            if (!run || run->glyphs.fontFace != face || run->glyphs.emSize != emSize ||
                (run->glyphs.bidiLevel % 2 != 0) != rtl) {
                runs_.emplace_back();
                // Fetched anew after each insertion, because a growing container may move its
                // elements.
                run = &runs_.back();
                run->glyphs.fontFace = face;
                run->glyphs.emSize = emSize;
                run->glyphs.bidiLevel = rtl ? 1 : 0;
                run->description.textPosition = start;
                const float firstX = positions.isEmpty() ? 0 : static_cast<float>(positions[0].x());
                const float firstAdvance =
                    advances.isEmpty() ? 0 : static_cast<float>(advances[0].x());
                // Right to left, the origin is the right edge of the first glyph: at x 90 with
                // advance 10 it is 100, from where the pen steps left.
                run->baselineOrigin = {rtl ? firstX + firstAdvance : firstX, baseline};
            }
            const auto firstGlyph = static_cast<quint16>(run->glyphs.glyphIndices.size());
            for (int c = start; c < end; ++c) {
                // Adds a character only if it is the next one the run lacks, so several pieces of
                // one grapheme do not repeat its text. Characters of one grapheme share its first
                // glyph: a letter and its combining accent both map to the same index.
                if (c - run->description.textPosition == run->description.string.size()) {
                    run->description.string.append(text[c]);
                    run->description.clusterMap.push_back(firstGlyph);
                }
            }
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                const auto advance = static_cast<float>(advances[i].x());
                // Where the advances alone would put the glyph; the offset keeps the difference
                // from Qt's position. With origin 100, width 20 so far and advance 10, that is 120
                // from left to right and 70 from right to left. A glyph Qt puts at 121.5 then gets
                // the offset 1.5, and glyphRunOutline() finds the same place again.
                const float nominal = rtl ? run->baselineOrigin.x - run->width - advance
                                          : run->baselineOrigin.x + run->width;
                run->glyphs.glyphIndices.push_back(indexes[i]);
                run->glyphs.glyphAdvances.push_back(advance);
                // Qt's y lacks offsetY_ while `baseline` includes it, so it is added here and a
                // glyph on the baseline gets 0.
                run->glyphs.glyphOffsets.push_back(
                    {static_cast<float>(positions[i].x()) - nominal,
                     static_cast<float>(positions[i].y()) + offsetY_ - baseline});
                run->width += advance;
            }
        }
        start = end;
    }
}

namespace {

// The extent of a line's characters with its trailing blanks (its line break left out): Qt's
// own widths end at the last visible character.
float WidthWithTrailingBlanks(const QTextLine& line, const QString& text) {
    int end = line.textStart() + line.textLength();
    if (end > line.textStart() && text[end - 1] == QChar::LineSeparator)
        --end;
    // The distance is taken without sign, since in right-to-left text the cursor moves left as the
    // position grows.
    return static_cast<float>(std::abs(line.cursorToX(end) - line.cursorToX(line.textStart())));
}

} // namespace

TextMetrics TextLayoutBox::metrics() const {
    TextMetrics m;
    m.layoutWidth = maxWidth_;
    m.layoutHeight = maxHeight_;
    m.lineCount = qtLayout_.lineCount();
    m.top = offsetY_;
    float left = 0, right = 0, bottom = 0;
    for (int i = 0; i < m.lineCount; ++i) {
        const QTextLine line = qtLayout_.lineAt(i);
        const QRectF r = line.naturalTextRect();
        // The first line sets the value; measured against the initial 0, text whose lines all
        // start at 30 would report a left of 0.
        left = i == 0 ? static_cast<float>(r.left()) : std::min(left, static_cast<float>(r.left()));
        right = std::max(right, static_cast<float>(r.right()));
        // Lines lie in order from top to bottom, so the last one decides. The offset is not
        // included, which makes this the height of the text.
        bottom = static_cast<float>(line.y() + line.height());
        m.widthIncludingTrailingWhitespace =
            std::max({m.widthIncludingTrailingWhitespace, static_cast<float>(r.width()),
                      WidthWithTrailingBlanks(line, qtLayout_.text())});
    }
    m.left = left;
    m.width = std::max(0.f, right - left);
    m.height = bottom;
    return m;
}

std::vector<LineMetrics> TextLayoutBox::lineMetrics() const {
    std::vector<LineMetrics> lines;
    for (int i = 0; i < qtLayout_.lineCount(); ++i) {
        const QTextLine line = qtLayout_.lineAt(i);
        const QString text = qtLayout_.text().mid(line.textStart(), line.textLength());
        int blanks = 0;
        // A line separator counts as a space too: two letters, two spaces and the separator give 3
        // blanks.
        while (blanks < text.size() && text[text.size() - 1 - blanks].isSpace())
            ++blanks;
        lines.push_back({line.textLength(), static_cast<float>(line.height()),
                         static_cast<float>(line.ascent()), blanks});
    }
    return lines;
}

TextPositionHit TextLayoutBox::hitTestTextPosition(int textPosition) const {
    TextPositionHit hit;
    const int length = static_cast<int>(qtLayout_.text().size());
    // A position past the end means the last character. The inner max keeps the upper limit from
    // falling to -1 for empty text, where std::clamp would have no defined result.
    hit.textPosition = std::clamp(textPosition, 0, std::max(length - 1, 0));
    // lineIndexOf() returns 0 even when there is no line, so the count is checked first.
    const int lineIndex = qtLayout_.lineCount() > 0 ? lineIndexOf(hit.textPosition) : -1;
    if (lineIndex < 0)
        return hit;
    const QTextLine line = qtLayout_.lineAt(lineIndex);
    hit.point = {static_cast<float>(line.cursorToX(hit.textPosition)),
                 static_cast<float>(line.y()) + offsetY_};
    hit.height = static_cast<float>(line.height());
    // Empty text has a place and a height, as a caret needs, but no character to measure.
    if (length == 0)
        return hit;
    const int lineEnd = line.textStart() + line.textLength();
    // Held at the line's end, since the next position may belong to the line below.
    const int next = std::min(hit.textPosition + 1, lineEnd);
    hit.width =
        static_cast<float>(std::abs(line.cursorToX(next) - line.cursorToX(hit.textPosition)));
    const QList<QGlyphRun> runs = line.glyphRuns(hit.textPosition, 1);
    hit.bidiLevel = !runs.isEmpty() && runs.first().isRightToLeft() ? 1 : 0;
    return hit;
}

// The last line starting at or before the position, found by halving: the lines lie in text
// order, and a search line by line would make asking for every line's ends quadratic.
int TextLayoutBox::lineIndexOf(int textPosition) const {
    int low = 0, high = qtLayout_.lineCount() - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (qtLayout_.lineAt(middle).textStart() <= textPosition)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// The outlines are built exactly as for drawing, so the bounds follow the visible shapes and not
// the line boxes; underlines and strikethroughs are not counted.
RectF TextLayoutBox::inkBounds() const {
    QRectF ink;
    for (const Run& run : runs_) {
        const GlyphRun& g = run.glyphs;
        const QRectF r = g.fontFace
                             ->glyphRunOutline(g.emSize, g.glyphIndices, g.glyphAdvances,
                                               g.glyphOffsets, g.bidiLevel % 2 != 0)
                             ->path()
                             .boundingRect();
        // Blanks have no outline; leaving them out keeps their place from widening the ink.
        if (!r.isEmpty())
            ink |= r.translated(run.baselineOrigin.x, run.baselineOrigin.y);
    }
    return ink.isEmpty() ? RectF{} : RectF::fromQRectF(ink);
}

void TextLayoutBox::draw(TextRenderer& renderer, DeviceContext* context, PointF origin) const {
    for (const Run& run : runs_) {
        const PointF baseline{origin.x + run.baselineOrigin.x, origin.y + run.baselineOrigin.y};
        renderer.drawGlyphRun(context, baseline, run.glyphs, run.description);
        const bool rtl = run.glyphs.bidiLevel % 2 != 0;
        // Decorations are drawn rightwards from their left end, but a right-to-left run has its
        // origin at the right: origin 100 and width 30 give 70.
        const PointF left{rtl ? baseline.x - run.width : baseline.x, baseline.y};
        const float scale = run.glyphs.emSize / run.glyphs.fontFace->designUnitsPerEm();
        const FontFace& face = *run.glyphs.fontFace;
        if (underline_) {
            const float t = face.underlineThickness() * scale;
            // The stored position is the bar's centre, and the renderer expects its top edge,
            // hence the half thickness taken off.
            renderer.drawUnderline(context, left,
                                   {run.width, t, face.underlinePosition() * scale - t / 2});
        }
        if (strikethrough_) {
            const float t = face.strikethroughThickness() * scale;
            renderer.drawStrikethrough(
                context, left, {run.width, t, face.strikethroughPosition() * scale - t / 2});
        }
    }
}

void TextLayoutBox::draw(DeviceContext& context, PointF origin, const Brush& brush,
                         bool clip) const {
    // The clip is the whole layout box, so overflowing lines are cut at its edges. The pop below
    // tests the same flag, which keeps the context's clips paired.
    if (clip)
        context.pushAxisAlignedClip(RectF::fromXYWH(origin.x, origin.y, maxWidth_, maxHeight_));
    BrushRenderer renderer(brush);
    draw(renderer, &context, origin);
    if (clip)
        context.popAxisAlignedClip();
}

} // namespace platform::render
