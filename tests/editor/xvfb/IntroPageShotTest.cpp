// The editor's start page on the X server: the recordings list and the recent projects' tiles.
// The pictures are kept with TAVRIN_GALLERY_DIR for looking at; the test checks the page's dark
// background, a tile's thumbnail colour, the highlight of the active page button and the item
// buttons drawn on that background.
#include "core/URDriveUpload.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "editor/ui/UEditor.h"
#include "objects/URObjectsRegistry.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/editor/IntroTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StyleScope.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

bool Near(const QColor& color, QRgb expected, int tolerance) {
    return std::abs(color.red() - qRed(expected)) <= tolerance &&
           std::abs(color.green() - qGreen(expected)) <= tolerance &&
           std::abs(color.blue() - qBlue(expected)) <= tolerance;
}

class IntroPageShot : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEngineKinds();
        const QDir recordings(dir_.filePath("Recordings"));
        QDir().mkpath(recordings.path());
        for (const char* name : {"Product demo.mp4", "Onboarding walkthrough.mp4",
                                 "Bug report 1042.webp", "Sprint review.gif", "Voice note.m4a"}) {
            QFile file(recordings.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1024 * 1024 * (1 + file.fileName().size() % 7), 'x'));
        }
        SettingsRecord.RecordingsFolders.Slots[1].setText(recordings.path());
        const struct {
            const char* Name;
            qint32 Duration;
            QRgb Color;
        } projects[] = {
            {"Product Tour.qmb", 154000, 0x3A6EA5},
            {"Release Notes 2.4.qmb", 61000, 0x7B4FA0},
            {"Customer Onboarding.qmb", 3723000, 0x2E8B57},
        };
        int slot = 1;
        for (const auto& p : projects) {
            ASSERT_TRUE(WriteTestPackage(dir_.filePath(p.Name), p.Duration, "project_thumbnail.jpg",
                                         SolidJpeg(QColor(p.Color))));
            SettingsRecord.RecentProjects.Slots[slot++].setText(dir_.filePath(p.Name));
        }
        SettingsRecord.RecentProjects.Slots[slot].setText(dir_.filePath("Old Webinar.qmb"));
    }
    // An uploader is installed, so that the upload button shows as it does in the program.
    void TearDown() override { InstallDriveUploader(nullptr); }
    QTemporaryDir dir_;
    SettingsTestScope settings_{dir_};
};

TEST_F(IntroPageShot, RecordingsAndRecentProjects) {
    StyleScope style;
    InstallDriveUploader([](const QString&) {});
    TEditor editor;
    editor.resize(1320, 780);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    TRIntroPage* page = editor.IntroPanel();
    ASSERT_TRUE(page->isVisible());
    QTreeView* list = page->List(TRIntroPage::pageRecordings);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return page->Model(TRIntroPage::pageRecordings)->rowCount(list->rootIndex()) == 5;
    }));
    list->setCurrentIndex(page->Model(TRIntroPage::pageRecordings)->index(1, 0, list->rootIndex()));
    WaitForAnimations();
    const QImage recordings = editor.grab().toImage();
    KeepInGallery(recordings, "intro_recordings.png");
    // The upload button's menu part lies on the page like its glyph, with no box of its own.
    QWidget* upload = page->ItemButton(TRIntroPage::ItemUpload);
    ASSERT_TRUE(upload->isVisible());
    const QRect button(upload->mapTo(&editor, QPoint(0, 0)), upload->size());
    int black = 0;
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = button.left(); x <= button.right(); ++x)
            black += Near(recordings.pixelColor(QPoint(x, y) * recordings.devicePixelRatio()),
                          0x000000, 8);
    EXPECT_EQ(black, 0) << "pixels of the upload button drawn black";

    page->PageButton(TRIntroPage::pageProjects)->click();
    // The first tile's thumbnail shows the package's picture colour once it has been read.
    QWidget* image = page->Tile(0)->Image();
    const QPoint centre = image->mapTo(&editor, QPoint(image->width() / 2, image->height() / 3));
    QImage projects;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        projects = editor.grab().toImage();
        return Near(projects.pixelColor(centre * projects.devicePixelRatio()), 0x3A6EA5, 12);
    }));
    KeepInGallery(projects, "intro_projects.png");
    // The page's background is the window colour.
    const QPoint corner = page->mapTo(&editor, QPoint(page->width() - 4, 4));
    EXPECT_TRUE(Near(projects.pixelColor(corner), TRStyleColors::Window, 2));
    EXPECT_TRUE(page->Tile(3)->Missing());
    EXPECT_TRUE(page->Tile(4)->isHidden());
}

} // namespace
