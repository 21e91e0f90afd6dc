// The text layer against plain QPainter on the same paragraph: laying it out, drawing it as
// glyph outlines through the device context (what the letter-by-letter renderers do), and
// asking for glyph outlines with and without the per-face cache; and the letter-by-letter
// text renderer drawing or, in erase mode, gathering 222 letters.
#include "bench/support/OffscreenMain.h"
#include "graphics/URCustomText.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/Text.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <benchmark/benchmark.h>

using namespace platform::render;

namespace {

constexpr float kWidth = 800, kHeight = 600, kSize = 18;

QString paragraph() {
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("The quick brown fox jumps over the lazy dog, then rests a while. ");
    return text;
}

TextFormatPtr format() {
    return TextFormat::create({QStringLiteral("DejaVu Sans"), 400, FontStyle::Normal, kSize});
}

// Fails the run unless `layout` wrapped `text` into more than one line and lost none of it.
void checkWrapped(benchmark::State& state, const TextLayoutBox& layout, const QString& text) {
    const std::vector<LineMetrics> lines = layout.lineMetrics();
    int characters = 0;
    for (const LineMetrics& line : lines)
        characters += line.length;
    if (lines.size() < 2 || characters != text.size())
        state.SkipWithError("the text was not wrapped whole into lines");
}

// Fails the run unless black ink covers part of `picture`, white elsewhere (a paragraph's
// letters cover about a tenth of it).
void checkInked(benchmark::State& state, const QImage& picture) {
    int64_t inked = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            inked += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
    const int64_t all = int64_t(picture.width()) * picture.height();
    if (inked == 0 || inked > all / 2)
        state.SkipWithError("the letters were not drawn");
}

void BM_LayOutParagraph(benchmark::State& state) {
    const QString text = paragraph();
    const TextFormatPtr f = format();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextLayoutBox::create(text, f, kWidth, kHeight));
    checkWrapped(state, *TextLayoutBox::create(text, f, kWidth, kHeight), text);
    state.SetItemsProcessed(state.iterations() * text.size());
    state.SetLabel("characters/s");
}

// A caption-like text of many short lines laid out and asked where each line's ends lie, as the
// caption's bands are; the time per line should not grow with the number of lines (compare
// 1,000 with 10,000 lines).
void BM_LayOutLines(benchmark::State& state) {
    QString text;
    for (int i = 0; i < state.range(0); ++i)
        text += QString::number(i) + QStringLiteral("\r\n"); // short: all within one layout
    const TextFormatPtr f = format();
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto layout = TextLayoutBox::create(text, f, kWidth, kHeight);
        int position = 0;
        lines = 0;
        for (const LineMetrics& line : layout->lineMetrics()) {
            benchmark::DoNotOptimize(layout->hitTestTextPosition(position));
            position += line.length;
            ++lines;
        }
    }
    if (lines < std::size_t(state.range(0)))
        state.SkipWithError("the layout has fewer lines than the text");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("lines/s");
}
BENCHMARK(BM_LayOutLines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The text wrapped into a box, time and again, counted in characters.
void LayOutWrapped(benchmark::State& state, const QString& text) {
    const TextFormatPtr f = format();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextLayoutBox::create(text, f, kWidth, kHeight));
    checkWrapped(state, *TextLayoutBox::create(text, f, kWidth, kHeight), text);
    state.SetItemsProcessed(state.iterations() * text.size());
    state.SetLabel("characters/s");
}

// One word of n letters wrapped into a box: the time per letter should not grow with the word
// (compare 12,500 with 100,000).
void BM_LayOutOneLongWord(benchmark::State& state) {
    LayOutWrapped(state, QString(qsizetype(state.range(0)), QChar('a')));
}
BENCHMARK(BM_LayOutOneLongWord)->Arg(12500)->Arg(100000)->Unit(benchmark::kMillisecond);

// Words of four letters joined by no-break spaces (U+00A0, U+202F, U+2007 in turn) into one run
// of n characters, wrapped into a box: the run is one long word, and the time per character
// should not grow with it (compare 12,500 with 100,000).
void BM_LayOutNoBreakSpaces(benchmark::State& state) {
    const QChar joiners[] = {QChar(0x00A0), QChar(0x202F), QChar(0x2007)};
    QString text;
    for (int word = 0; text.size() < state.range(0); ++word)
        text += QStringLiteral("xxxx") + joiners[word % 3];
    text.truncate(qsizetype(state.range(0)));
    LayOutWrapped(state, text);
}
BENCHMARK(BM_LayOutNoBreakSpaces)->Arg(12500)->Arg(100000)->Unit(benchmark::kMillisecond);

// The paragraph laid out by Qt into lines of the box's width.
void qtLayOut(QTextLayout& layout) {
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(kWidth);
    layout.endLayout();
}

void BM_QtLayOutParagraph(benchmark::State& state) {
    const QString text = paragraph();
    for (auto _ : state) {
        QTextLayout layout(text, format()->font());
        qtLayOut(layout);
        benchmark::DoNotOptimize(layout.lineCount());
    }
    QTextLayout layout(text, format()->font());
    qtLayOut(layout);
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    if (layout.lineCount() < 2 || last.textStart() + last.textLength() != text.size())
        state.SkipWithError("the text was not wrapped whole into lines");
    state.SetItemsProcessed(state.iterations() * text.size());
    state.SetLabel("characters/s");
}

void BM_DrawParagraph(benchmark::State& state) {
    auto context = DeviceContext::create(Factory::create());
    auto target = Bitmap::create({static_cast<uint32_t>(kWidth), static_cast<uint32_t>(kHeight)},
                                 {.options = BitmapOptions::Target});
    context->setTarget(target);
    auto brush = SolidColorBrush::create({0, 0, 0, 1});
    auto layout = TextLayoutBox::create(paragraph(), format(), kWidth, kHeight);
    for (auto _ : state) {
        context->beginDraw();
        context->clear({1, 1, 1, 1});
        context->drawTextLayout({0, 0}, *layout, *brush);
        context->endDraw();
    }
    checkInked(state, target->image());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames/s");
}

void BM_QtDrawParagraph(benchmark::State& state) {
    QImage image(static_cast<int>(kWidth), static_cast<int>(kHeight),
                 QImage::Format_ARGB32_Premultiplied);
    const QString text = paragraph();
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(format()->font());
        painter.drawText(QRectF(0, 0, kWidth, kHeight), Qt::TextWordWrap, text);
    }
    checkInked(state, image);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames/s");
}

// The glyphs of the paragraph, as the renderers ask for them one letter at a time.
void BM_GlyphOutlinesCached(benchmark::State& state) {
    struct Collect : TextRenderer {
        std::vector<GlyphRun> runs;
        void drawGlyphRun(DeviceContext*, PointF, const GlyphRun& run,
                          const GlyphRunDescription&) override {
            runs.push_back(run);
        }
        void drawUnderline(DeviceContext*, PointF, const TextDecoration&) override {}
        void drawStrikethrough(DeviceContext*, PointF, const TextDecoration&) override {}
    } collect;
    TextLayoutBox::create(paragraph(), format(), kWidth, kHeight)->draw(collect, nullptr, {});
    int64_t glyphs = 0;
    for (auto _ : state)
        for (const GlyphRun& run : collect.runs)
            for (std::size_t i = 0; i < run.glyphIndices.size(); ++i, ++glyphs)
                benchmark::DoNotOptimize(run.fontFace->glyphRunOutline(
                    run.emSize, std::span(run.glyphIndices).subspan(i, 1),
                    std::span(run.glyphAdvances).subspan(i, 1), {}, false));
    // The first letter, a T, has an outline.
    const GlyphRun& first = collect.runs.at(0);
    const GeometryPtr t =
        first.fontFace->glyphRunOutline(first.emSize, std::span(first.glyphIndices).subspan(0, 1),
                                        std::span(first.glyphAdvances).subspan(0, 1), {}, false);
    if (!t || t->path().isEmpty())
        state.SkipWithError("the glyph outlines are empty");
    state.SetItemsProcessed(glyphs);
    state.SetLabel("glyph outlines/s");
}

void BM_QtGlyphOutlinesUncached(benchmark::State& state) {
    QTextLayout layout(paragraph(), format()->font());
    qtLayOut(layout);
    const QList<QGlyphRun> runs = layout.glyphRuns();
    int64_t glyphs = 0;
    for (auto _ : state)
        for (const QGlyphRun& run : runs) {
            const QRawFont font = run.rawFont();
            for (quint32 glyph : run.glyphIndexes()) {
                benchmark::DoNotOptimize(font.pathForGlyph(glyph));
                ++glyphs;
            }
        }
    // The first letter, a T, has an outline.
    if (runs.isEmpty() || runs[0].rawFont().pathForGlyph(runs[0].glyphIndexes().at(0)).isEmpty())
        state.SkipWithError("the glyph outlines are empty");
    state.SetItemsProcessed(glyphs);
    state.SetLabel("glyph outlines/s");
}

// The letter-by-letter renderer over 222 letters (three times the sentence), filling them
// and, in erase mode, gathering their outlines for the object to cut with.
void runLetterRenderer(benchmark::State& state, bool erase) {
    auto context = DeviceContext::create(Factory::create());
    auto target = Bitmap::create({static_cast<uint32_t>(kWidth), static_cast<uint32_t>(kHeight)},
                                 {.options = BitmapOptions::Target});
    context->setTarget(target);
    QString text;
    for (int i = 0; i < 3; ++i)
        text += QStringLiteral("The quick brown fox jumps over the lazy dog, then rests a while. ");
    text.truncate(222);
    auto layout = TextLayoutBox::create(text, format(), kWidth, kHeight);
    GeometryPtr gathered;
    for (auto _ : state) {
        TRCustomTextRenderer renderer;
        renderer.FillBrush = SolidColorBrush::create({0, 0, 0, 1});
        renderer.PathRect = renderer.destRect = RectF::fromXYWH(0, 0, kWidth, kHeight);
        renderer.letter_height = kSize;
        renderer.m_Erase = erase;
        context->beginDraw();
        context->clear({1, 1, 1, 1});
        layout->draw(renderer, context.get(), {});
        context->endDraw();
        benchmark::DoNotOptimize(renderer.m_Geometry);
        gathered = renderer.m_Geometry;
    }
    // Erasing gathers the letters' outlines; filling inks them.
    if (erase && (!gathered || gathered->path().isEmpty()))
        state.SkipWithError("no letter outline was gathered");
    if (!erase)
        checkInked(state, target->image());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("paints/s");
}

void BM_LettersFilled(benchmark::State& state) {
    runLetterRenderer(state, false);
}

void BM_LettersErased(benchmark::State& state) {
    runLetterRenderer(state, true);
}

} // namespace

BENCHMARK(BM_LettersFilled)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LettersErased)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutParagraph);
BENCHMARK(BM_QtLayOutParagraph);
BENCHMARK(BM_DrawParagraph)->UseRealTime();
BENCHMARK(BM_QtDrawParagraph)->UseRealTime();
BENCHMARK(BM_GlyphOutlinesCached);
BENCHMARK(BM_QtGlyphOutlinesUncached);

int main(int argc, char** argv) {
    return RunBenchmarksOffscreen(argc, argv);
}
