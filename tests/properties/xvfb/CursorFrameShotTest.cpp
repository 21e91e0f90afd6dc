// The frame of a screen recording's pointer in the dark style on the X server: every sub-panel
// open, the magnifier chosen (zoom in the opacity's place) and a rippling left click (its colour
// and opacity greyed), compared with a golden image that was looked at.
#include "core/URProject.h"
#include "core/URSettings.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropCursor.h"
#include "properties/ui/UFramePropBase.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/StyleScope.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(CursorFrameShotTest, EverySubPanelOpen) {
    SetDefaultSettings(SettingsRecord);
    RegisterEngineKinds();
    RegisterPropertyFrames();
    StyleScope style;
    TRProject project;
    std::unique_ptr<TRObject> recording = CreateObjectOfType(&project, otScreenRecorder);
    TRPropCursor cursor;
    cursor.SetChecked(true);
    cursor.SetExpanded(true);
    cursor.FScaleCursor = 150;
    cursor.FCEChecked = cursor.FLSChecked = true;
    cursor.FCEId = 1;
    cursor.FLEId = 1;
    cursor.FCEExpanded = cursor.FLEExpanded = cursor.FLSExpanded = true;
    cursor.FREExpanded = cursor.FRSExpanded = true;
    std::unique_ptr<TFramePropBase> frame(CreatePropertyFrame(ptCursor, nullptr));
    ASSERT_TRUE(frame);
    frame->ShowProperties(recording.get(), &cursor);
    frame->setAttribute(Qt::WA_ShowWithoutActivating);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    WaitForAnimations(); // the editors' slides to their values end
    const QString folder = QString::fromUtf8(kTestsSourceDir) + "/properties/golden";
    ExpectGolden(RenderWidget(*frame, 1.0), folder, "cursor_frame.png");
}

} // namespace
