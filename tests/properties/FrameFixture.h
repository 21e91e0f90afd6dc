#pragma once
// The fixture of the frame tests: default settings with the group and frame classes registered
// before the project is made, the services (the test's, or a kind of them) giving that project,
// and a clock the test advances from 50 s. The tests of one object's groups insert it as the
// project's first undo step.

#include "FrameTestServices.h"
#include "core/IKAnimation.h"
#include "core/UREditorServices.h"
#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "objects/URObjectsRegistry.h"
#include "properties/ui/UFramePropBase.h"

#include <cstddef>
#include <gtest/gtest.h>

struct RegisteredFrames {
    RegisteredFrames() {
        SetDefaultSettings(SettingsRecord);
        RegisterEngineKinds();
        RegisterPropertyFrames();
    }
};

template <class Services = TestServices>
class FrameFixture : public ::testing::Test, private RegisteredFrames {
protected:
    // The fixture's SetUp starts the clock and the services with an empty history.
    void SetUpProject() {
        IKSetClock([this] { return now_; });
        services_.project = &project_;
        InstallEditorServices(&services_);
        project_.History_Init();
    }
    // Or it inserts the object of the kind its frames show as well.
    void InsertObject(TRObjectType type) {
        SetUpProject();
        object_ = project_.AddObject(CreateObjectOfType(&project_, type));
        ASSERT_NE(object_, nullptr);
        project_.History_AddInsertDelete(object_, undoInsert, undoIncrement);
    }
    void TearDown() override {
        // Animations the test started end before the clock goes.
        Advance(1);
        InstallEditorServices(nullptr);
        IKSetClock(nullptr);
    }
    void Advance(double seconds) {
        now_ += seconds;
        IKAnimationTick();
    }
    std::size_t Records() { return project_.History().Records().size(); }

    double now_ = 50;
    Services services_;
    TRProject project_;
    TRObject* object_ = nullptr;
};
