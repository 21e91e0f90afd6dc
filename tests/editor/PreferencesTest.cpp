// The Preferences dialog: every field shown from and written to the settings record, Cancel
// writing nothing, the restart message only when the temporary folder really changes, the
// loudness switch enabling its editor, and snap menus offering only values in range.
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/UPreferencesForm.h"
#include "tests/support/SettingsReadBack.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Answers the next message box with OK and keeps its text.
class MessageWatch : public QObject {
public:
    // The calls under test wait while their box is open, so the test body cannot answer it. The
    // timer still fires in the box's own event loop and answers it from there. An instance must
    // therefore exist before the call that may open a box.
    MessageWatch() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<TRMessageBox*>(w); box && box->isRunning()) {
                    // Kept before the click, since the click ends the box. The isRunning() check
                    // leaves out boxes that exist but are not waiting for an answer.
                    texts.push_back(box->text());
                    box->button('A')->click();
                }
        });
        timer_.start(10);
    }
    QStringList texts;

private:
    QTimer timer_;
};

// Plays the file manager.
class FileHandler : public QObject {
    Q_OBJECT
public:
    QString opened;
public Q_SLOTS:
    // QDesktopServices finds this slot by its name through the meta-object, so it has to stay a
    // slot taking one QUrl, and the name has to match the string given to setUrlHandler.
    // toLocalFile() gives an empty string for a URL that is not a file URL.
    void open(const QUrl& url) { opened = url.toLocalFile(); }
};

class Preferences : public testing::Test {
protected:
    // SettingsRecord is shared by the whole process. Each test starts from the defaults and
    // TearDown puts the earlier record back, so changes made by one test do not reach the next.
    void SetUp() override {
        saved_ = SettingsRecord;
        SetDefaultSettings(SettingsRecord);
    }
    void TearDown() override { SettingsRecord = saved_; }

    TSettingsRecord saved_;
};

TEST_F(Preferences, EveryFieldIsShownAndWrittenBack) {
    TSettingsRecord& s = SettingsRecord;
    // The switches alternate 1, 0, 1, 0 and so on, and the four numbers all differ, so a control
    // wired to its neighbour's field shows up. The numbers also differ from the editors' own
    // defaults (5, 500, 500 and -14).
    s.CheckUpdates = 1;
    s.ShowRecorderWizard = 0;
    s.ShowVideoWizard = 1;
    s.ConfirmDelete = 0;
    s.ConfirmTrim = 1;
    s.ConfirmSplit = 0;
    s.NormalizeLoudness = 1;
    s.TargetLoudness = -18;
    s.DefaultObjectDuration = 12;
    s.DefaultTransitionDuration = 700;
    s.DefaultAnimationDuration = 1500;
    TPreferencesForm form;
    form.Load();
    EXPECT_TRUE(form.EdCfu->isChecked());
    EXPECT_FALSE(form.edShowSRconfigurator->isChecked());
    EXPECT_TRUE(form.edShowVRconfigurator->isChecked());
    EXPECT_FALSE(form.edCMDelete->isChecked());
    EXPECT_TRUE(form.edCMTrim->isChecked());
    EXPECT_FALSE(form.edCMSplit->isChecked());
    EXPECT_TRUE(form.edLoudness->isChecked());
    EXPECT_EQ(form.edLoudnessV->Value(), -18);
    EXPECT_EQ(form.edObject->Value(), 12);
    EXPECT_EQ(form.edTransition->Value(), 700);
    EXPECT_EQ(form.edAnimation->Value(), 1500);

    // Queued before Execute(), which returns only once the dialog closes; the lambda then runs
    // inside the dialog's event loop. Each box is toggled rather than set, so every expected flag
    // below is the opposite of the one loaded.
    QTimer::singleShot(0, &form, [&form] {
        for (QCheckBox* box : {form.EdCfu, form.edShowSRconfigurator, form.edShowVRconfigurator,
                               form.edCMDelete, form.edCMTrim, form.edCMSplit, form.edLoudness})
            box->toggle();
        // Tells truncation from rounding: 30.7 must be stored as 30, where rounding would give 31.
        form.edObject->SetValue(30.7);
        form.edTransition->SetValue(0);
        form.edAnimation->SetValue(3000);
        // The loudness switch has just been toggled off, yet -10 is still expected in the record:
        // the target is stored whatever the switch says.
        form.edLoudnessV->SetValue(-10);
        form.btnSave->click();
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(form.Tag, 1);
    EXPECT_EQ(s.CheckUpdates, 0);
    EXPECT_EQ(s.ShowRecorderWizard, 1);
    EXPECT_EQ(s.ShowVideoWizard, 0);
    EXPECT_EQ(s.ConfirmDelete, 1);
    EXPECT_EQ(s.ConfirmTrim, 0);
    EXPECT_EQ(s.ConfirmSplit, 1);
    EXPECT_EQ(s.NormalizeLoudness, 0);
    EXPECT_EQ(s.DefaultObjectDuration, 30) << "durations are truncated";
    EXPECT_EQ(s.DefaultTransitionDuration, 0);
    EXPECT_EQ(s.DefaultAnimationDuration, 3000);
    EXPECT_EQ(s.TargetLoudness, -10.0f);
}

// Every value the dialog stores, with every control at an end it offers, reads back the same at
// the next start.
TEST_F(Preferences, EveryValueItStoresReadsBackAtTheNextStart) {
    for (const TRControlEnd end :
         {TRControlEnd::Lowest, TRControlEnd::Highest, TRControlEnd::Switched}) {
        SCOPED_TRACE(int(end));
        // Each round starts from the defaults with a new form, so a value left by the previous end
        // cannot hide one that this round fails to store.
        SetDefaultSettings(SettingsRecord);
        TPreferencesForm form;
        QTimer::singleShot(0, &form, [&form, end] {
            SetControlsTo(form, end);
            form.btnSave->click();
        });
        // Fatal on purpose: without a successful save the comparison below would only look at the
        // untouched defaults.
        ASSERT_TRUE(form.Execute());
        EXPECT_EQ(ChangedAtNextStart(SettingsRecord), std::vector<std::string>{});
    }
}

TEST_F(Preferences, CancelWritesNothing) {
    // A full copy, taken before the form exists, so that a write made by the constructor would be
    // noticed too. The edits below cover a check box, a number and the folder's text.
    const TSettingsRecord before = SettingsRecord;
    TPreferencesForm form;
    QTimer::singleShot(0, &form, [&form] {
        form.EdCfu->toggle();
        form.edObject->SetValue(40);
        form.edFilePath->setText("/somewhere/else");
        form.btnCancel->click();
    });
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(form.Tag, 0);
    EXPECT_EQ(SettingsRecord.CheckUpdates, before.CheckUpdates);
    EXPECT_EQ(SettingsRecord.DefaultObjectDuration, before.DefaultObjectDuration);
    EXPECT_EQ(SettingsRecord.TempStorageFolder.text(), before.TempStorageFolder.text());
}

TEST_F(Preferences, OnlyARealFolderChangeAsksForARestart) {
    MessageWatch messages;
    TPreferencesForm form;
    // The default setting is the system's temporary folder; Reset shows the program's default
    // folder, which gives the same root: nothing to restart for.
    SettingsRecord.TempStorageFolder.setText(GetWindowsTempPath());
    form.Load();
    EXPECT_EQ(form.edFilePath->text(), DefaultTempFolder());
    QTest::mouseClick(form.btnReset, Qt::LeftButton);
    form.Store();
    EXPECT_TRUE(messages.texts.isEmpty());
    // The label shows DefaultTempFolder(), but the record must keep the text it had: when both
    // name the same root, Store() leaves the setting alone.
    EXPECT_EQ(SettingsRecord.TempStorageFolder.text(), GetWindowsTempPath());

    form.Load();
    // Sets the label directly in place of a choice in the folder dialog; Store() takes the folder
    // from the label.
    form.edFilePath->setText("/srv/tavrin-temp");
    form.Store();
    // Comparing the whole list proves that exactly one message came, and that the first Store()
    // added none.
    EXPECT_EQ(messages.texts, QStringList{"Please restart the application."});
    EXPECT_EQ(SettingsRecord.TempStorageFolder.text(), "/srv/tavrin-temp");

    // Reset from a folder of one's own is a change back to the default.
    form.Load();
    QTest::mouseClick(form.btnReset, Qt::LeftButton);
    form.Store();
    // The count runs over the whole test: one message for the move to /srv/tavrin-temp and one for
    // the way back.
    EXPECT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(SameTempFolder(SettingsRecord.TempStorageFolder.text(), QString()));
}

TEST_F(Preferences, TheLoudnessSwitchEnablesItsEditor) {
    TPreferencesForm form;
    // Changed after the form is built, so it is Load() that has to disable the editor; the click
    // below then tests the switch itself.
    SettingsRecord.NormalizeLoudness = 0;
    form.Load();
    EXPECT_FALSE(form.edLoudnessV->Edit()->isEnabled());
    EXPECT_FALSE(form.edLoudnessV->TrackBar()->isEnabled());
    QTest::mouseClick(form.edLoudness, Qt::LeftButton);
    EXPECT_TRUE(form.edLoudnessV->Edit()->isEnabled());
    EXPECT_TRUE(form.edLoudnessV->TrackBar()->isEnabled());
    EXPECT_TRUE(form.edLoudnessV->Caption()->isEnabled());
}

TEST_F(Preferences, EditorsHaveTheirRangesUnitsAndInRangeSnapValues) {
    TPreferencesForm form;
    struct Case {
        TRGPEditEx* editor;
        double min, max, defaultValue;
        const char* unit;
        QList<int> snaps;
    };
    // The lists are compared whole, so an extra, missing or reordered snap value fails. A range's
    // end need not be a snap value: transitions start at 0 but their menu at 100, while the
    // loudness menu includes both -23 and -6.
    for (const Case& c :
         {Case{form.edObject, 1, 60, 5, "s", {5, 10, 30, 60}},
          Case{form.edTransition, 0, 3000, 500, "ms", {100, 500, 1000, 2000, 3000}},
          Case{form.edAnimation, 100, 3000, 500, "ms", {100, 500, 1000, 2000, 3000}},
          Case{form.edLoudnessV, -23, -6, -14, "LUFS", {-23, -18, -14, -10, -6}}}) {
        EXPECT_EQ(c.editor->MinValue(), c.min);
        EXPECT_EQ(c.editor->MaxValue(), c.max);
        EXPECT_EQ(c.editor->DefaultValue(), c.defaultValue);
        EXPECT_EQ(c.editor->UM(), c.unit);
        EXPECT_EQ(c.editor->SnapValues(), c.snaps);
    }
}

TEST_F(Preferences, AClickOnTheFolderOpensIt) {
    FileHandler handler;
    // The handler is registered for the whole process and takes file URLs away from the desktop's
    // file manager. It has to be unregistered before `handler` goes out of scope, hence the call
    // ahead of the expectation.
    QDesktopServices::setUrlHandler("file", &handler, "open");
    TPreferencesForm form;
    form.Load();
    // Differs from the folder just loaded, so the click must follow the text shown and not the
    // setting.
    form.edFilePath->setText("/srv/tavrin-temp");
    QTest::mouseClick(form.edFilePath, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(handler.opened, "/srv/tavrin-temp");
}

// The folder dialog opens at the folder shown, not wherever the program was started from; a
// cancelled choice keeps the folder.
TEST_F(Preferences, TheFolderDialogOpensAtTheFolderShown) {
    QTemporaryDir shown;
    TPreferencesForm form;
    form.Load();
    form.edFilePath->setText(shown.path());
    QString opened;
    QTimer watch;
    // click() returns only after the folder dialog closes, so a timer has to read and dismiss it.
    // The search goes through the form's children, so it relies on the dialog being a QFileDialog
    // parented to the form.
    QObject::connect(&watch, &QTimer::timeout, &form, [&form, &opened] {
        if (auto* dialog = form.findChild<QFileDialog*>(); dialog && dialog->isVisible()) {
            opened = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    watch.start(10);
    form.btnFolder->click();
    EXPECT_EQ(opened, shown.path());
    EXPECT_EQ(form.edFilePath->text(), shown.path());
}

// A folder longer than its row is shown whole, also when the dialog shown before with a short one
// shows a long one.
TEST_F(Preferences, ALongFolderIsShownWhole) {
    TPreferencesForm form;
    form.Load();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // 5 characters and 8 times 19 make a path of 157, set while the form is already on screen with
    // a shorter one.
    SettingsRecord.TempStorageFolder.setText("/srv/" + QString("a-long-folder-name/").repeated(8));
    form.Load();
    // Layout changes are delivered as posted events; without this the label would still have its
    // earlier width.
    QCoreApplication::processEvents();
    const QLabel* label = form.edFilePath;
    const QRect needed = label->fontMetrics().boundingRect(label->text());
    // The text is measured as a single line, against the area left inside the label's frame and
    // margins.
    EXPECT_LE(needed.width(), label->contentsRect().width());
}

} // namespace

#include "PreferencesTest.moc"
