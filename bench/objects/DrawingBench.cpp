// Drawing annotations over a full-HD media frame, in frames per second: 200 pen strokes and 20
// numbered badges drawn by the group's DrawTo as an animated drawing is half way through (the
// partly drawn stroke and its dash pattern are rebuilt every frame), and the same drawing
// complete; and one long pen stroke opened, painted and saved.
#include "bench/objects/KindsScene.h"
#include "core/URXmlValues.h"
#include "objects/URPropDrawing.h"

#include <QDomDocument>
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

// One pen stroke of n points opened from its XML, painted whole and saved again: the time per
// point should not grow with the points (compare 20,000 with 200,000).
void BM_PenOpenPaintSave(benchmark::State& state) {
    kindsbench::Scene scene;
    QDomDocument document = XmlNewDocument(QStringLiteral("Root"), QChar('.'));
    {
        TRPropDrawing written;
        TRDrawToolEditor pen{dtPen, {}, 0x000000FF, 5, 1};
        for (std::int64_t k = 0; k < state.range(0); ++k)
            pen.Points.emplace_back(int(k % 1900), int((k * 7) % 1000));
        written.FTools.push_back(std::move(pen));
        written.SaveToXML(document.documentElement());
    }
    const QDomElement element = document.documentElement().firstChildElement();
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 210, 220));
    const BitmapPtr frame = Bitmap::fromImage(picture);
    BitmapPtr out;
    for (auto _ : state) {
        TRPropDrawing group;
        group.OpenFromXML(element, false);
        group.DrawTo(frame, DrawEverything, out);
        QDomDocument saved = XmlNewDocument(QStringLiteral("Root"), QChar('.'));
        group.SaveToXML(saved.documentElement());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("points/s");
}
BENCHMARK(BM_PenOpenPaintSave)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksOffscreen(argc, argv);
}
