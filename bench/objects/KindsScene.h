// What the benchmarks of the drawable kinds share: a full-HD project with every kind and custom
// effect registered, painted whole into a target bitmap, the frame rate reported, and the run
// of the benchmarks on Qt's offscreen platform (bench/support/OffscreenMain.h).
#pragma once

#include "bench/support/OffscreenMain.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "graphics/URCustomEffects.h"
#include "graphics/URDX12Base.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "platform/render/Bitmap.h"
#include "platform/render/DeviceContext.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace kindsbench {

constexpr int kWidth = 1920, kHeight = 1080;

// The default settings, every object kind, the 2-D device and the program's own effects.
inline void RegisterKindsAndEffects() {
    SetDefaultSettings(SettingsRecord);
    RegisterEngineKinds();
    RegisterDrawableKinds();
    InitDX();
    for (const TRCustomEffectRegistration& r : CustomEffectRegistrations())
        r.registerEffect();
}

class Scene {
public:
    Scene() {
        RegisterKindsAndEffects();
        project_.SetProjectSize(kWidth, kHeight);
        target_ = platform::render::Bitmap::create({kWidth, kHeight},
                                                   {platform::render::AlphaMode::Premultiplied, 96,
                                                    96, platform::render::BitmapOptions::Target});
    }

    // The whole project frame at 500 ms.
    void Paint() {
        D2DContext->setTarget(target_);
        D2DContext->beginDraw();
        D2DContext->setTransform(
            platform::render::Matrix3x2::translation(kWidth / 2.0f, kHeight / 2.0f));
        project_.PaintOnVideo(500, 0);
        D2DContext->endDraw();
    }

    TRProject& Project() { return project_; }
    const platform::render::BitmapPtr& Target() const { return target_; }

private:
    TRProject project_;
    platform::render::BitmapPtr target_;
};

inline void ReportFrames(benchmark::State& state, int framesPerIteration = 1) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * framesPerIteration,
                                               benchmark::Counter::kIsRate);
}

} // namespace kindsbench
