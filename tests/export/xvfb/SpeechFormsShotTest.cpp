// The text-to-speech editor on both engine pages and the cloud key form in the dark style on
// the X server, checked by their pixels and kept in the gallery folder (TAVRIN_GALLERY_DIR) to
// be looked at.
#include "core/URSettings.h"
#include "core/ui/URStyle.h"
#include "export/ui/URGoogleTTSForm.h"
#include "export/ui/URNewTTS.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StyleScope.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <utility>

namespace {

// The first and last columns of the box drawn across the middle of `box`'s row: the pixels
// next to the window's colour, looking out from the box's middle.
std::pair<int, int> DrawnSpan(const QImage& image, const QWidget& form, const QWidget& box) {
    const QPoint middle = box.mapTo(&form, box.rect().center());
    const auto window = [&](int x) {
        return (image.pixel(x, middle.y()) & 0xFFFFFF) == TRStyleColors::Window;
    };
    int left = middle.x(), right = middle.x();
    while (left > 0 && !window(left - 1))
        --left;
    while (right < image.width() - 1 && !window(right + 1))
        ++right;
    return {left, right};
}

// The engine's box and every box of the page shown start at one x and end at one x.
TEST(SpeechFormsShot, TheBoxesOfEveryPageLineUpWithTheEngines) {
    StyleScope style;
    TnewTTS editor;
    const QList<QList<QComboBox*>> pages{{editor.cbSAPIVoices},
                                         {editor.cbGoogleLanguages, editor.cbGoogleVoices}};
    for (const int engine : {0, 1}) {
        editor.cbSpeechApi->setCurrentIndex(engine);
        const QImage image = ShowAndRender(editor);
        const auto engineBox = DrawnSpan(image, editor, *editor.cbSpeechApi);
        for (QComboBox* box : pages[engine])
            EXPECT_EQ(DrawnSpan(image, editor, *box), engineBox) << box->objectName().toStdString();
    }
}

TEST(SpeechFormsShot, BothEnginePagesAndTheKeyPage) {
    StyleScope style;
    TnewTTS editor;
    editor.edText->setPlainText(
        "Welcome to the product tour. <silence msec=\"500\"/> Let's begin.");
    for (const int engine : {0, 1}) {
        editor.cbSpeechApi->setCurrentIndex(engine);
        const QImage image = ShowAndRender(editor);
        EXPECT_EQ(image.pixel(4, 4) & 0xFFFFFF, TRStyleColors::Window) << engine;
        EXPECT_EQ(editor.pageViewer->currentIndex(), engine);
        KeepInGallery(image, QString("tts_editor_%1.png").arg(engine ? "cloud" : "voices"));
    }

    TGoogleTTSForm form;
    form.pages->setCurrentWidget(form.pageKey);
    form.edKey->setText("AIza-example-key");
    const QImage key = ShowAndRender(form);
    EXPECT_EQ(key.pixel(4, 4) & 0xFFFFFF, TRStyleColors::Window);
    KeepInGallery(key, "tts_key.png");
}

} // namespace
