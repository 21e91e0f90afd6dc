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
#include "objects/URPropPlacement.h"
#include "objects/kinds/URKindsRegistry.h"
#include "platform/render/Bitmap.h"
#include "platform/render/DeviceContext.h"

#include <QGuiApplication>
#include <QImage>
#include <QRect>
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

// Registers before the scene's project is made: a project takes its groups (its size among
// them) from the registry when it is constructed, and without them paints a 640 x 480 frame.
struct KindsRegistered {
    KindsRegistered() { RegisterKindsAndEffects(); }
};

class Scene : private KindsRegistered {
public:
    Scene() {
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

// Fails the run unless every object of the scene shows on its last frame: some pixel of the
// object's placement rectangle, looked at every 4th row and column, differs from the frame's
// corner, where no object lies.
inline void CheckEveryObjectShown(benchmark::State& state, Scene& scene) {
    const QImage& frame = scene.Target()->image();
    const QRgb empty = frame.pixel(0, 0);
    for (const auto& object : scene.Project().Objects()) {
        const auto* placement = object->Get<TRPropPlacement>(ptPlacement, true);
        const QSizeF size = placement->FSize;
        const QRect area = QRectF(QPointF(kWidth / 2.0, kHeight / 2.0) + placement->FPosition -
                                      QPointF(size.width() / 2, size.height() / 2),
                                  size)
                               .toRect() &
                           frame.rect();
        bool shown = false;
        for (int y = area.top(); y <= area.bottom() && !shown; y += 4)
            for (int x = area.left(); x <= area.right() && !shown; x += 4)
                shown = frame.pixel(x, y) != empty;
        if (!shown) {
            state.SkipWithError("an object does not show on the frame");
            return;
        }
    }
}

inline void ReportFrames(benchmark::State& state, int framesPerIteration = 1) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * framesPerIteration,
                                               benchmark::Counter::kIsRate);
}

} // namespace kindsbench
