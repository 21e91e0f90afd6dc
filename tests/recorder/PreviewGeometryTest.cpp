// The webcam preview's size by mode and scale, its place by position, mask and margins, when the
// user may drag it, and the camera-fit key's target and animation steps.

#include "recorder/URPreviewGeometry.h"

#include <gtest/gtest.h>

namespace {

// Baseline for the tests below: video mode with a recorded screen and a 1920 x 1080 frame at the
// origin. Fields not set here keep the defaults of TRPreviewState, so a test sets each further one
// it depends on.
TRPreviewState video(int cw, int ch) {
    TRPreviewState s;
    s.videoMode = true;
    s.screenRecorded = true;
    s.cameraWidth = cw;
    s.cameraHeight = ch;
    s.frame = QRect(0, 0, 1920, 1080);
    return s;
}

TEST(PreviewGeometryTest, SizeByModeAndScale) {
    struct Case {
        const char* what;
        bool videoMode;
        int cw, ch, scale;
        bool fit;
        double dpi;
        QSize size;
    };
    // In project mode scale is ignored and the camera shrinks into a square box of 320 times the
    // dpi scale: 1920 x 1080 at 1.5 fits a box of 480 and gives 480 x 270. An unknown camera takes
    // the whole box. In video mode the scale counts in tenths from 0, and fitting overrides it:
    // 3840 x 2160 halves to fill the frame, while 1280 x 720 could grow by 1.5 but stays at 100 %.
    const Case cases[] = {
        {"project, large camera shrinks into 320", false, 1920, 1080, 9, false, 1.0, {320, 180}},
        {"project, small camera stays", false, 160, 120, 9, false, 1.0, {160, 120}},
        {"project at 144 dpi", false, 1920, 1080, 9, false, 1.5, {480, 270}},
        {"project, unknown camera", false, 0, 0, 9, false, 1.0, {320, 320}},
        {"video, scale 4 is 50 %", true, 1280, 720, 4, false, 1.0, {640, 360}},
        {"video, scale out of range is 100 %", true, 1280, 720, 12, false, 1.0, {1280, 720}},
        {"video, scale 0 is 10 %", true, 1280, 720, 0, false, 1.0, {128, 72}},
        {"video, fitted, capped at 100 %", true, 1280, 720, 0, true, 1.0, {1280, 720}},
        {"video, fitted into a smaller frame", true, 3840, 2160, 9, true, 1.0, {1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRPreviewState s = video(c.cw, c.ch);
        s.videoMode = c.videoMode;
        s.scale = c.scale;
        s.scaleToFit = c.fit;
        s.dpiScale = c.dpi;
        EXPECT_EQ(PreviewSize(s), c.size);
    }
}

TEST(PreviewGeometryTest, PlaceByPositionMaskAndMargins) {
    struct Case {
        const char* what;
        int position, mask;
        QSize size;
        QPoint at;
    };
    // The expected places use x + width and y + height as edges; QRect::right() and bottom() would
    // give one less.
    const QRect frame(100, 50, 1000, 600); // right 1100, bottom 650
    // A mask narrower than its window leaves equal bands that may overhang the margin: the 360 px
    // square in a 640 px high window has 140 px below it, so y is 650 - 640 - 5 + 140 = 145.
    const Case cases[] = {
        // The visible circle (diameter 360) stands 5 px from the top and right edges; the window
        // itself starts 140 px further left.
        {"circle top-right", 2, cmCircle, {640, 360}, {1100 - 640 + 135, 55}},
        {"rectangle top-left", 1, cmRectangle, {640, 360}, {105, 55}},
        {"rectangle bottom-left", 4, cmRectangle, {640, 360}, {105, 650 - 360 - 5}},
        {"square bottom-right", 5, cmSquare, {360, 640}, {1100 - 360 - 5, 650 - 640 + 135}},
        {"custom is centred", 0, cmRectangle, {640, 360}, {100 + 180, 50 + 120}},
        {"centre", 3, cmEllipse, {640, 360}, {280, 170}},
        {"unknown position stays", 7, cmRectangle, {640, 360}, {9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRPreviewState s = video(1280, 720);
        s.frame = frame;
        s.position = c.position;
        s.mask = c.mask;
        s.marginX = s.marginY = 5;
        // The last argument is where the preview stands now; no placed case lands on (9, 9), so
        // getting it back shows that the preview was left alone.
        EXPECT_EQ(PreviewPosition(s, c.size, QPoint(9, 9)), c.at);
    }
    TRPreviewState project = video(1280, 720);
    project.videoMode = false;
    EXPECT_EQ(PreviewPosition(project, {320, 180}, QPoint(9, 9)), QPoint(9, 9));
}

TEST(PreviewGeometryTest, OnlyAnUnplacedPreviewMayBeDragged) {
    TRPreviewState s = video(1280, 720);
    for (int position = 0; position <= 5; ++position) {
        s.position = position;
        EXPECT_EQ(PreviewCanMove(s), position == 0) << position;
    }
    // The position is still 5 after the loop, which forbids dragging in video mode, so each check
    // below passes only through the one flag it changes.
    s.screenRecorded = false;
    EXPECT_TRUE(PreviewCanMove(s));
    s.screenRecorded = true;
    s.videoMode = false;
    EXPECT_TRUE(PreviewCanMove(s));
}

TEST(PreviewGeometryTest, FitKeyCentresTheCameraNeverEnlargedAndAnimatesThere) {
    const TRPreviewState s = video(1280, 720);
    EXPECT_EQ(PreviewFitTarget(s), QRect(320, 180, 1280, 720));
    TRPreviewState small = s;
    // The width limits the scale to 640 / 1280 = 0.5; the 120 px of height left over are split
    // evenly, 60 above.
    small.frame = QRect(10, 20, 640, 480);
    EXPECT_EQ(PreviewFitTarget(small), QRect(10, 20 + 60, 640, 360));
    const QRect from(1500, 0, 320, 180), to(320, 180, 1280, 720);
    EXPECT_EQ(PreviewAnimationStep(from, to, 0), from);
    // Halfway, each of x, y, width and height is the mean of its two ends, such as (1500 + 320) /
    // 2 = 910.
    EXPECT_EQ(PreviewAnimationStep(from, to, 0.5), QRect(910, 90, 800, 450));
    EXPECT_EQ(PreviewAnimationStep(from, to, 1), to);
}

} // namespace
