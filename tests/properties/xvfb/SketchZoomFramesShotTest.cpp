// The sketch, zoom-source and progress-bar frames expanded in the dark style on the X server:
// compared with golden images that were looked at.
#include "core/IKAnimation.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "graphics/URDX12Base.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropProgressBar.h"
#include "objects/URPropSketch.h"
#include "objects/URPropZoomSource.h"
#include "properties/ui/UFramePropProgressBar.h"
#include "properties/ui/UFramePropSketch.h"
#include "properties/ui/UFramePropZoomSource.h"
#include "properties/ui/URShapeImageLists.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/StyleScope.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

void Shoot(TFramePropBase& frame, TRObject* object, TRPropBase* group, const char* name) {
    group->SetExpanded(true);
    frame.ShowProperties(object, group);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    WaitForAnimations(); // the editors' slides end
    ExpectGolden(RenderWidget(frame, 1), QString::fromUtf8(kTestsSourceDir) + "/properties/golden",
                 name);
}

TEST(SketchZoomFramesShotTest, TheFramesExpanded) {
    SetDefaultSettings(SettingsRecord);
    RegisterEngineKinds();
    InitDX();
    StyleScope style;
    CreateShapeIcons();
    TRProject project;
    {
        TRPropSketch sketch;
        sketch.FShapeName = "Rectangle CB";
        sketch.FRoundness = 0.3f;
        sketch.FBrushStyle = brsGradientLinear;
        sketch.FColors.SetColor(1, 0xFF8000, 1, 1);
        sketch.FLoop = true;
        TFramePropSketch frame;
        frame.Init();
        Shoot(frame, &project, &sketch, "sketch_frame.png");
    }
    {
        TRPropZoomSource source;
        source.FZoom = 3;
        source.FCenterX = 0.5f;
        source.FCenterY = -0.5f;
        source.FRotation = 30;
        TFramePropZoomSource frame;
        frame.Init();
        Shoot(frame, &project, &source, "zoom_source_frame.png");
    }
    {
        auto* bar = project.Get<TRPropProgressBar>(ptProgressBar, true);
        bar->SetChecked(true);
        bar->FBrushStyle = brsGradientRadial;
        TFramePropProgressBar frame;
        frame.Init();
        Shoot(frame, &project, bar, "progress_bar_frame.png");
    }
    ShapeImageLists() = {};
}

} // namespace
