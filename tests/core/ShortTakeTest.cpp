// A take killed before its tracks held a sample: which track files hold nothing (only what the
// writers put down before their first fragment, or nothing at all), which folders are such takes
// and may go, and that nothing else is ever removed: a description, a track with a fragment,
// bytes of another kind, a file of another name, a folder elsewhere or one in use.
#include "core/URShortTake.h"
#include "core/URStartup.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "platform/system/FileLock.h"
#include "platform/system/OpenFolder.h"
#include "tests/support/media/MP4Boxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace shorttake {

using namespace fixtures::mp4;

QByteArray FileType(const char (&brand)[5]) {
    return Box("ftyp", QByteArray(brand, 4) + Be32(0x200) + QByteArray("iso6iso5"));
}

// What a fragmented writer puts down at its start: the file type and the index of no sample.
QByteArray Header() {
    return FileType("iso5") + MovieBox({});
}

// The header and the first fragment: a second of samples.
QByteArray WithFragment() {
    Fragment fragment;
    fragment.defaultSize = 4;
    fragment.runs = {Run{.count = 2}};
    fragment.data = QByteArray(8, '\x5a');
    const QByteArray header = Header();
    return header + FragmentBoxes(fragment, 1, 0);
}

QByteArray Noise(int size) {
    QByteArray noise(size, '\0');
    for (int i = 0; i < size; ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    return noise;
}

// A screen-video file: its zero head, then (with `frames`) a frame record.
QByteArray ScreenVideo(bool frames) {
    QByteArray file(16, '\0');
    if (frames)
        file += Be32(40) + QByteArray("harbek \x01", 8) + QByteArray(28, '\x11');
    return file;
}

} // namespace shorttake

namespace {

using namespace shorttake;
using fixtures::mp4::Be32;
using fixtures::mp4::Be64;
using fixtures::mp4::Box;
using platform::system::OpenFolder;

class ShortTake : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        TempRoot = dir_.path() + "/QMBTemp/";
        QDir().mkpath(TempRoot);
        ResetTempFolderCounter();
    }
    void TearDown() override { TempRoot = savedRoot_; }

    // A folder below the root holding these files and held by no one.
    static QString Folder(const std::map<QString, QByteArray>& files) {
        const QString folder = NewProjectTempFolder();
        for (const auto& [name, data] : files)
            Write(folder + name, data);
        ReleaseTempFolder(folder);
        return folder;
    }
    static void Write(const QString& path, const QByteArray& data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(data), data.size());
    }

    QTemporaryDir dir_;
    QString savedRoot_ = TempRoot;
};

TEST_F(ShortTake, TellsTheTracksThatHoldNoSample) {
    const QByteArray header = Header();
    const QByteArray large = Be32(1) + QByteArray("ftyp") + Be64(24) + QByteArray("iso5iso6");
    const struct {
        const char* Case;
        const char* Name;
        QByteArray Data;
        bool Nothing;
    } cases[] = {
        {"empty screen track", "screen.mp4", {}, true},
        {"empty sound track", "sound.m4a", {}, true},
        {"header", "screen.mp4", header, true},
        {"sound header", "mic.m4a", FileType("M4A ") + MovieBox({}), true},
        {"header cut in its index", "camera.mp4", header.left(header.size() - 30), true},
        {"header cut in a box's head", "mic.m4a", header.left(FileType("iso5").size() + 5), true},
        {"file type cut short", "sound.m4a", header.left(5), true},
        {"header and padding", "screen.mp4", header + Box("free", QByteArray(64, '\0')), true},
        {"file type of a large size", "screen.mp4", large + MovieBox({}), true},
        {"a fragment", "screen.mp4", WithFragment(), false},
        {"a fragment's head only", "mic.m4a", WithFragment().left(header.size() + 12), false},
        {"media data", "sound.m4a", header + Box("mdat", "abcd"), false},
        {"index without file type", "screen.mp4", MovieBox({}), false},
        {"noise", "screen.mp4", Noise(4096), false},
        {"a box shorter than its head", "screen.mp4", FileType("iso5") + Be32(4) + "moov", false},
        {"screen video head", "screen.tvf", ScreenVideo(false), true},
        {"screen video head cut short", "camera.tvf", ScreenVideo(false).left(9), true},
        {"screen video frame", "screen.tvf", ScreenVideo(true), false},
        {"finished screen video head", "screen.tvf", Be64(16) + Be64(0), false},
        {"another name", "movie.mp4", header, false},
        {"cursor track", "screen.tcf", {}, false},
        {"description", "project.xml", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString file = dir_.filePath(c.Name);
        Write(file, c.Data);
        EXPECT_EQ(TrackHoldsNothing(file), c.Nothing);
        QFile::remove(file);
    }
    EXPECT_FALSE(TrackHoldsNothing(dir_.filePath("screen.mp4"))) << "a missing file";
    QDir().mkpath(dir_.filePath("mic.m4a"));
    EXPECT_FALSE(TrackHoldsNothing(dir_.filePath("mic.m4a"))) << "a folder";
    Write(dir_.filePath("elsewhere"), {});
    ASSERT_TRUE(QFile::link(dir_.filePath("elsewhere"), dir_.filePath("sound.m4a")));
    EXPECT_FALSE(TrackHoldsNothing(dir_.filePath("sound.m4a"))) << "a link";
}

// Only a folder of the root holding tracks and nothing in them goes, and it goes whole; every
// other folder stays as it was.
TEST_F(ShortTake, ClearsOnlyATakeThatHoldsNothing) {
    const QByteArray header = Header();
    const QByteArray journal = Be32(0xFFFFFFFF) + Noise(60);
    const struct {
        const char* Case;
        std::map<QString, QByteArray> Files;
        bool Cleared;
    } cases[] = {
        {"video mode at half a second",
         {{"screen.mp4", header}, {"sound.m4a", header}, {"screen.tcf.part", journal}},
         true},
        {"application mode, nothing written",
         {{"screen.tvf", ScreenVideo(false)}, {"mic.m4a", {}}, {"sound.m4a", {}}},
         true},
        {"camera only", {{"camera.mp4", header}}, true},
        {"no track at all", {}, false},
        {"the cursor journal alone", {{"screen.tcf.part", journal}}, false},
        {"a description", {{"project.xml", "<Project/>"}, {"screen.mp4", header}}, false},
        {"a sound track with a fragment",
         {{"screen.mp4", header}, {"mic.m4a", WithFragment()}},
         false},
        {"a screen video frame", {{"screen.tvf", ScreenVideo(true)}, {"mic.m4a", {}}}, false},
        {"a damaged track", {{"screen.mp4", Noise(4096)}}, false},
        {"a file of another name", {{"screen.mp4", header}, {"notes.txt", "mine"}}, false},
        {"a finished cursor track", {{"screen.mp4", header}, {"screen.tcf", journal}}, false},
        {"given up before", {{"screen.mp4", header}, {NotRecoveredFileName(), "x"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString folder = Folder(c.Files);
        EXPECT_EQ(TakeTooShortToKeep(OpenFolder::at(folder), folder), c.Cleared);
        EXPECT_EQ(ClearTooShortTake(OpenFolder::at(folder), folder), c.Cleared);
        EXPECT_EQ(QFileInfo::exists(folder), !c.Cleared);
        if (!c.Cleared) {
            for (const auto& [name, data] : c.Files)
                EXPECT_TRUE(QFileInfo::exists(folder + name)) << name.toStdString();
        }
    }

    // A subfolder, a folder another holder uses, one outside the root and the root itself.
    const QString nested = Folder({{"screen.mp4", header}});
    QDir().mkpath(nested + "inner");
    const QString held = Folder({{"screen.mp4", header}});
    const platform::system::FileLock other(held);
    ASSERT_TRUE(other.owned());
    QDir().mkpath(dir_.filePath("outside"));
    const QString outside = dir_.filePath("outside/");
    Write(outside + "screen.mp4", header);
    Write(TempRoot + "screen.mp4", header);
    // A link in the root to a folder elsewhere that holds only a take's empty tracks.
    QDir().mkpath(dir_.filePath("linked"));
    Write(dir_.filePath("linked/screen.mp4"), header);
    ASSERT_TRUE(QFile::link(dir_.filePath("linked"), TempRoot + "link"));
    const QString link = TempRoot + "link/";
    for (const QString& folder : {nested, held, outside, TempRoot, link}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_FALSE(TakeTooShortToKeep(OpenFolder::at(folder), folder));
        EXPECT_FALSE(ClearTooShortTake(OpenFolder::at(folder), folder));
        EXPECT_TRUE(QFileInfo::exists(folder + "screen.mp4"));
    }
}

// A recovered project keeps what loaded; of what did not, the tracks that hold nothing go (with
// the cursor journal of a screen track that had no picture), the rest stays to be set aside.
TEST_F(ShortTake, RemovesTheTracksThatHoldNothingAndKeepsTheRest) {
    const QByteArray header = Header();
    const QByteArray journal = Be32(0xFFFFFFFF) + Noise(60);
    const struct {
        const char* Case;
        std::map<QString, QByteArray> Files;
        QStringList Removed;
    } cases[] = {
        {"empty sound beside a loaded take",
         {{"project.xml", "<Project/>"}, {"mic.m4a", header}, {"sound.m4a", {}}},
         {"mic.m4a", "sound.m4a"}},
        {"a screen track with no picture",
         {{"screen.mp4", header}, {"screen.tcf.part", journal}},
         {"screen.mp4", "screen.tcf.part"}},
        {"a damaged screen track keeps its cursor",
         {{"screen.mp4", Noise(4096)}, {"screen.tcf.part", journal}, {"sound.m4a", header}},
         {"sound.m4a"}},
        {"a screen video left",
         {{"screen.mp4", header}, {"screen.tvf", ScreenVideo(true)}, {"screen.tcf.part", journal}},
         {"screen.mp4"}},
        {"tracks with samples", {{"mic.m4a", WithFragment()}, {"notes.txt", {}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString folder = Folder(c.Files);
        EXPECT_EQ(RemoveTracksHoldingNothing(folder), c.Removed);
        for (const auto& [name, data] : c.Files)
            EXPECT_EQ(QFileInfo::exists(folder + name), !c.Removed.contains(name))
                << name.toStdString();
    }
}

// The recovery's message tells the user when the take's picture was lost: its screen track
// held nothing and no other screen track is left; a lost sound track, or an empty screen track
// beside a screen video that holds pictures, loses no picture.
TEST_F(ShortTake, RecoveryMessageTellsOfALostPicture) {
    const QString plain =
        "It seems that one project has closed unexpectedly. Please save it in another folder.";
    const QString lost = plain + "\rThe recording's picture was lost: the program stopped before "
                                 "the first picture of the screen was saved.";
    const QByteArray header = Header();
    const struct {
        const char* Case;
        std::map<QString, QByteArray> Files;
        QString Message;
    } cases[] = {
        {"a screen track with no picture",
         {{"screen.mp4", header}, {"mic.m4a", WithFragment()}},
         lost},
        {"a screen video left beside it",
         {{"screen.mp4", header}, {"screen.tvf", ScreenVideo(true)}},
         plain},
        {"only the sound held nothing",
         {{"screen.mp4", WithFragment()}, {"sound.m4a", header}},
         plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString folder = Folder(c.Files);
        EXPECT_EQ(RecoveredProjectMessage(folder, RemoveTracksHoldingNothing(folder)), c.Message);
    }
}

} // namespace
