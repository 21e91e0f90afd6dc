// Drawing annotations over a full-HD media frame, in frames per second: 200 pen strokes and 20
// numbered badges drawn by the group's DrawTo as an animated drawing is half way through (the
// partly drawn stroke and its dash pattern are rebuilt every frame), and the same drawing
// complete.
#include "bench/objects/KindsScene.h"
#include "objects/URPropDrawing.h"

#include <QImage>

using namespace platform::render;

namespace {

using kindsbench::kHeight;
using kindsbench::kWidth;
using kindsbench::ReportFrames;

TRDrawToolEditorArray Annotations() {
    TRDrawToolEditorArray tools;
    for (int i = 0; i < 200; ++i) {
        TRDrawToolEditor pen{dtPen, {}, 0x000000FF, 5, 1};
        const int x = 40 + (i % 20) * 92, y = 40 + (i / 20) * 100;
        for (int k = 0; k < 30; ++k)
            pen.Points.emplace_back(x + k * 2, y + ((k * 7) % 40));
        tools.push_back(std::move(pen));
    }
    for (int i = 0; i < 20; ++i)
        tools.push_back({dtNumbering, {{0, 0}, {100 + i * 85, 1000}}, 0x000000FF, 20, i + 1});
    return tools;
}

void Run(benchmark::State& state, bool half) {
    kindsbench::Scene scene;
    TRPropDrawing group;
    group.FTools = Annotations();
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 210, 220));
    const BitmapPtr frame = Bitmap::fromImage(picture);
    const std::int32_t drawTime = half ? group.DrawDuration() / 2 : DrawEverything;
    BitmapPtr out;
    for (auto _ : state)
        group.DrawTo(frame, drawTime, out);
    ReportFrames(state);
}

void BM_DrawTo_HalfDrawn(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_DrawTo_HalfDrawn)->Unit(benchmark::kMillisecond);

void BM_DrawTo_Complete(benchmark::State& state) {
    Run(state, false);
}
BENCHMARK(BM_DrawTo_Complete)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksOffscreen(argc, argv);
}
