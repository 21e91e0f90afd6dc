// The object bar on the X server: every insert button fits the bar of a window of the usual
// size, in the bar's order, and with a project open every insert button shows its glyph in the
// enabled colour, dimmed when its command is disabled. The pictures are
// kept with TAVRIN_GALLERY_DIR for looking at.
#include "core/URProject.h"
#include "core/URSettings.h"
#include "editor/ui/UEditor.h"
#include "objects/URObjectsRegistry.h"
#include "tests/editor/xvfb/EditorShotWindow.h"
#include "tests/support/GoldenImage.h"

#include <QAction>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const char* const ObjectBar[] = {"btnRecord",        "btnShape",      "btnImage", "btnVideo",
                                 "btnText",          "btnAudio",      "btnBlur",  "btnSketch",
                                 "btnZoomArea",      "btnTransition", "btnTTS",   "btnKeystroke",
                                 "btnClosedCaption", "btnMicRecord",  "bntAction"};

QImage BarShot(QWidget& window) {
    QImage image(window.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    window.render(&image);
    return image;
}

// The brightest grey of the button's inner square: its glyph.
int GlyphBrightness(const QImage& shot, const QToolButton& button) {
    const QRect inner =
        QRect(button.mapTo(button.window(), QPoint(0, 0)), button.size()).adjusted(8, 8, -8, -8);
    int brightest = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            brightest = std::max(brightest, qGray(shot.pixel(x, y)));
    return brightest;
}

TEST(ObjectBarShot, EveryButtonFitsAndShowsItsCommandsState) {
    EditorShotWindow window;
    TEditor& editor = window.Editor;
    ASSERT_TRUE(window.Show());
    ShowNewProject(editor, 15000, {}, QSize(1280, 720));
    editor.UpdateActions();
    const QImage open = BarShot(editor);
    KeepInGallery(open, "editor_object_bar.png");

    int lastBottom = 0;
    for (const char* name : ObjectBar) {
        auto* button = editor.findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        const QWidget* bar = button->parentWidget();
        EXPECT_TRUE(bar->rect().contains(button->geometry())) << name << " is cut off";
        EXPECT_GT(button->y(), lastBottom - 1) << name << " is out of order";
        lastBottom = button->geometry().bottom();
        // Screen Recording and Voice-Over have guards of their own (a recorder, a microphone
        // engine); every other insert shows its glyph bright.
        if (QLatin1String(name) != QLatin1String("btnRecord") &&
            QLatin1String(name) != QLatin1String("btnMicRecord")) {
            EXPECT_TRUE(button->isEnabled()) << name;
            EXPECT_GT(GlyphBrightness(open, *button), 120) << name;
        }
    }
    // A disabled command dims its button's glyph.
    auto* text = editor.findChild<QToolButton*>("btnText");
    editor.Action("actAddText")->setEnabled(false);
    EXPECT_FALSE(text->isEnabled());
    EXPECT_LT(GlyphBrightness(BarShot(editor), *text), GlyphBrightness(open, *text) - 40);
}

} // namespace
