// The export dialog on a small project: how it loads stored options (edge cases of the format
// list, frame rates and sizes), how its controls follow the format, the checks on "Export",
// and exactly which fields "Export" writes back while Cancel writes none.
#include "core/UREditorServices.h"
#include "core/URSettings.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGlyphButton.h"
#include "core/ui/URMessageBox.h"
#include "export/ui/URExport.h"
#include "media/UREncoderProbe.h"
#include "media/URExportFormats.h"
#include "objects/URObjectsRegistry.h"
#include "tests/export/ExportFormsSupport.h"
#include "tests/support/StyleScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each test gets its own project in a temporary folder and one dialog, which it loads through
// Prepare as often as it needs. Widgets are set directly, the buttons are clicked in code, and
// results are read from the widgets, from Tag and from the project's options. The format table and
// the editor services are global, so SetUp and TearDown bracket each change to them.
class ExportDialog : public testing::Test {
protected:
    // The members, dialog_ among them, are constructed before this runs, so the dialog meets the
    // settings, the project and the editor services only when a test calls Prepare.
    void SetUp() override {
        SetDefaultSettings(SettingsRecord);
        RegisterEngineKinds();
        GetHardwareH264Available(); // the probe once; the cases then set the flags they need
        // The copy is taken after the probe and before a test touches a flag, so TearDown puts
        // back the table as it stood here.
        table_ = ExportFormatTable;
        project_ = std::make_unique<TRProject>(); // with the groups of the registered kinds
        project_->SetProjectSize(1280, 720);
        // Ten seconds in milliseconds. The range tests count on it: 10000 is the end shown for an
        // unset range and 0:00:10 the limit for typed times.
        project_->SetTimeEnd(10000);
        project_->SetObjectName("My video");
        TRProjectExportOptions& options = project_->ExportOptions();
        options.FileName = "My video.mp4";
        // The slash belongs to the stored path, and the expected values compare it that way. The
        // folder exists, so the folder check on "Export" passes unless a case stores another one.
        options.FilePath = dir_.path() + '/';
        editor_.Project = project_.get();
        InstallEditorServices(&editor_);
    }
    // Runs before the members are destroyed, so the services stop pointing at editor_ while it is
    // still alive. Restoring the table keeps flags set by one test from reaching the next.
    void TearDown() override {
        InstallEditorServices(nullptr);
        ExportFormatTable = table_;
    }
    // Format codes count from 1 and table entries from 0, so Enable(6) sets entry 5. The index is
    // not checked: code must lie between 1 and ExportFormatCount. The tests call this before
    // Prepare, which loads the dialog.
    void Enable(int code, bool enabled = true) { ExportFormatTable[code - 1].Enabled = enabled; }
    // The assertion needs a function returning void, and when it fails it leaves this helper only;
    // the calling test carries on.
    void Prepare() { ASSERT_TRUE(dialog_.Prepare(false, 0, 0)); }
    // Looks the row up by the code stored with it, because rows shift when a format is absent from
    // the list. An unknown code gives row -1, which clears the selection instead of failing.
    void SelectFormat(int code) {
        dialog_.cbformat->setCurrentIndex(dialog_.cbformat->findData(code));
    }
    // Presses "Export", answering every message box that comes with `button` ('C': No or OK,
    // 'B': Yes); their texts, one a line, or empty.
    QString PressExport(char button = 'C') {
        QString message;
        // The click below does not return while a modal box is open, so the answer has to come
        // from inside the box's own event loop. This timer fires there. It repeats, since one
        // press may raise several boxes in turn, and it ends with the function.
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<TRMessageBox*>(QApplication::activeModalWidget())) {
                // Boxes are separated by a line feed, while the texts themselves use carriage
                // returns, so two questions in one result can still be told apart.
                message += (message.isEmpty() ? "" : "\n") + box->text();
                box->button(button)->click();
            }
        });
        // Must start before the click: once a box is open, no later line of this function runs
        // until the box is closed.
        answer.start();
        dialog_.btnCreate->click();
        return message;
    }
    // The mode items and the forward speed's caption, one a line.
    std::string ModeNames() const {
        // Item texts come first and the speed caption last, so a video format yields four lines
        // ending in "Video speed". One string comparison then covers both the wording and the
        // order.
        QStringList names;
        for (int item = 0; item < dialog_.cbMode->count(); ++item)
            names << dialog_.cbMode->itemText(item);
        return (names << dialog_.edVideoSpeed->Caption()->text()).join('\n').toStdString();
    }
    // Whether the optimise row stands above the quality editor.
    bool OptimizeFirst() const {
        // Finds the layout by its object name, which has to stay "qualityRows" for this to work.
        // indexOf gives -1 for a widget outside the layout, so both rows must stay in it for the
        // comparison to mean anything.
        auto* rows = dialog_.gbVideo->findChild<QVBoxLayout*>("qualityRows");
        return rows->indexOf(dialog_.pOptimize) < rows->indexOf(dialog_.edVideoQuality);
    }

    std::array<TRExportFormat, ExportFormatCount> table_;
    QTemporaryDir dir_;
    std::unique_ptr<TRProject> project_;
    exportforms::OneProjectEditor editor_;
    // Declared last, so it is destroyed first, while the project and the editor it works with
    // still exist.
    Trexport dialog_;
};

TEST_F(ExportDialog, StoredOptionsLoadAsTheirEdgeCasesSay) {
    // One row of the table: store changes the project's options before the dialog loads them, and
    // check then looks at the widgets.
    struct Case {
        const char* name;
        std::function<void(TRProjectExportOptions&)> store;
        std::function<void(Trexport&)> check;
    };
    const Case cases[] = {
        {"format 4 without a hardware HEVC encoder selects the first item (code 1)",
         [](TRProjectExportOptions& o) { o.Format = 4; },
         [](Trexport& d) {
             // With no row for code 4, the dialog falls back to row 0 instead of showing an empty
             // choice.
             EXPECT_EQ(d.cbformat->currentIndex(), 0);
             EXPECT_EQ(d.SelectedFormat(), 1);
             EXPECT_EQ(d.cbformat->findData(4), -1);
         }},
        {"sizes 0 show the project's in the custom size",
         [](TRProjectExportOptions& o) {
             o.VideoSize = 1;
             o.Width = 0;
             o.Height = 0;
         },
         [](Trexport& d) {
             // 1280 and 720 come from SetProjectSize in SetUp. VideoSize 1 is the custom size, so
             // the width stays open for typing.
             EXPECT_EQ(d.edWidth->value(), 1280);
             EXPECT_EQ(d.edHeight->value(), 720);
             EXPECT_TRUE(d.edWidth->isEnabled());
         }},
        {"rates not in the lists show 30 and 15 fps",
         [](TRProjectExportOptions& o) {
             o.FramePS = 12;
             o.FramePSGIF = 12;
         },
         [](Trexport& d) {
             EXPECT_EQ(d.cbFramerate->currentText(), "30 fps ");
             EXPECT_EQ(d.cbFramerateGIF->currentText(), "15 fps ");
         }},
        {"a stored range end of 0 shows the project end; the stored range is kept",
         [](TRProjectExportOptions& o) {
             o.Selection = true;
             o.SelTimeStart = 2000;
         },
         [](Trexport& d) {
             EXPECT_TRUE(d.cbSelection->isChecked());
             EXPECT_EQ(d.edTimeStart->time().msecsSinceStartOfDay(), 2000);
             // The case sets only the start, 2000. The end left at 0 is shown as the project's
             // 10000, not as an empty range.
             EXPECT_EQ(d.edTimeEnd->time().msecsSinceStartOfDay(), 10000);
             EXPECT_TRUE(d.edTimeEnd->isEnabled());
         }},
        {"a preset shows its size, locked, with the scale choices open",
         [](TRProjectExportOptions& o) { o.VideoSize = 2 + 4; },
         [](Trexport& d) {
             // VideoSize 6 picks a preset 1920 wide. In contrast to the custom size above, the
             // width cannot be edited and the aspect lock is off.
             EXPECT_EQ(d.edWidth->value(), 1920);
             EXPECT_FALSE(d.edWidth->isEnabled());
             EXPECT_FALSE(d.btnAspectRatio->isChecked());
             EXPECT_TRUE(d.cbScale->isEnabled());
         }},
    };
    for (const Case& c : cases) {
        // Starting again from the defaults keeps one case's options out of the next. The same
        // dialog serves all the cases, so this also shows that Prepare reloads the controls a
        // former case changed or disabled.
        project_->ExportOptions() = DefaultExportOptions();
        // The defaults have just replaced the whole record, including the folder from SetUp, so it
        // is set again.
        project_->ExportOptions().FilePath = dir_.path() + '/';
        c.store(project_->ExportOptions());
        Prepare();
        SCOPED_TRACE(c.name);
        c.check(dialog_);
    }
}

TEST_F(ExportDialog, TheControlsFollowTheFormat) {
    Enable(6);
    Enable(8);
    Enable(9);
    Enable(10);
    // Stored as off so that the later switch to M4A, where the box must be checked, proves that
    // the format turned the sound on.
    project_->ExportOptions().Audio = false;
    Prepare();
    EXPECT_FALSE(OptimizeFirst());
    EXPECT_FALSE(dialog_.edAudio->isChecked());

    SelectFormat(6); // GIF
    EXPECT_EQ(dialog_.edFilename->text(), "My video.gif");
    EXPECT_FALSE(dialog_.gbAudio->isEnabled());
    EXPECT_TRUE(dialog_.gbVideo->isEnabled());
    // The dialog is not shown in this test, so isVisible would be false for every control.
    // isVisibleTo tells whether the control would appear if the dialog were shown.
    EXPECT_TRUE(dialog_.cbFramerateGIF->isVisibleTo(&dialog_));
    EXPECT_FALSE(dialog_.cbFramerate->isVisibleTo(&dialog_));
    EXPECT_TRUE(dialog_.cbOptimizeGif->isVisibleTo(&dialog_));
    EXPECT_FALSE(dialog_.edVideoQuality->isVisibleTo(&dialog_));
    EXPECT_TRUE(OptimizeFirst());
    EXPECT_FALSE(dialog_.edHtml5->isEnabled());

    SelectFormat(8); // M4A
    EXPECT_EQ(dialog_.edFilename->text(), "My video.m4a");
    EXPECT_FALSE(dialog_.gbVideo->isEnabled());
    EXPECT_TRUE(dialog_.gbAudio->isEnabled());
    EXPECT_TRUE(dialog_.edAudio->isChecked());
    EXPECT_TRUE(dialog_.cbAudioBitrate->isEnabled());
    EXPECT_FALSE(OptimizeFirst());
    const std::string audioNames = "Export Audio\nExport Reversed Audio\n"
                                   "Export Audio + Reversed Audio\nAudio speed";
    EXPECT_EQ(ModeNames(), audioNames);
    for (const int code : {9, 10}) {
        SelectFormat(code);
        EXPECT_EQ(ModeNames(), audioNames) << code;
    }

    // Going back to the first format checks that the changes made for GIF and the sound formats
    // are undone: names, extension and the web page option.
    SelectFormat(1);
    EXPECT_EQ(ModeNames(), "Export Video\nExport Reversed Video\n"
                           "Export Video + Reversed Video\nVideo speed");
    EXPECT_EQ(dialog_.edFilename->text(), "My video.mp4");
    EXPECT_TRUE(dialog_.edHtml5->isEnabled());
    dialog_.edHtml5->click();
    EXPECT_TRUE(dialog_.cbatend->isEnabled());
    EXPECT_FALSE(dialog_.edurl->isEnabled());
    // Row 3 is the end action that needs an address, so the address field opens only once it is
    // chosen.
    dialog_.cbatend->setCurrentIndex(3);
    EXPECT_TRUE(dialog_.edurl->isEnabled());
}

// In the dark look, the room a list's caption is drawn in ends before its drop-down arrow and
// holds each item whole: the modes for a video format and for a sound-only one, and the video
// sizes, whose longest name a preset's ("1920 x 1080  [16:9]  Full HD").
TEST_F(ExportDialog, EveryModeAndSizeShowsWholeBesideItsArrow) {
    const StyleScope style;
    Enable(10);
    Prepare();
    // Showing the window should not take the focus from whatever is active on the desktop.
    dialog_.setAttribute(Qt::WA_ShowWithoutActivating);
    dialog_.show();
    for (const int code : {1, 10}) {
        SelectFormat(code);
        // Changing the format can alter the lists and their layout; the pending events are handled
        // first so the rectangles below are measured on the settled sizes.
        QApplication::processEvents();
        for (QComboBox* list : {dialog_.cbMode, dialog_.cbSize}) {
            SCOPED_TRACE(list->objectName().toStdString() + " of format " + std::to_string(code));
            QStyleOptionComboBox option;
            // Copies the list's own rectangle, font and state into the option, so the style
            // computes both parts for the real widget size.
            option.initFrom(list);
            const QRect caption = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                QStyle::SC_ComboBoxEditField, list);
            const QRect arrow = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxArrow, list);
            // QRect::right() is the last column inside the rectangle, left + width - 1. A caption
            // from 0 with width 100 ends at 99 and may have its arrow start at 100, so strictly
            // less means no shared column.
            EXPECT_LT(caption.right(), arrow.left());
            // Measures each item, not just the selected one, because any of them may become the
            // caption.
            for (int item = 0; item < list->count(); ++item)
                EXPECT_LE(list->fontMetrics().horizontalAdvance(list->itemText(item)),
                          caption.width())
                    << list->itemText(item).toStdString();
        }
    }
    dialog_.hide();
}

// Each step starts from the range the former one left: 5 to 10, then the end typed as 2 is raised
// to 5, the end typed as 12 is cut to 10, and the start typed as 11 is cut to 10.
TEST_F(ExportDialog, TheRangeStaysInsideItselfAndTheProject) {
    Prepare();
    dialog_.cbSelection->click();
    dialog_.edTimeStart->setTime(QTime(0, 0, 5));
    dialog_.edTimeEnd->setTime(QTime(0, 0, 2)); // typed below the start
    EXPECT_EQ(dialog_.edTimeEnd->time(), QTime(0, 0, 5));
    dialog_.edTimeEnd->setTime(QTime(0, 0, 12)); // beyond the project's end
    EXPECT_EQ(dialog_.edTimeEnd->time(), QTime(0, 0, 10));
    dialog_.edTimeStart->setTime(QTime(0, 0, 11));
    EXPECT_EQ(dialog_.edTimeStart->time(), QTime(0, 0, 10));
    EXPECT_TRUE(dialog_.edTimeEnd->toolTip().startsWith("End time\nProject duration: "));
}

TEST_F(ExportDialog, ExportChecksTheFolderAndTheName) {
    struct Case {
        QString folder;
        QString name;
        QString message;
        QString stored; // the name written when the dialog closes
    };
    // A path inside the temporary folder that is not created, so it is sure to be missing.
    const QString missing = dir_.filePath("gone") + '/';
    const Case cases[] = {
        {missing,
         "clip.mp4",
         "The destination folder doesn't exist.\r" + missing + "\rPlease enter a valid location.",
         {}},
        // /proc takes no file, whatever the user's rights: said before the export runs.
        {"/proc/",
         "clip.mp4",
         "Tavrin cannot write data to the following folder:\r/proc/\rPlease enter a valid "
         "location.",
         {}},
        {dir_.path() + '/', "", "The filename is incorrect.\r\r", {}},
        {dir_.path() + '/', "*?.mp4", "The filename is incorrect.\r*?.mp4\r", {}},
        {dir_.path() + '/', "a/b: c, d.mp4", {}, "ab c d.mp4"},
    };
    for (const Case& c : cases) {
        // The folder reaches the dialog through the stored options and the name is typed after
        // Prepare, which would otherwise overwrite it.
        project_->ExportOptions().FilePath = c.folder;
        Prepare();
        dialog_.edFilename->setText(c.name);
        EXPECT_EQ(PressExport().toStdString(), c.message.toStdString());
        // Tag is 1 when "Export" was accepted and 0 when a check refused it, so each expected
        // message goes with 0.
        EXPECT_EQ(dialog_.Tag, c.message.isEmpty() ? 1 : 0) << c.name.toStdString();
        if (!c.stored.isEmpty()) {
            // The press only checks and sets Tag; the options are written here. In the last case
            // the slash, the colon and the comma are dropped and the spaces kept, so "a/b: c,
            // d.mp4" is stored as "ab c d.mp4".
            dialog_.Store();
            EXPECT_EQ(project_->ExportOptions().FileName, c.stored);
        }
    }
}

// Every file the run would replace is named in a question of its own; No leaves the dialog
// open with the files and the project's options as they were, Yes goes on to the export.
TEST_F(ExportDialog, ExportAsksBeforeReplacingEachFileTheRunWrites) {
    // Opening for writing empties an existing file, and the file is closed when the lambda
    // returns, so the bytes are on disk before "Export" is pressed.
    const auto write = [](const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    const QString video = dir_.filePath("My video.mp4");
    const QString page = dir_.filePath("My video.html");
    const QString question = " already exists.\rDo you want to replace it?";
    const TRProjectExportOptions before = project_->ExportOptions();

    Prepare();
    // An accepted press does not call Store, so the options are still the initial ones for the
    // steps that follow.
    EXPECT_TRUE(PressExport().isEmpty()) << "nothing there yet: no question";
    ASSERT_EQ(dialog_.Tag, 1);

    write(video, "older video");
    Prepare();
    // An unsaved edit that a No has to leave in the widget and keep out of the project.
    dialog_.edVideoSpeed->SetValue(150);
    EXPECT_EQ(PressExport('C'), video + question);
    EXPECT_EQ(dialog_.Tag, 0);
    EXPECT_EQ(dialog_.edVideoSpeed->Value(), 150) << "the dialog stays as the user left it";
    EXPECT_FALSE(project_->Modified());
    EXPECT_EQ(project_->ExportOptions().MediaSpeed, before.MediaSpeed);
    // Compares the content too, since a file that merely exists could already have been emptied.
    QFile kept(video);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "older video");
    kept.close();

    // With the web page, the page and the video it plays are both asked about; a No to the
    // page after a Yes to the video still keeps both.
    write(page, "older page");
    Prepare();
    // Set anew after each Prepare: without Store the earlier choice never reached the options, and
    // Prepare loads from them.
    dialog_.edHtml5->setChecked(true);
    EXPECT_EQ(PressExport('B'), video + question + "\n" + page + question);
    EXPECT_EQ(dialog_.Tag, 1);
    // With the video gone only the page is in the way, so the next press asks a single question.
    QFile::remove(video);
    Prepare();
    dialog_.edHtml5->setChecked(true);
    EXPECT_EQ(PressExport('C'), page + question);
    EXPECT_EQ(dialog_.Tag, 0);

    // Another format's file is not this run's target.
    Prepare();
    SelectFormat(9);
    // Guards the check below: if code 9 were not in the list, SelectFormat would leave no
    // selection, and the absence of a question would prove nothing.
    ASSERT_EQ(dialog_.SelectedFormat(), 9);
    EXPECT_TRUE(PressExport().isEmpty());
    EXPECT_EQ(dialog_.Tag, 1);
}

TEST_F(ExportDialog, ExportWritesEveryFieldAndCancelNone) {
    Prepare();
    // A copy, not a reference, so it keeps the values from before the edits.
    const TRProjectExportOptions before = project_->ExportOptions();
    dialog_.edVideoSpeed->SetValue(150);
    dialog_.cbSize->setCurrentIndex(1);
    dialog_.btnCancel->click();
    EXPECT_EQ(dialog_.Tag, 0);
    EXPECT_FALSE(project_->Modified());
    EXPECT_TRUE(editor_.VideosShown.isEmpty());
    EXPECT_EQ(project_->ExportOptions().MediaSpeed, before.MediaSpeed);
    EXPECT_EQ(project_->ExportOptions().VideoSize, before.VideoSize);

    // Stored after the Cancel part and before Prepare, so the dialog loads a rate its list does
    // not have.
    project_->ExportOptions().FramePS = 12;
    Prepare();
    dialog_.edHtml5->setChecked(true);
    dialog_.edcontrols->setChecked(false);
    dialog_.cbatstart->setCurrentIndex(0);
    dialog_.cbatend->setCurrentIndex(3);
    dialog_.edurl->setText("https://example.org/ä");
    dialog_.cbMode->setCurrentIndex(2);
    dialog_.edVideoSpeed->SetValue(150);
    dialog_.edReverseSpeed->SetValue(75);
    // Opens the range first. The end still stands at 10 seconds when the start becomes 1.5, and 4
    // lies above that, so neither value is adjusted.
    dialog_.cbSelection->click();
    dialog_.edTimeStart->setTime(QTime(0, 0, 1, 500));
    dialog_.edTimeEnd->setTime(QTime(0, 0, 4));
    dialog_.cbFramerateGIF->setCurrentIndex(0);
    dialog_.cbFrameRateMode->setCurrentIndex(1);
    dialog_.edVideoQuality->SetValue(91.6);
    // The custom size has to be chosen before the width is typed. With the project's 1280 x 720, a
    // width of 640 gives 640 * 720 / 1280 = 360.
    dialog_.cbSize->setCurrentIndex(1);
    dialog_.edWidth->setValue(640); // the aspect lock makes the height 360
    dialog_.cbScale->setCurrentIndex(2);
    dialog_.btnColor->SetColor(QColor(0x10, 0x20, 0x30));
    dialog_.cbOptimizeGif->setCurrentIndex(3);
    dialog_.cbOptimizeWebP->setCurrentIndex(0);
    dialog_.edAudio->setChecked(false);
    dialog_.cbAudioBitrate->setCurrentIndex(1);
    dialog_.cbAudioBitrateMP3->setCurrentIndex(6);
    dialog_.edAudioPitch->setChecked(false);
    dialog_.edAudioPitchReversed->setChecked(false);
    dialog_.edNormalizeL->setChecked(true);
    dialog_.edAudioLoudness->SetValue(-18);
    dialog_.edAudioVolume->SetValue(50);
    EXPECT_TRUE(PressExport().isEmpty());
    ASSERT_EQ(dialog_.Tag, 1);
    dialog_.Store();

    const TRProjectExportOptions& o = project_->ExportOptions();
    EXPECT_TRUE(project_->Modified());
    EXPECT_EQ(o.Format, 1);
    EXPECT_EQ(o.FileName, "My video.mp4");
    EXPECT_EQ(o.FilePath, dir_.path() + '/');
    EXPECT_EQ(GetVideosFolder(SettingsRecord), dir_.path() + '/');
    // The editor's videos list shows the folder the export goes to.
    EXPECT_EQ(editor_.VideosShown, QStringList{dir_.path() + '/'});
    EXPECT_TRUE(o.Html);
    EXPECT_FALSE(o.Html_Controls);
    EXPECT_EQ(o.Html_AtStart_Action, 0);
    EXPECT_EQ(o.Html_AtEnd_Action, 3);
    EXPECT_EQ(o.Html_AtEnd_URL, "https://example.org/ä");
    EXPECT_EQ(o.ExportMode, 2);
    // Speeds are stored at ten times the number shown: 150 becomes 1500 and 75 becomes 750.
    EXPECT_EQ(o.MediaSpeed, 1500);
    EXPECT_EQ(o.ReversedSpeed, 750);
    EXPECT_TRUE(o.Selection);
    EXPECT_EQ(o.SelTimeStart, 1500);
    EXPECT_EQ(o.SelTimeEnd, 4000);
    EXPECT_EQ(o.FramePS, 30); // 12 was not in the list
    EXPECT_EQ(o.FramePSGIF, 1);
    EXPECT_EQ(o.FrameMode, 1);
    // The fraction is cut off, not rounded: 91.6 is stored as 91.
    EXPECT_EQ(o.Quality, 91);
    EXPECT_TRUE(o.AspectRatio);
    EXPECT_EQ(o.VideoSize, 1);
    EXPECT_EQ(o.Width, 640);
    EXPECT_EQ(o.Height, 360);
    EXPECT_EQ(o.Scale, 2);
    // TColor holds red in the lowest byte and blue in the third, so red 0x10, green 0x20 and blue
    // 0x30 read as 0x302010.
    EXPECT_EQ(o.Color, TColor(0x302010));
    EXPECT_EQ(o.GifOptimize, 3);
    EXPECT_EQ(o.GifColor, TColor(0xFF00FF00)); // untouched, kept as stored
    EXPECT_EQ(o.WebPOptimize, 0);
    EXPECT_FALSE(o.Audio);
    EXPECT_EQ(o.AudioBitrate, 1);
    EXPECT_EQ(o.AudioBitrateMP3, 6);
    EXPECT_FALSE(o.AudioPitch);
    EXPECT_FALSE(o.AudioPitchReversed);
    EXPECT_TRUE(o.AudioNormalizeLoudness);
    EXPECT_FLOAT_EQ(o.AudioLoudness, -18);
    // The editor shows percent and the option holds a factor, so 50 is stored as 0.5.
    EXPECT_FLOAT_EQ(o.AudioVolume, 0.5f);
}

// The options are part of the saved project: exporting again with the options of the last export
// leaves a project saved since then unmodified; a changed option marks it.
TEST_F(ExportDialog, OnlyChangedOptionsMarkTheProjectModified) {
    // One whole export round: load the stored options, apply the change, press, store. The change
    // must follow Prepare, or loading would undo it.
    const auto exportWith = [this](const std::function<void()>& change) {
        Prepare();
        change();
        EXPECT_TRUE(PressExport().isEmpty());
        ASSERT_EQ(dialog_.Tag, 1);
        dialog_.Store();
    };
    exportWith([this] { dialog_.edVideoQuality->SetValue(60); });
    EXPECT_TRUE(project_->Modified());
    // Clears the mark the first round left, so the next expectation can only fail through the
    // second round.
    project_->SetModified(false); // saved

    // No control is touched, so this also checks that loading the options and writing them back
    // gives the same values.
    exportWith([] {});
    EXPECT_FALSE(project_->Modified()) << "the same options again";
    EXPECT_EQ(project_->ExportOptions().Quality, 60);

    exportWith([this] { dialog_.edVideoQuality->SetValue(70); });
    EXPECT_TRUE(project_->Modified());
    EXPECT_EQ(project_->ExportOptions().Quality, 70);
}

} // namespace
