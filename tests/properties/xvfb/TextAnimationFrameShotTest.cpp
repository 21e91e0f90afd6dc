// The text animation frame in the dark style on the X server, opened for a custom kind and for
// a reveal kind, compared with golden images that were looked at.
#include "core/URProject.h"
#include "core/URSettings.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropTextAnimation.h"
#include "properties/ui/UFramePropTextAnimation.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/StyleScope.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(TextAnimationFrameShotTest, CustomAndRevealKinds) {
    SetDefaultSettings(SettingsRecord);
    RegisterEngineKinds();
    StyleScope style;
    TRProject project;
    TRObject* text = project.AddObjectOfType(otText);
    ASSERT_NE(text, nullptr);
    auto* group = text->Get<TRPropTextAnimation>(ptTextAnimation);
    ASSERT_NE(group, nullptr);
    group->SetChecked(true);
    group->SetExpanded(true);
    group->FScale = 2;
    group->FFade = true;
    group->FMoveDirection = 1;
    const std::pair<const char*, const char*> shots[] = {
        {"Custom In", "text_animation_frame.png"},
        {"Reveal", "text_animation_reveal_frame.png"},
    };
    for (const auto& [kind, name] : shots) {
        SCOPED_TRACE(kind);
        group->FName = kind;
        group->FDirection = 6;
        TFramePropTextAnimation frame;
        frame.Init();
        frame.ShowProperties(text, group);
        frame.setAttribute(Qt::WA_ShowWithoutActivating);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        WaitForAnimations(); // the value editors slide to their values
        ExpectGolden(RenderWidget(frame, 1.0),
                     QString::fromUtf8(kTestsSourceDir) + "/properties/golden",
                     QString::fromLatin1(name));
    }
}

} // namespace
