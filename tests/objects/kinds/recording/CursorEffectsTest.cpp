// The cursor group's effects: when each pass draws, the values the lenses and the ripple get,
// the rings and the highlight filled on the target, the pointer scale between keyframes, and a
// small recording painted at several times with its key pixels worked out by hand.
#include "core/URProject.h"
#include "graphics/URCursorEffects.h"
#include "objects/URPropCursor.h"
#include "objects/kinds/URImage.h"
#include "tests/objects/kinds/KindsTestSupport.h"
#include "tests/objects/kinds/recording/RecordingFiles.h"

#include <QDomDocument>

using namespace platform::render;

namespace {

constexpr std::uint32_t LeftUp = 2, RightUp = 8;

class CursorEffects : public KindsTest {
protected:
    // A 100 x 80 target of opaque black, drawn on by `draw` through the scene's context.
    QImage Overlay(const std::function<void()>& draw) {
        const BitmapPtr target =
            Bitmap::create({100, 80}, {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
        D2DContext->setTarget(target);
        D2DContext->beginDraw();
        D2DContext->clear({0, 0, 0, 1});
        draw();
        EXPECT_TRUE(D2DContext->endDraw());
        D2DContext->setTarget(nullptr);
        return target->image();
    }
    BitmapPtr picture_ = SolidPicture(100, 80, Qt::black);
};

// The effect a distortion pass wrapped the picture in, or null when it came back unchanged.
std::shared_ptr<Effect> Wrapped(const ImagePtr& result, const ImagePtr& input) {
    return result == input ? nullptr : std::dynamic_pointer_cast<Effect>(result);
}

TEST_F(CursorEffects, EachPassActsOnlyForItsKinds) {
    struct Case {
        const char* why;
        std::function<void(TRPropCursor&)> set;
        bool pointer; // the cursor effect, else the left click
        int time;
        bool wraps;
    };
    const auto lens = [](int id) {
        return [id](TRPropCursor& c) { c.FCEChecked = true, c.FCEId = id; };
    };
    const auto ripple = [](TRPropCursor& c) { c.FLEId = 1; };
    const Case cases[] = {
        {"highlight", lens(0), true, 0, false},
        {"magnify", lens(1), true, 0, true},
        {"fish-eye", lens(2), true, 0, true},
        {"unknown kind", lens(3), true, 0, false},
        {"cursor effect off", [](TRPropCursor& c) { c.FCEId = 1; }, true, 0, false},
        {"group off", [&](TRPropCursor& c) { lens(1)(c), c.SetChecked(false); }, true, 0, false},
        {"rings", [](TRPropCursor&) {}, false, 100, false},
        {"ripple at the click", ripple, false, 0, true},
        {"ripple D ms after", ripple, false, 300, true},
        {"ripple D + 1 ms after", ripple, false, 301, false},
        {"ripple before the click", ripple, false, -1, false},
        {"ripple of no duration", [&](TRPropCursor& c) { ripple(c), c.FLEDuration = 0; }, false, 0,
         false},
        {"ripple of a negative duration", [&](TRPropCursor& c) { ripple(c), c.FLEDuration = -300; },
         false, -10, false},
        {"left effect off", [&](TRPropCursor& c) { ripple(c), c.FLEChecked = false; }, false, 10,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        TRPropCursor cursor;
        k.set(cursor);
        const ImagePtr out = k.pointer ? cursor.DrawCursorEffect(picture_, 1, 1, 40, 30)
                                       : cursor.DrawLeftClickEffect(picture_, 1, 1, 40, 30, k.time);
        EXPECT_EQ(Wrapped(out, picture_) != nullptr, k.wraps);
        // The overlay pass of every case above draws nothing but a ring or a highlight, which
        // the pixel tests below check; it always gives back no picture.
        EXPECT_EQ(k.pointer ? cursor.DrawCursorEffect(nullptr, 1, 1, 40, 30)
                            : cursor.DrawLeftClickEffect(nullptr, 1, 1, 40, 30, k.time),
                  nullptr);
    }
}

TEST_F(CursorEffects, TheLensesAndTheRippleTakeTheirValues) {
    TRPropCursor cursor;
    cursor.FCEChecked = true;
    cursor.FCESize = 30;
    struct Lens {
        int id;
        float zoom;
        float size; // property 0
    };
    // Magnify: 1 / zoom; fish-eye: (zoom - 1) / 4; a zoom of 0 or less counts as 1.
    for (const Lens& l :
         {Lens{1, 2.5f, 0.4f}, Lens{1, 0, 1}, Lens{1, -2, 1}, Lens{2, 5, 1}, Lens{2, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "lens " << l.id << " zoom " << l.zoom);
        cursor.FCEId = l.id, cursor.FCEZoom = l.zoom;
        const auto effect = Wrapped(cursor.DrawCursorEffect(picture_, 2, 3, 40, 30), picture_);
        ASSERT_TRUE(effect);
        EXPECT_FLOAT_EQ(effect->valueAs<float>(0), l.size);
        EXPECT_EQ(effect->valueAs<Vector2>(1), (Vector2{40, 30}));
        EXPECT_FLOAT_EQ(effect->valueAs<float>(2), 60) << "radius × the horizontal scale";
        EXPECT_EQ(effect->input(0), picture_);
    }
    EXPECT_FLOAT_EQ(cursor.FCEZoom, 0) << "the stored zoom stays";

    // Ripple, D = 300: u = t / D; phase -20 u, amplitude 60 - 15 u, spread u / 10 + 0.01.
    struct Wave {
        int time;
        float phase, amplitude, spread;
    };
    cursor.FREId = 1;
    cursor.FREColor = 0x123456, cursor.FRESize = 99; // neither matters to the ripple
    for (const Wave& w :
         {Wave{0, 0, 60, 0.01f}, Wave{150, -10, 52.5f, 0.06f}, Wave{300, -20, 45, 0.11f}}) {
        SCOPED_TRACE(testing::Message() << "t " << w.time);
        const auto effect =
            Wrapped(cursor.DrawRightClickEffect(picture_, 2, 2, 12, 34, w.time), picture_);
        ASSERT_TRUE(effect);
        const float want[] = {140, w.phase, w.amplitude, w.spread, 12, 34};
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(effect->valueAs<float>(i), want[i]) << "property " << i;
    }
}

TEST_F(CursorEffects, RingsAndHighlightAreFilledOnTheTarget) {
    // Left ring blue, right ring red; size 30, thickness 2, duration 300, clicked at (50, 40).
    // At 150 ms r = 15, w = 1/15, R = 19: clear to 13.9, full colour from 15.2 to 17.7, clear
    // at 19. At 270 ms r = 27, R = 31: colour at alpha 0.5 from 27.6 to 29.9. The pixel
    // (50 + d, 40) has its centre 0.5 px further out.
    struct Case {
        const char* why;
        bool right;
        int time;
        float scale;
        int d;
        QRgb want;
    };
    const Case cases[] = {
        {"inside the band", false, 150, 1, 16, 0xFF0000FF},
        {"inside the ring", false, 150, 1, 10, 0xFF000000},
        {"outside", false, 150, 1, 20, 0xFF000000},
        {"fading", false, 270, 1, 28, 0xFF000080},
        {"at the duration", false, 300, 1, 31, 0xFF000000},
        {"clear inside at t = 0", false, 0, 1, 2, 0xFF000000},
        {"scaled twice: R = 38, band 30.4..35.5", false, 150, 2, 33, 0xFF0000FF},
        {"right ring", true, 150, 1, 16, 0xFFFF0000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        TRPropCursor cursor;
        const QImage image = Overlay([&] {
            if (k.right)
                cursor.DrawRightClickEffect(nullptr, k.scale, 5, 50, 40, k.time);
            else
                cursor.DrawLeftClickEffect(nullptr, k.scale, 5, 50, 40, k.time);
        });
        EXPECT_TRUE(Near(image.pixel(50 + k.d, 40), k.want, 4));
    }
    TRPropCursor cursor;
    cursor.FLEId = 1; // a ripple fills nothing
    EXPECT_EQ(
        Overlay([&] { cursor.DrawLeftClickEffect(nullptr, 1, 1, 50, 40, 150); }).pixel(66, 40),
        0xFF000000u);

    // Highlight 0xA0FFFF at 0.5, radius 30 × (2/3, 1/3) = (20, 10): uniform out to 0.8 of each
    // radius, then fading linearly to clear at the rim.
    cursor.FCEChecked = true;
    const QImage disc =
        Overlay([&] { cursor.DrawCursorEffect(nullptr, 2.f / 3, 1.f / 3, 50, 40); });
    EXPECT_TRUE(Near(disc.pixel(50, 40), 0xFF808050, 3));
    EXPECT_TRUE(Near(disc.pixel(50 + 17, 40), 0xFF505032, 3)) << "x 17.5 of 20: alpha 0.3125";
    EXPECT_TRUE(Near(disc.pixel(50, 40 + 8), 0xFF60603C, 4)) << "y 8.5 of 10: alpha 0.375";
    EXPECT_EQ(disc.pixel(50 + 21, 40), 0xFF000000u);
    EXPECT_EQ(disc.pixel(50, 40 + 11), 0xFF000000u);
}

TEST_F(CursorEffects, OnlyThePointerScaleMovesBetweenKeyframes) {
    struct Case {
        bool fromOn, toOn;
        float from, to, pos, want;
    };
    const Case cases[] = {
        {true, true, 100, 300, 0.5f, 200},
        {true, false, 200, 400, 0.25f, 150}, // the unchecked keyframe counts as 0
        {false, true, 100, 200, 0.25f, 50},
        {false, false, 120, 300, 0.5f, 120},
    };
    for (const Case& k : cases) {
        TRPropCursor from, to, result;
        from.SetChecked(k.fromOn), to.SetChecked(k.toOn);
        from.FScaleCursor = k.from, to.FScaleCursor = k.to;
        from.FLEColor = 0x112233, to.FLEColor = 0x445566;
        from.FRSVolume = 70, to.FRSVolume = 150;
        from.FCEId = 2;
        from.EaseTo(k.pos, &to, &result);
        EXPECT_FLOAT_EQ(result.FScaleCursor, k.want) << k.fromOn << k.toOn;
        EXPECT_EQ(result.FLEColor, 0x112233u);
        EXPECT_FLOAT_EQ(result.FRSVolume, 70);
        EXPECT_EQ(result.FCEId, 2);
    }
    TRPropCursor from, result;
    result.FScaleCursor = 333;
    from.EaseTo(0.5f, nullptr, &result);
    EXPECT_FLOAT_EQ(result.FScaleCursor, 333) << "no next keyframe: nothing happens";
}

TEST_F(CursorEffects, ReadingKeepsDefaultsAndValuesThatDoNotConvert) {
    QDomDocument doc;
    doc.setContent(QStringLiteral(R"(<P><Property Type="17" ScaleCursor="250"/>)"
                                  R"(<Property Type="17" CEZoom="lots" LEDuration="500"/></P>)"));
    const QDomElement first = doc.documentElement().firstChildElement();
    TRPropCursor cursor;
    cursor.OpenFromXML(first, false);
    EXPECT_FLOAT_EQ(cursor.FScaleCursor, 250);
    EXPECT_FLOAT_EQ(cursor.FCEZoom, 2);
    EXPECT_EQ(cursor.FLEColor, 0xFF0000u);
    EXPECT_TRUE(cursor.FREChecked);
    cursor.OpenFromXML(first.nextSiblingElement(), false);
    EXPECT_FLOAT_EQ(cursor.FCEZoom, 2) << "an unconvertible value keeps the current one";
    EXPECT_FLOAT_EQ(cursor.FLEDuration, 500) << "and the attributes after it are still read";
}

// ---- a small recording painted at several times ----

// Black left of x = 56, white from there; 100 x 80.
QRgb Stripes(int x, int) {
    return x < 56 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
}

// The picture chain of a screen recording over a still picture, its media time the clip's
// time.
class Recording : public TRImage {
public:
    using TRImage::TRImage;
    std::int32_t GetMediaTime(std::int32_t time) const override { return time; }
    void CreateCursorBitmap(int width, int height) override {
        if (width > 0 && height > 0)
            FCursorBitmap = Bitmap::create({uint32_t(width), uint32_t(height)});
    }
};

class RecordingFrames : public CursorEffects {
protected:
    // The pointer rests at (50, 40) with a green 8 x 8 shape whose hot spot is its top left;
    // the left button is released at 1000 ms at (30, 40), the right one at 2000 ms at (52, 20).
    void SetUp() override {
        CursorEffects::SetUp();
        object_ = Make<Recording>(otScreenRecorder);
        object_->SetTimeEnd(5000);
        Place(*object_, {100, 80});
        object_->GetProperty(ptBackgroundBorder, true)->SetChecked(false);
        object_->FMediaBitmap = Bitmap::fromImage(Picture(100, 80, Stripes));
        object_->CursorReader = std::make_unique<TCursorReader>();
        using recording::Sample;
        ASSERT_TRUE(object_->CursorReader->Load(recording::CursorTrack(
            {{8, 8, {}, 0xFF00FF00}},
            {Sample{0, 50, 40}, Sample{999, 50, 40}, Sample{1000, 30, 40, LeftUp},
             Sample{1001, 50, 40}, Sample{1999, 50, 40}, Sample{2000, 52, 20, RightUp},
             Sample{2001, 50, 40}, Sample{5000, 50, 40}})));
        cursor_ = Own<TRPropCursor>(*object_, ptCursor);
        cursor_->SetChecked(true);
    }
    QImage At(int time) {
        object_->SetTimePosition(time);
        object_->UpdateBitmap();
        return object_->FBitmap->image();
    }

    std::unique_ptr<Recording> object_;
    TRPropCursor* cursor_ = nullptr;
};

TEST_F(RecordingFrames, RingsAtTheirAge) {
    // The left ring about (30, 40), blue: see RingsAndHighlightAreFilledOnTheTarget.
    struct Case {
        int time, d;
        QRgb want;
    };
    const Case cases[] = {
        {1000, -3, 0xFF000000}, // clear inside at t = 0 (the pointer covers x 30..37 there)
        {1150, -17, 0xFF0000FF}, {1150, -11, 0xFF000000}, {1270, -29, 0xFF000080},
        {1300, -29, 0xFF000000}, {1301, -17, 0xFF000000},
    };
    for (const Case& k : cases)
        EXPECT_TRUE(Near(At(k.time).pixel(30 + k.d, 40), k.want, 4))
            << k.time << " ms, " << k.d << " px";
}

TEST_F(RecordingFrames, HighlightLensesAndPointer) {
    cursor_->FCEChecked = true;
    cursor_->FCESize = 30;
    // Highlight at (50, 40): pale yellow at half opacity over black, over white past x = 56.
    QImage frame = At(500);
    EXPECT_TRUE(Near(frame.pixel(45, 35), 0xFF808050, 3));
    EXPECT_TRUE(Near(frame.pixel(60, 35), 0xFFFFFFD0, 3));
    // Magnifier × 2: (60.5, y) shows x = 55.25, black; (70.5, y) shows 60.25, white; outside the
    // radius the picture stays.
    cursor_->FCEId = 1;
    frame = At(500);
    EXPECT_TRUE(Near(frame.pixel(60, 35), 0xFF000000, 3));
    EXPECT_TRUE(Near(frame.pixel(70, 35), 0xFFFFFFFF, 3));
    EXPECT_EQ(frame.pixel(90, 35), 0xFFFFFFFFu);
    // Fish-eye zoom 5 (strength 1): d px out the picture comes from d × d / 30 px, so (62.5, y)
    // shows x = 55.2, black.
    cursor_->FCEId = 2, cursor_->FCEZoom = 5;
    frame = At(500);
    EXPECT_TRUE(Near(frame.pixel(62, 39), 0xFF000000, 3));
    EXPECT_EQ(frame.pixel(90, 35), 0xFFFFFFFFu);
    // The pointer at 200 %: 16 x 16 green from (50, 40).
    cursor_->FCEChecked = false;
    cursor_->FScaleCursor = 200;
    frame = At(500);
    EXPECT_TRUE(Near(frame.pixel(52, 42), 0xFF00FF00, 3));
    EXPECT_TRUE(Near(frame.pixel(64, 54), 0xFF00FF00, 3));
    EXPECT_EQ(frame.pixel(67, 57), 0xFFFFFFFFu);
    // Unchecked: no pointer and no effect.
    cursor_->SetChecked(false);
    EXPECT_EQ(At(1150).pixel(52, 42), 0xFF000000u);
    EXPECT_EQ(At(1150).pixel(30 - 17, 40), 0xFF000000u);
}

TEST_F(RecordingFrames, RippleAloneAndUnderALens) {
    // Right click at (52, 20), ripple, D = 300; at 2150 ms u = 0.5: the pixel (54, 20), 2.5 px
    // out, is moved 4 px outwards by sin(140 × 0.0133 - 10) × (1 - 0.0133) ^ 16.7 × 5.25 and
    // shows x = 58.4, white. Far away nothing moves.
    cursor_->FREId = 1;
    QImage frame = At(2150);
    EXPECT_TRUE(Near(frame.pixel(54, 20), 0xFFFFFFFF, 8));
    EXPECT_EQ(frame.pixel(5, 20), 0xFF000000u);
    EXPECT_EQ(At(2301).pixel(54, 20), 0xFF000000u) << "after the duration";
    // Under the magnifier at (50, 40) the ripple moves the magnified picture: x = 58.4 shows
    // 54.2 there, black; the magnifier alone shows 52.25 there, black too, but differs where
    // the wave crosses the stripe it made.
    cursor_->FCEChecked = true, cursor_->FCEId = 1;
    frame = At(2150);
    EXPECT_TRUE(Near(frame.pixel(54, 20), 0xFF000000, 8));
    EXPECT_TRUE(Near(frame.pixel(60, 35), 0xFF000000, 8));
    cursor_->FREChecked = false;
    EXPECT_NE(At(2150), frame) << "the ripple acts on the lens's output";
}

} // namespace
