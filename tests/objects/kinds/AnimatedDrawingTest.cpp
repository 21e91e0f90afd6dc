// A picture's animated drawing while the project exports: the strokes appear one after another
// on the keyframe's clock, eased (Cubic Out), faster at a higher media speed, and the same after
// the drawing went through its saved form.
#include "core/UREasing.h"
#include "core/URPropMediaSpeed.h"
#include "core/URXmlValues.h"
#include "objects/URPropDrawing.h"
#include "objects/kinds/URImage.h"
#include "tests/objects/kinds/KindsTestSupport.h"

using namespace platform::render;

namespace {

class AnimatedDrawing : public KindsTest {
protected:
    std::unique_ptr<TRImage> Annotated(const TRPropDrawing& drawing, std::int32_t mediaSpeed) {
        auto image = Make<TRImage>(otImage);
        Place(*image, {200, 100});
        image->GetProperty(ptBackgroundBorder, true)->SetChecked(false);
        image->FMediaBitmap = SolidPicture(200, 100, Qt::black);
        image->MediaSpeed()->SetSpeed(mediaSpeed);
        auto* group = Own<TRPropDrawing>(*image, ptDrawing);
        group->CopyFrom(drawing);
        return image;
    }
    static int Red(const TRImage& image, int x, int y) {
        return qRed(image.FMediaDrawing->image().pixel(x, y));
    }
};

TEST_F(AnimatedDrawing, StrokesAppearInTurnWhileExporting) {
    TRPropDrawing drawing;
    drawing.SetChecked(true);
    drawing.FAnimate = true;
    drawing.FEase = ecCubicOut;
    // Two lines of 100 px: 100 ms each at 100 %.
    drawing.FTools = {{dtLine, {{10, 20}, {110, 20}}, 0xFF, 6, 1},
                      {dtLine, {{10, 60}, {110, 60}}, 0xFF, 6, 1}};
    QDomDocument doc = XmlNewDocument(QStringLiteral("Root"), QChar('.'));
    TRPropDrawing reopened;
    reopened.OpenFromXML(drawing.SaveToXML(doc.documentElement()), false);
    project_->Exporting = true;
    // Cubic Out at half the time has drawn 87.5 % of a line: up to x = 97.5 (round cap 3).
    const struct {
        std::int32_t speed, time;
        int firstAt90, firstAt106, secondAt50, secondAt90;
    } cases[] = {
        {1000, 50, 255, 0, 0, 0},
        {1000, 150, 255, 255, 255, 255},
        {1000, 250, 255, 255, 255, 255},
        {1000, 20, 0, 0, 0, 0},
        // At 200 % the drawing's clock runs twice as fast: the first line is done at 50 ms.
        {2000, 50, 255, 255, 0, 0},
        {2000, 75, 255, 255, 255, 255},
    };
    for (const TRPropDrawing* group : {&drawing, &reopened}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.speed << " per mille at " << c.time << " ms");
            auto image = Annotated(*group, c.speed);
            image->SetTimePosition(c.time);
            image->UpdateBitmap();
            ASSERT_TRUE(image->FMediaDrawing);
            EXPECT_EQ(Red(*image, 90, 20), c.firstAt90);
            EXPECT_EQ(Red(*image, 106, 20), c.firstAt106);
            EXPECT_EQ(Red(*image, 50, 60), c.secondAt50);
            EXPECT_EQ(Red(*image, 90, 60), c.secondAt90);
        }
    }
    // Outside playback and export the finished drawing shows.
    project_->Exporting = false;
    auto idle = Annotated(drawing, 1000);
    idle->SetTimePosition(0);
    idle->UpdateBitmap();
    EXPECT_EQ(Red(*idle, 106, 60), 255);
}

} // namespace
