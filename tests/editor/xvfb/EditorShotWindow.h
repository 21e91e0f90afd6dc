#pragma once
// The editor window of the shot tests: default settings with a configuration folder and a
// temporary root of its own, the engine's kinds, the dark style, and the window at the usual
// 1320 x 780. What the test changed is put back when it ends.

#include "objects/URObjectsRegistry.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/support/StyleScope.h"

#include <QTemporaryDir>
#include <QTest>

class EditorShotWindow {
public:
    EditorShotWindow() { Editor.resize(1320, 780); }
    // Shows the window; false when it never appeared.
    bool Show() {
        Editor.show();
        return QTest::qWaitForWindowExposed(&Editor);
    }

private:
    // The kinds are there before the editor is made.
    struct Kinds {
        Kinds() { RegisterEngineKinds(); }
    };
    QTemporaryDir FDir;
    SettingsTestScope FSettings{FDir};
    Kinds FKinds;
    StyleScope FStyle;

public:
    TEditor Editor;
};
