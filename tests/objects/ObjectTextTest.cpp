/*
 * Draws text objects into a 200 x 100 bitmap and checks the pixels, the returned geometry and the
 * expansion of time placeholders. SetUp makes the bitmap the target of the shared D2DContext; a
 * drawing test then builds an object with TextObject, adjusts its groups, renders it and reads the
 * result through Ink and At. Drawing needs the target in place, so it is set before the test body
 * and dropped after it.
 */
#include "core/URObject.h"
#include "core/URSettings.h"
#include "graphics/URDX12Base.h"
#include "objects/URObjectText.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropText.h"
#include "objects/URPropTextPath.h"

#include <gtest/gtest.h>

using namespace platform::render;

namespace {

class ObjectText : public testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings(SettingsRecord);
        RegisterEngineKinds();
        InitDX();
        target = Bitmap::create({200, 100}, {.options = BitmapOptions::Target});
        D2DContext->setTarget(target);
    }
    // The context is shared between tests, so it must not keep this test's bitmap as its target.
    void TearDown() override { D2DContext->setTarget(nullptr); }

    // A text object whose white-on-nothing text is `text` in 20 DIP DejaVu Sans, red.
    std::unique_ptr<TRObject> TextObject(const QString& text) {
        auto object = std::make_unique<TRObject>(nullptr, otText);
        auto* group = object->Get<TRPropText>(ptText);
        group->SetChecked(true);
        group->FText = text;
        group->FFontName = QStringLiteral("DejaVu Sans");
        group->FFontSize = 20;
        // With both alignments 0 the text starts at the left and top margins, which the position
        // checks rely on.
        group->FAlignmentH = 0;
        group->FAlignmentV = 0;
        group->FColors.BeginAddColors();
        // Stored colours have red in the low byte, while the pixels read by At have blue there.
        group->FColors.AddColor(0x0000FF, 0, 1); // red as a stored colour
        return object;
    }
    GeometryPtr Draw(TRObject& object) {
        D2DContext->beginDraw();
        // Clearing to transparent lets alpha alone tell ink from background, and a second Draw in
        // one test starts empty.
        D2DContext->clear({0, 0, 0, 0});
        GeometryPtr geometry = DrawObjectText(object, RectF::fromXYWH(0, 0, 200, 100));
        EXPECT_TRUE(D2DContext->endDraw());
        return geometry;
    }
    // Bounding box of the pixels whose alpha is above 0x80, so faint antialiased edges do not
    // widen it. With no such pixel it stays equal to QRect().
    QRect Ink() const {
        QRect ink;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                if (reinterpret_cast<const uint32_t*>(target->image().constScanLine(y))[x] >> 24 >
                    0x80)
                    ink |= QRect(x, y, 1, 1);
        return ink;
    }
    // The pixel as 0xAARRGGBB. Nothing checks the range, so x must be within 0..199 and y within
    // 0..99.
    uint32_t At(int x, int y) const {
        return reinterpret_cast<const uint32_t*>(target->image().constScanLine(y))[x];
    }
    BitmapPtr target;
};

} // namespace

TEST_F(ObjectText, TimeVariablesShowElapsedAndRemainingTime) {
    TRObject object(nullptr, otText);
    object.SetTimeStart(10000);
    object.SetTimeEnd(70000);
    // 15000 ms after the start and 45000 ms before the end, hence 00:15 and 00:45 below.
    object.SetTimePosition(25000);
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"<$te> / <$tr>", "00:15 / 00:45"},
        {"<$tems>|<$trms>", "00:15:000|00:45:000"},
        {"<$teh> <$trh>", "00:00:15 00:00:45"},
        {"<$TE>", "<$TE>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(object.ExpandTimeVariables(QString::fromLatin1(c.text)),
                  QString::fromLatin1(c.expanded))
            << c.text;
    object.SetTimePosition(80000); // past the end: no negative remaining time
    EXPECT_EQ(object.ExpandTimeVariables(QStringLiteral("<$tr>")), QStringLiteral("00:00"));
}

TEST_F(ObjectText, TextIsDrawnInItsRectangleWithMargins) {
    auto object = TextObject(QStringLiteral("Hello"));
    auto* path = object->Get<TRPropTextPath>(ptTextPath);
    path->FMLeft = 30;
    path->FMTop = 20;
    // Text that is drawn returns no geometry, unlike the erasing text further down.
    EXPECT_EQ(Draw(*object), nullptr);
    const QRect ink = Ink();
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 30);
    // The slack allows for the side bearing of the H and the gap between the top of the line and
    // its capitals.
    EXPECT_LE(ink.left(), 34);
    EXPECT_GE(ink.top(), 20);
    EXPECT_LE(ink.top(), 30);
    // The stored colour is red.
    const uint32_t centre = At(ink.center().x(), ink.center().y());
    // The low 16 bits hold green and blue, both 0 in red ink.
    EXPECT_EQ(centre & 0xffff, 0u);
}

TEST_F(ObjectText, NothingForBlankOrUncheckedText) {
    auto blank = TextObject(QStringLiteral("   "));
    Draw(*blank);
    EXPECT_EQ(Ink(), QRect());
    auto unchecked = TextObject(QStringLiteral("Hello"));
    unchecked->Get<TRPropText>(ptText)->SetChecked(false);
    Draw(*unchecked);
    EXPECT_EQ(Ink(), QRect());
}

TEST_F(ObjectText, ErasingTextGivesTheLettersInsteadOfDrawingThem) {
    auto object = TextObject(QStringLiteral("Hello"));
    object->Get<TRPropText>(ptText)->FBrushStyle = brsEraseBackGround;
    const GeometryPtr letters = Draw(*object);
    EXPECT_EQ(Ink(), QRect());
    ASSERT_NE(letters, nullptr);
    EXPECT_GT(letters->bounds().width(), 40);
}

TEST_F(ObjectText, OutlinedTextIsStrokedThenFilled) {
    auto object = TextObject(QStringLiteral("I"));
    auto* group = object->Get<TRPropText>(ptText);
    group->FFontSize = 60;
    group->FOutlineSize = 4;
    group->FOutlineColor = 0xFF0000; // blue as a stored colour
    Draw(*object);
    const QRect ink = Ink();
    ASSERT_FALSE(ink.isEmpty());
    const int midY = ink.center().y();
    // The stroke straddles the letter's edge and the fill then covers its inner half, so the
    // middle is pure red and blue remains only outside.
    EXPECT_EQ(At(ink.center().x(), midY), 0xffff0000u); // fill inside
    EXPECT_EQ(At(ink.left(), midY) & 0x00ff0000, 0u);   // the outline's edge is blue
    EXPECT_GT(At(ink.left(), midY) & 0xff, 0x80u);
}

TEST_F(ObjectText, InstallingSetsTheObjectPaintersHook) {
    // Emptied first, so a hook set by an earlier test cannot satisfy the assertion.
    ObjectTextPainter = nullptr;
    InstallObjectTextPainter();
    ASSERT_TRUE(static_cast<bool>(ObjectTextPainter));
    auto object = TextObject(QStringLiteral("Hi"));
    D2DContext->beginDraw();
    ObjectTextPainter(*object, RectF::fromXYWH(0, 0, 200, 100));
    EXPECT_TRUE(D2DContext->endDraw());
    EXPECT_FALSE(Ink().isEmpty());
}
