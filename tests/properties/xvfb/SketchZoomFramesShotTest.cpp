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
#include "tests/properties/xvfb/FrameShot.h"
#include "tests/support/StyleScope.h"

#include <gtest/gtest.h>

namespace {

// Three frames are shot in turn, each in its own block so that it is destroyed before the next is
// built. The graphics are initialised and the shape icons created first, and the icon lists, which
// are global, are emptied once the last frame is gone.
TEST(SketchZoomFramesShotTest, TheFramesExpanded) {
    SetDefaultSettings(SettingsRecord);
    RegisterEngineKinds();
    InitDX();
    StyleScope style;
    CreateShapeIcons();
    TRProject project;
    {
        // The group is a local declared before its frame, so it outlives it; the project serves
        // just as the object to show.
        TRPropSketch sketch;
        sketch.FShapeName = "Rectangle CB";
        sketch.FRoundness = 0.3f;
        sketch.FBrushStyle = brsGradientLinear;
        sketch.FColors.SetColor(1, 0xFF8000, 1, 1);
        sketch.FLoop = true;
        TFramePropSketch frame;
        Shoot(frame, &project, &sketch, "sketch_frame.png");
    }
    {
        TRPropZoomSource source;
        source.FZoom = 3;
        source.FCenterX = 0.5f;
        source.FCenterY = -0.5f;
        source.FRotation = 30;
        TFramePropZoomSource frame;
        Shoot(frame, &project, &source, "zoom_source_frame.png");
    }
    {
        // Unlike the two groups above, this one is taken from the project, which keeps it after
        // the block ends.
        auto* bar = project.Get<TRPropProgressBar>(ptProgressBar, true);
        bar->SetChecked(true);
        bar->FBrushStyle = brsGradientRadial;
        TFramePropProgressBar frame;
        Shoot(frame, &project, bar, "progress_bar_frame.png");
    }
    ShapeImageLists() = {};
}

} // namespace
