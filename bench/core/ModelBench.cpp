// Easing evaluation and the per-frame reading of interpolated groups: each painted frame sets
// the time of every object and reads its placement in the middle of a keyframe animation.

#include "core/UREasing.h"
#include "core/URObject.h"
#include "core/URSettings.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropPlacement.h"

#include <QPointF>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

void BM_Ease(benchmark::State& state) {
    const int curve = static_cast<int>(state.range(0));
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i <= 1000; ++i)
            sum += Ease(i / 1000.0, curve, 0.0, 1.0);
        benchmark::DoNotOptimize(sum);
    }
    // Every curve runs from the start value to the end value (the exponential ones within the
    // thousandth they are offset by).
    if (std::abs(Ease(0, curve, 0.0, 1.0)) > 0.01 || std::abs(Ease(1, curve, 0.0, 1.0) - 1) > 0.01)
        state.SkipWithError("the curve does not run from 0 to 1");
    state.SetItemsProcessed(state.iterations() * 1001);
}
BENCHMARK(BM_Ease)->DenseRange(0, EaseCurveCount - 1);

// One frame = every object gets the time and gives its interpolated placement.
void BM_InterpolatedPlacementFrame(benchmark::State& state) {
    SetDefaultSettings(SettingsRecord);
    RegisterEngineKinds();
    const auto count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<TRObject>> objects;
    for (int i = 0; i < count; ++i) {
        auto object = std::make_unique<TRObject>(nullptr, otShape);
        object->SetTimeEnd(60000);
        object->AddNewTransformation(30000);
        TRTransformation& keyframe = object->TransformationAt(1);
        keyframe.AnimateDuration = 30000;
        keyframe.Ease = ecCubicInOut;
        keyframe.Properties->Get<TRPropPlacement>(ptPlacement)->FPosition = QPointF(i, -i);
        objects.push_back(std::move(object));
    }
    const QPointF from = objects.back()->Get<TRPropPlacement>(ptPlacement, true)->FPosition;
    std::int32_t time = 0;
    for (auto _ : state) {
        time = (time + 33) % 30000;
        for (const auto& object : objects) {
            object->SetTimePosition(time);
            benchmark::DoNotOptimize(object->GetProperty(ptPlacement));
        }
    }
    // The last object is on its way from its first placement to (count - 1, 1 - count), as far
    // as the curve has come at the last time set.
    const QPointF to(count - 1, 1 - count);
    const QPointF expected = from + (to - from) * Ease(time / 30000.0, ecCubicInOut, 0.0, 1.0);
    const QPointF got = objects.back()->Get<TRPropPlacement>(ptPlacement)->FPosition;
    if (std::abs(got.x() - expected.x()) > 1e-3 || std::abs(got.y() - expected.y()) > 1e-3)
        state.SkipWithError("the placement read is not the interpolated one");
    // The time column is microseconds per frame.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpolatedPlacementFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
