// An outlined text animated letter by letter, drawn into its object's bitmap at several times:
// which letters hold ink is read from the pixels, in the columns (or lines) the still text
// occupies, and compared with the letter timing worked out by hand.
#include "core/URXmlTree.h"
#include "objects/URObjectText.h"
#include "objects/URPropShape.h"
#include "objects/URPropText.h"
#include "objects/URPropTextAnimation.h"
#include "objects/kinds/URShape.h"
#include "tests/objects/kinds/KindsTestSupport.h"

#include <vector>

namespace {

// A stretch of pixel columns or rows, ends included.
struct Span {
    int first, last;
};

class TextAnimationRender : public KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        text_ = Make<TRText>(otText);
        Place(*text_, {400, 120});
        for (TRPropertyType off : {ptBackgroundFill, ptBackgroundBorder, ptShadow, ptReflection})
            if (TRPropBase* group = text_->GetProperty(off, true))
                group->SetChecked(false);
        auto* text = Own<TRPropText>(*text_, ptText);
        text->FFontSize = 40;
        text->FOutlineSize = 2;
        text->FOutlineColor = 0x0000FF;
        animation_ = Own<TRPropTextAnimation>(*text_, ptTextAnimation);
        animation_->SetChecked(true);
        animation_->FEase = 0;
        animation_->FInterval = 100;
        animation_->FDuration = 200;
        animation_->FFade = true;
    }
    void TearDown() override {
        text_.reset();
        KindsTest::TearDown();
    }
    void SetText(const char* text) { Own<TRPropText>(*text_, ptText)->FText = text; }

    // The object's bitmap at `time`, the animation running (as in an export) or not.
    QImage Draw(int time, bool running) {
        project_->Exporting = running;
        text_->SetTimePosition(time);
        text_->UpdateBitmap();
        return text_->FBitmap->image();
    }
    static bool Ink(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 0; }

    // The runs of columns (or rows) that hold ink, apart from one another by empty ones.
    static std::vector<Span> InkSpans(const QImage& image, bool columns) {
        const int n = columns ? image.width() : image.height();
        const int m = columns ? image.height() : image.width();
        std::vector<Span> spans;
        for (int i = 0; i < n; ++i) {
            bool ink = false;
            for (int j = 0; j < m && !ink; ++j)
                ink = columns ? Ink(image, i, j) : Ink(image, j, i);
            if (!ink)
                continue;
            if (!spans.empty() && spans.back().last == i - 1)
                spans.back().last = i;
            else
                spans.push_back({i, i});
        }
        return spans;
    }
    // For each span of the still text, whether the image holds ink there.
    static std::vector<bool> Inked(const QImage& image, const std::vector<Span>& spans,
                                   bool columns) {
        std::vector<bool> inked;
        for (const Span& span : spans) {
            bool ink = false;
            for (int i = span.first; i <= span.last && !ink; ++i)
                for (int j = 0; j < (columns ? image.height() : image.width()) && !ink; ++j)
                    ink = columns ? Ink(image, i, j) : Ink(image, j, i);
            inked.push_back(ink);
        }
        return inked;
    }

    std::unique_ptr<TRText> text_;
    TRPropTextAnimation* animation_ = nullptr;
};

// Five letters start 100 ms apart and last 200 ms each (starts 0, 100, 200, 300, 400). An
// entering letter has ink once it has started and is past progress 0 (at 0 it is transparent,
// cut away or outside its box); with the outline drawn before the animation, from its start on.
// A leaving letter has ink until its progress reaches 1, and a letter of a reveal or slide kind
// keeps its outline up to its end time.
TEST_F(TextAnimationRender, LettersHoldInkOnTheirTimes) {
    SetText("HHHHH");
    const std::vector<Span> letters = InkSpans(Draw(0, false), true);
    ASSERT_EQ(letters.size(), 5u);
    using Ink5 = std::vector<bool>;
    const Ink5 none(5, false), all(5, true);
    struct Case {
        const char* kind;
        int direction, outline;
        Ink5 at0, at100, at250, at600;
    } cases[] = {
        {"Custom In", 1, 2, none, {1, 0, 0, 0, 0}, {1, 1, 1, 0, 0}, all},
        {"Reveal", 4, 2, none, {1, 0, 0, 0, 0}, {1, 1, 1, 0, 0}, all},
        {"Reveal", 6, 1, none, {1, 0, 0, 0, 0}, {1, 1, 1, 0, 0}, all},
        {"Reveal", 1, 0, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 1, 0, 0}, all},
        {"Slide In", 1, 2, none, {1, 0, 0, 0, 0}, {1, 1, 1, 0, 0}, all},
        {"Slide In", 3, 1, none, {1, 0, 0, 0, 0}, {1, 1, 1, 0, 0}, all},
        {"Custom Out", 1, 2, all, all, {0, 1, 1, 1, 1}, none},
        // At its end time a leaving letter's progress is 1: the clip leaves nothing to fill,
        // but a letter at progress 1 has its whole outline drawn.
        {"Wipe", 1, 2, all, all, {0, 1, 1, 1, 1}, {0, 0, 0, 0, 1}},
        {"Wipe", 5, 0, all, all, {0, 1, 1, 1, 1}, {0, 0, 0, 0, 1}},
        {"Slide Out", 2, 1, all, all, {0, 1, 1, 1, 1}, {0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        animation_->FName = c.kind;
        animation_->FDirection = c.direction;
        animation_->FOutline = c.outline;
        const std::pair<int, const Ink5*> times[] = {
            {0, &c.at0}, {100, &c.at100}, {250, &c.at250}, {600, &c.at600}};
        for (const auto& [time, expected] : times)
            EXPECT_EQ(Inked(Draw(time, true), letters, true), *expected)
                << c.kind << " direction " << c.direction << " outline " << c.outline << " at "
                << time << " ms";
    }
    // Not running, the text stands still and whole.
    animation_->FName = "Custom In";
    EXPECT_EQ(Inked(Draw(0, false), letters, true), all);
}

// A duration of 0 read from a file is kept and animates nothing: each letter appears whole at
// its start time (0, 100, 200, ...), or with an out kind is gone once the clock passes it.
TEST_F(TextAnimationRender, ADurationOfZeroShowsEachLetterWholeAtItsStartTime) {
    SetText("HHHHH");
    const QImage still = Draw(0, false);
    const std::vector<Span> letters = InkSpans(still, true);
    ASSERT_EQ(letters.size(), 5u);
    TRXmlTree tree;
    ASSERT_TRUE(tree.Parse("<Property Duration='0' Scale='3' Spin='true'/>"));
    animation_->ReadXml(tree.Root(), false);
    ASSERT_EQ(animation_->FDuration, 0);
    struct Case {
        const char* kind;
        std::vector<bool> shown; // at 150 ms
    } cases[] = {
        {"Custom In", {true, true, false, false, false}},
        {"Custom Out", {false, false, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        animation_->FName = c.kind;
        const QImage at = Draw(150, true);
        for (std::size_t i = 0; i < letters.size(); ++i) {
            SCOPED_TRACE(i);
            // A letter shown is the still letter, pixel for pixel; one not shown has no ink.
            const QRect columns(letters[i].first, 0, letters[i].last - letters[i].first + 1,
                                still.height());
            QImage expected = still.copy(columns);
            if (!c.shown[i])
                expected.fill(Qt::transparent);
            EXPECT_EQ(at.copy(columns), expected);
        }
    }
}

// The line kinds start all letters of a line together, the second line one interval later.
TEST_F(TextAnimationRender, LinesHoldInkOnTheirTimes) {
    SetText("HHH\nHHH");
    const std::vector<Span> lines = InkSpans(Draw(0, false), false);
    ASSERT_EQ(lines.size(), 2u);
    struct Case {
        const char* kind;
        std::vector<bool> at0, at100, at250, at600;
    } cases[] = {
        {"Line Custom In", {0, 0}, {1, 0}, {1, 1}, {1, 1}},
        {"Line Custom Out", {1, 1}, {1, 1}, {0, 1}, {0, 0}},
    };
    for (const Case& c : cases) {
        animation_->FName = c.kind;
        const std::pair<int, const std::vector<bool>*> times[] = {
            {0, &c.at0}, {100, &c.at100}, {250, &c.at250}, {600, &c.at600}};
        for (const auto& [time, expected] : times)
            EXPECT_EQ(Inked(Draw(time, true), lines, false), *expected)
                << c.kind << " at " << time << " ms";
    }
}

} // namespace
