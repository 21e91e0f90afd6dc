// The project object: a new project's state, ids, tracks, the project end, the playhead
// forwarded to every object, markers, neighbours and the object factory.

#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/URPropProjectSize.h"
#include "core/URSettings.h"
#include "objects/URObjectsRegistry.h"

#include <gtest/gtest.h>

namespace {

// Default settings and the core groups, in place before the fixture's project is built.
struct ModelReady {
    // The settings and registries are process-wide, so they are put back for each test before any
    // project exists; a test that changes SettingsRecord therefore does not decide what the next
    // one starts from.
    ModelReady() {
        SetDefaultSettings(SettingsRecord);
        RegisterEngineKinds();
    }
};

class Projects : public testing::Test {
protected:
    // An object of the type on `track` spanning [start, end], added to the project.
    TRObject* Add(TRObjectType type, std::int32_t start, std::int32_t end, std::int32_t track = 0) {
        // The span and track are set while the caller still owns the object. AddObject then takes
        // the ownership, and the pointer it returns is only borrowed from the project, so it must
        // not be used after DeleteObject.
        auto object = CreateObjectOfType(&project, type);
        object->SetTimeStartField(start);
        object->SetTimeEnd(end);
        object->SetTrack(track);
        return project.AddObject(std::move(object));
    }

    // Must stay above the project: members are constructed in declaration order, and the project's
    // constructor already needs the settings and the registered property groups.
    ModelReady ready;
    TRProject project;
};

TEST_F(Projects, NewProject) {
    EXPECT_EQ(project.ObjectType(), otProject);
    EXPECT_EQ(project.ObjectId(), 1);
    EXPECT_EQ(project.ObjectName(), "Untitled Project");
    EXPECT_EQ(project.Project(), &project);
    // With nothing else selected the project itself is the selected object, so the pointer is not
    // null in a new project.
    EXPECT_EQ(project.SelectedObject, &project);
    EXPECT_EQ(project.TimeStart(), 0);
    EXPECT_EQ(project.TimeEnd(), 5000);
    EXPECT_FALSE(project.Modified());
    std::int32_t width = 0, height = 0;
    project.GetProjectSize(width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(project.Get<TRPropProjectSize>(ptProjectSize)->OriginalWidth, 1280);
    EXPECT_TRUE(project.GetProperty(ptBackgroundFill)->Checked());
    EXPECT_TRUE(project.GetProperty(ptClosedCaptioning)->Checked());
    EXPECT_FALSE(project.GetProperty(ptProgressBar)->Checked());
    EXPECT_EQ(project.Transformations().size(), 1u);
    EXPECT_GT(project.InterfaceOptions.DateCreated, 45000); // a day after 2023
    EXPECT_EQ(project.InterfaceOptions.Timeline_PixelPS, 120);
    EXPECT_EQ(project.m_BrushOutside.Color, QColor(43, 51, 62));
    EXPECT_FLOAT_EQ(project.m_BrushOutside.Opacity, 0.7f);
}

TEST_F(Projects, ExportOptionsOfANewProject) {
    // Changed before the second project is built, because the fixture's own project was already
    // constructed from the default settings. The integers 1 and -16 come out in the options as
    // true and -16.0f.
    SettingsRecord.NormalizeLoudness = 1;
    SettingsRecord.TargetLoudness = -16;
    TRProject fresh;
    const TRProjectExportOptions& options = fresh.ExportOptions();
    EXPECT_EQ(options.Format, 1);
    EXPECT_TRUE(options.Html_Controls);
    EXPECT_EQ(options.Html_AtEnd_URL, "https://");
    EXPECT_EQ(options.MediaSpeed, 1000);
    EXPECT_EQ(options.FramePS, 30);
    EXPECT_EQ(options.FramePSGIF, 10);
    EXPECT_EQ(options.Quality, 80);
    EXPECT_EQ(options.GifColor, 0xFF00FF00u);
    EXPECT_EQ(options.AudioBitrateMP3, 4);
    EXPECT_TRUE(options.AudioNormalizeLoudness);
    EXPECT_EQ(options.AudioLoudness, -16.0f);
    EXPECT_EQ(options.AudioVolume, 1.0f);
}

TEST_F(Projects, SizeWithoutItsGroupFallsBack) {
    // A null creator takes the size group out of the registry, so the next project is constructed
    // without one.
    RegisterPropertyGroup(ptProjectSize, nullptr);
    TRProject bare;
    // Registered again as soon as the project exists. That does not give the project the group
    // afterwards, but later projects get theirs.
    RegisterEngineKinds();
    std::int32_t width = 0, height = 0;
    // There is no group to hold the 100 x 100, so the call changes nothing and the getter answers
    // with its fallback of 640 x 480, not with the 1280 x 720 of a normal new project.
    bare.SetProjectSize(100, 100);
    bare.GetProjectSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST_F(Projects, ObjectsTakeTheirIdTrackAndStartFromTheProject) {
    // The playhead is moved first because new objects start there: 2000, and with the default
    // length of 5000 ms they end at 7000.
    project.SetTimePosition(2000);
    TRObject* first = project.AddObject(CreateObjectOfType(&project, otText));
    // Created only after the first was added, since id and track are chosen from the objects the
    // project already holds. Ids count per type, so the image gets 1 again, while tracks are
    // shared: all three objects overlap in time and land on 0, 1 and 2.
    TRObject* second = project.AddObject(CreateObjectOfType(&project, otText));
    TRObject* image = project.AddObject(CreateObjectOfType(&project, otImage));
    EXPECT_EQ(first->ObjectId(), 1);
    EXPECT_EQ(second->ObjectId(), 2);
    EXPECT_EQ(image->ObjectId(), 1);
    EXPECT_EQ(first->TimeStart(), 2000);
    EXPECT_EQ(first->TimeEnd(), 7000);
    EXPECT_EQ(first->Track(), 0);
    EXPECT_EQ(second->Track(), 1);
    EXPECT_EQ(image->Track(), 2);
    EXPECT_EQ(first->TimePosition(), 2000);
}

TEST_F(Projects, NextIdIsOneAboveTheLargestOfItsType) {
    // Leaves a gap at 3 and 4. The next id is 6 because gaps are not filled, and a type without
    // objects starts at 1.
    for (std::int32_t id : {1, 2, 5})
        Add(otShape, 0, 1000)->SetObjectId(id);
    EXPECT_EQ(project.GetNextId(otShape), 6);
    EXPECT_EQ(project.GetNextId(otAudio), 1);
    // With 5 gone the largest shape id is 2, so the next is 3: a deleted id at the top can be
    // given out again.
    project.DeleteObject(project.FindObject(otShape, 5));
    EXPECT_EQ(project.GetNextId(otShape), 3);
}

TEST_F(Projects, FreeTrackSearch) {
    // The three parts of this test use time ranges far apart, so objects of one part never make a
    // track busy for another.
    Add(otShape, 0, 5000, 0);
    EXPECT_EQ(project.GetNextTrack(5000, 8000), 1); // touching counts as busy
    EXPECT_EQ(project.GetNextTrack(5001, 8000), 0);
    EXPECT_EQ(project.GetNextTrack(1000, 2000), 1); // inside
    EXPECT_EQ(project.GetNextTrack(-100, 9000), 1); // around
    Add(otShape, 20000, 30000, 150);                // a track beyond the search counts as 0
    EXPECT_EQ(project.GetNextTrack(21000, 22000), 1);
    // Every searched track is now busy between 40000 and 50000. With none free the search gives 0,
    // so that result alone does not prove that track 0 is free.
    for (std::int32_t track = 0; track < SearchedTrackCount; ++track)
        Add(otShape, 40000, 50000, track);
    EXPECT_EQ(project.GetNextTrack(41000, 42000), 0);
}

TEST_F(Projects, ProjectEndGrowsAndShrinks) {
    TRObject* clip = Add(otShape, 0, 12000);
    // The project end is the last clip's end less one: 12000 gives 11999. The second call must not
    // take off another millisecond, so the value has to come from the clips and not from the
    // former project end.
    project.UpdateTimeEnd();
    EXPECT_EQ(project.TimeEnd(), 11999);
    project.UpdateTimeEnd();
    EXPECT_EQ(project.TimeEnd(), 11999);
    clip->OffsetTime(3000); // moving a clip brings the end up to date
    EXPECT_EQ(project.TimeEnd(), 14999);

    project.DeleteObject(clip);
    Add(otShape, 0, 10000);
    // An end well past the clips, with the playhead between the two. Shrinking takes the later of
    // clip end and playhead: first 20000 against 9999, then 9999 once the playhead is back at 0.
    project.SetTimeEnd(30000);
    project.SetTimePosition(20000);
    project.ShrinkTimeEnd();
    EXPECT_EQ(project.TimeEnd(), 20000); // never before the playhead
    project.SetTimePosition(0);
    project.ShrinkTimeEnd();
    EXPECT_EQ(project.TimeEnd(), 9999);
}

// However many objects the project holds, the first and the last as well as those between.
TEST_F(Projects, TimePositionReachesEveryObject) {
    TRObject* a = Add(otShape, 0, 4000);
    TRObject* b = Add(otAudio, 1000, 3000);
    project.SetTimePosition(2500);
    EXPECT_EQ(a->TimePosition(), 2500);
    EXPECT_EQ(b->TimePosition(), 2500);
    // Progress is playhead over project end, 2500 / 5000. Adding the clips left the end at 5000,
    // and a playhead beyond it is not clamped: 7500 / 5000 gives 1.5.
    EXPECT_FLOAT_EQ(project.Progress, 0.5f);
    project.SetTimePosition(7500);
    EXPECT_FLOAT_EQ(project.Progress, 1.5f);
    for (int i = 0; i < 30; ++i)
        Add(otShape, i * 100, i * 100 + 4000);
    project.SetTimePosition(1234);
    for (const auto& object : project.Objects())
        EXPECT_EQ(object->TimePosition(), 1234) << object->ObjectName().toStdString();
}

TEST_F(Projects, NeighboursOfThePlayhead) {
    TRObject* early = Add(otShape, 1000, 2000);
    TRObject* atPlayhead = Add(otShape, 3000, 4000);
    TRObject* late = Add(otShape, 5000, 6000);
    // Puts the playhead exactly on the start of the middle object. It counts neither as next nor
    // as previous, so stepping from object to object cannot get stuck on the one already reached.
    project.SetTimePosition(3000);
    EXPECT_EQ(project.GetNextObject(), late);
    EXPECT_EQ(project.GetPreviousObject(), early);
    project.SetTimePosition(0);
    // Nothing lies before 0, and the search does not wrap round to the last object, so callers
    // have to expect null.
    EXPECT_EQ(project.GetPreviousObject(), nullptr);
    EXPECT_EQ(project.GetNextObject(), early);
    (void)atPlayhead;
}

TEST_F(Projects, MarkersInTimeOrderBetweenBeginningAndEnd) {
    TRMarkerObjectsArray markers;
    project.GetMarkerObjectsArray(markers);
    // The beginning and the end are listed even when no object carries a marker.
    ASSERT_EQ(markers.size(), 2);
    EXPECT_EQ(markers[0].ObjectName, "Beginning");
    EXPECT_EQ(markers[1].Key, TRMarkerKey::End());

    TRObject* late = Add(otShape, 3000, 4000);
    TRObject* early = Add(otText, 1000, 2000);
    // Marked in the reverse of their time order, so the expected order below can only come from
    // sorting by time and not from the order of adding or marking.
    late->SetMarker(true);
    early->SetMarker(true);
    // The array still holds the two entries of the first call. Four and not six are expected,
    // because the call replaces the contents instead of appending.
    project.GetMarkerObjectsArray(markers);
    ASSERT_EQ(markers.size(), 4);
    EXPECT_EQ(markers[0].Key, TRMarkerKey::Beginning());
    // An object's marker is identified by its type and its id within that type, here the first
    // text.
    EXPECT_EQ(markers[1].Key, (TRMarkerKey{otText, 1}));
    EXPECT_EQ(markers[3].Key, TRMarkerKey::End());
    EXPECT_EQ(markers[2].ObjectTime, 3000);
    EXPECT_EQ(markers[3].ObjectTime, project.TimeEnd());
    EXPECT_EQ(project.GetMarkerTime({otShape, 1}), 3000);
    EXPECT_EQ(project.GetMarkerTime(TRMarkerKey::End()), project.TimeEnd());
    // A key can outlive its object. Looking up the time of a marker that no longer exists gives 0,
    // the same value as the beginning.
    project.DeleteObject(late);
    EXPECT_EQ(project.GetMarkerTime({otShape, 1}), 0);
}

TEST_F(Projects, MediaObjectsForAFill) {
    TRObject* image = Add(otImage, 0, 1000);
    Add(otVideo, 0, 1000);
    Add(otText, 0, 1000);
    Add(otScreenRecorder, 0, 1000);
    TRMediaObjectsArray media;
    // The image asking for a fill is left out of its own list, and the text has no media to offer,
    // which leaves two of the four objects.
    project.GetMediaObjectsArray(image, media);
    ASSERT_EQ(media.size(), 2);
    // The code packs type and id into one number, type * 1000 + id, so the first video is otVideo
    // * 1000 + 1.
    EXPECT_EQ(media[0].ObjectCode, otVideo * 1000 + 1);
    EXPECT_EQ(media[1].ObjectCode, otScreenRecorder * 1000 + 1);
}

TEST_F(Projects, FactoryCreatesEveryKindWithItsType) {
    for (int type = otShape; type < otEnd; ++type) {
        const auto object = CreateObjectOfType(&project, type);
        ASSERT_TRUE(object) << type;
        EXPECT_EQ(object->ObjectType(), type);
        EXPECT_EQ(object->Project(), &project);
    }
    // The enumerators are converted to int because the list needs a single element type. Neither
    // the base nor the project is created here, and numbers outside the enumeration give an empty
    // pointer.
    for (int type : {int{otBase}, int{otProject}, int{otEnd}, 99, -1})
        EXPECT_FALSE(CreateObjectOfType(&project, type)) << type;
}

TEST_F(Projects, RegisteredKindsAreUsed) {
    struct Caption : TRObject {
        Caption(TRProject* project, TRObjectType type) : TRObject(project, type) {}
    };
    // The dynamic_cast below succeeds only if this creator was called, since the class is local to
    // the test.
    RegisterObjectKind(otCaption, [](TRProject* owner, TRObjectType type) {
        return std::unique_ptr<TRObject>(std::make_unique<Caption>(owner, type));
    });
    EXPECT_TRUE(dynamic_cast<Caption*>(CreateObjectOfType(&project, otCaption).get()));
    // The registry outlives the test, so the creator for the local class is taken out again.
    RegisterObjectKind(otCaption, nullptr);
}

TEST_F(Projects, ModifiedFlagTellsTheView) {
    struct ViewServices : TREditorServices {
        // Null on purpose: the notification below has to arrive without the project being the
        // active one.
        TRProject* ActiveProject() const override { return nullptr; }
        void RepaintScene() override {}
        void ProjectViewChanged(TRProject&) override { ++calls; }
        int calls = 0;
    } services;
    InstallEditorServices(&services);
    project.SetModified(true);
    EXPECT_TRUE(project.Modified());
    project.SetModified(false);
    EXPECT_FALSE(project.Modified());
    // One call for each of the two changes, setting the flag and clearing it.
    EXPECT_EQ(services.calls, 2);
    // The services object is a local and was installed by address; the pointer has to be withdrawn
    // before it goes out of scope.
    InstallEditorServices(nullptr);
}

} // namespace
