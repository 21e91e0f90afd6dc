// The start page offscreen: what the folder lists show and in which order, that they read no file
// to learn its type, double clicks and the item buttons, the recent tiles from real package bytes
// (thumbnail, duration, missing files), the folder menus, the page kept in the settings, the
// upload entry and the version notice.
#include "core/UPackFiles.h"
#include "core/URDriveUpload.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "editor/ui/UIntroPage.h"
#include "platform/system/Shell.h"
#include "tests/editor/IntroTestSupport.h"
#include "tests/support/BoundedRun.h"
#include "tests/support/FifoGuard.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QToolButton>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

using Page = TRIntroPage::TRPage;

// Opening for writing creates the file, or empties one that exists, and the destructor closes it.
// The assertion leaves this helper alone, so a caller goes on after a failure here.
void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Reads the names in the model's row order below the list's root, so one comparison checks the
// masks and the sorting together. Model and root are fetched anew on each call, because a reload
// replaces the model.
QStringList ListedNames(TRIntroPage& page, Page which) {
    QFileSystemModel* model = page.Model(which);
    const QModelIndex root = page.List(which)->rootIndex();
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->index(row, 0, root).data().toString();
    return names;
}

// Points the global settings and TempRoot at a temporary directory for each test and puts both
// back afterwards. The recordings, videos and images folders are separate, so a file can be put on
// one page without appearing on another.
class IntroPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The copies are taken before the defaults overwrite the record, or TearDown would restore
        // the test's own values.
        saved_ = SettingsRecord;
        savedTempRoot_ = TempRoot;
        SetDefaultSettings(SettingsRecord);
        // Redirected so that the recent tiles' test can look here for thumbnail files left behind.
        TempRoot = dir_.filePath("temp");
        QDir().mkpath(TempRoot);
        for (const char* folder : {"rec", "vid", "img"})
            QDir().mkpath(dir_.filePath(folder));
        SettingsRecord.RecordingsFolders.Slots[1].setText(dir_.filePath("rec"));
        SettingsRecord.VideosFolders.Slots[1].setText(dir_.filePath("vid"));
        SettingsRecord.ImagesFolders.Slots[1].setText(dir_.filePath("img"));
    }
    void TearDown() override {
        SettingsRecord = saved_;
        TempRoot = savedTempRoot_;
        // The uploader, URL opener and thumbnail reader are global hooks. Several tests install
        // lambdas that refer to their own local variables, which are gone by now, so the hooks
        // must not outlast the test.
        InstallDriveUploader(nullptr);
        platform::system::setUrlOpener({});
        TRRecentTile::SetThumbnailReader({});
    }

    // The page once its lists have read their folders and its tiles their packages.
    std::unique_ptr<TRIntroPage> MakePage(int expectedRecordings = 0) {
        // Waits for the recordings list and the tiles alone. The video and image lists may still
        // be filling when this returns, so a test that reads them has to wait for itself. With the
        // default of 0 the first wait ends at once on an empty folder.
        auto page = std::make_unique<TRIntroPage>();
        page->resize(1200, 700);
        page->show();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return ListedNames(*page, TRIntroPage::pageRecordings).size() == expectedRecordings;
        }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return TilesRead(*page); }));
        return page;
    }
    // A single tile still reading is enough for false; hidden tiles are asked as well.
    static bool TilesRead(const TRIntroPage& page) {
        for (int i = 0; i < TRIntroPage::TileCount; ++i)
            if (page.Tile(i)->Reading())
                return false;
        return true;
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    TSettingsRecord saved_;
    QString savedTempRoot_;
};

TEST_F(IntroPageTest, FolderListsShowTheirMasksOnlySortedByName) {
    // The same files go into the three folders, so a difference between the lists can come from
    // their masks alone.
    const QStringList files = {"b.mp4",     "a.mp4",     "Clip.MP4",  "song.mp3",
                               "voice.m4a", "old.wmv",   "anim.gif",  "shot.png",
                               "photo.jpg", "scan.tif",  "pic.bmp",   "live.heif",
                               "loop.webp", "notes.txt", "sound.wav", "project.qmb"};
    for (const char* folder : {"rec", "vid", "img"}) {
        for (const QString& file : files)
            Touch(QDir(Path(folder)).filePath(file));
        // A directory whose name fits the recordings and videos masks: it must stay out of the
        // lists although its ending matches.
        QDir().mkpath(QDir(Path(folder)).filePath("subfolder.mp4"));
    }
    // The order ignores case: "Clip.MP4" stands after "b.mp4", while a comparison by character
    // code would put the capital first.
    const struct {
        Page Which;
        QStringList Expected;
    } cases[] = {
        {TRIntroPage::pageRecordings,
         {"a.mp4", "anim.gif", "b.mp4", "Clip.MP4", "loop.webp", "voice.m4a"}},
        {TRIntroPage::pageVideos,
         {"a.mp4", "anim.gif", "b.mp4", "Clip.MP4", "loop.webp", "old.wmv", "song.mp3", "sound.wav",
          "voice.m4a"}},
        {TRIntroPage::pageImages,
         {"anim.gif", "live.heif", "loop.webp", "photo.jpg", "pic.bmp", "scan.tif", "shot.png"}},
    };
    // Six is the number of names expected on the recordings page.
    auto page = MakePage(6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Which);
        // The model lists a folder in the background and sorts it a moment later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ListedNames(*page, c.Which) == c.Expected; }));
        // Repeats the comparison because a failed wait reports just "false"; this one prints both
        // lists.
        EXPECT_EQ(ListedNames(*page, c.Which), c.Expected);
    }
}

// A list learns its files' types from their names alone. A file whose name says nothing (PNG
// bytes under "kmsg", as a kernel log in /proc whose read blocks) is not read to learn its type,
// nor is a listed file, and a FIFO named as a listed file is never opened: the list reads nothing.
TEST_F(IntroPageTest, FolderListsReadNoFile) {
    const struct {
        Page Which;
        const char* Folder;
        const char* Listed;
        const char* Type;
    } cases[] = {{TRIntroPage::pageRecordings, "rec", "clip.mp4", "MPEG-4 video"},
                 {TRIntroPage::pageVideos, "vid", "clip.mp4", "MPEG-4 video"},
                 {TRIntroPage::pageImages, "img", "shot.png", "PNG image"}};
    // The length is given because the bytes contain zeros, at the first of which a constructor
    // from a plain C string would stop.
    const QByteArray pngSignature("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // Thirty days back makes a read visible: a Linux disk mounted with relatime updates the access
    // time when the stored one is more than a day old.
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-30);
    const auto lastRead = [](const QString& path) {
        // A new QFileInfo on each call, as a kept one may answer from its cache.
        return QFileInfo(path).fileTime(QFileDevice::FileAccessTime);
    };
    QStringList files;
    std::vector<std::unique_ptr<FifoGuard>> fifos;
    for (const auto& c : cases) {
        const QDir folder(Path(c.Folder));
        for (const QString& name : {QStringLiteral("kmsg"), QString(c.Listed)}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(pngSignature), pngSignature.size());
            // Set after the write, while the file is open, which setFileTime requires.
            ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileAccessTime));
            files << file.fileName();
        }
        // The pipe takes the listed file's ending, as in "pipe.mp4", so it passes for a listed
        // file by name and cannot be skipped for its ending.
        const QString fifo = folder.filePath("pipe." + QFileInfo(c.Listed).suffix());
        ASSERT_TRUE(FifoGuard::Make(fifo));
        fifos.push_back(std::make_unique<FifoGuard>(fifo, std::chrono::seconds(30)));
    }
    // Makes sure the disk kept the time exactly. If it had rounded it, the comparison at the end
    // would fail without a read.
    for (const QString& file : files)
        ASSERT_EQ(lastRead(file), longAgo);
    // One row is expected although the folder holds three entries: neither the file without an
    // ending nor the pipe counts as a recording.
    auto page = MakePage(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder);
        QFileSystemModel* model = page->Model(c.Which);
        const QString listed = QDir(Path(c.Folder)).filePath(c.Listed);
        // The model takes a folder's entries in one batch: once the listed file has its type,
        // every entry of the folder has had its type asked.
        constexpr int TypeColumn = 2;
        // Waiting for the type text makes sure the types have been worked out before the access
        // times are compared. Checked too early, untouched files would prove nothing.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return model->index(listed, TypeColumn).data().toString() == c.Type;
        })) << model->index(listed, TypeColumn).data().toString().toStdString();
    }
    for (const QString& file : files)
        EXPECT_EQ(lastRead(file), longAgo)
            << file.toStdString() << " was read at "
            << lastRead(file).toString(Qt::ISODateWithMs).toStdString();
    for (const auto& fifo : fifos)
        EXPECT_FALSE(fifo->Freed());
    // The access time tells a read on this disk.
    QFile read(files.first());
    // The counter-check: one file is read on purpose and its access time must move. On a disk that
    // records no access times the comparisons above would hold whatever the lists did, and this
    // line would reveal it.
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_FALSE(read.readAll().isEmpty());
    read.close();
    EXPECT_NE(lastRead(files.first()), longAgo);
}

// A recording that grew after the list first saw it shows its final size once the list is read
// again.
TEST_F(IntroPageTest, AReloadedListShowsTheSizeAFileGrewTo) {
    const QString file = QDir(Path("rec")).filePath("grown.mp4");
    Touch(file);
    auto page = MakePage(1);
    QFileSystemModel* model = page->Model(TRIntroPage::pageRecordings);
    // Asks the page for its model on each call, since the reload below replaces it and an older
    // index would belong to the old one. Column 1 is the size; an index that is not found gives an
    // empty text.
    const auto size = [&] {
        const QModelIndex item = page->Model(TRIntroPage::pageRecordings)->index(file);
        return item.siblingAtColumn(1).data().toString();
    };
    // Waits until the first size is shown, so the growth happens after the list has taken the file
    // in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !size().isEmpty(); }));
    QFile grow(file);
    ASSERT_TRUE(grow.open(QIODevice::WriteOnly));
    // 191 * 1024 is 195584 bytes, which the list must show as "191.00 KiB".
    grow.write(QByteArray(191 * 1024, 'x'));
    grow.close();
    page->ReloadList(TRIntroPage::pageRecordings);
    EXPECT_NE(page->Model(TRIntroPage::pageRecordings), model) << "read anew";
    EXPECT_TRUE(QTest::qWaitFor([&] { return size() == "191.00 KiB"; })) << size().toStdString();
}

TEST_F(IntroPageTest, DoubleClickAndPlayOpenTheFileAndOpenFolderShowsTheFolder) {
    Touch(QDir(Path("rec")).filePath("demo.mp4"));
    auto page = MakePage(1);
    QStringList opened;
    page->SetPathOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    QTreeView* list = page->List(TRIntroPage::pageRecordings);
    const QModelIndex item =
        page->Model(TRIntroPage::pageRecordings)->index(0, 0, list->rootIndex());
    // visualRect answers in the viewport's coordinates, which is why the mouse events go to the
    // viewport and not to the list.
    const QPoint at = list->visualRect(item).center();
    // A single click comes first. The list of opened files has one entry after both, so the single
    // click opened nothing and the double click opened the file once.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(opened, QStringList{QDir(Path("rec")).filePath("demo.mp4")});

    list->setCurrentIndex(item);
    page->ItemButton(TRIntroPage::ItemPlay)->click();
    page->OpenFolderButton()->click();
    // The list keeps growing through the test: the double click, the Play button, then the folder
    // itself.
    EXPECT_EQ(opened, (QStringList{QDir(Path("rec")).filePath("demo.mp4"),
                                   QDir(Path("rec")).filePath("demo.mp4"), Path("rec")}));
}

TEST_F(IntroPageTest, ItemButtonsFollowTheSelectionAndThePage) {
    Touch(QDir(Path("rec")).filePath("demo.mp4"));
    // An empty uploader is enough for the upload button to show; without one installed the button
    // stays hidden, as the next test checks.
    InstallDriveUploader([](const QString&) {});
    auto page = MakePage(1);
    // Asks whether the button would be visible with the page shown, so the answer depends on the
    // button and its parents inside the page.
    const auto shown = [&](TRIntroPage::TRItemButton button) {
        return page->ItemButton(button)->isVisibleTo(page.get());
    };
    EXPECT_FALSE(shown(TRIntroPage::ItemPlay));
    QTreeView* list = page->List(TRIntroPage::pageRecordings);
    list->setCurrentIndex(page->Model(TRIntroPage::pageRecordings)->index(0, 0, list->rootIndex()));
    for (auto button : {TRIntroPage::ItemPlay, TRIntroPage::ItemEdit, TRIntroPage::ItemUpload,
                        TRIntroPage::ItemDelete})
        EXPECT_TRUE(shown(button)) << button;
    page->PageButton(TRIntroPage::pageProjects)->click();
    EXPECT_FALSE(shown(TRIntroPage::ItemPlay));
    EXPECT_FALSE(page->OpenFolderButton()->isVisibleTo(page.get()));
    page->PageButton(TRIntroPage::pageVideos)->click();
    // The selection belongs to its list: the recordings still have one, but the page shown is what
    // counts.
    EXPECT_FALSE(shown(TRIntroPage::ItemPlay)) << "nothing is selected in the videos list";
    page->PageButton(TRIntroPage::pageRecordings)->click();
    // Coming back needs no new selection, as the list kept its own through both page changes.
    EXPECT_TRUE(shown(TRIntroPage::ItemPlay));
    EXPECT_EQ(page->FoldersButton()->menu(), page->FolderMenu(TRIntroPage::pageRecordings));
}

TEST_F(IntroPageTest, UploadGoesToTheDriveUploaderAndOneDriveHasNoAction) {
    Touch(QDir(Path("rec")).filePath("demo.mp4"));
    // Static, so that the lambda can reach it without a capture. It is emptied first because a
    // static keeps its content when the test is repeated in the same process.
    static QStringList uploaded;
    uploaded.clear();
    InstallDriveUploader([](const QString& file) { uploaded << file; });
    auto page = MakePage(1);
    QTreeView* list = page->List(TRIntroPage::pageRecordings);
    list->setCurrentIndex(page->Model(TRIntroPage::pageRecordings)->index(0, 0, list->rootIndex()));
    // The button and the first menu entry lead to the same uploader, hence two equal paths below.
    page->ItemButton(TRIntroPage::ItemUpload)->click();
    page->UploadMenu()->actions().at(0)->trigger();
    EXPECT_EQ(uploaded, QStringList(2, QDir(Path("rec")).filePath("demo.mp4")));
    const QAction* oneDrive = page->UploadMenu()->actions().at(1);
    EXPECT_EQ(oneDrive->text(), "Microsoft OneDrive");
    EXPECT_FALSE(oneDrive->isEnabled());

    // The page is left and entered again because its buttons are worked out anew on a page change;
    // this test relies on that to see that the uploader has gone.
    InstallDriveUploader(nullptr);
    page->PageButton(TRIntroPage::pageVideos)->click();
    page->PageButton(TRIntroPage::pageRecordings)->click();
    EXPECT_FALSE(page->ItemButton(TRIntroPage::ItemUpload)->isVisibleTo(page.get()));
}

TEST_F(IntroPageTest, RecentTilesShowThumbnailDurationAndMissingProjects) {
    // 3723000 is 3600 + 120 + 3 seconds in milliseconds, shown as "01:02:03".
    ASSERT_TRUE(WriteTestPackage(Path("Demo Tour.qmb"), 3723000, "project_thumbnail.jpg",
                                 SolidJpeg(QColor(255, 0, 0))));
    // An end of 0 gives an empty duration text, but the thumbnail is still shown.
    ASSERT_TRUE(WriteTestPackage(Path("empty.qmb"), 0, "project_thumbnail.jpg",
                                 SolidJpeg(QColor(255, 0, 0))));
    ASSERT_TRUE(WriteTestPackage(Path("nothumb.qmb"), 61998, "project.xml", "<Project/>"));
    // This file exists but cannot be read as a package: the tile keeps its name, shows neither
    // picture nor duration, and does not count as missing.
    QFile junk(Path("junk.qmb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a package");
    junk.close();
    const QString paths[] = {Path("Demo Tour.qmb"), Path("empty.qmb"), Path("nothumb.qmb"),
                             Path("gone.qmb"), Path("junk.qmb")};
    // Settings slots start at 1 and tiles at 0, so entry i goes into slot i + 1, the number the
    // tile later reports as its Tag. "gone.qmb" is listed without a file behind it.
    for (int i = 0; i < 5; ++i)
        SettingsRecord.RecentProjects.Slots[i + 1].setText(paths[i]);
    const struct {
        const char* Caption;
        const char* Duration;
        bool Thumbnail;
        bool Missing;
    } cases[] = {
        {"Demo Tour", "01:02:03", true, false},
        {"empty", "", true, false},
        // A package holds the project's last millisecond: 61998 ends a project of 61.999 s.
        {"nothumb", "00:01:01", false, false},
        {"gone\nThe project was not found!\nClick to remove it from this panel.", "", false, true},
        {"junk", "", false, false},
    };
    auto page = MakePage();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const TRRecentTile* tile = page->Tile(i);
        EXPECT_EQ(tile->Button()->text(), cases[i].Caption);
        EXPECT_EQ(tile->Duration(), cases[i].Duration);
        EXPECT_EQ(tile->HasThumbnail(), cases[i].Thumbnail);
        EXPECT_EQ(tile->Missing(), cases[i].Missing);
        EXPECT_EQ(tile->Button()->toolTip(), paths[i]);
        EXPECT_EQ(tile->Tag(), i + 1);
        EXPECT_FALSE(tile->isHidden());
    }
    for (int i = 5; i < TRIntroPage::TileCount; ++i)
        EXPECT_TRUE(page->Tile(i)->isHidden()) << i;
    // Reading the packages must leave no thumbnail files behind in the temporary folder.
    EXPECT_TRUE(QDir(TempRoot).entryList({"thumbnail*"}, QDir::Files).isEmpty());
    // The red thumbnail fills the 192 x 108 picture (16:9 like the JPEG).
    const QImage picture = page->Tile(0)->Image()->grab().toImage();
    // Bounds in place of an exact colour leave room for the loss of JPEG coding.
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 3);
    EXPECT_GT(centre.red(), 220);
    EXPECT_LT(centre.green(), 40);
}

// A tile reads its package away from the UI thread, so that a package on a slow or hung disk
// never holds the page; a read that ends after the tile moved on to another package is not shown.
TEST_F(IntroPageTest, RecentTilesReadTheirPackagesAwayFromTheUiThread) {
    // Empty files are enough: they must exist for the tiles not to report them missing, and the
    // reader installed below supplies the content.
    for (const char* name : {"slow.qmb", "quick.qmb"})
        Touch(Path(name));
    const QThread* ui = QThread::currentThread();
    // Atomic, because reader threads write it and the test's thread reads it.
    std::atomic<bool> readOnUi = false;
    // Holds the slow read until the test lets it go. The wait inside the reader ends after 30
    // seconds, so a failed test does not hang for good.
    QSemaphore slowReleased;
    TRRecentTile::SetThumbnailReader(
        [&](const QString& package, QByteArray& picture, std::int32_t& timeEnd) {
            // Once true it stays true, so a later read on another thread cannot hide one made on
            // the UI thread.
            readOnUi = readOnUi || QThread::currentThread() == ui;
            const bool slow = package.endsWith("slow.qmb");
            if (slow && !slowReleased.tryAcquire(1, 30000))
                return false;
            // Different ends and colours tell which read reached the tile: 1999 would show two
            // seconds in red, 2999 three seconds in blue.
            timeEnd = slow ? 1999 : 2999;
            picture = SolidJpeg(slow ? Qt::red : Qt::blue);
            return true;
        });
    SettingsRecord.RecentProjects.Slots[1].setText(Path("slow.qmb"));
    // Built by hand because MakePage waits for the tiles to finish reading, and the slow package
    // is not released yet.
    auto page = std::make_unique<TRIntroPage>();
    TRRecentTile& tile = *page->Tile(0);
    EXPECT_EQ(tile.Button()->text(), "slow") << "named before its package is read";
    EXPECT_TRUE(tile.Reading());
    // The tile moves on while the first read still runs; that read ends last.
    SettingsRecord.RecentProjects.Slots[1].setText(Path("quick.qmb"));
    page->UpdateRecentProjects();
    // The quick read has to finish while the slow one is still held, so one hung package must not
    // block the reading of another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile.Reading(); }));
    // The order matters: the late read is released, the pool is waited for, and the events are
    // then processed, so a result on its way to the tile has arrived before the checks.
    slowReleased.release();
    TRRecentTile::Readers().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(readOnUi);
    EXPECT_EQ(tile.Button()->text(), "quick");
    EXPECT_EQ(tile.Duration().toStdString(), "00:00:03");
    ASSERT_TRUE(tile.HasThumbnail());
    // The tile must still be blue, the quick package's colour; red would mean the late read had
    // overwritten it.
    const QImage shown = tile.Image()->grab().toImage();
    const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 3);
    EXPECT_GT(centre.blue(), 200) << centre.name().toStdString();
    EXPECT_LT(centre.red(), 60) << centre.name().toStdString();
}

// A thumbnail's few bytes may state a picture far larger than any thumbnail (the program writes
// none above 240 x 135): it is not decoded, and the tile shows the project's duration without
// it.
TEST_F(IntroPageTest, ATileDecodesNoPictureLargerThanAnyThumbnail) {
    QByteArray huge = SolidJpeg(QColor(255, 0, 0));
    // The frame header: its length, precision, then height and width.
    const qsizetype frame = huge.indexOf(QByteArray("\xff\xc0", 2));
    ASSERT_GT(frame, 0);
    // Counted from the marker: two bytes of marker, two of length and one of precision put the
    // height at 5 and the width at 7. Each is stored high byte first, so 4000 becomes 0x0F and
    // 0xA0. The picture data is left as it was.
    for (const auto& [offset, side] : {std::pair{5, 4000}, std::pair{7, 8000}}) {
        huge[frame + offset] = char(side >> 8);
        huge[frame + offset + 1] = char(side & 0xFF);
    }
    // The two packages differ in the picture alone, so the second tile shows that an unchanged
    // thumbnail passes on the same path.
    ASSERT_TRUE(WriteTestPackage(Path("huge.qmb"), 1999, "project_thumbnail.jpg", huge));
    ASSERT_TRUE(WriteTestPackage(Path("fine.qmb"), 1999, "project_thumbnail.jpg",
                                 SolidJpeg(QColor(255, 0, 0))));
    SettingsRecord.RecentProjects.Slots[1].setText(Path("huge.qmb"));
    SettingsRecord.RecentProjects.Slots[2].setText(Path("fine.qmb"));
    auto page = MakePage();
    // An end of 1999 is the last millisecond of two seconds, and it is shown although the picture
    // was refused.
    EXPECT_EQ(page->Tile(0)->Duration(), "00:00:02");
    EXPECT_FALSE(page->Tile(0)->HasThumbnail());
    EXPECT_TRUE(page->Tile(1)->HasThumbnail());
}

// A thumbnail's bytes may be anything of up to a megabyte. They are read as the JPEG the program
// writes and nothing else, each in a child bounded in memory and in processor time as the
// hostile media are: a progressive picture of a hundred thousand empty scans, a sequential one
// whose one component is coded again in each of a hundred thousand scans (each scan is a pass
// over every block of a picture of 2048 pixels a side), and an SVG drawing of many rectangles
// are no thumbnail; the program's own JPEG is decoded at the smallest scale that covers the
// tile.
constexpr std::int64_t DecodeMemoryBudget = std::int64_t(768) << 20;
// Processor time and not time on the clock, so a busy machine does not use it up.
constexpr int DecodeCpuSeconds = 20;

// JPEG stores its numbers high byte first: 2048 becomes 0x08, 0x00. Just the lower 16 bits are
// kept, so the value has to lie between 0 and 65535.
QByteArray BigEndian16(int value) {
    return QByteArray(1, char(value >> 8)).append(char(value & 0xFF));
}

// The length counts its own two bytes but not the marker, hence the 2 added: six bytes of data
// give a length of 8 and ten bytes in total.
QByteArray JpegSegment(int marker, const QByteArray& data) {
    return QByteArray(1, '\xff').append(char(marker)).append(BigEndian16(int(data.size()) + 2)) +
           data;
}

// The start of a JPEG of `side` pixels a side, framed by `frameMarker`, with `components`
// components that share one table of ones and a DC and an AC table of one code each.
QByteArray JpegStart(int frameMarker, int side, int components) {
    // The 8 is the number of bits per sample; height, width and the count of components follow.
    QByteArray frame(1, 8);
    frame += BigEndian16(side) + BigEndian16(side) + char(components);
    // Component numbers start at 1, and JpegEmptyScans refers to number 1. 0x11 means no
    // subsampling, and the last byte selects quantisation table 0.
    for (int c = 1; c <= components; ++c)
        frame += QByteArray(1, char(c)) + char(0x11) + char(0);
    // Sixteen counts, one for each code length from 1 to 16 bits. A 1 in the first place declares
    // a single code of one bit, and the zero added after the counts is the symbol it stands for.
    QByteArray oneCode(16, 0);
    oneCode[0] = 1;
    const QByteArray tables =
        QByteArray(1, 0x00) + oneCode + char(0) + char(0x10) + oneCode + char(0);
    // The tables stand before the scans that use them. The quantisation table is its number 0
    // followed by 64 ones.
    return QByteArray("\xff\xd8", 2) + JpegSegment(0xDB, QByteArray(1, 0) + QByteArray(64, 1)) +
           JpegSegment(frameMarker, frame) + JpegSegment(0xC4, tables);
}

// `count` scans of component 1 over coefficients `first`..`last`, with no coded data, then the
// end of the picture.
QByteArray JpegEmptyScans(QByteArray start, int count, int first, int last) {
    // The length of 3 is given because the text ends in a zero byte, which a constructor without a
    // length would drop. The segment comes to 10 bytes, so 100000 scans take 1000000 bytes.
    const QByteArray scan =
        JpegSegment(0xDA, QByteArray("\x01\x01\x00", 3) + char(first) + char(last) + char(0));
    // Reserves the final size, so that appending does not move the data again and again. The count
    // is widened before the multiplication, which keeps the product out of int.
    start.reserve(start.size() + qsizetype(count) * scan.size() + 2);
    for (int i = 0; i < count; ++i)
        start += scan;
    return start + QByteArray("\xff\xd9", 2);
}

QByteArray SvgOfRectangles(int count) {
    QByteArray svg("<svg xmlns='http://www.w3.org/2000/svg' width='2048' height='2048'>");
    // The rectangles cover the full picture and are half transparent, so none can be skipped as
    // hidden. Starting at 0x100000 keeps the colour at six hex digits; at 62 bytes apiece, 16000
    // of them take about 992000 bytes.
    for (int i = 0; i < count; ++i)
        svg += "<rect width='2048' height='2048' fill='#" + QByteArray::number(0x100000 + i, 16) +
               "' opacity='.5'/>";
    return svg + "</svg>";
}

TEST(ThumbnailDecodeTest, ReadsTheProgramsJpegAloneAtABoundedCost) {
    // The program's JPEG must come back as 200 x 113, which covers these 192 x 108 in both
    // directions.
    const QSize tile(192, 108);
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Expected;
    } cases[] = {
        {"the program's JPEG", SolidJpeg(QColor(255, 0, 0)), "200x113 #ff0000"},
        {"progressive, empty scans", JpegEmptyScans(JpegStart(0xC2, 2048, 1), 100000, 0, 0),
         "none"},
        {"sequential, a component in many scans",
         JpegEmptyScans(JpegStart(0xC0, 2048, 3), 100000, 0, 63), "none"},
        {"SVG of many rectangles", SvgOfRectangles(16000), "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A picture above the size limit could be turned away for its size alone; staying within
        // it makes the case test the decoding.
        ASSERT_LE(c.Bytes.size(), MaxThumbnailBytes);
        const QString outcome = bounded::Run(DecodeMemoryBudget, [&] {
            const rlimit seconds{DecodeCpuSeconds, DecodeCpuSeconds};
            // Set inside the function that Run carries out in the child, so the limit does not
            // count against the test program itself.
            setrlimit(RLIMIT_CPU, &seconds);
            const QImage picture = TRRecentTile::DecodeThumbnail(c.Bytes, tile);
            if (picture.isNull())
                return QStringLiteral("none");
            // The colour of the middle, to the nearest that the JPEG keeps of pure red.
            const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            // JPEG coding may shift pure red slightly, so 254, 0, 1 is taken as 255, 0, 0 and
            // prints as "#ff0000". Values outside the narrow bands stay as they are and show up in
            // the comparison.
            const QColor rounded(middle.red() > 240 ? 255 : middle.red(),
                                 middle.green() < 16 ? 0 : middle.green(),
                                 middle.blue() < 16 ? 0 : middle.blue());
            return QStringLiteral("%1x%2 %3")
                .arg(picture.width())
                .arg(picture.height())
                .arg(rounded.name());
        });
        // One text carries size and colour or "none", so pictures and refusals are compared in the
        // same way.
        EXPECT_EQ(outcome.toStdString(), c.Expected);
    }
}

// An update of the recent list reads again only the packages that changed since they were read.
TEST_F(IntroPageTest, AnUpdateReadsAgainOnlyThePackagesThatChanged) {
    ASSERT_TRUE(WriteTestPackage(Path("kept.qmb"), 1999, "project_thumbnail.jpg",
                                 SolidJpeg(QColor(255, 0, 0))));
    ASSERT_TRUE(WriteTestPackage(Path("saved.qmb"), 2999, "project_thumbnail.jpg",
                                 SolidJpeg(QColor(255, 0, 0))));
    // Reader threads append to this list while the test reads it, hence the mutex.
    QStringList reads;
    QMutex readsMutex;
    TRRecentTile::SetThumbnailReader(
        [&](const QString& package, QByteArray& picture, std::int32_t& timeEnd) {
            {
                // Held for the append alone and released before the package is read, so the reads
                // do not wait for one another.
                const QMutexLocker lock(&readsMutex);
                reads << QFileInfo(package).fileName();
            }
            // Passes on to the real reader, so the tiles show true content and the hook does no
            // more than count.
            return ReadPackageThumbnail(package, picture, timeEnd);
        });
    SettingsRecord.RecentProjects.Slots[1].setText(Path("kept.qmb"));
    SettingsRecord.RecentProjects.Slots[2].setText(Path("saved.qmb"));
    auto page = MakePage();
    // Works on a sorted copy, since two reads on separate threads may start in either order.
    const auto readSorted = [&] {
        const QMutexLocker lock(&readsMutex);
        QStringList sorted = reads;
        sorted.sort();
        return sorted;
    };
    EXPECT_EQ(readSorted(), (QStringList{"kept.qmb", "saved.qmb"}));
    page->UpdateRecentProjects();
    ASSERT_TRUE(QTest::qWaitFor([&] { return TilesRead(*page); }));
    // Still one read for each file: the update found both packages unchanged.
    EXPECT_EQ(readSorted(), (QStringList{"kept.qmb", "saved.qmb"}));
    EXPECT_TRUE(page->Tile(0)->HasThumbnail());
    EXPECT_EQ(page->Tile(1)->Duration(), "00:00:03");
    // Saved again: another duration, no thumbnail.
    ASSERT_TRUE(WriteTestPackage(Path("saved.qmb"), 4999, "project.xml", "<Project/>"));
    page->UpdateRecentProjects();
    ASSERT_TRUE(QTest::qWaitFor([&] { return TilesRead(*page); }));
    // The second "saved.qmb" is the single new read. The tile of "kept.qmb" holds on to its
    // thumbnail without one.
    EXPECT_EQ(readSorted(), (QStringList{"kept.qmb", "saved.qmb", "saved.qmb"}));
    EXPECT_TRUE(page->Tile(0)->HasThumbnail());
    EXPECT_EQ(page->Tile(1)->Duration(), "00:00:05");
    EXPECT_FALSE(page->Tile(1)->HasThumbnail());
}

TEST_F(IntroPageTest, TilesOpenTheirEntryOrRemoveAMissingOne) {
    ASSERT_TRUE(WriteTestPackage(Path("a.qmb"), 1000, "project_thumbnail.jpg",
                                 SolidJpeg(QColor(255, 0, 0))));
    ASSERT_TRUE(WriteTestPackage(Path("b.qmb"), 2000, "project_thumbnail.jpg",
                                 SolidJpeg(QColor(255, 0, 0))));
    SettingsRecord.RecentProjects.Slots[1].setText(Path("a.qmb"));
    // The missing project stands between two existing ones, so its removal has to move the third
    // entry up.
    SettingsRecord.RecentProjects.Slots[2].setText(Path("gone.qmb"));
    SettingsRecord.RecentProjects.Slots[3].setText(Path("b.qmb"));
    auto page = MakePage();
    QSignalSpy open(page.get(), &TRIntroPage::RecentProjectClicked);
    QSignalSpy changed(page.get(), &TRIntroPage::RecentProjectsChanged);
    // Tile 2 shows slot 3, and the signal carries the slot number, as the check for 3 shows.
    page->Tile(2)->Button()->click();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0][0].toInt(), 3);
    // The tile's picture opens its project too.
    QTest::mouseClick(page->Tile(0)->Image(), Qt::LeftButton);
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[1][0].toInt(), 1);

    // A click on a missing project takes another way: it removes the entry and reports a changed
    // list, and the count of open signals stays at two.
    page->Tile(1)->Button()->click();
    EXPECT_EQ(changed.size(), 1);
    // The gap is closed: "b.qmb" moves from slot 3 to slot 2 and slot 3 is empty. The tiles follow
    // within the click, as nothing waits before they are checked.
    EXPECT_EQ(ListEntries(SettingsRecord.RecentProjects).mid(0, 3),
              (QStringList{Path("a.qmb"), Path("b.qmb"), ""}));
    EXPECT_EQ(page->Tile(1)->Button()->text(), "b");
    EXPECT_FALSE(page->Tile(1)->Missing());
    EXPECT_TRUE(page->Tile(2)->isHidden());
    EXPECT_EQ(open.size(), 2);
}

TEST_F(IntroPageTest, FolderMenusListExistingFoldersAndCheckTheShownOne) {
    QDir().mkpath(Path("R&D"));
    SettingsRecord.VideosFolders.Slots[1].setText(Path("vid"));
    // This folder is never created, so the menu leaves it out and its second entry is slot 3. Menu
    // positions and slot numbers therefore differ.
    SettingsRecord.VideosFolders.Slots[2].setText(Path("deleted"));
    SettingsRecord.VideosFolders.Slots[3].setText(Path("R&D"));
    auto page = MakePage();
    QMenu* menu = page->FolderMenu(TRIntroPage::pageVideos);
    ASSERT_EQ(menu->actions().size(), 2);
    // Qt takes a single ampersand in a menu text as the mark of a shortcut letter, so the one in
    // the folder's name is doubled. The tool tip and the stored folder keep it single.
    EXPECT_EQ(menu->actions()[1]->text(), Path("R&&D"));
    EXPECT_TRUE(menu->actions()[0]->isChecked());

    page->ShowPage(TRIntroPage::pageVideos);
    menu->actions()[1]->trigger();
    EXPECT_EQ(page->Folder(TRIntroPage::pageVideos), Path("R&D"));
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    EXPECT_EQ(page->FoldersButton()->toolTip(), Path("R&D"));

    // A folder that does not exist is refused: the list stays on the folder it had, and the check
    // mark stays with it.
    page->SetListFolder(TRIntroPage::pageVideos, Path("deleted"));
    EXPECT_EQ(page->Folder(TRIntroPage::pageVideos), Path("R&D"));
    EXPECT_TRUE(menu->actions()[1]->isChecked());
}

TEST_F(IntroPageTest, AFolderAddedWhileThePageStandsIsInTheMenuWhenItOpens) {
    auto page = MakePage();
    QDir().mkpath(Path("shots"));
    // The folder is added to the settings behind the page's back, so the page has no signal to
    // react to.
    AddImagesFolder(SettingsRecord, Path("shots"));
    QMenu* menu = page->FolderMenu(TRIntroPage::pageImages);
    // popup returns at once, unlike exec, so the test can close the menu again. Opening is the
    // moment at which the new folder has to be picked up.
    menu->popup(QPoint());
    menu->close();
    QStringList listed;
    // The path is read from the item's data, which is the plain path, and not from its text, where
    // ampersands are doubled. The folder just added comes first.
    for (const QAction* item : menu->actions())
        listed << item->data().toString();
    EXPECT_EQ(listed.first(), Path("shots"));
}

TEST_F(IntroPageTest, ThePageShownIsKeptInTheSettings) {
    // 0 to 3 name the pages in order. 4 and -1 lie outside on either side and fall back to the
    // recordings.
    const struct {
        int Setting;
        Page Shown;
    } cases[] = {
        {0, TRIntroPage::pageRecordings}, {1, TRIntroPage::pageProjects},
        {2, TRIntroPage::pageVideos},     {3, TRIntroPage::pageImages},
        {4, TRIntroPage::pageRecordings}, {-1, TRIntroPage::pageRecordings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Setting);
        // Set before the page is built, because the constructor is where the page reads it.
        SettingsRecord.IntroPage = c.Setting;
        TRIntroPage page;
        EXPECT_EQ(page.ActivePage(), c.Shown);
        EXPECT_TRUE(page.PageButton(c.Shown)->isChecked());
        EXPECT_EQ(page.OpenFolderButton()->isVisibleTo(&page),
                  c.Shown != TRIntroPage::pageProjects);
        // The fallback is written back too: a setting of 4 or -1 becomes 0 once the page stands.
        EXPECT_EQ(SettingsRecord.IntroPage, c.Shown);
    }
    TRIntroPage page;
    page.PageButton(TRIntroPage::pageImages)->click();
    // A click on a page button stores the page at once, without the page being closed first.
    EXPECT_EQ(SettingsRecord.IntroPage, 3);
}

TEST_F(IntroPageTest, LargeButtonsWorkOnlyOnceTheirCommandIsConnected) {
    TRIntroPage page;
    // No command is connected yet, so the four buttons start out disabled.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(page.LargeButton(i)->isEnabled()) << i;
    int opened = 0;
    // Making the connection is enough to enable the matching button; no refresh is called before
    // the check. Button 0 stays disabled because its own signal has no receiver.
    QObject::connect(&page, &TRIntroPage::OpenProjectClicked, [&] { ++opened; });
    EXPECT_EQ(page.LargeButton(2)->text(), "Open Project / Video");
    EXPECT_TRUE(page.LargeButton(2)->isEnabled());
    EXPECT_FALSE(page.LargeButton(0)->isEnabled());
    page.LargeButton(2)->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(IntroPageTest, NewVersionNoticeComparesNumbersAndInstallOpensTheDownloadPage) {
    // Parts are compared as numbers: as text "10.0" would sort before "9.0", and "2023.10" before
    // "2023.9". A text without a number shows no notice, and with equal versions the build number
    // in brackets decides.
    const struct {
        const char* Latest;
        const char* Own;
        bool Shown;
    } cases[] = {
        {"10.0", "9.0", true},
        {"9.0", "10.0", false},
        {"error", "1.0", false},
        {"", "1.0", false},
        {"2023.10", "2023.9", true},
        {"2023.3", "2023.3", false},
        {"2023.3 (Build 2.1)", "2023.3 (Build 1.9)", true},
    };
    // One page serves the cases in turn, so a notice shown for one has to be hidden again by the
    // next; the second row follows a shown one for that reason.
    TRIntroPage page;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Latest);
        page.UpdateVersionNotice(c.Latest, c.Own);
        EXPECT_EQ(page.NewVersionLabel()->isVisibleTo(&page), c.Shown);
    }
    page.UpdateVersionNotice("10.0", "9.0");
    EXPECT_TRUE(page.NewVersionLabel()->text().startsWith(
        "Version 10.0 is now available! See the full list of new features on "));
    EXPECT_TRUE(page.NewVersionLabel()->text().contains(">our website</a>"));
    QStringList urls;
    // Takes the place of the system's opener, so no browser starts and the address can be
    // compared.
    platform::system::setUrlOpener([&](const QString& url) {
        urls << url;
        return true;
    });
    // Emits the label's signal directly, which spares the test from finding the link's place on
    // screen. The address opened is put together from VendorBaseAddress() and "/download".
    Q_EMIT page.NewVersionLabel()->linkActivated("");
    EXPECT_EQ(urls, QStringList{VendorBaseAddress() + "/download"});
}

} // namespace
