// Shape and text objects: their defaults, the erase-background text without a fill, the glyphs
// cut out of the fill, Pixelate inside the bitmap (inverted) or on the scene, Colorize clipped
// to the outline, and the kept pictures of a still object following every change and, across
// times, its text only where the text reads the time; an animated one drawn at every step.
#include "core/UREasing.h"
#include "graphics/URPropEffect.h"
#include "objects/URPropBackgroundBorder.h"
#include "objects/URPropBackgroundFill.h"
#include "objects/URPropShape.h"
#include "objects/URPropText.h"
#include "objects/kinds/URShape.h"
#include "tests/objects/kinds/KindsTestSupport.h"

using namespace platform::render;

namespace {

class ShapeText : public KindsTest {
protected:
    // A shape of 100 x 60 without border, shadow or reflection, its outline not adjusted.
    template <class Kind> std::unique_ptr<Kind> Plain(TRObjectType type, const char* outline) {
        auto shape = Make<Kind>(type);
        Place(*shape, {100, 60});
        for (TRPropertyType off : {ptBackgroundBorder, ptShadow, ptReflection})
            if (TRPropBase* group = shape->GetProperty(off, true))
                group->SetChecked(false);
        auto* group = Own<TRPropShape>(*shape, ptShape);
        group->FShapeName = outline;
        group->FRoundness = 0; // an ellipse without a hole

        return shape;
    }

    static void SetEffect(TRObject& object, const char* name, bool invert) {
        auto* effect = Own<TRPropEffect>(object, ptEffect);
        effect->SetChecked(true);
        effect->FEffectName = name;
        effect->FInvert = invert;
        effect->FIntensity = 0.5f; // Pixelate: blocks of 10 pixels
        effect->FColor = 0x00FF00;
    }

    // A fill from black at the left to white at the right.
    static void Gradient(TRObject& object) {
        auto* fill = Own<TRPropBackgroundFill>(object, ptBackgroundFill);
        fill->FBrushStyle = brsGradientLinear;
        fill->FRotation = 90;
        fill->FColors.SetColor(0, 0x000000, 0, 1);
        fill->FColors.SetColor(1, 0xFFFFFF, 1, 1);
    }
};

} // namespace

TEST_F(ShapeText, NewShapesAndTexts) {
    auto shape = Make<TRShape>(otShape);
    auto text = Make<TRText>(otText);
    EXPECT_EQ(shape->ObjectName(), "Shape " + QString::number(shape->ObjectId()));
    EXPECT_EQ(text->ObjectName(), "Text " + QString::number(text->ObjectId()));
    for (TRObject* object :
         {static_cast<TRObject*>(shape.get()), static_cast<TRObject*>(text.get())}) {
        EXPECT_TRUE(object->GetProperty(ptBackgroundFill, true)->Checked());
        EXPECT_TRUE(object->GetProperty(ptBackgroundBorder, true)->Checked());
        EXPECT_FLOAT_EQ(Own<TRPropShape>(*object, ptShape)->FRoundness, 0.1f);
    }
    EXPECT_EQ(shape->GetProperty(ptText, true), nullptr);
    TRPropBase* group = text->GetProperty(ptText, true);
    EXPECT_FALSE(group->UseCheckBox());
    group->SetChecked(false); // cannot be switched off
    EXPECT_TRUE(group->Checked());
    EXPECT_TRUE(group->Expanded());
}

TEST_F(ShapeText, ErasingTextWithoutAFillShowsOnlyTheBorder) {
    auto text = Plain<TRText>(otText, "Rectangle");
    auto* border = text->GetProperty(ptBackgroundBorder, true);
    border->SetChecked(true);
    Own<TRPropText>(*text, ptText)->FBrushStyle = brsEraseBackGround;
    Own<TRPropText>(*text, ptText)->FText = "WWW";
    text->GetProperty(ptBackgroundFill, true)->SetChecked(false);
    text->UpdateBitmap();
    for (int y = 0; y < int(text->FBitmap->pixelSize().height); ++y)
        for (int x = 0; x < int(text->FBitmap->pixelSize().width); ++x)
            ASSERT_EQ(PixelOf(*text->FBitmap, x, y), 0u) << x << ", " << y;
    ASSERT_TRUE(text->FBitmapBorder);
    // The border (5 wide, its centre on the rectangle's edge, 5 px margin) in its own bitmap.
    EXPECT_EQ(qAlpha(PixelOf(*text->FBitmapBorder, 5, 35)), 255);
    EXPECT_EQ(qAlpha(PixelOf(*text->FBitmapBorder, 55, 35)), 0);
}

TEST_F(ShapeText, ErasingTextCutsItsGlyphsOutOfTheFill) {
    auto text = Plain<TRText>(otText, "Rectangle");
    auto* group = Own<TRPropText>(*text, ptText);
    group->FBrushStyle = brsEraseBackGround;
    group->FText = "IIIII";
    group->FFontSize = 40;
    text->UpdateBitmap();
    int open = 0, filled = 0;
    for (int x = 0; x < 100; ++x) {
        const int a = qAlpha(PixelOf(*text->FBitmap, x, 30));
        open += a == 0;
        filled += a == 255;
    }
    EXPECT_GT(open, 5);    // the strokes of the letters
    EXPECT_GT(filled, 30); // the fill around them
}

TEST_F(ShapeText, PixelateInvertedActsInsideTheOutlineOtherwiseOnTheScene) {
    for (const bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "inverted" : "plain");
        auto shape = Plain<TRShape>(otShape, "Ellipse");
        Gradient(*shape);
        SetEffect(*shape, "Pixelate", invert);
        shape->UpdateBitmap();
        const uint32_t a = PixelOf(*shape->FBitmap, 41, 30);
        const uint32_t b = PixelOf(*shape->FBitmap, 48, 30);
        // Inside one 10-pixel block (40..49) the inverted pixelation shows one colour; the plain
        // gradient grows lighter (x = 41 is 41.5 % of the way from black: 0x6a).
        EXPECT_EQ(a == b, invert);
        if (!invert) {
            EXPECT_TRUE(Near(a, 0xFF6A6A6Au, 2));
        }
        // The corner stays outside the ellipse either way.
        EXPECT_EQ(PixelOf(*shape->FBitmap, 1, 1), 0u);
        EXPECT_EQ(shape->FMediaBitmap != nullptr, invert);
    }
}

TEST_F(ShapeText, ColorizeIsClippedToTheOutlineAndNotRepeatedOnTheScene) {
    auto shape = Plain<TRShape>(otShape, "Ellipse");
    auto plain = Plain<TRShape>(otShape, "Ellipse");
    SetEffect(*shape, "Colorize", false);
    shape->UpdateBitmap();
    plain->UpdateBitmap();
    EXPECT_EQ(PixelOf(*shape->FBitmap, 1, 1), 0u);
    EXPECT_NE(PixelOf(*shape->FBitmap, 50, 30), PixelOf(*plain->FBitmap, 50, 30));
    EXPECT_EQ(qAlpha(PixelOf(*shape->FBitmap, 50, 30)), 255);
    // On the scene the bitmap is laid down as it is.
    const BitmapPtr target =
        Bitmap::create({100, 60}, {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    DeviceContext* dc = SceneContext();
    dc->setTarget(target);
    dc->beginDraw();
    dc->clear({0, 0, 0, 0});
    dc->setTransform(Matrix3x2::translation(50, 30));
    shape->PaintOnScene(false, true);
    ASSERT_TRUE(dc->endDraw());
    EXPECT_TRUE(Near(target->image().pixel(50, 30), PixelOf(*shape->FBitmap, 50, 30), 1));
}

// A still shape is drawn once; a change of anything its pictures come from, made between two
// frames, shows in the second. The project is the shape's size, so frame pixels are its pixels.
TEST_F(ShapeText, AStillShapeShowsEveryChangeOfWhatItIsDrawnFrom) {
    constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;
    struct Case {
        const char* what;
        std::function<void(TRObject&)> change;
        QPoint at;
        uint32_t before, after;
        bool bordered = false;
    };
    const Case cases[] = {
        {"a stop of the fill",
         [](TRObject& o) {
             Own<TRPropBackgroundFill>(o, ptBackgroundFill)->FColors.SetColor(0, 0x00FF00, 0, 1);
         },
         {50, 30},
         Red,
         Green},
        {"the fill's check box",
         [](TRObject& o) { o.GetProperty(ptBackgroundFill)->SetChecked(false); },
         {50, 30},
         Red,
         0},
        {"the outline",
         [](TRObject& o) { Own<TRPropShape>(o, ptShape)->FShapeName = "Ellipse"; },
         {2, 2},
         Red,
         0},
        {"the size",
         [](TRObject& o) {
             Place(o, {50, 30});
         },
         {10, 30},
         Red,
         0},
        // The border is laid over the content after the bitmaps are drawn.
        {"the border's colour",
         [](TRObject& o) {
             Own<TRPropBackgroundBorder>(o, ptBackgroundBorder)
                 ->FColors.SetColor(0, 0x00FF00, 0, 1);
         },
         {50, 1},
         Blue,
         Green,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRProject project;
        project.SetProjectSize(100, 60);
        project.GetProperty(ptBackgroundFill, true)->SetChecked(false);
        TRObject* shape = project.AddObjectOfType(otShape);
        shape->SetTimeEnd(3000);
        Place(*shape, {100, 60});
        for (TRPropertyType off : {ptShadow, ptReflection})
            shape->GetProperty(off, true)->SetChecked(false);
        Own<TRPropShape>(*shape, ptShape)->FShapeName = "Rectangle";
        Own<TRPropShape>(*shape, ptShape)->FRoundness = 0;
        Own<TRPropBackgroundFill>(*shape, ptBackgroundFill)->FColors.SetColor(0, 0x0000FF, 0, 1);
        // A blue border 4 wide on the rectangle's edge, for the cases that show it.
        auto* border = Own<TRPropBackgroundBorder>(*shape, ptBackgroundBorder);
        border->SetChecked(c.bordered);
        border->FColors.SetColor(0, 0xFF0000, 0, 1);
        border->FThickness = 4;
        border->FInflate = 0;
        EXPECT_EQ(PaintProjectFrame(project, 1000).pixel(c.at), c.before);
        EXPECT_EQ(PaintProjectFrame(project, 1000).pixel(c.at), c.before);
        c.change(*shape);
        EXPECT_EQ(PaintProjectFrame(project, 1000).pixel(c.at), c.after);
    }
}

// Between two keyframes a shape or text is drawn at every step of the animation, also where
// the keyframes differ only in what the easing makes of the time (the morph of a rectangle
// into a circle): each step shows a new picture, the same as a new object's at that time.
TEST_F(ShapeText, AnAnimatedShapeOrTextIsDrawnAtEveryStepBetweenItsKeyframes) {
    struct Case {
        const char* what;
        TRObjectType type;
        std::int32_t ease;
        std::function<void(TRPropList&)> second; // the later keyframe's change
    };
    const auto circle = [](TRPropList& k) { k.Get<TRPropShape>(ptShape)->FShapeName = "Circle"; };
    const auto fade = [](TRPropList& k) {
        k.Get<TRPropBackgroundFill>(ptBackgroundFill)->FOpacity = 0.2f;
    };
    const Case cases[] = {
        {"a shape's morph", otShape, ecLinear, circle},
        {"a shape's eased morph", otShape, ecCubicInOut, circle},
        {"a shape's eased fading fill", otShape, ecQuadOut, fade},
        {"a text's morph", otText, ecLinear, circle},
        {"a text's eased morph", otText, ecBounceOut, circle},
    };
    // Keyframe 1 at 2000 ms, animated into over the second before it.
    const auto make = [](TRProject& project, const Case& c) {
        project.SetProjectSize(100, 60);
        project.GetProperty(ptBackgroundFill, true)->SetChecked(false);
        TRObject* object = project.AddObjectOfType(c.type);
        object->SetTimeEnd(3000);
        Place(*object, {100, 60});
        for (TRPropertyType off : {ptBackgroundBorder, ptShadow, ptReflection})
            object->GetProperty(off, true)->SetChecked(false);
        Own<TRPropShape>(*object, ptShape)->FShapeName = "Rectangle";
        Own<TRPropShape>(*object, ptShape)->FRoundness = 0;
        object->AddNewTransformation(2000);
        TRTransformation& keyframe = object->TransformationAt(1);
        keyframe.AnimateDuration = 1000;
        keyframe.Ease = c.ease;
        c.second(*keyframe.Properties);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRProject project;
        make(project, c);
        QImage previous = PaintProjectFrame(project, 900);
        for (std::int32_t time = 1100; time <= 2000; time += 150) {
            SCOPED_TRACE(time);
            const QImage picture = PaintProjectFrame(project, time);
            EXPECT_NE(picture, previous);
            TRProject fresh;
            make(fresh, c);
            EXPECT_EQ(picture, PaintProjectFrame(fresh, time));
            previous = picture;
        }
    }
}

// The time a text shows is part of what it is drawn from.
TEST_F(ShapeText, AStillTextShowingTheTimeIsDrawnAgainAsTheTimeMoves) {
    TRProject project;
    project.SetProjectSize(100, 60);
    TRObject* text = project.AddObjectOfType(otText);
    text->SetTimeEnd(200000);
    Place(*text, {100, 60});
    Own<TRPropText>(*text, ptText)->FText = "<$te>";
    Own<TRPropText>(*text, ptText)->FFontSize = 20;
    const QImage start = PaintProjectFrame(project, 1000);
    EXPECT_EQ(PaintProjectFrame(project, 1000), start);
    EXPECT_NE(PaintProjectFrame(project, 62000), start);
}

// A text is drawn again at another time only when what it shows reads the time: a mark left in
// its bitmap stays while it does not, and is painted over when it does.
TEST_F(ShapeText, AStillTextIsDrawnAgainAtAnotherTimeOnlyWhenItReadsTheTime) {
    constexpr QRgb Mark = 0xFF123456;
    struct Case {
        const char* what;
        std::function<void(TRObject&, TRProject&)> make;
        bool drawnAgain;
    };
    const Case cases[] = {
        {"a plain text", [](TRObject&, TRProject&) {}, false},
        {"a plain text while animations run", [](TRObject&, TRProject& p) { p.Exporting = true; },
         false},
        {"an animated text while animations do not run",
         [](TRObject& o, TRProject&) { o.GetProperty(ptTextAnimation, true)->SetChecked(true); },
         false},
        {"an animated text while animations run",
         [](TRObject& o, TRProject& p) {
             o.GetProperty(ptTextAnimation, true)->SetChecked(true);
             p.Exporting = true;
         },
         true},
        {"a text before its animation into the next keyframe",
         [](TRObject& o, TRProject&) {
             o.AddNewTransformation(2500);
             o.TransformationAt(1).AnimateDuration = 500;
         },
         false},
        {"a text showing the time left",
         [](TRObject& o, TRProject&) { Own<TRPropText>(o, ptText)->FText = "left <$tr>"; }, true},
        {"a text filled with another object's picture",
         [](TRObject& o, TRProject&) { Own<TRPropText>(o, ptText)->FBrushStyle = brsMediaLibrary; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project_->Exporting = false;
        auto text = Make<TRText>(otText);
        Place(*text, {100, 60});
        Own<TRPropText>(*text, ptText)->FText = "Title";
        c.make(*text, *project_);
        text->SetTimePosition(1000);
        text->UpdateBitmap();
        ASSERT_TRUE(text->FBitmap);
        text->FBitmap->image().setPixel(0, 0, Mark);
        text->SetTimePosition(1500);
        text->UpdateBitmap();
        EXPECT_EQ(text->FBitmap->image().pixel(0, 0) != Mark, c.drawnAgain);
    }
}
