// The menu bar's access keys, pressed as a user presses them: Alt and a letter typed through the
// X server into the shown window open the menu whose caption underlines that letter. Each of
// the eight menus in turn, with a project open so that the Projects menu is enabled.
#include "editor/ui/UEditor.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/support/XKeyboard.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class MenuBarKeys : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "the keys go through the X server";
        editor_->resize(1320, 780);
        ShowNewProject(*editor_, 10000);
        ASSERT_TRUE(ShowActive(*editor_));
        editor_->UpdateActions();
    }

    // The menus of the bar, in their order.
    std::vector<QMenu*> Menus() const {
        std::vector<QMenu*> menus;
        for (QAction* action : editor_->findChild<QMenuBar*>("ActionMainMenuBar")->actions())
            if (action->menu())
                menus.push_back(action->menu());
        return menus;
    }
    // Alt and `letter` on the window; the menu that opens (nullptr when none does).
    QMenu* Open(char letter) {
        EXPECT_TRUE(KeepActive(*editor_));
        keyboard_.Type(xcb_window_t(editor_->winId()), {xkeys::Alt, std::uint32_t(letter)});
        (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // Escape closes the menu, a second one takes the keyboard from the bar.
    void Close(QMenu* menu) {
        keyboard_.Type(xcb_window_t(menu->winId()), {xkeys::Escape});
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 10000));
        keyboard_.Type(xcb_window_t(editor_->winId()), {xkeys::Escape});
    }

    QTemporaryDir dir_;
    CommandTestScope scope_{dir_};
    // Made after the scope and gone before it.
    std::unique_ptr<TEditor> editor_ = std::make_unique<TEditor>();
    XKeyboard keyboard_{qgetenv("DISPLAY")};
};

TEST_F(MenuBarKeys, AltAndTheUnderlinedLetterOpenEachMenu) {
    const struct {
        const char* Caption;
        char Key;
    } menus[] = {{"&File", 'f'},   {"&Edit", 'e'}, {"&Insert", 'i'},   {"P&layback", 'l'},
                 {"E&xport", 'x'}, {"&View", 'v'}, {"&Projects", 'p'}, {"&Help", 'h'}};
    const std::vector<QMenu*> shown = Menus();
    ASSERT_EQ(shown.size(), std::size(menus));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(menus[i].Caption);
        EXPECT_EQ(shown[i]->title(), menus[i].Caption);
        QMenu* opened = Open(menus[i].Key);
        EXPECT_EQ(opened, shown[i]) << "Alt+" << menus[i].Key << " opened "
                                    << (opened ? opened->title().toStdString() : "nothing");
        if (opened)
            Close(opened);
    }
}

} // namespace
