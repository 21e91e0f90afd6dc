// The player bar's timeline tools on the X server, with an object selected inside a keyframe
// animation (the keyframe tools enabled, the trims not: no cut inside an animation), and the
// easing menu its button drops down. The
// pictures are kept with TAVRIN_GALLERY_DIR for looking at; the test checks that no control of
// the bar covers another at the window size the other shots use.
#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "editor/ui/UEditor.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StyleScope.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The bar's direct children that show, in the bar's coordinates.
QList<std::pair<QString, QRect>> Placed(QWidget* bar) {
    QList<std::pair<QString, QRect>> rects;
    for (QWidget* group : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (group->isVisible())
            rects.append({group->objectName(), group->geometry()});
    return rects;
}

TEST(TimelineToolsShot, PlayerBarInsideAnAnimation) {
    QTemporaryDir dir;
    const SettingsTestScope settings(dir);
    RegisterEngineKinds();
    RegisterDrawableKinds();
    StyleScope style;
    TEditor editor;
    editor.resize(1320, 780);
    auto owned = std::make_unique<TRProject>();
    TRProject* project = owned.get();
    project->SetProjectSize(1280, 720);
    project->SetTimeEnd(60000);
    TRObject* shape = project->AddObject(CreateObjectOfType(project, otShape));
    shape->SetTimeStartField(0);
    shape->SetTimeEnd(8000);
    shape->AddNewTransformation(3000);
    editor.ClickProject(editor.AddProject(std::move(owned)));
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.SetSelectedObject(shape, true);
    editor.SetPlayHead(2800); // inside the animation into 3 s, far enough into the shape
    editor.UpdateActions();
    QWidget* bar = editor.PlayButton()->parentWidget()->parentWidget();
    for (const char* name :
         {"btnAnimationDel", "btnAnimationEase", "btnDelete", "btnTimelineTools"})
        EXPECT_TRUE(bar->findChild<QToolButton*>(name)->isEnabled()) << name;
    for (const char* name : {"btnAnimationAdd", "btnTrimFront", "btnTrimEnd"})
        EXPECT_FALSE(bar->findChild<QToolButton*>(name)->isEnabled()) << name;
    KeepInGallery(bar->grab().toImage(), "player_bar_timeline_tools.png");
    const auto rects = Placed(bar);
    for (int i = 0; i < rects.size(); ++i)
        for (int j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].second.intersects(rects[j].second))
                << rects[i].first.toStdString() << " covers " << rects[j].first.toStdString();

    QMenu* ease = bar->findChild<QToolButton*>("btnAnimationEase")->menu();
    ease->popup(editor.mapToGlobal(QPoint(200, 300)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ease));
    KeepInGallery(ease->grab().toImage(), "easing_menu.png");
    ease->hide();
}

} // namespace
