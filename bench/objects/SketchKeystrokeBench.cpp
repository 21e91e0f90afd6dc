// Sketches and keystroke badges (without shadow or reflection) painted on a full-HD scene, in
// frames per second: ten sketches of corner brackets half drawn one bracket after another while
// the editor plays (the dashed strokes are rebuilt every frame), and ten keystroke badges
// (Ctrl + Shift + F5 in the classic style, with their captions), each bitmap rendered and
// composited per frame.
#include "bench/objects/KindsScene.h"
#include "core/UREditorServices.h"
#include "objects/URPropKeystroke.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropSketch.h"
#include "objects/kinds/URKeystroke.h"
#include "objects/kinds/URSketch.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRgb>
#include <QSizeF>

using namespace platform::render;

namespace {

using kindsbench::ReportFrames;

constexpr int kObjects = 10;

// Object `index` in a grid of five columns and two rows, relative to the frame centre.
QPointF Position(int index) {
    return {-720.0 + (index % 5) * 360, -270.0 + (index / 5) * 540};
}

// An editor that plays, so sketches follow their timing.
struct PlayingEditor : TREditorServices {
    TRProject* ActiveProject() const override { return nullptr; }
    void RepaintScene() override {}
    bool Playing() const override { return true; }
};

class Scene : public kindsbench::Scene {
public:
    Scene() { InstallEditorServices(&editor_); }
    ~Scene() { InstallEditorServices(nullptr); }

    template <class Kind> Kind& Add(TRObjectType type, int index, QSizeF size) {
        auto object = std::make_unique<Kind>(&Project(), type);
        object->SetTimeEnd(10000);
        auto* p = object->template Get<TRPropPlacement>(ptPlacement, true);
        p->FPosition = Position(index);
        p->FSize = size;
        // The drawing of the kind itself; shadows are measured with the other kinds.
        for (TRPropertyType off : {ptShadow, ptReflection})
            object->GetProperty(off, true)->SetChecked(false);
        return static_cast<Kind&>(*Project().AddObject(std::move(object)));
    }

private:
    PlayingEditor editor_;
};

constexpr QSizeF kSketchSize{320, 400};
constexpr QRgb kSketchColor = qRgb(255, 128, 0);

// Fails the run unless every sketch shows its first two brackets and not yet its last: four
// brackets, each two arms of 0.25 x 320 = 80 px, drawn one after another, half of them at
// 500 ms. Looked at mid-arm on the 12 px strokes: the top edge of the top-left bracket and the
// right edge of the top-right one in the sketch's colour, the left edge of the bottom-left one
// still the background of the frame's corner.
void CheckHalfDrawnBrackets(benchmark::State& state, const kindsbench::Scene& scene) {
    const QImage& frame = scene.Target()->image();
    const QRgb empty = frame.pixel(0, 0);
    for (int i = 0; i < kObjects; ++i) {
        const QPoint corner = (QPointF(kindsbench::kWidth / 2.0, kindsbench::kHeight / 2.0) +
                               Position(i) - QPointF(kSketchSize.width(), kSketchSize.height()) / 2)
                                  .toPoint();
        if (frame.pixel(corner + QPoint(40, 0)) != kSketchColor ||
            frame.pixel(corner + QPoint(320, 40)) != kSketchColor) {
            state.SkipWithError("a drawn bracket does not show in the sketch's colour");
            return;
        }
        if (frame.pixel(corner + QPoint(0, 360)) != empty) {
            state.SkipWithError("a bracket not yet drawn shows");
            return;
        }
    }
}

void BM_Frame_TenSketches(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < kObjects; ++i) {
        auto* k = scene.Add<TRSketch>(otSketch, i, kSketchSize).Get<TRPropSketch>(ptSketch, true);
        k->FShapeName = "Rectangle CB";
        k->FRoundness = 0.25f; // the arms' length, a quarter of the narrower side
        k->FThickness = 12;
        k->FColors = {{TColor(0x0080FF), 0, 1}}; // kSketchColor, stored as 0x00BBGGRR
        k->FDrawTime = 1000;                     // half of it at 500 ms
    }
    for (auto _ : state)
        scene.Paint();
    CheckHalfDrawnBrackets(state, scene);
    ReportFrames(state);
}

void BM_Frame_TenKeystrokeBadges(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < kObjects; ++i) {
        auto* k = scene.Add<TRKeystroke>(otKeystroke, i, {340, 120})
                      .Get<TRPropKeystroke>(ptKeystroke, true);
        k->FKeys = {6, 116, 0, {}};
        k->FStyle = "Classic";
    }
    for (auto _ : state)
        scene.Paint();
    kindsbench::CheckEveryObjectShown(state, scene);
    ReportFrames(state);
}

} // namespace

BENCHMARK(BM_Frame_TenSketches)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame_TenKeystrokeBadges)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return RunBenchmarksOffscreen(argc, argv);
}
