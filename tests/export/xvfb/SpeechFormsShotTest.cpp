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

namespace {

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
