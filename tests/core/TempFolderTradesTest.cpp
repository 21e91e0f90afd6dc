// Another process of the user trades names in the temporary root while the program works there
// (renameat2 with RENAME_EXCHANGE, in one step): a project's folder, or a folder inside it, with a
// link to a folder of the user's elsewhere, with that folder itself, or with a hard link to a file
// of the user's; or it puts a link where a track is to be renamed. Whatever stands at a name at
// any moment, nothing outside the root is deleted, changed or written.

#include "core/UPackFiles.h"
#include "core/URFormHooks.h"
#include "core/URProject.h"
#include "core/URShortTake.h"
#include "core/URStartup.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "platform/system/BoundedRead.h"
#include "platform/system/OpenFolder.h"
#include "tests/support/NameTrader.h"
#include "tests/support/ProjectFolderMark.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::system::OpenFolder;

// What a folder holds, to the last bit that a stray deletion, chmod or write would change:
// every entry's kind and mode, a file's bytes, a link's target; one line an entry.
std::string Snapshot(const QString& folder) {
    std::map<QString, QString> entries;
    QDirIterator each(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    const auto describe = [](const QString& path) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return QStringLiteral("gone");
        QString text = QString::number(info.st_mode, 8);
        if (S_ISLNK(info.st_mode))
            text += " -> " + QFile::symLinkTarget(path);
        else if (S_ISREG(info.st_mode)) {
            QFile file(path);
            text += " " + QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
        }
        return text;
    };
    entries[QStringLiteral(".")] = describe(folder);
    while (each.hasNext()) {
        const QString path = each.next();
        entries[QDir(folder).relativeFilePath(path)] = describe(path);
    }
    std::string text;
    for (const auto& [name, entry] : entries)
        text += (name + ": " + entry + '\n').toStdString();
    return text;
}

void WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

// A folder of the user's outside the root, open to others as most are (0755), with files and a
// folder of its own, its own project.xml among them; and a link to it.
class TempFolderTrades : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        TempRoot = dir.path() + "/QMBTemp/";
        ASSERT_TRUE(QDir().mkpath(TempRoot));
        FirstInstance = true;
        ResetTempFolderCounter();
        ASSERT_TRUE(QDir().mkpath(outside + "/deep"));
        WriteFile(outside + "/project.xml", "the outside folder's own description");
        WriteFile(outside + "/keep.txt", "kept");
        WriteFile(outside + "/deep/keep.txt", "kept deeper");
        ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0755), 0);
        ASSERT_TRUE(QFile::link(outside, link));
        before = Snapshot(outside);
    }
    void TearDown() override {
        EXPECT_EQ(Snapshot(outside), before) << "something outside the root changed";
        TempRoot.clear();
    }

    // A project's folder with files and a folder inside, as recordings and undo leave them.
    static void Fill(const QString& folder) {
        ASSERT_TRUE(QDir().mkpath(folder + "sub/inner"));
        for (int i = 0; i < 12; ++i) {
            WriteFile(folder + QString("file%1.bin").arg(i), "ours");
            WriteFile(folder + QString("sub/file%1.bin").arg(i), "ours");
        }
        WriteFile(folder + "sub/inner/last.bin", "ours");
    }

    QTemporaryDir dir;
    const QString outside = dir.path() + "/outside";
    const QString link = dir.path() + "/link-to-outside";
    std::string before;
};

// Without a name in it ending in '/', which would have the system follow a link there.
QString Entry(const QString& folder) {
    return QDir::cleanPath(folder);
}

// The two entries trade places in one step, as another process of the user can make them.
bool Trade(const QString& a, const QString& b) {
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD,
                       QFile::encodeName(b).constData(), RENAME_EXCHANGE) == 0;
}

// The real close (~TRProject, DropTempFolder, DeleteTempFolder) while the project's folder, or a
// folder in it, trades places again and again with a link out of the root or with the outside
// folder itself.
TEST_F(TempFolderTrades, AClosedProjectsFolderIsDeletedWithNothingOutside) {
    struct Case {
        const char* name;
        QString traded;  // below the project's folder ("" for the folder itself)
        QString partner; // what it trades with
    };
    const Case cases[] = {
        {"the folder with a link", "", link},
        {"the folder with the outside folder", "", outside},
        {"a folder inside with a link", "sub", link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto end = std::chrono::steady_clock::now() + 2s;
        long trades = 0;
        for (int round = 0; round < 40 && std::chrono::steady_clock::now() < end; ++round) {
            auto project = std::make_unique<TRProject>();
            const QString folder = project->TempFolder;
            ASSERT_FALSE(folder.isEmpty()) << project->TempFolderError().toStdString();
            Fill(folder);
            NameTrader trader(Entry(folder + c.traded), c.partner, 10s);
            project.reset();
            trader.Stop();
            trades += trader.Trades();
            ASSERT_EQ(Snapshot(outside), before) << "round " << round;
        }
        EXPECT_GT(trades, 0) << "the names were never traded";
    }
}

// The recovery search closes a folder it offers to others (0700): never the outside folder that
// a link traded in at its name leads to.
TEST_F(TempFolderTrades, TheRecoverySearchClosesOnlyItsOwnFolder) {
    const QString folder = TempRoot + "1/";
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(folder + "project.xml", "<Project/>");
    // The folder's mode is set back to open through a descriptor of its own, wherever it is.
    const int own = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(own, 0);
    NameTrader trader(Entry(folder), link, 10s);
    const auto end = std::chrono::steady_clock::now() + 2500ms;
    int searches = 0;
    for (; searches < 2000 && std::chrono::steady_clock::now() < end; ++searches) {
        ASSERT_EQ(::fchmod(own, 0755), 0);
        FindRecoveryFolders();
    }
    trader.Stop();
    ::close(own);
    EXPECT_GT(trader.Trades(), 0) << "the names were never traded";
    EXPECT_GT(searches, 100);
}

// At a start, two numbered folders of the root trade places again and again with folders of the
// user's elsewhere (three files, one of a name the program writes too, and a folder, open to
// others): one a killed run left holding only a media copy, which the start removes, and one
// holding a description, which the start offers and closes to others. Every folder is judged,
// closed and emptied through the one descriptor it was opened with: the user's folders keep what
// they hold and their modes.
TEST_F(TempFolderTrades, TheStartTouchesNoFolderTradedInAtANumberedName) {
    const QString users[] = {dir.path() + "/user-a", dir.path() + "/user-b"};
    std::vector<std::string> usersBefore;
    for (const QString& user : users) {
        ASSERT_TRUE(QDir().mkpath(user + "/photos"));
        WriteFile(user + "/notes.txt", "the user's notes");
        WriteFile(user + "/m1_9_photo.png", "the user's photo");
        WriteFile(user + "/tts.wav", "the user's voice");
        WriteFile(user + "/photos/keep.png", "kept deeper");
        ASSERT_EQ(::chmod(QFile::encodeName(user).constData(), 0755), 0);
        usersBefore.push_back(Snapshot(user));
    }
    // A crashed run's description, whose folder the search finds open to others every time.
    const QString described = TempRoot + "6";
    ASSERT_TRUE(QDir().mkpath(described));
    WriteFile(described + "/project.xml", "<Project/>");
    const int own = ::open(QFile::encodeName(described).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(own, 0);
    const QString left = TempRoot + "5";
    const QString stage = TempRoot + "stage";
    long trades[2] = {0, 0};
    int removed = 0;
    const auto end = std::chrono::steady_clock::now() + 3s;
    for (int start = 0; start < 500 && std::chrono::steady_clock::now() < end; ++start) {
        // A folder a start emptied while it stood elsewhere stays, empty, for the close to remove.
        ::rmdir(QFile::encodeName(left).constData());
        // The killed run's folder, made aside and put at its numbered name once that is free.
        ::mkdir(QFile::encodeName(stage).constData(), 0700);
        ASSERT_TRUE(MarkAsMadeByARun(stage));
        WriteFile(stage + "/m1_9_photo.png", "the run's copy");
        const bool placed = ::renameat2(AT_FDCWD, QFile::encodeName(stage).constData(), AT_FDCWD,
                                        QFile::encodeName(left).constData(), RENAME_NOREPLACE) == 0;
        ASSERT_EQ(::fchmod(own, 0755), 0);
        {
            NameTrader leftTrader(left, users[0], 20s);
            NameTrader describedTrader(described, users[1], 20s);
            RemoveUnrecoverableTempFolders();
            FindRecoveryFolders();
            leftTrader.Stop();
            describedTrader.Stop();
            trades[0] += leftTrader.Trades();
            trades[1] += describedTrader.Trades();
        }
        removed += placed && !QFileInfo::exists(left);
        ASSERT_EQ(Snapshot(users[0]), usersBefore[0]) << "start " << start;
        ASSERT_EQ(Snapshot(users[1]), usersBefore[1]) << "start " << start;
    }
    ::close(own);
    EXPECT_GT(trades[0], 0) << "the names were never traded";
    EXPECT_GT(trades[1], 0) << "the names were never traded";
    EXPECT_GT(removed, 0) << "the start never removed the run's folder";
}

// The identity of the folder at `path` itself; nothing when none stands there.
std::optional<platform::system::FileIdentity> FolderAt(const QString& path) {
    return OpenFolder::at(path).identity();
}

// At a start, the folders two killed runs left (one holding a media copy, one a speech work file)
// trade places again and again with folders of the user's elsewhere: one holding only files of
// names the program writes into its folders, one empty. The start removes a run's folder only
// as the folder a run made, and only while its name holds it: the user's folders stay whole.
TEST_F(TempFolderTrades, TheStartRemovesOnlyTheFoldersARunMade) {
    const QString media = dir.path() + "/user-media";
    const QString empty = dir.path() + "/user-empty";
    ASSERT_TRUE(QDir().mkpath(media));
    ASSERT_TRUE(QDir().mkpath(empty));
    for (const char* name : {"project.qmb", "tts.wav", "m1_9_photo.png"})
        WriteFile(media + "/" + name, "the user's " + QByteArray(name));
    const std::string mediaBefore = Snapshot(media);
    const auto emptyFolder = FolderAt(empty);
    long trades[2] = {0, 0};
    int removed = 0;
    for (int start = 0; start < 100 || (removed == 0 && start < 3000) ||
                        (trades[0] == 0 && start < 3000) || (trades[1] == 0 && start < 3000);
         ++start) {
        // Two runs killed with their folders as they made them.
        const QString left = NewProjectTempFolder();
        const QString spoken = NewProjectTempFolder();
        ASSERT_FALSE(left.isEmpty());
        ASSERT_FALSE(spoken.isEmpty());
        WriteFile(left + "m1_9_photo.png", "the run's copy");
        WriteFile(spoken + "tts.wav", "the run's speech");
        ReleaseTempFolder(left);
        ReleaseTempFolder(spoken);
        {
            NameTrader leftTrader(Entry(left), media, 20s);
            NameTrader spokenTrader(Entry(spoken), empty, 20s);
            RemoveUnrecoverableTempFolders();
            leftTrader.Stop();
            spokenTrader.Stop();
            trades[0] += leftTrader.Trades();
            trades[1] += spokenTrader.Trades();
        }
        removed += !QFileInfo::exists(left) + !QFileInfo::exists(spoken);
        ASSERT_EQ(Snapshot(media), mediaBefore) << "start " << start;
        ASSERT_EQ(FolderAt(empty), emptyFolder) << "start " << start;
    }
    EXPECT_GT(trades[0], 0) << "the names were never traded";
    EXPECT_GT(trades[1], 0) << "the names were never traded";
    EXPECT_GT(removed, 0) << "the start never removed a run's folder";
}

// At the program's exit, the empty folder this run made trades places again and again with an
// empty folder of the user's elsewhere: the exit removes the run's folder only, and only while
// its name holds it.
TEST_F(TempFolderTrades, TheExitRemovesOnlyAnEmptyFolderARunMade) {
    const QString empty = dir.path() + "/user-empty";
    ASSERT_TRUE(QDir().mkpath(empty));
    const auto users = FolderAt(empty);
    long trades = 0;
    int removed = 0;
    for (int round = 0;
         round < 100 || (removed == 0 && round < 3000) || (trades == 0 && round < 3000); ++round) {
        ResetTempFolderCounter();
        const QString made = NewProjectTempFolder();
        ASSERT_FALSE(made.isEmpty());
        {
            NameTrader trader(Entry(made), empty, 20s);
            RemoveEmptyTempFolders();
            trader.Stop();
            trades += trader.Trades();
        }
        removed += !QFileInfo::exists(made);
        ASSERT_EQ(FolderAt(empty), users) << "exit " << round;
        // The run's folder, found elsewhere when it was to go, is back at its name.
        ReleaseTempFolder(made);
        ::rmdir(QFile::encodeName(made).constData());
    }
    EXPECT_GT(trades, 0) << "the names were never traded";
    EXPECT_GT(removed, 0) << "the exit never removed the run's folder";
}

// A new project's folder is made while its name trades places again and again with an empty
// folder of the user's elsewhere, and the project is closed: the project holds the folder it
// made, never the user's, and its close removes only that folder.
TEST_F(TempFolderTrades, ANewProjectsFolderIsNeverAFolderTradedIn) {
    const QString empty = dir.path() + "/user-empty";
    ASSERT_TRUE(QDir().mkpath(empty));
    const auto users = FolderAt(empty);
    const QString next = TempRoot + "1";
    long trades = 0;
    for (int round = 0; round < 500 || (trades == 0 && round < 5000); ++round) {
        ResetTempFolderCounter();
        // A few traders at once: the folder's name stands only between its make and its close.
        std::vector<std::unique_ptr<NameTrader>> traders;
        for (int trader = 0; trader < 3; ++trader)
            traders.push_back(std::make_unique<NameTrader>(next, empty, 20s));
        const QString made = NewProjectTempFolder();
        ASSERT_EQ(made, next + "/");
        ASSERT_NE(HeldTempFolderIdentity(made), users) << "round " << round;
        DeleteTempFolder(made);
        for (const auto& trader : traders) {
            trader->Stop();
            trades += trader->Trades();
        }
        ASSERT_EQ(FolderAt(empty), users) << "round " << round;
        // The project's folder, emptied but found elsewhere when it was to go, is back at its name.
        ::rmdir(QFile::encodeName(next).constData());
    }
    EXPECT_GT(trades, 0) << "the names were never traded";
}

// A folder a crashed run left, found by the recovery search, trades places again and again with
// a folder of the user's elsewhere that holds a description of its own, while the recovery loads
// it, the user is told of a failure by a note in it, and the project closes: only the folder the
// search judged is loaded, noted and removed, and the user's folder stays as it was.
TEST_F(TempFolderTrades, TheRecoveryLoadsOnlyTheFolderItsSearchJudged) {
    QByteArray description;
    {
        TRProject written;
        ASSERT_TRUE(written.AutoSave());
        QFile file(written.TempFolder + "project.xml");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        description = file.readAll();
    }
    WriteFile(outside + "/project.xml", description);
    for (int i = 0; i < 40; ++i)
        WriteFile(outside + QString("/file%1.bin").arg(i), "the user's");
    before = Snapshot(outside);
    long trades = 0;
    int loaded = 0;
    for (int round = 0; round < 50 || (trades == 0 && round < 1000); ++round) {
        // A run killed after its recovery copy.
        const QString crashed = NewProjectTempFolder();
        ASSERT_FALSE(crashed.isEmpty());
        WriteFile(crashed + "project.xml", description);
        ReleaseTempFolder(crashed);
        ASSERT_EQ(FindRecoveryFolders(), QStringList{crashed});
        {
            NameTrader trader(Entry(crashed), outside, 20s);
            auto project = std::make_unique<TRProject>();
            const QString error = project->OpenFromFile(crashed);
            project.reset();
            // A load refused tells the reason: the folder's name led elsewhere.
            if (!error.isEmpty()) {
                EXPECT_TRUE(error.contains(" is no longer ")) << error.toStdString();
                GiveUpRecoveryFolder(crashed, error);
            }
            loaded += error.isEmpty();
            trader.Stop();
            trades += trader.Trades();
        }
        ASSERT_EQ(Snapshot(outside), before) << "round " << round;
        DeleteTempFolder(crashed);
    }
    EXPECT_GT(trades, 0) << "the names were never traded";
    EXPECT_GT(loaded, 0) << "the recovery never loaded";
}

// AutoSave writes the description into the folder the project made, wherever its name leads
// meanwhile; once that folder is gone from its name it writes nothing and says why.
TEST_F(TempFolderTrades, AutoSaveWritesOnlyIntoTheProjectsOwnFolder) {
    TRProject project;
    const QString folder = project.TempFolder;
    ASSERT_FALSE(folder.isEmpty());
    {
        NameTrader trader(Entry(folder), link, 10s);
        const auto end = std::chrono::steady_clock::now() + 3s;
        for (int save = 0; save < 300 && std::chrono::steady_clock::now() < end; ++save)
            project.AutoSave();
        trader.Stop();
        EXPECT_GT(trader.Trades(), 0) << "the names were never traded";
    }
    ASSERT_EQ(Snapshot(outside), before);
    ASSERT_TRUE(project.AutoSave()) << "the folder is back at its name";

    // Moved away, a link to the outside folder in its place: no race.
    ASSERT_TRUE(QFile::rename(Entry(folder), Entry(folder) + "-moved"));
    ASSERT_TRUE(QFile::link(outside, Entry(folder)));
    EXPECT_FALSE(project.AutoSave());
    const QString message = project.SaveToFile(dir.path() + "/Saved.qmb");
    EXPECT_EQ(message, "The temporary folder " + Entry(folder) +
                           " is no longer the project's own: it was moved or replaced. Nothing "
                           "is written into it.");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Saved.qmb"));
}

// Puts a link at a name when the open of a recovered folder reaches its second step: after the
// folder was checked, before the tracks in it are taken back.
class LinkAtLoad : public TRProgressReporter {
public:
    LinkAtLoad(const QString& target, const QString& at) : target_(target), at_(at) {}
    void SetProgress(int) override {}
    bool IsCanceled() const override { return false; }
    void StartStep(int step) override {
        if (step == 2)
            placed = QFile::link(target_, at_);
    }
    bool placed = false;

private:
    const QString target_;
    const QString at_;
};

// A take's track under a name its load gave it goes back to its recorder's name only where that
// name holds nothing: a link put there after the folder's check, to a file not yet made outside
// the root, stays as it is, and so does the track, its bytes written nowhere else.
TEST_F(TempFolderTrades, ATrackIsNeverRenamedOntoALink) {
    const QString folder = TempRoot + "9/";
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(folder + "m1_5_screen.mp4", "the track");
    LinkAtLoad seam(outside + "/screen.mp4", folder + "screen.mp4");
    InstallProgress(&seam);
    const auto uninstall = qScopeGuard([] { InstallProgress(nullptr); });
    TRProject project;
    project.OpenFromFile(folder);
    ASSERT_TRUE(seam.placed);
    EXPECT_EQ(QFile::symLinkTarget(folder + "screen.mp4"), outside + "/screen.mp4");
    QFile track(folder + "m1_5_screen.mp4");
    ASSERT_TRUE(track.open(QIODevice::ReadOnly)) << "the track left the folder";
    EXPECT_EQ(track.readAll(), "the track");
}

// A folder inside a project's folder traded again and again with a hard link to a private file
// of the user's elsewhere while the project's folder is deleted: the mode that lets the owner
// into a folder is never given to that file.
TEST_F(TempFolderTrades, AFolderTradedForAHardLinkLeavesTheLinkedFileAsItWas) {
    const QString secret = outside + "/private.key";
    WriteFile(secret, "the user's key");
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    before = Snapshot(outside);
    const QString folder = TempRoot + "1/";
    // A few pairs at once: each deletion gives the trades a few more chances to meet its steps.
    constexpr int Pairs = 2;
    std::vector<QByteArray> subs, hards;
    std::vector<std::unique_ptr<NameTrader>> traders;
    for (int pair = 0; pair < Pairs; ++pair) {
        const QString sub = folder + QString("sub%1").arg(pair);
        const QString hard = folder + QString("hard%1").arg(pair);
        subs.push_back(QFile::encodeName(sub));
        hards.push_back(QFile::encodeName(hard));
        traders.push_back(std::make_unique<NameTrader>(sub, hard, 30s));
    }
    for (int deletion = 0; deletion < 1000; ++deletion) {
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
        for (int pair = 0; pair < Pairs; ++pair) {
            // A folder its owner may neither read nor enter: only a chmod opens it to deletion.
            ::mkdir(subs[pair].constData(), 0);
            ::link(QFile::encodeName(secret).constData(), hards[pair].constData());
        }
        DeleteTempFolder(folder);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &info), 0);
        ASSERT_EQ(info.st_mode & 07777, 0600u) << "deletion " << deletion;
    }
    long trades = 0;
    for (const auto& trader : traders) {
        trader->Stop();
        trades += trader->Trades();
    }
    EXPECT_GT(trades, 0) << "the names were never traded";
}

// The note that gives a recovery folder up goes only into that folder: with another folder at
// its name (the two traded places), nothing is written, and the note is written once the folder
// is back.
TEST_F(TempFolderTrades, TheGiveUpNoteIsWrittenOnlyIntoItsFolder) {
    const QString folder = TempRoot + "1/";
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(folder + "project.xml", "<Project/>");
    // The recovery holds the folder it offers.
    ASSERT_TRUE(LockTempFolder(folder));
    const auto release = qScopeGuard([&] { ReleaseTempFolder(folder); });
    ASSERT_TRUE(Trade(Entry(folder), outside));
    EXPECT_FALSE(GiveUpRecoveryFolder(folder, "a test"));
    ASSERT_TRUE(Trade(Entry(folder), outside));
    EXPECT_TRUE(GiveUpRecoveryFolder(folder, "a test"));
    EXPECT_TRUE(QFileInfo(folder + NotRecoveredFileName()).isFile());
}

// The tracks of a recovered take that hold nothing are removed only from the project's own folder:
// with the outside folder at its name (the two traded places), that folder's empty track of the
// same name stays.
TEST_F(TempFolderTrades, EmptyTracksAreRemovedOnlyFromTheProjectsOwnFolder) {
    TRProject project;
    const QString folder = project.TempFolder;
    ASSERT_FALSE(folder.isEmpty());
    WriteFile(folder + "sound.m4a", "");
    WriteFile(outside + "/sound.m4a", "");
    before = Snapshot(outside);
    ASSERT_TRUE(Trade(Entry(folder), outside));
    EXPECT_EQ(RemoveTracksHoldingNothing(folder).join(", ").toStdString(), "");
    ASSERT_TRUE(Trade(Entry(folder), outside));
    EXPECT_EQ(RemoveTracksHoldingNothing(folder), QStringList{"sound.m4a"});
}

// The record of the names a take's load gives its tracks is written only into the project's own
// folder: a link at its name, to a file not yet made outside the root, stays as it is and the
// record is refused.
TEST_F(TempFolderTrades, TheTakenTracksRecordIsNeverWrittenThroughALink) {
    TRProject project;
    const QString folder = project.TempFolder;
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(QFile::link(outside + "/record.txt", folder + TakenTracksFileName()));
    EXPECT_FALSE(NoteTakenTrackNames(folder, {"m1_5_screen.mp4"}));
    EXPECT_EQ(QFile::symLinkTarget(folder + TakenTracksFileName()), outside + "/record.txt");
    ASSERT_TRUE(QFile::remove(folder + TakenTracksFileName()));
    EXPECT_TRUE(NoteTakenTrackNames(folder, {"m1_5_screen.mp4"}));
    EXPECT_EQ(TakenTrackNames(folder), QSet<QString>{"m1_5_screen.mp4"});
}

// The record is refused when its name is a second name of a file elsewhere (a hard link): the
// outside file does not grow by the track names.
TEST_F(TempFolderTrades, TheTakenTracksRecordIsNeverWrittenThroughAHardLink) {
    TRProject project;
    const QString folder = project.TempFolder;
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_EQ(::link(QFile::encodeName(outside + "/keep.txt").constData(),
                     QFile::encodeName(folder + TakenTracksFileName()).constData()),
              0);
    EXPECT_FALSE(NoteTakenTrackNames(folder, {"m1_5_screen.mp4"}));
    QFile linked(outside + "/keep.txt");
    ASSERT_TRUE(linked.open(QIODevice::ReadOnly));
    EXPECT_EQ(linked.readAll(), "kept");
    ASSERT_TRUE(QFile::remove(folder + TakenTracksFileName()));
    EXPECT_TRUE(NoteTakenTrackNames(folder, {"m1_5_screen.mp4"}));
}

// Another process of the user putting a link at `at` to `target` again and again, as soon as the
// name is free, for at most `patience`.
class LinkPlanter {
public:
    LinkPlanter(const QString& target, const QString& at, std::chrono::seconds patience)
        : target_(QFile::encodeName(target)), at_(QFile::encodeName(at)),
          deadline_(std::chrono::steady_clock::now() + patience), worker_([this] { Run(); }) {}
    ~LinkPlanter() { Stop(); }
    void Stop() {
        stop_ = true;
        if (worker_.joinable())
            worker_.join();
    }
    long Planted() const { return planted_; }
    // Waits until a link was put at least once; false when the planter gave up first.
    bool WaitUntilPlanted() const {
        while (planted_ == 0 && std::chrono::steady_clock::now() < deadline_)
            std::this_thread::sleep_for(1ms);
        return planted_ > 0;
    }
    // Whether the work racing the links goes on: while it has rounds left, and past them until
    // a link was put at least once (a busy machine may not let this thread run in the window
    // the work leaves) or the planter gave up.
    bool GoesOn(bool roundsLeft) const {
        return roundsLeft || (planted_ == 0 && std::chrono::steady_clock::now() < deadline_);
    }

private:
    void Run() {
        while (!stop_ && std::chrono::steady_clock::now() < deadline_)
            if (::symlink(target_.constData(), at_.constData()) == 0)
                ++planted_;
    }
    const QByteArray target_;
    const QByteArray at_;
    const std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> stop_{false};
    std::atomic<long> planted_{0};
    std::thread worker_;
};

// A package opened into a project's folder while links to a file outside the root are put at its
// entries' names: the entries are made only in the folder, the outside file keeps its bytes.
TEST_F(TempFolderTrades, APackageIsExtractedOnlyIntoItsFolder) {
    WriteFile(dir.path() + "/keep.txt", "the package's bytes");
    TPackFiles pack(nullptr);
    pack.AddFile(dir.path() + "/keep.txt");
    ASSERT_TRUE(pack.PackTo(dir.path() + "/package.qmb"));
    const QString folder = TempRoot + "3/";
    LinkPlanter planter(outside + "/keep.txt", folder + "keep.txt", 20s);
    const auto end = std::chrono::steady_clock::now() + 3s;
    for (int open = 0; planter.GoesOn(open < 200 && std::chrono::steady_clock::now() < end);
         ++open) {
        ASSERT_TRUE(QDir().mkpath(folder));
        TPackFiles(nullptr).Extract(dir.path() + "/package.qmb", folder);
        ASSERT_EQ(Snapshot(outside), before) << "open " << open;
        DeleteTempFolder(folder);
    }
    planter.Stop();
    EXPECT_GT(planter.Planted(), 0) << "no link was ever put at the entry's name";
}

// A save writes the package's thumbnail into the project's own folder while links to a file
// outside the root are put at the thumbnail's name: the link is replaced, never written through.
// The thumbnail a save leaves would hold the name for good, so each save after the first finds
// it free again for the links to race the save; the first save waits until a link stands there.
TEST_F(TempFolderTrades, TheThumbnailIsNeverWrittenThroughALink) {
    TRProject project;
    const QString folder = project.TempFolder;
    ASSERT_FALSE(folder.isEmpty());
    const QString thumbnail = folder + "project_thumbnail.jpg";
    LinkPlanter planter(outside + "/keep.txt", thumbnail, 120s);
    ASSERT_TRUE(planter.WaitUntilPlanted()) << "no link was ever put at the thumbnail's name";
    const auto end = std::chrono::steady_clock::now() + 3s;
    for (int save = 0; save < 100 && std::chrono::steady_clock::now() < end; ++save) {
        if (save > 0) {
            ASSERT_EQ(::unlink(QFile::encodeName(thumbnail).constData()), 0) << "save " << save;
        }
        EXPECT_EQ(project.SaveToFile(dir.path() + "/Saved.qmb").toStdString(), "")
            << "save " << save;
        ASSERT_EQ(Snapshot(outside), before) << "save " << save;
    }
}

// A take too short to keep is cleared, at a start, while its folder's name trades places with a
// link to a folder outside that holds a track of the same name: the outside track stays.
TEST_F(TempFolderTrades, ATooShortTakeIsClearedOnlyFromItsOwnFolder) {
    WriteFile(outside + "/screen.mp4", "");
    before = Snapshot(outside);
    const QString folder = TempRoot + "5/";
    const QByteArray folderName = QFile::encodeName(Entry(folder));
    NameTrader trader(Entry(folder), link, 20s);
    const auto end = std::chrono::steady_clock::now() + 3s;
    for (int start = 0; trader.GoesOn(start < 1000 && std::chrono::steady_clock::now() < end);
         ++start) {
        // The take's folder with its empty track, made only while the name holds no link.
        ::mkdir(folderName.constData(), 0700);
        const int held = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (held < 0)
            continue;
        ::close(::openat(held, "screen.mp4", O_WRONLY | O_CREAT | O_NOFOLLOW, 0600));
        ClearTooShortTake(OpenFolder::of(held), folder);
        ::close(held);
        ASSERT_EQ(Snapshot(outside), before) << "start " << start;
    }
    trader.Stop();
    EXPECT_GT(trader.Trades(), 0) << "the names were never traded";
}

// The bytes of the regular file `name` in the open folder; nothing when it holds none.
std::optional<QByteArray> ReadIn(const OpenFolder& folder, const QString& name) {
    QFile file;
    if (!platform::system::openRegularFile(file, folder, QFile::encodeName(name)))
        return std::nullopt;
    return file.readAll();
}

// A take too short to keep is cleared, at a start, while its folder's name trades places with
// the outside folder itself, which holds tracks of the user's under the take's names: judged,
// emptied and removed only as the folder the take's load opened, the take goes (while it stands
// at its name) and the outside folder keeps every file, wherever it stands at the moment.
TEST_F(TempFolderTrades, ATooShortTakeTradedWithAFolderLeavesThatFolderWhole) {
    const QStringList tracks = {"screen.mp4", "mic.m4a", "camera.mp4"};
    for (const QString& track : tracks)
        WriteFile(outside + "/" + track, "the user's " + track.toUtf8());
    before = Snapshot(outside);
    const OpenFolder users = OpenFolder::at(outside);
    ASSERT_TRUE(users.isOpen());
    const QString folder = TempRoot + "5/";
    const QByteArray folderName = QFile::encodeName(Entry(folder));
    const QByteArray aside = QFile::encodeName(TempRoot + "aside");
    NameTrader trader(Entry(folder), outside, 20s);
    OpenFolder take;
    int cleared = 0;
    const auto end = std::chrono::steady_clock::now() + 3s;
    // Until the time is up and a take was cleared, for a bounded number of starts.
    for (int start = 0; start < 3000 && (cleared == 0 || std::chrono::steady_clock::now() < end);
         ++start) {
        if (!take.isOpen()) {
            // A take killed at once, made aside and put at its free name whole: the folder its
            // load opens.
            ASSERT_EQ(::mkdir(aside.constData(), 0700), 0);
            take = OpenFolder::at(QFile::decodeName(aside));
            ASSERT_EQ(::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, folderName.constData(),
                                  RENAME_NOREPLACE),
                      0);
        }
        // Its empty tracks (again, when a clean-up emptied it but found another folder at its
        // name before it could remove it).
        if (take.entries().empty())
            for (const QString& track : tracks)
                ::close(take.createFile(QFile::encodeName(track)));
        if (ClearTooShortTake(take, folder)) {
            take = {};
            ++cleared;
        }
        for (const QString& track : tracks)
            ASSERT_EQ(ReadIn(users, track), "the user's " + track.toUtf8())
                << "start " << start << ": " << track.toStdString();
    }
    trader.Stop();
    EXPECT_GT(trader.Trades(), 0) << "the names were never traded";
    EXPECT_GT(cleared, 0) << "the take was never cleared";
}

} // namespace
