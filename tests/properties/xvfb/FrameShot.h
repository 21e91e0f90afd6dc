#pragma once
// The shot of one group frame on the X server: the frame set up and showing the group of the
// object (expanded, when there is a group), taken once its value editors ended their slides and
// compared with the golden picture `name` that was looked at.

#include "core/URObject.h"
#include "properties/ui/UFramePropBase.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SourcePaths.h"

#include <QTest>
#include <gtest/gtest.h>

inline void Shoot(TFramePropBase& frame, TRObject* object, TRPropBase* group, const char* name) {
    frame.Init();
    if (group)
        group->SetExpanded(true);
    frame.ShowProperties(object, group);
    frame.setAttribute(Qt::WA_ShowWithoutActivating);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    WaitForAnimations(); // the value editors slide to their values
    ExpectGolden(RenderWidget(frame, 1.0),
                 QString::fromUtf8(kTestsSourceDir) + "/properties/golden",
                 QString::fromLatin1(name));
}
