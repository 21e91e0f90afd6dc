// Editing one object: the split and trim tests at their limits, the cut with its keyframes and
// media window, the speed change, transition and keyframe drags, and move, resize and align.

#include "CoreTestEnvironment.h"
#include "core/URProject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URPropTransition.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropPlacement.h"

namespace {

class ObjectEditTest : public CoreTestEnvironment {
protected:
    void SetUp() override {
        // The base class prepares its environment first. The project is built last, since its
        // constructor needs the registered groups; that is why it is a pointer and not a plain
        // member.
        CoreTestEnvironment::SetUp();
        RegisterEngineKinds();
        project_ = std::make_unique<TRProject>();
    }

    // The span is set after the project has taken the object, replacing the one it was created
    // with, and the project end is then updated by hand. The returned pointer is only valid as
    // long as project_ is not replaced.
    TRObject* Clip(std::int32_t start, std::int32_t end, TRObjectType type = otShape) {
        TRObject* object = project_->AddObject(CreateObjectOfType(project_.get(), type));
        object->SetTimeStartField(start);
        object->SetTimeEnd(end);
        project_->UpdateTimeEnd();
        return object;
    }

    // Keyframes at 1000 and 3000 ms, each animated over 500 ms.
    TRObject* KeyframedClip() {
        TRObject* clip = Clip(0, 5000);
        for (std::int32_t time : {1000, 3000}) {
            // Index 0 already holds the keyframe every object starts with, and the times are added
            // in rising order, so the new one is the last. A keyframe's time is the end of its
            // animation: the one at 3000 runs from 2500.
            clip->AddNewTransformation(time);
            clip->TransformationAt(clip->Transformations().size() - 1).AnimateDuration = 500;
        }
        return clip;
    }

    TRPropPlacement* Placement(TRObject* object) {
        return object->Get<TRPropPlacement>(ptPlacement, true);
    }

    std::unique_ptr<TRProject> project_;
};

TEST_F(ObjectEditTest, SplitAndTrimTestsAtTheirLimits) {
    TRObject* clip = Clip(0, 1000);
    struct Case {
        std::int32_t Playhead;
        bool Split, TrimEnd, TrimFront, SplitAll, TrimEndAll, TrimFrontAll;
    };
    // Each remaining part needs 500 ms. At 499 the left part is too short, which rules out split
    // and end trim, while a front trim leaves 501. The three tests for the whole project also say
    // yes when the playhead misses the clip, as at 2000, because such a clip does not stand in the
    // way.
    const Case cases[] = {
        {500, true, true, true, true, true, true},
        {499, false, false, true, false, false, true},
        {1000, false, false, false, true, true, false},
        {0, false, false, false, true, true, true},
        {2000, false, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Playhead);
        // Moves the playhead of this object only, which is all these tests look at; the project's
        // own stays where it is.
        clip->SetTimePosition(c.Playhead);
        EXPECT_EQ(clip->CanSplitAtPlayhead(), c.Split);
        EXPECT_EQ(clip->CanTrimEnd(), c.TrimEnd);
        EXPECT_EQ(clip->CanTrimFront(), c.TrimFront);
        EXPECT_EQ(clip->CanSplitAll(false), c.SplitAll);
        EXPECT_EQ(clip->CanTrimEndAll(), c.TrimEndAll);
        EXPECT_EQ(clip->CanTrimFrontAll(), c.TrimFrontAll);
    }
    // Inside a keyframe animation nothing cuts the clip; a clip the playhead misses still
    // lets the whole project be cut.
    TRObject* animated = KeyframedClip();
    // Within the second animation, which runs from 2500 to 3000.
    animated->SetTimePosition(2800);
    EXPECT_TRUE(animated->InAnimation());
    EXPECT_FALSE(animated->CanSplitAtPlayhead());
    EXPECT_FALSE(animated->CanSplitAll(false));
    animated->SetTimePosition(6000);
    EXPECT_TRUE(animated->CanSplitAll(false));
}

TEST_F(ObjectEditTest, TrimsKeepTheirKeyframesAndMediaWindow) {
    TRObject* front = KeyframedClip();
    front->SetMediaStart(0);
    front->SetMediaEnd(5000);
    front->TrIn()->SetChecked(true);
    // False cuts away what lies before the time. Keyframe times count from the clip's start, so
    // the one at 3000 moves to 1500, and the new first keyframe sits at 0 with nothing to animate
    // from. The transition-in goes with the removed beginning.
    front->TrimWithDeleteObject(1500, false);
    EXPECT_EQ(front->TimeStart(), 1500);
    ASSERT_EQ(front->Transformations().size(), 2u);
    EXPECT_EQ(front->Transformations()[0].Time, 0);
    EXPECT_EQ(front->Transformations()[0].AnimateDuration, 0);
    EXPECT_EQ(front->Transformations()[1].Time, 1500);
    EXPECT_FALSE(front->TrIn()->Checked());
    EXPECT_EQ(front->MediaStart(), 1500);

    TRObject* end = KeyframedClip();
    end->SetMediaEnd(5000);
    end->MediaSpeed()->SetSpeed(2000);
    end->TrOut()->SetChecked(true);
    end->SetTimePosition(2000);
    // True cuts away what lies after the time. The keyframes at 0 and 1000 remain, the one at 3000
    // goes, and the transition-out is switched off with the removed end.
    end->TrimWithDeleteObject(2000, true);
    EXPECT_EQ(end->TimeEnd(), 2000);
    EXPECT_EQ(end->Transformations().size(), 2u);
    EXPECT_FALSE(end->TrOut()->Checked());
    EXPECT_EQ(end->MediaEnd(), 4000); // 2 s of project time at double speed
}

TEST_F(ObjectEditTest, SpeedChangeRescalesTheTiming) {
    TRObject* clip = Clip(0, 6000, otVideo);
    clip->TrIn()->SetChecked(true);
    clip->TrIn()->FDuration = 150;
    clip->AddNewTransformation(2000);
    // 2000 is double speed, so times are halved: the end from 6000 to 3000, the keyframe from 2000
    // to 1000.
    clip->ChangeSpeedFromProperties(2000);
    EXPECT_EQ(clip->TimeEnd(), 3000);
    EXPECT_EQ(clip->TrIn()->FDuration, 100); // 75, snapped to 67, raised to 100
    EXPECT_EQ(clip->Transformations()[1].Time, 1000);
    // A speed of 0 is refused and the timing stays, since the new length comes from dividing by
    // the speed.
    clip->ChangeSpeedFromProperties(0);
    EXPECT_EQ(clip->TimeEnd(), 3000);
}

// The project's end follows a clip that a speed change shortens or lengthens, as long as the end
// followed the clips before; an end the user set further out stays, and the end never moves
// before the playhead.
TEST_F(ObjectEditTest, SpeedChangeTakesTheProjectEndAlong) {
    const struct {
        const char* name;
        std::int32_t projectEnd; // 0: as the clips leave it
        std::int32_t playhead;
        std::int32_t speed;
        std::int32_t expectedEnd;
    } cases[] = {
        {"twice as fast", 0, 0, 2000, 5999},
        {"half as fast", 0, 0, 500, 23999},
        {"an end the user set further out", 20000, 0, 2000, 20000},
        {"the playhead past the new end", 0, 8000, 2000, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each row, because the end, the playhead and the changed speed would
        // carry over. Clips of the row before are gone with it.
        project_ = std::make_unique<TRProject>();
        Clip(0, 4000);
        TRObject* clip = Clip(0, 12000, otVideo);
        clip->SetTrack(1);
        EXPECT_EQ(project_->TimeEnd(), 11999);
        // Set after the check above, so the end no longer equals what the clips give and counts as
        // the user's own.
        if (c.projectEnd > 0)
            project_->SetTimeEnd(c.projectEnd);
        project_->SetTimePosition(c.playhead);
        clip->ChangeSpeedFromProperties(c.speed);
        EXPECT_EQ(project_->TimeEnd(), c.expectedEnd);
    }
}

TEST_F(ObjectEditTest, TransitionAndKeyframeDragsStopAtTheirLimits) {
    TRObject* clip = Clip(1000, 6000);
    clip->TrIn()->SetChecked(true);
    // The argument is project time: with the clip starting at 1000, 1099 would leave a transition
    // of 99 ms, and 100 is the least.
    EXPECT_FALSE(clip->TestAndSetTrInEndTime(1099));
    EXPECT_TRUE(clip->TestAndSetTrInEndTime(1100));
    EXPECT_EQ(clip->TrIn()->FDuration, 100);
    clip->TrOut()->SetChecked(true);
    // The clip ends at 6000, so the transition-out starts at 5000. The two may not touch: the
    // transition-in can end at 4999 at the latest, and the same rule then keeps the other from
    // starting at 4999.
    clip->TrOut()->FDuration = 1000;
    EXPECT_FALSE(clip->TestAndSetTrInEndTime(5000)); // where the transition-out starts
    EXPECT_TRUE(clip->TestAndSetTrInEndTime(4999));
    EXPECT_FALSE(clip->TestAndSetTrOutStartTime(4999));
    EXPECT_TRUE(clip->TestAndSetTrOutStartTime(5000));

    TRObject* keyed = Clip(0, 5000);
    keyed->AddNewTransformation(1000);
    keyed->TransformationAt(1).AnimateDuration = 500;
    // The drag methods act on the keyframe chosen here, which has to be set before they are
    // called.
    keyed->hitTransfIndex = 1;
    // The animation may start at 31 ms, not at 30.
    EXPECT_FALSE(keyed->TestAndMoveTransf(-470));
    // From 1000 to 531, and the animation keeps its 500 ms, so it now starts at 31.
    EXPECT_TRUE(keyed->TestAndMoveTransf(-469));
    EXPECT_EQ(keyed->Transformations()[1].Time, 531);
    EXPECT_FALSE(keyed->TestAndSetTransfLeft(432)); // 99 ms of animation
    // Dragging the left edge changes only the duration: 531 - 431 gives the least allowed, 100 ms.
    EXPECT_TRUE(keyed->TestAndSetTransfLeft(431));
    EXPECT_EQ(keyed->Transformations()[1].AnimateDuration, 100);
    EXPECT_FALSE(keyed->TestAndSetTransfRight(5000));
    // Dragging the right edge moves the keyframe and holds the left edge at 431, hence 4000 - 431
    // = 3569. The clip's end at 5000 is out of reach.
    EXPECT_TRUE(keyed->TestAndSetTransfRight(4000));
    EXPECT_EQ(keyed->Transformations()[1].Time, 4000);
    EXPECT_EQ(keyed->Transformations()[1].AnimateDuration, 3569);
    // The clip has two keyframes, so this index is stale; the drag is refused instead of reading
    // past the list.
    keyed->hitTransfIndex = 5;
    EXPECT_FALSE(keyed->TestAndMoveTransf(1));
}

TEST_F(ObjectEditTest, MoveResizeAndAlignThePlacement) {
    TRObject* shape = Clip(0, 5000);
    TRPropPlacement* p = Placement(shape);
    p->FSize = QSizeF(100, 100);
    p->FPosition = QPointF(0, 0);
    shape->Move(10, -5);
    EXPECT_EQ(p->FPosition, QPointF(10, -5));
    // A locked placement ignores the move without reporting it.
    p->FLocked = true;
    shape->Move(10, 10);
    EXPECT_EQ(p->FPosition, QPointF(10, -5));
    p->FLocked = false;

    p->FPosition = QPointF(0, 0);
    // With the last argument true the object grows on both sides of its centre: 10 on each side
    // makes 120, and the position stays.
    shape->Resize(4, 10, 10, true);
    EXPECT_EQ(p->FSize, QSizeF(120, 120));
    EXPECT_EQ(p->FPosition, QPointF(0, 0));
    // Only the grabbed corner, top left, moves inwards by 10 and 20. The position is the centre
    // and therefore shifts by half of that, 5 and 10.
    shape->Resize(0, 10, 20, false);
    EXPECT_EQ(p->FSize, QSizeF(110, 100));
    EXPECT_EQ(p->FPosition, QPointF(5, 10));

    p->FAspectRatio = true;
    p->FOriginalSize = QSizeF(1920, 1080);
    p->FSize = QSizeF(390, 100);
    // Odd handles are the edges, 3 the right one. The width becomes 400 and the height follows the
    // original size, 400 * 1080 / 1920 = 225, whatever it was before.
    shape->Resize(3, 10, 0, false);
    EXPECT_EQ(p->FSize, QSizeF(400, 225));
    // Without an original size the height stays (no division by zero).
    p->FOriginalSize = QSizeF(0, 0);
    // On the left edge a negative movement widens the object, so 400 becomes 410.
    shape->Resize(7, -10, 0, false);
    EXPECT_EQ(p->FSize, QSizeF(410, 225));

    project_->SetProjectSize(640, 360);
    p->FSize = QSizeF(100, 50);
    // Coordinates start at the centre of the project, so -320 is the left border at a width of
    // 640. The edge may end up less than one unit inside the border, but never outside it.
    shape->Align(1, -320);
    const double left = shape->GetTransformedPoints()[1].x();
    EXPECT_GE(left, -320);
    EXPECT_LT(left, -319);
    // 180 is the lower border at a height of 360; here the inside lies towards smaller values, so
    // the bounds are turned round.
    shape->Align(6, 180);
    const double bottom = shape->GetTransformedPoints()[3].y();
    EXPECT_LE(bottom, 180);
    EXPECT_GT(bottom, 179);
    shape->Align(2, 0);
    EXPECT_EQ(p->FPosition.x(), 0);
}

// On a turned object the grabbed corner follows the pointer and the opposite corner stays put,
// whatever the turn.
TEST_F(ObjectEditTest, ACornerOfATurnedObjectFollowsThePointer) {
    TRObject* shape = Clip(0, 5000);
    TRPropPlacement* p = Placement(shape);
    struct Case {
        float Degrees;
        std::uint8_t Handle; // 0, 2, 4, 6: the corners from top left clockwise
        float Dx, Dy;
    };
    for (const Case c : {Case{90, 4, -10, 20}, Case{180, 0, 15, 5}, Case{-90, 2, -8, -12},
                         Case{30, 6, -7, 9}, Case{0, 4, 10, 10}}) {
        SCOPED_TRACE(c.Degrees);
        // Size and position are set again for each row because the resize before has changed both.
        p->FSize = QSizeF(100, 50);
        p->FPosition = QPointF(0, 0);
        p->FRotationZ = c.Degrees;
        // The points hold the corners at 1 to 4, clockwise from the top left. Handle 4 gives 4 / 2
        // + 1 = 3, and its opposite is (2 + 2) % 4 + 1 = 1.
        const int dragged = c.Handle / 2 + 1, opposite = (c.Handle / 2 + 2) % 4 + 1;
        const TRTransformedPoints before = shape->GetTransformedPoints();
        // The movement is given in the axes of the scene, not of the object. At 90 degrees the
        // width therefore takes up the vertical 20 and the height the horizontal 10, and the
        // centre has to shift so that the opposite corner stays.
        shape->Resize(c.Handle, c.Dx, c.Dy, false);
        const TRTransformedPoints after = shape->GetTransformedPoints();
        EXPECT_NEAR(after[opposite].x(), before[opposite].x(), 0.01);
        EXPECT_NEAR(after[opposite].y(), before[opposite].y(), 0.01);
        EXPECT_NEAR(after[dragged].x(), before[dragged].x() + c.Dx, 0.01);
        EXPECT_NEAR(after[dragged].y(), before[dragged].y() + c.Dy, 0.01);
    }
}

} // namespace
