// Mouse gestures on the editor's timeline at 120 pixels per second (x = 17 + t x 0.12,
// tracks from y = 32 every 30 pixels): clip moves and trims, the insert-time handle, a
// multi-selection drag, each undone by one undo step; the ruler beyond the end, the End
// stopping at the last clip, Ctrl+click, selections drawn from the playhead, the rubber band
// and the selection hint.

#include "core/URUtils.h"
#include "media/UAudioWaveForm.h"
#include "objects/URPropAudio.h"
#include "objects/kinds/URAudio.h"
#include "objects/kinds/URKindsRegistry.h"
#include "properties/ui/UFramePropAudio.h"
#include "properties/ui/URPropertiesPages.h"
#include "tests/editor/TimelineTestSupport.h"
#include "tests/objects/kinds/recording/RecordingFiles.h"
#include "tests/support/audio/AudioFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Span {
    std::int32_t Start, End, Track;
    friend bool operator==(const Span&, const Span&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Span& s) {
        return out << s.Start << ".." << s.End << " on " << s.Track;
    }
};

Span SpanOf(const TRObject* clip) {
    return {clip->TimeStart(), clip->TimeEnd(), clip->Track()};
}

class TimelineGesture : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ShowEditor());
        auto owned = std::make_unique<TRProject>();
        project_ = owned.get();
        project_->SetTimeEnd(8000);
        a_ = Clip(0, 1000, 3000);
        b_ = Clip(1, 2000, 4000);
        c_ = Clip(1, 5000, 6000);
        d_ = Clip(0, 3500, 4500);
        OpenFirst(std::move(owned));
        project_->History_Init();
        ASSERT_EQ(Timeline().PixelPS, 120);
        ASSERT_EQ(Timeline().TopSpace, 30);
        ASSERT_GT(Timeline().width(), 740);
        Paint();
    }

    TRObject* Clip(std::int32_t track, std::int32_t start, std::int32_t end) {
        TRObject* clip = project_->AddObject(CreateObjectOfType(project_, otShape));
        clip->SetTrack(track);
        clip->SetTimeStartField(start);
        clip->SetTimeEnd(end);
        return clip;
    }
    TRTimeline& Timeline() { return editor_->Timeline; }
    void Paint() { PaintTimeline(Timeline()); }
    void Press(int x, int y, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(&Timeline(), Qt::LeftButton, modifiers, QPoint(x, y));
    }
    void Move(int x, int y, Qt::KeyboardModifiers modifiers = {},
              Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), Timeline().mapToGlobal(QPointF(x, y)),
                         Qt::NoButton, buttons, modifiers);
        QApplication::sendEvent(&Timeline(), &move);
    }
    void Release(int x, int y) {
        QTest::mouseRelease(&Timeline(), Qt::LeftButton, {}, QPoint(x, y));
    }
    std::vector<Span> Spans() { return {SpanOf(a_), SpanOf(b_), SpanOf(c_), SpanOf(d_)}; }

    SceneContextScope scene_;
    TRProject* project_ = nullptr;
    TRObject *a_ = nullptr, *b_ = nullptr, *c_ = nullptr, *d_ = nullptr;
};

// A drag from `From` through the moves, and the spans of A, B, C, D it leaves.
struct DragCase {
    const char* Name;
    std::int32_t PlayHead;
    QPoint From;
    std::vector<QPoint> Moves;
    std::vector<Span> After;
};

TEST_F(TimelineGesture, EachEditingDragIsUndoneByOneUndo) {
    const std::vector<Span> before{
        {1000, 3000, 0}, {2000, 4000, 1}, {5000, 6000, 1}, {3500, 4500, 0}};
    const DragCase cases[] = {
        // A's body (clear of its 500 ms transition zones) from 1767 ms to 2267 ms and down
        // onto track 1, where B is: A keeps its track and still moves by 500 ms (up to D,
        // which it then touches).
        {"blocked track",
         0,
         {230, 45},
         {{290, 75}},
         {{1500, 3500, 0}, {2000, 4000, 1}, {5000, 6000, 1}, {3500, 4500, 0}}},
        // A's body straight down to the free track 2, in two steps.
        {"free track",
         0,
         {230, 45},
         {{230, 75}, {230, 105}},
         {{1000, 3000, 2}, {2000, 4000, 1}, {5000, 6000, 1}, {3500, 4500, 0}}},
        // A's left edge (x 137.5, grabbed just outside) to x = 196: 1492 ms, snapped to 1500.
        {"left edge",
         0,
         {136, 45},
         {{166, 45}, {196, 45}},
         {{1500, 3000, 0}, {2000, 4000, 1}, {5000, 6000, 1}, {3500, 4500, 0}}},
        // A's right edge (x 377.5) to x = 319: 2517 ms, on the frame grid 2533 (frame 76).
        {"right edge",
         0,
         {379, 45},
         {{349, 45}, {319, 45}},
         {{1000, 2533, 0}, {2000, 4000, 1}, {5000, 6000, 1}, {3500, 4500, 0}}},
        // "|||" at the playhead 3200 ms (x 401.5, rows 193..210) dragged 120 px left in two
        // steps: everything starting after the playhead moves back one second; D then
        // overlaps A and goes to the first free track for its span (2).
        {"insert time",
         3200,
         {405, 200},
         {{345, 200}, {285, 200}},
         {{1000, 3000, 0}, {2000, 4000, 1}, {4000, 5000, 1}, {2500, 3500, 2}}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.Name);
        editor_->SetPlayHead(c.PlayHead);
        Paint();
        Press(c.From.x(), c.From.y());
        for (const QPoint& p : c.Moves)
            Move(p.x(), p.y());
        Release(c.Moves.back().x(), c.Moves.back().y());
        EXPECT_EQ(Spans(), c.After);
        project_->History_Undo();
        EXPECT_EQ(Spans(), before);
        project_->History_Redo();
        EXPECT_EQ(Spans(), c.After);
        project_->History_Undo();
    }
}

// A clip dragged past the end lengthens the project; undoing the drag puts the end back where
// it was before the drag, redoing it where the drag left it.
TEST_F(TimelineGesture, UndoingAMovePastTheEndRestoresTheEnd) {
    project_->SetTimeEnd(6000);
    project_->History_Init();
    Paint();
    // C's body (5000..6000 ms on track 1, x 617..737; its transitions meet at 677) one second
    // right in three steps.
    Press(660, 75);
    Move(680, 75);
    Move(720, 75);
    Move(780, 75);
    Release(780, 75);
    ASSERT_EQ(SpanOf(c_), (Span{6000, 7000, 1}));
    const std::int32_t lengthened = project_->TimeEnd();
    EXPECT_GE(lengthened, 6999);
    // The gesture left the playhead past the old end: the length given back stops there, since
    // the end never lies before the playhead.
    const std::int32_t playHead = project_->TimePosition();
    EXPECT_GT(playHead, 6000);
    project_->History_Undo();
    EXPECT_EQ(SpanOf(c_), (Span{5000, 6000, 1}));
    EXPECT_EQ(project_->TimeEnd(), playHead);
    project_->History_Redo();
    EXPECT_EQ(project_->TimeEnd(), lengthened);
    // With the playhead back within the old length, the undo gives the whole length back.
    project_->SetTimePosition(1000);
    project_->History_Undo();
    EXPECT_EQ(project_->TimeEnd(), 6000);
}

// A recovery folder whose description keeps the playhead at the integer limit, beside a killed
// recording's 240 ms screen track: the recovered clip is moved back so that it ends by the latest
// time a project keeps. Its drags stop there, and each undo gives exactly the clip as it was
// before its drag.
TEST_F(EditorWindowTest, ARecoveredClipAndItsDragsStayWithinTheLatestTime) {
    RegisterDrawableKinds();
    SceneContextScope scene;
    for (const char* playHead : {"2147483647", "536870912"}) {
        SCOPED_TRACE(playHead);
        editor_ = std::make_unique<TEditor>();
        editor_->resize(1300, 760);
        ASSERT_NO_FATAL_FAILURE(ShowEditor());
        const QString folder = dir_.filePath(QStringLiteral("recovery-") + playHead) + '/';
        ASSERT_TRUE(QDir().mkpath(folder));
        recording::WriteBytes(folder + "project.xml",
                              QByteArray("<Project><Interface Timeline_PlayHead='") + playHead +
                                  "'/></Project>");
        ASSERT_NO_FATAL_FAILURE(recording::WriteScreenTrack(
            folder + "screen", 64, 48, 4, 80, [](int f) { return 0x010101u * f; }, false));
        auto owned = std::make_unique<TRProject>();
        ASSERT_EQ(owned->OpenFromFile(folder), QString());
        ASSERT_EQ(owned->Objects().size(), 1u);
        TRObject* clip = owned->Objects()[0].get();
        const Span recovered = SpanOf(clip);
        EXPECT_LE(recovered.End, MaxStoredTimeMs);
        EXPECT_NEAR(recovered.End - recovered.Start, 240, 17); // on the 30 fps grid
        TRProject* project = OpenFirst(std::move(owned));
        TRTimeline& timeline = editor_->Timeline;
        // 600 pixels a second, x 17 at 536,870,000 ms: the clip spans about x 417..557.
        timeline.PixelPS = 600;
        timeline.StartTime = 536870000;
        PaintTimeline(timeline);
        const int y = 32 + 15 + 30 * recovered.Track;
        const int x =
            17 + int((std::int64_t(recovered.Start + recovered.End) / 2 - 536870000) * 600 / 1000);
        const auto drag = [&](int from, int to, TRHitTimeline grip) {
            PaintTimeline(timeline);
            QTest::mousePress(&timeline, Qt::LeftButton, {}, QPoint(from, y));
            EXPECT_EQ(timeline.hit, grip);
            QMouseEvent move(QEvent::MouseMove, QPointF(to, y),
                             timeline.mapToGlobal(QPointF(to, y)), Qt::NoButton, Qt::LeftButton,
                             {});
            QApplication::sendEvent(&timeline, &move);
            QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(to, y));
        };
        // One second right: the clip already ends at the latest time and stays.
        drag(x, x + 600, htObject);
        EXPECT_EQ(SpanOf(clip), recovered);
        // One second left, then two seconds right: it stops with its end at the latest time.
        drag(x, x - 600, htObject);
        const Span left = SpanOf(clip);
        EXPECT_EQ(left.Start, recovered.Start - 1000);
        drag(x - 600, x + 600, htObject);
        EXPECT_LE(clip->TimeEnd(), MaxStoredTimeMs);
        EXPECT_GT(clip->TimeEnd(), MaxStoredTimeMs - 34);
        // Two moves of one clip in a row are one step: its undo gives the span before both.
        project->History_Undo();
        EXPECT_EQ(SpanOf(clip), recovered);
    }
}

// Dragging a sound's edge refreshes the volume frame, which shows the group as it is now.
TEST_F(TimelineGesture, TrimmingASoundRefreshesTheVolumeFrame) {
    RegisterDrawableKinds();
    fixtures::writeTone(project_->TempFolder + "tone.wav",
                        {"wav", "pcm_s16le", 44100, 2, 4.0, 440, 0.5});
    auto* sound = static_cast<TRAudio*>(project_->AddObject(CreateObjectOfType(project_, otAudio)));
    ASSERT_TRUE(sound->LoadMediaEx("tone.wav"));
    sound->SetTrack(3);
    sound->SetTimeStartField(0);
    sound->SetTimeEnd(4000);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sound->AudioTrack().WaveForm()->Completed(); }, 30000));
    editor_->SetSelectedObject(sound, true);
    auto* frame =
        dynamic_cast<TFramePropAudio*>(editor_->Inspector()->Page(otAudio).Frames[ptAudio]);
    ASSERT_NE(frame, nullptr);
    auto* volume = sound->Get<TRPropAudio>(ptAudio, true);
    volume->FNormalizeLoudness = !frame->NormalizeBox()->isChecked(); // behind the frame's back
    Paint();
    // Track 3's right edge at 4000 ms: x = 17 + 480, rows 122..149.
    Press(499, 136);
    Move(469, 136);
    Move(439, 136);
    Release(439, 136);
    EXPECT_LT(sound->TimeEnd(), 4000);
    EXPECT_EQ(frame->NormalizeBox()->isChecked(), volume->FNormalizeLoudness);
}

TEST_F(TimelineGesture, CtrlClickCollectsClipsAndAPlainClickDragsThemTogether) {
    Press(230, 45, Qt::ControlModifier);
    Release(230, 45);
    EXPECT_EQ(project_->SelectedObject, a_) << "the only clip collected is the selected one";
    Press(300, 75, Qt::ControlModifier);
    Release(300, 75);
    EXPECT_TRUE(a_->MultiSelect() && b_->MultiSelect());
    EXPECT_NE(project_->SelectedObject, b_) << "Ctrl+click does not select the clip alone";
    // A plain press on A drags both: 500 ms right, then two tracks down.
    Press(230, 45);
    Move(290, 45);
    Move(290, 105);
    Release(290, 105);
    EXPECT_EQ(SpanOf(a_), (Span{1500, 3500, 2}));
    EXPECT_EQ(SpanOf(b_), (Span{2500, 4500, 3}));
    EXPECT_TRUE(a_->MultiSelect() && b_->MultiSelect());
    project_->History_Undo();
    EXPECT_EQ(SpanOf(a_), (Span{1000, 3000, 0}));
    EXPECT_EQ(SpanOf(b_), (Span{2000, 4000, 1}));
    // Ctrl+click on a collected clip takes it out again.
    Paint();
    Press(230, 45, Qt::ControlModifier);
    Release(230, 45);
    EXPECT_FALSE(a_->MultiSelect());
    EXPECT_EQ(project_->SelectedObject, b_);
}

TEST_F(TimelineGesture, RulerClicksMoveThePlayheadOnlyUpToTheEnd) {
    Timeline().StartTime = 6000; // x 17 is 6000 ms; the project ends at 8000
    Paint();
    const struct {
        int X;
        std::int32_t PlayHead;
    } clicks[] = {{137, 7000}, {317, 7000}, {257, 8000}, {258, 8000}};
    for (const auto& click : clicks) {
        Press(click.X, 10);
        Release(click.X, 10);
        EXPECT_EQ(editor_->GetPlayHead(), click.PlayHead) << click.X;
    }
}

TEST_F(TimelineGesture, TheEndStopsAtTheLastClip) {
    Timeline().StartTime = 5000; // End at x = 377, its tab at rows 115..135
    const struct {
        int X;
        std::int32_t End;
    } drags[] = {
        {197, 6500}, // 6500 ms
        {77, 6000},  // 5500 ms is inside C (ending 6000): 5999 ms, on the frame grid 6000
        {-50, 8000}, // left of the view: nothing
    };
    for (const auto& step : drags) {
        project_->SetTimeEnd(8000);
        Paint();
        Press(390, 125);
        ASSERT_EQ(Timeline().hit, htEnd);
        Move(step.X, 125);
        EXPECT_EQ(project_->TimeEnd(), step.End) << step.X;
        if (step.End == 6000) {
            EXPECT_EQ(Timeline().HelperLines, std::vector<std::int32_t>{6000});
        }
        Release(step.X, 125);
    }
    EXPECT_TRUE(project_->Modified());
}

TEST_F(TimelineGesture, DraggingFromThePlayheadDrawsASelection) {
    const struct {
        const char* Name;
        QPoint From;
        Qt::KeyboardModifiers Modifiers;
    } cases[] = {
        {"the line, without a selection", {258, 160}, {}},
        {"the handle with Ctrl", {257, 10}, Qt::ControlModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Timeline().ClearSelection();
        editor_->SetPlayHead(2000); // x = 257.5
        Paint();
        Press(c.From.x(), c.From.y(), c.Modifiers);
        Move(317, c.From.y(), c.Modifiers); // 2500 ms
        Release(317, c.From.y());
        EXPECT_EQ(Timeline().SelectionStart, 2000);
        EXPECT_EQ(Timeline().SelectionEnd, 2500);
        EXPECT_EQ(editor_->GetPlayHead(), 2500);
    }
    // With a selection the line is no longer grabbed: a press there starts a rubber band.
    editor_->SetPlayHead(3000); // x = 377.5
    Paint();
    Press(378, 160);
    EXPECT_EQ(Timeline().hit, htNone);
    EXPECT_TRUE(Timeline().dragmscreate);
    Release(378, 160);
}

TEST_F(TimelineGesture, TheRubberBandSelectsTheClipsItMeets) {
    Press(150, 160);
    Move(400, 40, {});
    EXPECT_TRUE(a_->MultiSelect());
    EXPECT_TRUE(b_->MultiSelect());
    EXPECT_FALSE(c_->MultiSelect());
    EXPECT_FALSE(d_->MultiSelect());
    Release(400, 40);
    EXPECT_TRUE(Timeline().GetRectMultiSelect().isEmpty());
}

TEST_F(TimelineGesture, TheSelectionHintNeedsASelectionOfSomeLength) {
    const struct {
        std::int32_t Start, End;
        int X;
        QString Hint;
    } cases[] = {
        {3000, 3000, 378, QString()},
        {3000, 3500, 400,
         "Timeline Selection\n\r" + FormatTimeFrames(3000) + " - " + FormatTimeFrames(3500)},
        {3500, 3000, 400,
         "Timeline Selection\n\r" + FormatTimeFrames(3000) + " - " + FormatTimeFrames(3500)},
    };
    for (const auto& c : cases) {
        Timeline().SelectionStart = c.Start;
        Timeline().SelectionEnd = c.End;
        Paint();
        Move(c.X, 190, {}, Qt::NoButton);
        EXPECT_EQ(Timeline().CurrentHint(), c.Hint) << c.Start << ".." << c.End;
        Move(700, 190, {}, Qt::NoButton); // away: no hint
        EXPECT_TRUE(Timeline().CurrentHint().isEmpty());
    }
}

TEST_F(TimelineGesture, ThePlaybackTestAnswersTrueOnlyWhileThePlayheadIsDragged) {
    editor_->SetPlayHead(2000);
    Paint();
    EXPECT_FALSE(EditorServices().Playing());
    Press(257, 10);
    Move(317, 10);
    EXPECT_TRUE(EditorServices().Playing());
    EXPECT_TRUE(Timeline().MovingPlayhead());
    Release(317, 10);
    EXPECT_FALSE(EditorServices().Playing());
    EXPECT_EQ(editor_->GetPlayHead(), 2500);
}

} // namespace
