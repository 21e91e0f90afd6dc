// The editor's canvas painting a 1920 x 1080 project of 20 shapes and texts (without shadows
// and reflections, whose cost the kinds' benchmark shows), one of them turned and selected with
// its handles, in frames per second: fitted at half size into a 960 x 540 canvas and at full
// size, and the same canvases with an empty project (the canvas's own work). Each frame is the
// whole paint: checkerboard, the project into the kept intermediate bitmap, hover outline,
// handles, and the bitmap onto the control.
#include "bench/editor/EditorBenchMain.h"
#include "bench/support/PixelCheck.h"
#include "core/URProject.h"
#include "editor/ui/URScene.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropText.h"

#include <QImage>
#include <benchmark/benchmark.h>

namespace {

constexpr int kObjects = 20;

std::unique_ptr<TRProject> BusyProject(int objects) {
    auto project = std::make_unique<TRProject>();
    project->SetProjectSize(1920, 1080);
    project->SetTimeEnd(10000);
    for (int i = 0; i < objects; ++i) {
        TRObject* object =
            project->AddObject(CreateObjectOfType(project.get(), i % 4 == 3 ? otText : otShape));
        object->SetTimeEnd(10000);
        // The objects' own effects are measured with the kinds; here the canvas's work counts.
        for (TRPropertyType off : {ptShadow, ptReflection})
            object->GetProperty(off, true)->SetChecked(false);
        auto* p = object->Get<TRPropPlacement>(ptPlacement, true);
        p->FPosition = QPointF(-760 + (i % 5) * 380, -400 + (i / 5) * 260);
        p->FSize = QSizeF(300, 180);
        if (auto* text = object->Get<TRPropText>(ptText, true))
            text->FText = QStringLiteral("Title %1").arg(i);
    }
    if (objects > 7) {
        TRObject* selected = project->Objects()[7].get();
        selected->Get<TRPropPlacement>(ptPlacement, true)->FRotationZ = 15;
        project->SelectedObject = selected;
        project->MouseOverObject = project->Objects()[3].get();
    }
    project->SetTimePosition(1000);
    return project;
}

// The canvas's pixel at `at` in the project (its centre at the canvas's) shown at `scale`.
QRgb ProjectPixel(const QImage& frame, QPointF at, float scale) {
    const QPointF pixel = QPointF(frame.width(), frame.height()) / 2 + at * scale;
    return frame.pixel(int(pixel.x()), int(pixel.y()));
}

void BM_CanvasPaint(benchmark::State& state) {
    const float scale = float(state.range(0)) / 100;
    auto project = BusyProject(int(state.range(1)));
    project->InterfaceOptions.DesignScale = scale;
    TRScene canvas(nullptr);
    canvas.resize(int(1920 * scale), int(1080 * scale));
    canvas.SetProject(project.get());
    QImage frame(canvas.size(), QImage::Format_RGB32);
    canvas.render(&frame); // the first paint makes the bitmaps and the objects' caches
    for (auto _ : state) {
        canvas.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    // The first shape's middle: its white fill, or the black project where there is none.
    const QRgb middle = ProjectPixel(frame, QPointF(-760, -400), scale);
    if (!NearColour(middle, project->Objects().empty() ? qRgb(0, 0, 0) : qRgb(255, 255, 255)))
        state.SkipWithError("the canvas does not show the project");
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The empty project's canvas painted with the zoom going back and forth between two scales in
// percent, so that every paint paints the checkerboard afresh: what a change of the view costs.
// 100 and 50 put every cell on whole pixels; 99 and 49 do not.
void BM_CanvasViewChange(benchmark::State& state) {
    auto project = BusyProject(0);
    TRScene canvas(nullptr);
    canvas.resize(1920, 1080);
    canvas.SetProject(project.get());
    QImage frame(canvas.size(), QImage::Format_RGB32);
    const float scales[] = {float(state.range(0)) / 100, float(state.range(1)) / 100};
    int paints = 0;
    for (auto _ : state) {
        project->InterfaceOptions.DesignScale = scales[paints++ % 2];
        canvas.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    // The empty project's black in the middle.
    if (!NearColour(frame.pixel(frame.width() / 2, frame.height() / 2), qRgb(0, 0, 0)))
        state.SkipWithError("the canvas does not show the project");
}

} // namespace

BENCHMARK(BM_CanvasViewChange)
    ->Args({100, 50})
    ->Args({99, 49})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: the zoom in percent and the number of objects (0: the canvas's own work alone).
BENCHMARK(BM_CanvasPaint)
    ->Args({50, kObjects})
    ->Args({100, kObjects})
    ->Args({50, 0})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return RunEditorBenchmarks(argc, argv);
}
