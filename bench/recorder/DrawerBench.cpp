// Repainting what the user drew on the screen: 120 objects of every tool with two erasers on a
// 1920 x 1080 layer, whole and clipped to the part one pen movement changed. The frame repaints
// on every mouse move, so a repaint must stay far below a 60-fps slot.
#include "bench/support/OffscreenMain.h"
#include "recorder/URDrawer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int Width = 1920, Height = 1080;
const TRDrawTool Tools[] = {dtLine, dtArrow,       dtRectangle, dtEllipse, dtPen,
                            dtPen,  dtHighlighter, dtNumbering, dtLine,    dtPen};

TSettingsRecord& Settings() {
    static TSettingsRecord settings = [] {
        TSettingsRecord s{};
        SetDefaultSettings(s);
        return s;
    }();
    return settings;
}

void Stroke(TRDrawer& drawer, TRDrawTool tool, int i) {
    Settings().DrawTool = tool;
    const int x = (i * 151) % (Width - 300), y = (i * 97) % (Height - 200);
    drawer.MouseDown(true, x, y);
    for (int step = 1; step <= 40; ++step)
        drawer.MouseMove(x + step * 6, y + (step * step) % 180);
    drawer.MouseUp();
}

TRDrawer& Drawing() {
    static TRDrawer drawer = [] {
        TRDrawer d(Settings());
        for (int i = 0; i < 120; ++i) {
            Stroke(d, Tools[i % std::size(Tools)], i);
            if (i == 40 || i == 80)
                Stroke(d, dtErase, i);
        }
        return d;
    }();
    return drawer;
}

void Repaint(benchmark::State& state, QRect part) {
    TRDrawer& drawer = Drawing();
    QImage layer(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&layer);
        painter.setClipRect(part);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(part, QColor(0, 0, 0, 1));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        drawer.DrawTo(&painter, 0, 0);
    }
    // The strokes cross the part: some of its pixels hold more than the nearly clear fill.
    int drawn = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            drawn += qAlpha(layer.pixel(x, y)) > 1 ? 1 : 0;
    if (drawn == 0)
        state.SkipWithError("nothing drawn landed in the part");
    state.counters["drawn_px"] = drawn;
    state.counters["px/s"] = benchmark::Counter(double(part.width()) * part.height(),
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DrawerWholeLayer(benchmark::State& state) {
    Repaint(state, QRect(0, 0, Width, Height));
}
void BM_DrawerPenMovePart(benchmark::State& state) {
    Repaint(state, QRect(900, 500, 40, 40));
}

BENCHMARK(BM_DrawerWholeLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawerPenMovePart)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksOffscreen(argc, argv);
}
