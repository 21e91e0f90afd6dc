#pragma once
// A drawing context of the test's own installed as the scene context for as long as the scope
// lives, one paint of the timeline into a picture of its size, and the editor window the
// window tests start from.

#include "core/URProject.h"
#include "core/URScenePaint.h"
#include "core/URSettings.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URTimeline.h"
#include "objects/URObjectsRegistry.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/Factory.h"
#include "tests/editor/CommandTestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class SceneContextScope {
public:
    SceneContextScope()
        : context_(platform::render::DeviceContext::create(platform::render::Factory::create())) {
        Installed() = context_.get();
        SceneContextHook = [] { return Installed(); };
    }
    ~SceneContextScope() {
        SceneContextHook = nullptr;
        Installed() = nullptr;
    }
    SceneContextScope(const SceneContextScope&) = delete;
    SceneContextScope& operator=(const SceneContextScope&) = delete;

private:
    static platform::render::DeviceContext*& Installed() {
        static platform::render::DeviceContext* context = nullptr;
        return context;
    }
    platform::render::DeviceContextPtr context_;
};

// Paints the timeline once (as its paint event does) and returns the picture.
inline QImage PaintTimeline(TRTimeline& timeline) {
    using namespace platform::render;
    DeviceContext& dc = *SceneContext();
    BitmapPtr target =
        Bitmap::create(SizeU{uint32_t(timeline.width()), uint32_t(timeline.height())},
                       BitmapProperties{AlphaMode::Ignore, 96, 96, BitmapOptions::Target});
    dc.setTarget(target);
    dc.beginDraw();
    timeline.Paint();
    dc.endDraw();
    dc.setTarget(nullptr);
    return target->image().convertToFormat(QImage::Format_RGB32);
}

// An editor window of 1300 x 760 with default settings, keeping its own settings in the test's
// folder.
class EditorWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        SetDefaultSettings(SettingsRecord);
        RegisterEngineKinds();
    }
    void SetUp() override {
        editor_ = std::make_unique<TEditor>();
        editor_->resize(1300, 760);
    }
    void TearDown() override { editor_.reset(); }

    // Shows the window, which lays its panels out when shown.
    void ShowEditor() {
        editor_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor_.get()));
    }
    // Hands `project` to the editor in its first slot and makes it the current one.
    TRProject* OpenFirst(std::unique_ptr<TRProject> project) {
        TRProject* raw = project.get();
        editor_->AddProject(std::move(project));
        editor_->ClickProject(1);
        return raw;
    }

    QTemporaryDir dir_;
    SettingsTestScope settings_{dir_};
    std::unique_ptr<TEditor> editor_;
};
