// Roads a new user takes through the real editor window with the program's own dialogs, on the
// X server: a clip sped up to 200 % shortens the project and its export, undone and redone by
// the keys; the keys act on the project again after the captions were exported and the summary
// closed; a caption file named without extension gets only ".srt"; a message shows its lines
// apart; the text-to-speech editor opens on an English voice and keeps its width.
#include "core/URExportForms.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UREditorDialogs.h"
#include "editor/ui/URTimeline.h"
#include "export/ui/URExport.h"
#include "export/ui/URExportCommand.h"
#include "export/ui/URExportSummary.h"
#include "export/ui/URNewTTS.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URSpeechEditor.h"
#include "objects/kinds/URKindsRegistry.h"
#include "objects/kinds/URMediaHooks.h"
#include "properties/ui/UFramePropClosedCaptioning.h"
#include "properties/ui/UFramePropMediaSpeed.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/export/ExportTestProject.h"
#include "tests/objects/SceneTestContext.h"
#include "tests/support/GoldenImage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The program's own dialogs but for the New Blank form, answered as a user would.
class NewBlankDialogs : public TREditorDialogs {
public:
    bool NewBlankProject(QWidget*, QString& name, int& width, int& height) override {
        name = "Flows";
        width = 64;
        height = 36;
        return true;
    }
};

QString& MediaFile() {
    static QString file;
    return file;
}

// Rows of the picture that hold text of the label's colour, counted as separate bands.
int TextLines(QLabel& label) {
    const QImage picture = label.grab().toImage();
    const int paper = label.palette().color(QPalette::Window).lightness();
    const bool darkInk = label.palette().color(QPalette::WindowText).lightness() < paper;
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < picture.height(); ++y) {
        bool inked = false;
        for (int x = 0; x < picture.width() && !inked; ++x) {
            const int l = QColor(picture.pixel(x, y)).lightness();
            inked = darkInk ? l < paper - 80 : l > paper + 80;
        }
        bands += inked && !inBand;
        inBand = inked;
    }
    return bands;
}

// The bands `line` takes alone in a label laid out as `shown` is (font, colours, width, word
// wrap): a long line, such as a deep folder's path, wraps to more than one.
int LinesAlone(const QLabel& shown, const QString& line) {
    QLabel alone;
    alone.setFont(shown.font());
    alone.setPalette(shown.palette());
    alone.setTextFormat(shown.textFormat());
    alone.setWordWrap(shown.wordWrap());
    alone.setContentsMargins(shown.contentsMargins());
    alone.setMargin(shown.margin());
    alone.setIndent(shown.indent());
    alone.setText(line);
    alone.setFixedSize(shown.width(), alone.heightForWidth(shown.width()));
    return TextLines(alone);
}

class EditorUserFlows : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        InstallEditorDialogs(&dialogs_);
        InstallExportCommandForms();
        InstallSpeechEditorDialog();
        InstallMediaFileChooser([](const QString&) { return MediaFile(); });
        context_ = std::make_unique<SceneTestContext>();
        editor_ = std::make_unique<TEditor>();
        editor_->resize(1320, 780);
        ASSERT_TRUE(ShowActive(*editor_));
        // Modal windows are answered by `answer_` as they come.
        answering_.setInterval(20);
        QObject::connect(&answering_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && answer_)
                answer_(modal);
        });
        answering_.start();
    }
    void TearDown() override {
        answering_.stop();
        editor_.reset();
        context_.reset();
        InstallMediaFileChooser(nullptr);
        InstallSpeechEditor(nullptr);
        InstallExportForms({});
        InstallEditorDialogs(nullptr);
    }

    TRProject* Project() { return editor_->ActiveProject; }
    void Activate() { EXPECT_TRUE(KeepActive(*editor_)); }
    // A key as the user presses it: it goes to the widget that has the focus.
    void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
        Activate();
        editor_->UpdateActions();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : editor_.get(), Qt::Key(key), modifiers);
        editor_->UpdateActions();
    }
    void Click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        editor_->UpdateActions();
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        editor_->UpdateActions();
    }
    void ClickBar(const char* name) { Click(editor_->findChild<QAbstractButton*>(name)); }
    // A click on an object's clip on the timeline, a little after its start.
    void ClickClip(const TRObject& object) {
        QTest::mouseClick(
            &editor_->Timeline, Qt::LeftButton, {},
            TimelinePoint(editor_->Timeline, object.TimeStart() + 300, object.Track()));
        editor_->UpdateActions();
    }
    // The inspector's frame of a kind that shows `object` (the project for its own groups).
    template <class Frame> Frame* ShowingFrame(const TRObject* object) {
        for (Frame* frame : editor_->findChildren<Frame*>())
            if (frame->ShownObject() == object)
                return frame;
        return nullptr;
    }
    // Waits until no modal window is left.
    static bool ModalsGone() {
        return QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 60000);
    }

    QTemporaryDir dir_;
    SettingsTestScope settings_{dir_};
    NewBlankDialogs dialogs_;
    std::unique_ptr<SceneTestContext> context_;
    std::unique_ptr<TEditor> editor_;
    QTimer answering_;
    std::function<void(QWidget*)> answer_;
};

// Media Speed 200 % on a 12 s clip halves it and the project with it, in one undo step; the
// export is 6 s long.
TEST_F(EditorUserFlows, ASpeedChangeTakesTheProjectEndAndTheExportAlong) {
    MediaFile() = dir_.filePath("twelve.mp4");
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                           "testsrc=s=64x36:r=10:d=12", "-pix_fmt", "yuv420p",
                                           "-c:v", "libx264", MediaFile()}),
              0);
    Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(Project(), nullptr);
    ClickBar("btnVideo");
    ASSERT_EQ(Project()->Objects().size(), 1u);
    TRObject& clip = *Project()->Objects().front();
    ASSERT_EQ(clip.TimeEnd(), 12000);
    ASSERT_EQ(Project()->TimeEnd(), 11999);

    ClickClip(clip);
    auto* speed = ShowingFrame<TFramePropMediaSpeed>(&clip);
    ASSERT_NE(speed, nullptr) << "the inspector shows the media speed";
    speed->SpeedEdit()->TrackBar()->setValue(200);
    EXPECT_EQ(clip.TimeEnd(), 6000);
    EXPECT_EQ(Project()->TimeEnd(), 5999);

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(clip.TimeEnd(), 12000);
    EXPECT_EQ(Project()->TimeEnd(), 11999);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Project()->Objects().front()->TimeEnd(), 6000);
    EXPECT_EQ(Project()->TimeEnd(), 5999);

    Project()->ExportOptions().FilePath = dir_.path() + '/';
    Project()->ExportOptions().FileName = "speed.mp4";
    QString summary;
    answer_ = [&summary](QWidget* modal) {
        if (auto* dialog = qobject_cast<Trexport*>(modal)) {
            dialog->btnCreate->click();
        } else if (auto* shown = qobject_cast<TRExportSummary*>(modal)) {
            summary = shown->FileName();
            shown->btnClose->click();
        }
    };
    Key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(ModalsGone());
    const QString exported = dir_.filePath("speed.mp4");
    EXPECT_EQ(summary, exported);
    const double seconds =
        exporttest::Probe(exported, {"format=duration"}, QStringLiteral("v:0")).toDouble();
    EXPECT_NEAR(seconds, 6.0, 0.1);
}

// The captions exported from the Closed Captioning panel under a typed name, the summary closed
// by Escape: a click on a clip and Ctrl+C, Ctrl+V paste it, Ctrl+Z takes the paste back. The
// file is "talk.srt", not "talk.qmb.srt".
TEST_F(EditorUserFlows, KeysActOnTheProjectAfterTheCaptionExport) {
    Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(Project(), nullptr);
    ClickBar("btnText");
    ASSERT_EQ(Project()->Objects().size(), 1u);
    TRObject& text = *Project()->Objects().front();
    ClickBar("btnClosedCaption");
    ASSERT_EQ(Project()->Objects().size(), 2u);

    QString summary;
    answer_ = [&summary](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!name)
                return dialog->reject();
            name->setText("talk");
            QTest::keyClick(name, Qt::Key_Return);
        } else if (auto* shown = qobject_cast<TRExportSummary*>(modal)) {
            summary = shown->FileName();
            QTest::keyClick(shown, Qt::Key_Escape);
        }
    };
    // The save dialog starts in the videos folder: the test's own.
    AddVideosFolder(SettingsRecord, dir_.path());
    editor_->SetSelectedObject(nullptr, true);
    auto* captions = ShowingFrame<TFramePropClosedCaptioning>(Project());
    ASSERT_NE(captions, nullptr) << "the project's page shows the captions panel";
    captions->Panel()->SetExpanded(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [captions] { return captions->findChild<QPushButton*>("btnExport")->isVisible(); }));
    Click(captions->findChild<QPushButton*>("btnExport"));
    ASSERT_TRUE(ModalsGone());
    answer_ = nullptr;
    const QString talk = dir_.filePath("talk.srt");
    EXPECT_EQ(summary, talk);
    EXPECT_TRUE(QFile::exists(talk));
    EXPECT_FALSE(QFile::exists(talk.chopped(4) + ".qmb.srt"));

    ClickClip(text);
    ASSERT_EQ(Project()->SelectedObject, &text);
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Project()->Objects().size(), 3u)
        << "pasted; the focus is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Project()->Objects().size(), 2u);
}

// The messages of the editor separate their lines with "\r"; the box shows them apart.
TEST_F(EditorUserFlows, AMessageShowsItsLinesApart) {
    const QString broken = dir_.filePath("trunc.qmb");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04 truncated");
    file.close();
    QString text;
    int lines = 0, apart = 0;
    answer_ = [&](QWidget* modal) {
        if (auto* box = qobject_cast<TRMessageBox*>(modal)) {
            text = box->text();
            lines = TextLines(*box->textLabel());
            for (const QString& line : text.split('\r', Qt::SkipEmptyParts))
                apart += LinesAlone(*box->textLabel(), line);
            KeepInGallery(box->grab().toImage(), "message_lines.png");
            box->button('C')->click();
        }
    };
    editor_->ProjectToOpen = broken;
    editor_->OpenProject();
    ASSERT_TRUE(text.startsWith("The project cannot be opened.\r")) << text.toStdString();
    // Each line starts a line of its own; the folder's line may wrap, wherever the folder is.
    EXPECT_EQ(lines, apart) << text.toStdString();
    EXPECT_GE(lines, 4);
}

// The save-changes question shows its second line apart and underlines a letter of each
// answer; No closes the project without saving, Cancel keeps it open.
TEST_F(EditorUserFlows, TheSaveQuestionShowsItsLinesAndMnemonics) {
    for (const auto& [button, closes] : {std::pair{'C', false}, std::pair{'B', true}}) {
        SCOPED_TRACE(button);
        ASSERT_NE(Project() ? Project() : (Key(Qt::Key_N, Qt::ControlModifier), Project()),
                  nullptr);
        QStringList captions;
        int lines = 0;
        answer_ = [&, button = button](QWidget* modal) {
            auto* box = qobject_cast<TRMessageBox*>(modal);
            if (!box || !captions.isEmpty())
                return;
            for (const char name : {'A', 'B', 'C'})
                captions << box->button(name)->text();
            lines = TextLines(*box->textLabel());
            KeepInGallery(box->grab().toImage(), "save_question.png");
            box->button(button)->click();
        };
        Key(Qt::Key_W, Qt::ControlModifier);
        ASSERT_TRUE(ModalsGone());
        answer_ = nullptr;
        EXPECT_EQ(captions, (QStringList{"&Yes", "&No", "&Cancel"}));
        EXPECT_EQ(lines, 2);
        EXPECT_EQ(Project() == nullptr, closes);
    }
}

// The speech editor opens on a voice of the user's language (English here) and does not widen
// when a conversion shows its progress.
TEST_F(EditorUserFlows, SpeechOpensOnAnEnglishVoiceAndKeepsItsWidth) {
    const EnvironmentScope lang("LANG", "en_US.UTF-8");
    Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(Project(), nullptr);
    QString voice;
    int before = 0, after = 0;
    bool converted = false;
    answer_ = [&](QWidget* modal) {
        auto* tts = qobject_cast<TnewTTS*>(modal);
        if (!tts || !voice.isEmpty() || !tts->isVisible())
            return;
        voice = tts->cbSAPIVoices->currentText();
        before = tts->width();
        tts->btnConvert->click();
        converted = QTest::qWaitFor([tts] { return tts->btnPlay->isEnabled(); }, 60000);
        after = tts->width();
        KeepInGallery(tts->grab().toImage(), "tts_converted.png");
        tts->btnCancel->click();
    };
    ClickBar("btnTTS");
    ASSERT_TRUE(ModalsGone());
    ASSERT_FALSE(voice.isEmpty()) << "the system has voices";
    EXPECT_TRUE(voice.contains("(en")) << voice.toStdString();
    EXPECT_TRUE(converted);
    EXPECT_EQ(after, before);
}

} // namespace
