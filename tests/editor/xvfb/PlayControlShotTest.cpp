// The player bar stopped and playing, the playback-speed menu, the File menu and the New Blank
// Project dialog on the X server.
// The pictures are kept with TAVRIN_GALLERY_DIR for looking at; the test checks that the play
// button shows the highlight colour only while playing and that the menus and the dialog are dark.
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/ui/URStyle.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UNewBlankProject.h"
#include "objects/URObjectsRegistry.h"
#include "tests/editor/xvfb/EditorShotWindow.h"
#include "tests/support/GoldenImage.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

int HighlightPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() < 40 && c.green() > 130 && c.blue() > 130;
        }
    return count;
}

double MeanGray(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (image.width() * image.height());
}

TEST(PlayControlShot, PlayerBarAndMenus) {
    EditorShotWindow window;
    TEditor& editor = window.Editor;
    ShowNewProject(editor, 60000, "Product Demo", QSize(1280, 720));
    ASSERT_TRUE(window.Show());
    editor.UpdateActions(); // the idle pass that enables the player bar's commands
    QWidget* bar = editor.PlayButton()->parentWidget()->parentWidget();
    const QImage stopped = bar->grab().toImage();
    KeepInGallery(stopped, "player_bar_stopped.png");
    EXPECT_EQ(HighlightPixels(editor.PlayButton()->grab().toImage()), 0);
    editor.Play();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return HighlightPixels(editor.PlayButton()->grab().toImage()) > 20; }));
    KeepInGallery(bar->grab().toImage(), "player_bar_playing.png");
    editor.Stop();

    const std::pair<QMenu*, const char*> menus[] = {
        {editor.PlaybackSpeedMenu(), "playback_speed_menu.png"},
        {editor.Menu(0), "file_menu.png"},
        {editor.Menu(1), "edit_menu.png"},
        {editor.Menu(2), "insert_menu.png"},
        {editor.Menu(3), "playback_menu.png"},
        {editor.Menu(5), "view_menu.png"},
        {editor.ObjectMenu(), "canvas_menu.png"},
        {editor.PlayHeadMenu(), "timeline_menu.png"}};
    for (const auto& [menu, name] : menus) {
        editor.UpdateActions();
        menu->popup(editor.mapToGlobal(QPoint(300, 300)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QImage shot = menu->grab().toImage();
        KeepInGallery(shot, name);
        EXPECT_LT(MeanGray(shot), 110.0) << name;
        menu->hide();
    }

    Tnewblankproject dialog(&editor);
    dialog.Load("Untitled Project 2", 1280, 720);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage shot = dialog.grab().toImage();
    KeepInGallery(shot, "new_blank_project.png");
    EXPECT_LT(MeanGray(shot), 110.0);
}

} // namespace
