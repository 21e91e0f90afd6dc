#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "platform/system/FileLock.h"
#include "tests/support/BoundedRun.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/ProjectFolderMark.h"
#include "tests/support/ReadAll.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

class TempFolders : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        TempRoot = dir.path() + "/QMBTemp/";
        QDir().mkpath(TempRoot);
        FirstInstance = true;
        ResetTempFolderCounter();
    }
    void TearDown() override {
        FirstInstance = true;
        TempRoot.clear();
    }

    QString folder(const QString& name) const { return TempRoot + name + "/"; }
    void makeFolder(const QString& name, const QStringList& files = {}) const {
        QDir().mkpath(folder(name));
        for (const QString& file : files)
            writeFile(folder(name) + file);
    }
    static void writeFile(const QString& path, const QByteArray& data = "x") {
        // Unbuffered: a buffered file takes a 16 KiB buffer, and the tests write thousands.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) << path.toStdString();
        file.write(data);
    }

    static void writtenAt(const QString& path, const QDateTime& when) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }

    QTemporaryDir dir;
};

// Another Tavrin working in a project folder of its own, in a second process.
class OtherInstance {
public:
    OtherInstance(const QString& root, bool withProject)
        : OtherInstance(root, QString(withProject ? "project" : "empty")) {}
    OtherInstance(const QString& root, const QString& mode) {
        process.start(TEMPFOLDER_PROBE, {root, mode});
        process.waitForReadyRead(30000);
        folder = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~OtherInstance() { end(); }
    // A clean close: the input ends and the program leaves on its own.
    void end() {
        process.closeWriteChannel();
        process.waitForFinished(30000);
    }
    // A crash: the program is gone without closing anything.
    void crash() {
        process.kill();
        process.waitForFinished(30000);
    }
    QProcess process;
    QString folder;
};

bool RunAsRoot() {
    return ::geteuid() == 0;
}

bool RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A small file system of the test's own (root only), unmounted at the end.
class SmallDisk {
public:
    SmallDisk(const QString& folder, const QString& options) : folder_(folder) {
        QDir().mkpath(folder);
        mounted_ = RunTool("mount", {"-t", "tmpfs", "-o", options, "tmpfs", folder});
    }
    ~SmallDisk() {
        if (mounted_)
            RunTool("umount", {folder_});
    }
    bool mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

// Makes this process (a child of the test's) one of a mount namespace of its own, where what it
// mounts is seen by it alone and goes with it: as root at once, else as the user in a user
// namespace of its own. Empty when that took, else why not.
QString EnterMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const QByteArray uid = QByteArray::number(::geteuid());
        const QByteArray gid = QByteArray::number(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace: ") + qt_error_string(errno);
        const auto writeAll = [](const char* file, const QByteArray& text) {
            QFile map(file);
            return map.open(QIODevice::WriteOnly) && map.write(text) == text.size();
        };
        if (!writeAll("/proc/self/setgroups", "deny") ||
            !writeAll("/proc/self/uid_map", uid + ' ' + uid + " 1") ||
            !writeAll("/proc/self/gid_map", gid + ' ' + gid + " 1"))
            return QStringLiteral("no user namespace");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts not private: ") + qt_error_string(errno);
    return {};
}

// The names in a folder, sorted, with ", " between them.
QString Names(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .join(", ");
}

} // namespace

TEST_F(TempFolders, NumbersSkipExistingFoldersAndAreNeverReusedInARun) {
    makeFolder("1");
    makeFolder("2");
    makeFolder("3");
    const QString first = NewProjectTempFolder();
    EXPECT_EQ(first, folder("4"));
    EXPECT_TRUE(QDir(first).exists());
    DeleteTempFolder(first);
    EXPECT_FALSE(QDir(first).exists());
    EXPECT_EQ(NewProjectTempFolder(), folder("5"));

    ResetTempFolderCounter(); // a new run starts at 1 and skips what still exists
    EXPECT_EQ(NewProjectTempFolder(), folder("4"));
}

TEST_F(TempFolders, NewFolderIsCreatedWhenTheRootIsMissing) {
    QDir(TempRoot).removeRecursively();
    EXPECT_EQ(NewProjectTempFolder(), folder("1"));
    EXPECT_TRUE(QDir(folder("1")).exists());
}

// Every folder with something of the user's is offered, the latest loss first: a folder's
// moment is when its newest project description or track was written.
TEST_F(TempFolders, RecoveryFoldersComeTheLastWrittenFirst) {
    makeFolder("2", {"project.xml"});
    makeFolder("10", {"sound.m4a"});
    makeFolder("3", {"project.xml", "screen.mp4", "project_thumbnail.jpg"});
    makeFolder("4", {"mic.m4a"});
    makeFolder("5", {"project.xml", NotRecoveredFileName()});
    makeFolder("6", {"project_thumbnail.jpg"});
    makeFolder("7");
    const QDateTime now = QDateTime::currentDateTime();
    writtenAt(folder("2") + "project.xml", now.addSecs(-300));
    writtenAt(folder("10") + "sound.m4a", now.addSecs(-600));
    writtenAt(folder("3") + "project.xml", now.addSecs(-900));
    writtenAt(folder("3") + "screen.mp4", now.addSecs(-60)); // the take went on after the save
    writtenAt(folder("3") + "project_thumbnail.jpg", now.addSecs(-1)); // not the user's work
    writtenAt(folder("4") + "mic.m4a", now.addSecs(-600)); // the same moment as 10: text order
    writtenAt(folder("5") + "project.xml", now);
    EXPECT_EQ(FindRecoveryFolders(),
              QStringList({folder("3"), folder("2"), folder("10"), folder("4")}));
    EXPECT_EQ(FindRecoveryFolder(), folder("3"));
    EXPECT_EQ(FindRecoveryFolders(), QStringList({folder("2"), folder("10"), folder("4")}))
        << "a folder this run adopted is in use";
    DeleteTempFolder(folder("3"));
}

// A folder whose recovery failed keeps its files, says why in a note beside them and is never
// offered again; nothing outside the root is ever marked.
TEST_F(TempFolders, AGivenUpFolderKeepsItsFilesAndLeavesTheOffer) {
    makeFolder("1", {"screen.mp4", "mic.m4a"});
    makeFolder("2", {"project.xml"});
    ASSERT_TRUE(GiveUpRecoveryFolder(folder("1"), "Recovering error!"));
    EXPECT_EQ(FindRecoveryFolders(), QStringList{folder("2")});
    EXPECT_TRUE(QFile::exists(folder("1") + "screen.mp4"));
    EXPECT_TRUE(QFile::exists(folder("1") + "mic.m4a"));
    QFile note(folder("1") + NotRecoveredFileName());
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_TRUE(note.readAll().contains("(Recovering error!)"));
    RemoveEmptyTempFolders();
    EXPECT_TRUE(QDir(folder("1")).exists());

    QDir().mkpath(dir.path() + "/elsewhere");
    EXPECT_FALSE(GiveUpRecoveryFolder(dir.path() + "/elsewhere/", "x"));
    EXPECT_FALSE(GiveUpRecoveryFolder(TempRoot, "x"));
    EXPECT_FALSE(GiveUpRecoveryFolder(folder("9"), "x")) << "no folder is made for a note";
    EXPECT_FALSE(QFile::exists(dir.path() + "/elsewhere/" + NotRecoveredFileName()));
    EXPECT_FALSE(QFile::exists(TempRoot + NotRecoveredFileName()));
}

// Whatever stands at the note's name stays as it is (nothing is written through a link), and the
// folder leaves the offer all the same, its files kept: the note goes under the next name.
TEST_F(TempFolders, AFolderIsGivenUpWhateverStandsAtTheNotesName) {
    const QString outside = dir.filePath("outside");
    const QString outsideFolder = dir.filePath("outside folder");
    const QString nowhere = dir.filePath("nowhere");
    writeFile(outside, "mine");
    QDir().mkpath(outsideFolder);
    const struct {
        const char* Case;
        std::function<bool(const QString& at)> Make;
        std::function<bool(const QFileInfo& at)> Kept;
    } cases[] = {
        {"a folder", [](const QString& at) { return QDir().mkdir(at); },
         [](const QFileInfo& at) { return at.isDir() && !at.isSymLink(); }},
        {"a FIFO", [](const QString& at) { return FifoGuard::Make(at); },
         [](const QFileInfo& at) { return at.exists() && !at.isFile() && !at.isDir(); }},
        {"a link to a file outside", [&](const QString& at) { return QFile::link(outside, at); },
         [&](const QFileInfo& at) { return at.isSymLink() && ReadAll(outside) == "mine"; }},
        {"a link to a folder outside",
         [&](const QString& at) { return QFile::link(outsideFolder, at); },
         [&](const QFileInfo& at) {
             return at.isSymLink() &&
                    QDir(outsideFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot);
         }},
        {"a link to nothing", [&](const QString& at) { return QFile::link(nowhere, at); },
         [&](const QFileInfo& at) { return at.isSymLink() && !QFileInfo::exists(nowhere); }},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString name = QString::number(++number);
        makeFolder(name, {"screen.mp4"});
        const QString at = folder(name) + NotRecoveredFileName();
        ASSERT_TRUE(c.Make(at));
        {
            const FifoGuard guard(at, std::chrono::seconds(20));
            EXPECT_TRUE(GiveUpRecoveryFolder(folder(name), "Recovering error!"));
            EXPECT_FALSE(guard.Freed()) << "the give-up waited on the FIFO";
        }
        EXPECT_FALSE(FindRecoveryFolders().contains(folder(name)));
        EXPECT_TRUE(c.Kept(QFileInfo(at)));
        EXPECT_TRUE(QFileInfo(folder(name) + "screen.mp4").isFile());
        EXPECT_TRUE(
            ReadAll(folder(name) + "not recovered (2).txt").contains("(Recovering error!)"));
    }
    // A note an earlier give-up wrote is written again.
    makeFolder("9", {"screen.mp4", NotRecoveredFileName()});
    ASSERT_TRUE(GiveUpRecoveryFolder(folder("9"), "again"));
    EXPECT_TRUE(ReadAll(folder("9") + NotRecoveredFileName()).contains("(again)"));
    EXPECT_EQ(QDir(folder("9")).entryList(QDir::Files),
              QStringList({NotRecoveredFileName(), "screen.mp4"}));
}

// A link in the root to a folder elsewhere is no project folder: it is not offered, not closed
// to others, not given up, and nothing in it changes. A FIFO in a folder holds up neither the
// search nor the folder's deletion.
TEST_F(TempFolders, NothingOutsideTheRootIsTakenForAProjectFolder) {
    const QString mine = dir.filePath("mine/");
    QDir().mkpath(mine);
    writeFile(mine + "project.xml");
    writeFile(mine + "sound.m4a", {});
    ASSERT_TRUE(QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup));
    const QFileDevice::Permissions mode = QFileInfo(mine).permissions();
    ASSERT_TRUE(QFile::link(QDir::cleanPath(mine), TempRoot + "1"));
    EXPECT_FALSE(IsProjectTempFolder(folder("1")));
    EXPECT_TRUE(FindRecoveryFolders().isEmpty());
    EXPECT_FALSE(GiveUpRecoveryFolder(folder("1"), "x"));
    EXPECT_EQ(QFileInfo(mine).permissions(), mode);
    EXPECT_EQ(QDir(mine).entryList(QDir::Files), QStringList({"project.xml", "sound.m4a"}));

    makeFolder("2", {"screen.mp4"});
    const QString fifo = folder("2") + "screen.tcf";
    ASSERT_TRUE(FifoGuard::Make(fifo));
    const FifoGuard guard(fifo, std::chrono::seconds(20));
    EXPECT_EQ(FindRecoveryFolders(), QStringList{folder("2")});
    DeleteTempFolder(folder("2"));
    EXPECT_FALSE(QFileInfo::exists(folder("2")));
    EXPECT_FALSE(guard.Freed()) << "the deletion waited on the FIFO";
}

// However many folders earlier starts gave up, the search passes them over to the good one, and
// a new project folder is numbered past them all.
TEST_F(TempFolders, GivenUpFoldersHideNoGoodOne) {
    for (const int count : {1, 100, 10000}) {
        SCOPED_TRACE(count);
        QDir(TempRoot).removeRecursively();
        ResetTempFolderCounter();
        for (int i = 1; i <= count; ++i)
            makeFolder(QString::number(i), {"screen.mp4", NotRecoveredFileName()});
        makeFolder(QString::number(count + 1), {"project.xml"});
        writtenAt(folder(QString::number(count + 1)) + "project.xml",
                  QDateTime::currentDateTime().addDays(-1));
        EXPECT_EQ(FindRecoveryFolders(), QStringList{folder(QString::number(count + 1))});
        EXPECT_EQ(NewProjectTempFolder(), folder(QString::number(count + 2)));
    }
}

TEST_F(TempFolders, OnlyProjectsAndRecordedTracksMakeAFolderRecoverable) {
    for (const QString& name : RecoverableFileNames()) {
        QDir(TempRoot).removeRecursively();
        makeFolder("1", {name});
        EXPECT_EQ(FindRecoveryFolder(), folder("1")) << name.toStdString();
        DeleteTempFolder(folder("1")); // also gives the folder's lock back
    }
    QDir(TempRoot).removeRecursively();
    makeFolder("1", {"project_thumbnail.jpg", "project.qmb", "tts.wav"});
    EXPECT_EQ(FindRecoveryFolder(), "");
    // A track the load of a take renamed ("m", the object, "_", a tick, "_", the recorder's
    // name), noted in the record of taken tracks before the rename, is still the track; nothing
    // else of that form is, nor media of that name the record does not list (a video opened
    // into a new project and copied in under such a name).
    const struct {
        const char* Name;
        const char* Recorded;
        bool Recoverable;
    } taken[] = {{"m1_48213_screen.mp4", "screen.mp4", true},
                 {"m12_7_mic.m4a", "mic.m4a", true},
                 {"m3_5_sound.m4a", "sound.m4a", true},
                 {"m1_9_camera.tvf", "camera.tvf", true},
                 {"m1_9_screen.tcf", "screen.tcf", true},
                 // The cursor's journal goes with its screen track; alone it keeps nothing.
                 {"m1_9_screen.tcf.part", "screen.tcf.part", false},
                 {"m1_9_project.xml", "", false},
                 {"m1__screen.mp4", "", false},
                 {"mx_9_screen.mp4", "", false},
                 {"m1_9_photo.png", "", false},
                 {"m1_9_sound.waveform", "", false},
                 {"screen.mp4.part", "", false}};
    for (const auto& c : taken) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RecorderTrackName(c.Name), c.Recorded);
        QDir(TempRoot).removeRecursively();
        makeFolder("1", {c.Name});
        EXPECT_EQ(FindRecoveryFolder(), "") << "not in the record";
        ASSERT_TRUE(NoteTakenTrackNames(folder("1"), {c.Name}));
        EXPECT_EQ(FindRecoveryFolder(), c.Recoverable ? folder("1") : QString());
        DeleteTempFolder(folder("1"));
    }
}

// A run that ended before its new project's first recovery copy leaves a folder holding only
// the media copied into it, which nothing ever offers: the start removes it, unless a running
// Tavrin holds it. Whatever else a folder holds keeps it.
TEST_F(TempFolders, TheStartRemovesFoldersHoldingNothingToRecover) {
    const struct {
        const char* Name;
        QStringList Files;
        bool Removed;
    } cases[] = {
        {"1", {"m1_9_photo.png", "m1_9_photo.waveform", "tts.wav"}, true},
        {"2", {"m1_9_photo.png", "project.xml"}, false},
        {"3", {"m1_9_photo.png", "sound.m4a"}, false},
        {"4", {"m1_9_photo.png", "not recovered.txt"}, false},
        {"5", {"m1_9_screen.mp4"}, false},    // a track its take's load renamed, in the record
        {"6", {}, false},                     // empty: the clean close removes it
        {"7", {"m1_9_photo.png"}, false},     // and a folder below it
        {"8", {"m1_9_photo.png"}, false},     // and a link
        {"media", {"m1_9_photo.png"}, false}, // never numbered by the program
        {"007", {"m1_9_photo.png"}, false},   // nor so
        // Every other name the program writes into a project's folder: the thumbnail and the
        // package of a save, the speech and export sound work files, the recorder's cursor
        // journal and sound caches, the record of taken tracks, media copies with their caches
        // and the work files of an interrupted write.
        {"9",
         {"project_thumbnail.jpg", "project.qmb", "tts.wav", "ntmp.wav", "nrtmp.wav", "nstmp.wav",
          "nrstmp.wav", "screen.tcf.part", "mic.waveform", "sound.loudness", "taken tracks.txt",
          "m2_77_clip.mp4", "m2_77_clip.waveform", "m2_77_clip.loudness", ".project.xml.k2x9.part",
          ".project_thumbnail.jpg.a1.part.jpg", ".m1_9_photo.png.zz.part"},
         true},
        // A name the program never writes there keeps the folder whole: a note of the user's.
        {"10", {"notes.txt"}, false},
        {"11", {"m1_9_photo.png", "notes.txt"}, false},
        {"12", {"m1_9_photo.png", ".notes.txt.k2.part"}, false},
    };
    for (const auto& c : cases) {
        makeFolder(c.Name, c.Files);
        ASSERT_TRUE(MarkAsMadeByARun(folder(c.Name))) << c.Name;
    }
    // The same files in a folder no run made: one the user put in the root.
    makeFolder("13", {"m1_9_photo.png", "m1_9_photo.waveform", "tts.wav"});
    ASSERT_TRUE(NoteTakenTrackNames(folder("5"), {"m1_9_screen.mp4"}));
    ASSERT_TRUE(QDir().mkpath(folder("7") + "inner"));
    ASSERT_TRUE(QFile::link(dir.path(), folder("8") + "outside"));
    const QString own = NewProjectTempFolder();
    writeFile(own + "m1_9_photo.png");
    OtherInstance live(TempRoot, QString("media"));
    OtherInstance crashed(TempRoot, QString("media"));
    crashed.crash();

    RemoveUnrecoverableTempFolders();
    for (const auto& c : cases) {
        EXPECT_EQ(QDir(folder(c.Name)).exists(), !c.Removed) << c.Name;
        for (const QString& file : c.Files)
            EXPECT_TRUE(c.Removed || QFileInfo::exists(folder(c.Name) + file))
                << c.Name << ": nothing of a folder that stays goes";
    }
    EXPECT_TRUE(QFile::exists(folder("13") + "m1_9_photo.png")) << "a folder no run made";
    EXPECT_TRUE(QFile::exists(own + "m1_9_photo.png")) << "this run's own";
    EXPECT_TRUE(QFile::exists(live.folder + "m1_9_photo.png")) << "another run's own";
    EXPECT_FALSE(QDir(crashed.folder).exists());
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
    QStringList offered = FindRecoveryFolders();
    offered.sort();
    EXPECT_EQ(offered, QStringList({folder("2"), folder("3"), folder("5")}))
        << "the search finds what it did before";
}

// A folder mounted at a numbered name is no folder a run left, whatever it holds: a folder of
// the user's bound there (on the root's own file system), or another file system. The start
// neither empties it nor closes it to others nor offers it.
TEST_F(TempFolders, TheStartLeavesAFolderMountedAtANumberedName) {
    // The user's folders elsewhere, open to others: one holding only names the program writes
    // into its folders, one holding a description.
    const QString media = dir.path() + "/media/";
    const QString described = dir.path() + "/described/";
    ASSERT_TRUE(QDir().mkpath(media));
    ASSERT_TRUE(QDir().mkpath(described));
    writeFile(media + "m1_9_photo.png");
    writeFile(media + "tts.wav");
    writeFile(described + "project.xml");
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(described, open));
    for (const char* name : {"7", "8", "9"})
        makeFolder(name);
    const QString outcome = bounded::Run(std::int64_t(1) << 30, [&] {
        if (const QString why = EnterMountNamespace(); !why.isEmpty())
            return why;
        const auto bind = [&](const QString& from, const QString& at) {
            return ::mount(QFile::encodeName(from).constData(), QFile::encodeName(at).constData(),
                           nullptr, MS_BIND, nullptr) == 0;
        };
        if (!bind(media, folder("7")) || !bind(described, folder("9")) ||
            ::mount("tmpfs", QFile::encodeName(folder("8")).constData(), "tmpfs", 0,
                    "size=1m,mode=0700") != 0)
            return QStringLiteral("not mounted: ") + qt_error_string(errno);
        QFile copy(folder("8") + "m1_9_photo.png");
        if (!copy.open(QIODevice::WriteOnly) || copy.write("x") != 1)
            return QStringLiteral("the other file system takes no file");
        copy.close();
        RemoveUnrecoverableTempFolders();
        const QStringList offered = FindRecoveryFolders();
        return QStringLiteral("7: %1 | 8: %2 | 9: %3 | offered: %4")
            .arg(Names(folder("7")), Names(folder("8")), Names(folder("9")), offered.join(", "));
    });
    EXPECT_EQ(outcome.toStdString(),
              "7: m1_9_photo.png, tts.wav | 8: m1_9_photo.png | 9: project.xml | offered: ");
    EXPECT_EQ(Names(media).toStdString(), "m1_9_photo.png, tts.wav");
    EXPECT_EQ(QFileInfo(described).permissions() & 0x7077, open) << "closed to others";
}

TEST_F(TempFolders, SecondInstanceNeitherRecoversNorRemoves) {
    makeFolder("1", {"project.xml"});
    makeFolder("2");
    FirstInstance = false;
    EXPECT_EQ(FindRecoveryFolder(), "");
    RemoveEmptyTempFolders();
    EXPECT_TRUE(QDir(folder("2")).exists());
    makeFolder("3", {"m1_9_photo.png"});
    RemoveUnrecoverableTempFolders();
    EXPECT_TRUE(QDir(folder("3")).exists());
}

TEST_F(TempFolders, DeleteRemovesReadOnlyFilesAndNestedFolders) {
    makeFolder("1/sub", {"a.bin"});
    writeFile(folder("1") + "readonly.mp4");
    QFile::setPermissions(folder("1") + "readonly.mp4", QFileDevice::ReadOwner);
    QDir(folder("1")).mkdir("emptysub");
    DeleteTempFolder(folder("1"));
    EXPECT_FALSE(QDir(folder("1")).exists());
    EXPECT_TRUE(QDir(TempRoot).exists());
}

TEST_F(TempFolders, LockedFileIsSparedWithTheFoldersAboveIt) {
    makeFolder("1/sub/deeper", {"in-use.mp4"});
    writeFile(folder("1") + "free.mp4");
    writeFile(folder("1/sub") + "free.bin");
    platform::system::FileLock lock(folder("1/sub/deeper") + "in-use.mp4");
    ASSERT_TRUE(lock.owned());
    EXPECT_TRUE(IsFileLocked(folder("1/sub/deeper") + "in-use.mp4"));
    EXPECT_FALSE(IsFileLocked(folder("1") + "free.mp4"));
    EXPECT_FALSE(IsFileLocked(folder("1") + "missing.mp4"));

    DeleteTempFolder(folder("1"));
    EXPECT_TRUE(QFile::exists(folder("1/sub/deeper") + "in-use.mp4"));
    EXPECT_FALSE(QFile::exists(folder("1") + "free.mp4"));
    EXPECT_FALSE(QFile::exists(folder("1/sub") + "free.bin"));

    lock.release();
    DeleteTempFolder(folder("1"));
    EXPECT_FALSE(QDir(folder("1")).exists());
}

TEST_F(TempFolders, DeleteNeverFollowsALinkOutOfTheFolder) {
    QDir().mkpath(dir.path() + "/outside");
    writeFile(dir.path() + "/outside/keep.txt");
    makeFolder("1");
    ASSERT_TRUE(QFile::link(dir.path() + "/outside", folder("1") + "link"));
    DeleteTempFolder(folder("1"));
    EXPECT_FALSE(QDir(folder("1")).exists());
    EXPECT_TRUE(QFile::exists(dir.path() + "/outside/keep.txt"));
}

TEST_F(TempFolders, TempRootItselfIsNeverRemoved) {
    DeleteTempFolder(TempRoot);
    EXPECT_TRUE(QDir(TempRoot).exists());
}

TEST_F(TempFolders, EmptyFoldersAreRemovedAtExitAndOthersStay) {
    makeFolder("1");
    ASSERT_TRUE(MarkAsMadeByARun(folder("1"))); // a killed run's, left empty
    makeFolder("2", {"image.png"});
    makeFolder("3/inner");
    NewProjectTempFolder(); // this run's own empty folder goes too
    makeFolder("9");        // an empty folder of the user's, which no run made
    RemoveEmptyTempFolders();
    EXPECT_FALSE(QDir(folder("1")).exists());
    EXPECT_TRUE(QDir(folder("2")).exists());
    EXPECT_TRUE(QDir(folder("3")).exists());
    EXPECT_FALSE(QDir(folder("4")).exists());
    EXPECT_TRUE(QDir(folder("9")).exists());
}

TEST_F(TempFolders, LiveFolderOfAnotherInstanceIsLeftAlone) {
    OtherInstance other(TempRoot, true);
    ASSERT_EQ(other.folder, folder("1"));
    OtherInstance empty(TempRoot, false);
    ASSERT_EQ(empty.folder, folder("2"));

    EXPECT_EQ(FindRecoveryFolder(), "");
    RemoveEmptyTempFolders();
    EXPECT_TRUE(QDir(empty.folder).exists());
    DeleteTempFolder(other.folder);
    EXPECT_TRUE(QFile::exists(other.folder + "project.xml"));
    // This run numbers past the folders of the other instance.
    EXPECT_EQ(NewProjectTempFolder(), folder("3"));

    other.end(); // the other instance is gone (as after a crash): its project is recoverable
    EXPECT_EQ(FindRecoveryFolder(), folder("1"));
}

TEST_F(TempFolders, RecoveryFolderIsAdoptedOnlyOnce) {
    makeFolder("1", {"project.xml"});
    const QString found = FindRecoveryFolder();
    ASSERT_EQ(found, folder("1"));
    EXPECT_TRUE(platform::system::FileLock::isLocked(found));
    DeleteTempFolder(found);
    EXPECT_FALSE(platform::system::FileLock::isLocked(found));
}

// The shared temporary folder is readable by every user: the root lives in the user's cache
// unless the settings name a folder of the user's choice.
TEST_F(TempFolders, RootIsPrivateToTheUser) {
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + "/cache"));
    const QString cacheRoot = dir.path() + "/cache/Tavrin/QMBTemp";
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

    SettingsRecord.TempStorageFolder.setText(GetWindowsTempPath());
    SetupTempRoot();
    EXPECT_EQ(QDir::cleanPath(TempRoot), cacheRoot) << "the system's shared folder is not used";
    EXPECT_EQ(QFileInfo(cacheRoot).permissions() & 0x7077, ownerOnly);
    const QString project = NewProjectTempFolder();
    EXPECT_EQ(QFileInfo(project).permissions() & 0x7077, ownerOnly);
    DeleteTempFolder(project);

    SettingsRecord.TempStorageFolder.setText(dir.path() + "/missing-drive/folder");
    SetupTempRoot();
    EXPECT_EQ(QDir::cleanPath(TempRoot), cacheRoot);

    SettingsRecord.TempStorageFolder.setText(dir.path() + "/storage/");
    QDir().mkpath(dir.path() + "/storage");
    SetupTempRoot();
    EXPECT_EQ(QDir::cleanPath(TempRoot), QDir::cleanPath(dir.path() + "/storage/QMBTemp"));
    EXPECT_EQ(QFileInfo(TempRoot).permissions() & 0x7077, ownerOnly);
    if (savedCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", savedCache);
}

// The editor's project folder in a second process, for every state the root can be in: the
// right error when no folder can be made (never an endless search), and the right recovery
// offer after the program closed cleanly or crashed.
TEST_F(TempFolders, ProjectFolderCasesAcrossProcesses) {
    enum class Outcome { Error, NoRecovery, Recovery };
    struct FolderCase {
        const char* name;
        bool needsRoot;
        // Prepares the root; false when the machine cannot give that state.
        std::function<bool(std::unique_ptr<SmallDisk>&)> prepare;
        Outcome outcome;
        const char* error;
    };
    const QString base = dir.path();
    const FolderCase cases[] = {
        {"clean close", false, [](auto&) { return true; }, Outcome::NoRecovery, ""},
        {"crash before close", false, [](auto&) { return true; }, Outcome::Recovery, ""},
        {"root below a file", false,
         [&](auto&) {
             writeFile(base + "/plain-file");
             TempRoot = base + "/plain-file/QMBTemp/";
             return true;
         },
         Outcome::Error, "Cannot use the temporary folder"},
        {"root of another user", true,
         [&](auto&) {
             makeFolder("1", {"project.xml"}); // planted: must never be adopted
             return RunTool("chown", {"-R", "65534:65534", TempRoot});
         },
         Outcome::Error, "owned by another user"},
        {"read-only root", true,
         [&](std::unique_ptr<SmallDisk>& disk) {
             disk = std::make_unique<SmallDisk>(base + "/ro", "size=256k");
             TempRoot = base + "/ro/QMBTemp/";
             const auto ownerOnly =
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
             return disk->mounted() && QDir().mkdir(TempRoot, ownerOnly) &&
                    RunTool("mount", {"-o", "remount,ro", base + "/ro"});
         },
         Outcome::Error, "Cannot create a temporary folder in"},
        {"full disk", true,
         [&](std::unique_ptr<SmallDisk>& disk) {
             disk = std::make_unique<SmallDisk>(base + "/full", "size=256k,nr_inodes=8");
             TempRoot = base + "/full/QMBTemp/";
             if (!disk->mounted() || !QDir().mkdir(TempRoot))
                 return false;
             for (int i = 0;
                  QFile(TempRoot + QString::number(i) + ".fill").open(QIODevice::WriteOnly); ++i) {
             }
             return true;
         },
         Outcome::Error, "Cannot create a temporary folder in"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot = base + "/" + c.name + "/QMBTemp/";
        QDir().mkpath(TempRoot);
        std::unique_ptr<SmallDisk> disk;
        if ((c.needsRoot && !RunAsRoot()) || !c.prepare(disk)) {
            std::cout << "[ SKIPPED  ] " << c.name << ": needs root and tmpfs" << std::endl;
            continue;
        }
        OtherInstance editor(TempRoot, QStringLiteral("editor"));
        if (c.outcome == Outcome::Error) {
            EXPECT_TRUE(editor.folder.startsWith("error: ")) << editor.folder.toStdString();
            EXPECT_TRUE(editor.folder.contains(c.error)) << editor.folder.toStdString();
            EXPECT_EQ(editor.folder.count(c.error), 2) << "the save reports it too";
            editor.end();
            EXPECT_EQ(FindRecoveryFolder(), "");
            continue;
        }
        ASSERT_TRUE(editor.folder.startsWith(TempRoot)) << editor.folder.toStdString();
        ASSERT_TRUE(QFile::exists(editor.folder + "project.xml"));
        if (c.outcome == Outcome::Recovery)
            editor.crash();
        else
            editor.end();
        EXPECT_EQ(FindRecoveryFolder(), c.outcome == Outcome::Recovery ? editor.folder : "");
        EXPECT_EQ(QDir(editor.folder).exists(), c.outcome == Outcome::Recovery);
        if (c.outcome == Outcome::Recovery)
            DeleteTempFolder(editor.folder);
    }
}

TEST(TempFolderNames, FilterKeepsDotsDigitsAndAsciiLetters) {
    EXPECT_EQ(FilterFileNameChars("My Video - Final (2).mp4"), "MyVideoFinal2.mp4");
    EXPECT_EQ(FilterFileNameChars("Été_ü-9.MOV"), "t9.MOV");
    EXPECT_EQ(FilterFileNameChars(""), "");
}

TEST_F(TempFolders, LeftoverTagCountsTheFolders) {
    EXPECT_EQ(LeftoverTempFoldersTag(), "");
    makeFolder("1");
    makeFolder("7");
    writeFile(TempRoot + "loose.txt");
    EXPECT_EQ(LeftoverTempFoldersTag(), "_F2");
}
