// The summary after an export: its text for a video, a web page and a missing file, which
// commands it offers, what Upload sends, that View and Open Folder act only on an existing
// file, and what they say when no program opens it.
#include "core/URDriveUpload.h"
#include "core/URSettings.h"
#include "core/ui/URMessageBox.h"
#include "export/ui/URExportSummary.h"
#include "tests/export/ExportFormsSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

QStringList uploaded;

class ExportSummaryForm : public testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings(SettingsRecord);
        ASSERT_TRUE(QDir(dir_.path()).mkpath("Out"));
        uploaded.clear();
    }
    void TearDown() override { InstallDriveUploader(nullptr); }

    QString File(const QString& name, qint64 size) {
        const QString path = dir_.filePath("Out/" + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    }
    QString Folder() const { return dir_.filePath("Out") + '/'; }
    // Clicks `button` while the message box it brings is answered by `answer`; the box's text.
    static QString MessageAfter(QPushButton* button,
                                const std::function<void(TRMessageBox&)>& answer) {
        QString message;
        QTimer answering;
        answering.setInterval(10);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<TRMessageBox*>(QApplication::activeModalWidget())) {
                message = box->text();
                answer(*box);
            }
        });
        answering.start();
        button->click();
        return message;
    }

    QTemporaryDir dir_;
    TRExportSummary summary_;
};

TEST_F(ExportSummaryForm, TextsForAVideoAPageAndAMissingFile) {
    struct Case {
        const char* name;
        QString file;
        QString expected;
        bool buttons;
    };
    const QString video = File("clip.mp4", 5 * 1024 * 1024);
    const QString page = File("My video.html", 2000);
    File("My video.mp4", 3 * 1024);
    const Case cases[] = {
        {"video", video, "Folder: \r" + Folder() + "\r\rFile:\rclip.mp4 ( Size: 5 MB )\r", true},
        {"page", page,
         "Folder: \r" + Folder() +
             "\r\rFiles:\rMy video.html ( Size: 2 KB )\rMy video.mp4 ( Size: 3 KB )\r",
         true},
        {"missing", Folder() + "gone.wav",
         "Folder: \r" + Folder() + "\r\rFile:\rgone.wav ( Size: 0 bytes )\r", false},
    };
    for (const Case& c : cases) {
        summary_.Prepare(c.file);
        EXPECT_EQ(summary_.Text().toStdString(), c.expected.toStdString()) << c.name;
        // The label shows the same lines; the folder loses its middle only where the temporary
        // folder's own path is too long for the label (see ALongFolderIsShownWhole).
        const QString shownFolder =
            QFontMetrics(summary_.lbtext->font())
                .elidedText(Folder(), Qt::ElideMiddle, summary_.lbtext->contentsRect().width());
        EXPECT_EQ(
            summary_.lbtext->text().toStdString(),
            QString(c.expected).replace(Folder(), shownFolder).replace('\r', '\n').toStdString())
            << c.name;
        EXPECT_EQ(summary_.btnView->isVisibleTo(&summary_), c.buttons) << c.name;
        EXPECT_EQ(summary_.btnOpen->isVisibleTo(&summary_), c.buttons) << c.name;
    }
    EXPECT_EQ(SettingsRecord.LastStep.text(), "ExportSummary_.wav");
    EXPECT_EQ(summary_.windowTitle(), "Tavrin");
    EXPECT_EQ(summary_.btnOpen->text(), "Open Folder");
    EXPECT_EQ(summary_.btnUpload->toolTip(), "Upload to Google Drive");
}

// A name of 255 bytes loses its middle in the label, never its size: each file's line fits the
// label's width, begins and ends as the name does and keeps its size whole. The summary's text
// and the label's tool tip keep the whole names.
TEST_F(ExportSummaryForm, ALongNameKeepsItsSizeInView) {
    const QString words = QString("Quarterly review WWW ").repeated(13);
    const QString video = File(words.left(251) + ".mp4", 5 * 1024 * 1024);
    const QString page = File(words.left(250) + ".html", 2000);
    File(words.left(250) + ".mp4", 3 * 1024);
    const struct Case {
        const char* name;
        QString file;
        QStringList lines; // the name's end and the size of each file's line
        QString text;
    } cases[] = {
        {"video",
         video,
         {".mp4 ( Size: 5 MB )"},
         "Folder: \r" + Folder() + "\r\rFile:\r" + words.left(251) + ".mp4 ( Size: 5 MB )\r"},
        {"page",
         page,
         {".html ( Size: 2 KB )", ".mp4 ( Size: 3 KB )"},
         "Folder: \r" + Folder() + "\r\rFiles:\r" + words.left(250) + ".html ( Size: 2 KB )\r" +
             words.left(250) + ".mp4 ( Size: 3 KB )\r"},
    };
    ASSERT_EQ(QFileInfo(video).fileName().toUtf8().size(), 255);
    ASSERT_EQ(QFileInfo(page).fileName().toUtf8().size(), 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        summary_.Prepare(c.file);
        EXPECT_EQ(summary_.Text(), c.text);
        EXPECT_EQ(summary_.lbtext->toolTip(), QString(c.text).replace(QChar(13), QChar(10)));
        const QStringList shown = summary_.lbtext->text().split('\n');
        ASSERT_EQ(shown.size(), 5 + c.lines.size());
        const QFontMetrics metrics(summary_.lbtext->font());
        for (qsizetype i = 0; i < c.lines.size(); ++i) {
            const QString& line = shown[4 + i];
            EXPECT_TRUE(line.startsWith("Quarterly review")) << line.toStdString();
            EXPECT_TRUE(line.contains(QChar(0x2026))) << line.toStdString();
            EXPECT_TRUE(line.endsWith(c.lines[i])) << line.toStdString();
            EXPECT_LE(metrics.horizontalAdvance(line), summary_.lbtext->contentsRect().width())
                << line.toStdString();
        }
    }
}

// A folder too long for the label loses its middle: its line fits the label and begins and ends
// as the folder does. The text and the tool tip keep it whole, and Open Folder opens it.
TEST_F(ExportSummaryForm, ALongFolderIsShownWhole) {
    const QString deep = "Out/" + QString("Client recordings of the spring term ").repeated(3) +
                         "/" + QString("Week twelve, second session ").repeated(3);
    ASSERT_TRUE(QDir(dir_.path()).mkpath(deep));
    const QString folder = dir_.filePath(deep) + '/';
    const QString video = folder + "clip.mp4";
    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    summary_.Prepare(video);
    const QString text = "Folder: \r" + folder + "\r\rFile:\rclip.mp4 ( Size: 0 bytes )\r";
    EXPECT_EQ(summary_.Text(), text);
    EXPECT_EQ(summary_.lbtext->toolTip(), QString(text).replace(QChar(13), QChar(10)));
    const QStringList shown = summary_.lbtext->text().split('\n');
    ASSERT_GE(shown.size(), 2);
    // Where the middle is cut depends on how long the temporary folder's own path is.
    const QString& line = shown[1];
    const qsizetype cut = line.indexOf(QChar(0x2026));
    ASSERT_GT(cut, 0) << line.toStdString();
    EXPECT_TRUE(folder.startsWith(line.left(cut))) << line.toStdString();
    EXPECT_TRUE(folder.endsWith(line.mid(cut + 1))) << line.toStdString();
    EXPECT_TRUE(line.endsWith("session /")) << line.toStdString();
    EXPECT_LE(QFontMetrics(summary_.lbtext->font()).horizontalAdvance(line),
              summary_.lbtext->contentsRect().width())
        << line.toStdString();
    const exportforms::StubFileManager manager(dir_.path());
    summary_.btnOpen->click();
    EXPECT_EQ(manager.Called(), QDir::cleanPath(folder));
}

TEST_F(ExportSummaryForm, UploadSendsThePagesVideoAndIsOfferedOnlyWithAnUploader) {
    const QString page = File("My video.html", 10);
    summary_.Prepare(page);
    EXPECT_FALSE(summary_.btnUpload->isVisibleTo(&summary_));

    InstallDriveUploader([](const QString& file) { uploaded << file; });
    summary_.Prepare(page);
    EXPECT_TRUE(summary_.btnUpload->isVisibleTo(&summary_));
    summary_.btnUpload->click(); // the page's video is not there yet
    EXPECT_TRUE(uploaded.isEmpty());
    const QString video = File("My video.mp4", 10);
    summary_.btnUpload->click();
    const QString wav = File("voice.wav", 10);
    summary_.Prepare(wav);
    summary_.btnUpload->click();
    EXPECT_EQ(uploaded, (QStringList{video, wav}));
}

// Open Folder hands the file to the file manager (here xdg-open's stand-in, without a session
// bus) only while it exists.
TEST_F(ExportSummaryForm, OpenFolderShowsOnlyAnExistingFile) {
    const exportforms::StubFileManager manager(dir_.path());
    const QString video = File("clip.mp4", 10);
    summary_.Prepare(video);
    QFile::remove(video);
    summary_.btnOpen->click();
    EXPECT_TRUE(manager.Called(20).isEmpty());
    File("clip.mp4", 10);
    summary_.btnOpen->click();
    EXPECT_EQ(manager.Called(), dir_.filePath("Out"));
}

// When no program shows the folder, Open Folder says so instead of doing nothing.
TEST_F(ExportSummaryForm, AnOpenFolderThatFindsNoProgramSaysSo) {
    const QString video = File("clip.mp4", 10);
    summary_.Prepare(video);
    const exportforms::StubFileManager failing(dir_.path(), 4, 3);
    const QString message = MessageAfter(summary_.btnOpen, [](TRMessageBox& box) { box.close(); });
    EXPECT_EQ(failing.Called(), dir_.filePath("Out"));
    EXPECT_EQ(message, QDir::toNativeSeparators(dir_.filePath("Out")) +
                           " could not be shown: no program shows folders.");
}

// View opens the file with its program; when none opens it the user is told so and offered
// its folder, which Yes opens.
TEST_F(ExportSummaryForm, AViewThatFindsNoProgramSaysSoAndOffersTheFolder) {
    const QString video = File("clip.mp4", 10);
    summary_.Prepare(video);
    {
        const exportforms::StubFileManager manager(dir_.path());
        summary_.btnView->click();
        EXPECT_EQ(manager.Called(), video);
    }
    const exportforms::StubFileManager failing(dir_.path(), 4);
    const QString message = MessageAfter(summary_.btnView, [this](TRMessageBox& box) {
        // What the stand-in was given for the file; what Yes gives it comes next.
        QFile::remove(dir_.filePath("xdg-open.called"));
        box.button('B')->click();
    });
    EXPECT_EQ(message, video + " could not be opened: no program opens it.\r"
                               "Do you want to open its folder?");
    EXPECT_EQ(failing.Called(), dir_.filePath("Out"));
}

} // namespace
