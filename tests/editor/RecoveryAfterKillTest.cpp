// The program itself, killed: a real `tavrin` opens a project on an X server of the test's own,
// the test edits it through the keyboard as a user would, and kills the process (SIGKILL) once
// the edit has had a few seconds, or while it writes the edit's copy. Started again on the same
// folders, the program offers the folder for recovery and recovers the edit, or the copy before.
#include "core/URProject.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/ReadAll.h"
#include "tests/support/WorkDeadline.h"
#include "tests/support/XKeyboard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace {

// The objects of a description, -1 when it does not parse; the project's name beside.
struct Description {
    int Objects = -1;
    QString Name;
};

Description ReadDescription(const QByteArray& bytes) {
    QDomDocument document;
    if (!document.setContent(bytes))
        return {};
    const QDomElement root = document.documentElement();
    return {root.firstChildElement("Objects").childNodes().size(),
            root.firstChildElement("Object").attribute("Name")};
}

// The copy at `path` as the program last wrote it, read again only once another file stands at
// its name or the file changed: the test looks every few milliseconds while the program starts
// and works on the same processors, and reading the copy at each look would take from the
// program the time the test waits for.
class CopyWatch {
public:
    explicit CopyWatch(QString path) : FPath(std::move(path)) {}
    const Description& Now() {
        struct stat info {};
        const bool there = ::stat(QFile::encodeName(FPath).constData(), &info) == 0;
        const std::array<std::int64_t, 4> stamp{there ? std::int64_t(info.st_ino) : 0,
                                                there ? std::int64_t(info.st_size) : -1,
                                                there ? std::int64_t(info.st_mtim.tv_sec) : 0,
                                                there ? std::int64_t(info.st_mtim.tv_nsec) : 0};
        if (stamp != FStamp) {
            FStamp = stamp;
            FLast = ReadDescription(ReadAll(FPath));
        }
        return FLast;
    }

private:
    QString FPath;
    std::array<std::int64_t, 4> FStamp{0, -1, 0, 0};
    Description FLast;
};

// The file behind a name (0 when there is none): a copy renamed over it is another file.
ino_t FileNumber(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A copy as read: its bytes and the file they came from.
struct Copy {
    QByteArray Bytes;
    ino_t File = 0;
};

Copy ReadCopy(const QString& path) {
    QFile file(path);
    struct stat info {};
    if (!file.open(QIODevice::ReadOnly) || ::fstat(file.handle(), &info) != 0)
        return {};
    return {file.readAll(), info.st_ino};
}

// The bytes of the copy `pid` is writing in `folder` so far, if it is writing one: the file named
// after project.xml that it holds open there, or one not linked into the folder at all (#<n>)
// until it is renamed over project.xml. (A program writing into project.xml itself is caught too.)
std::optional<std::uintmax_t> CopyBeingWritten(qint64 pid, const QString& folder) {
    namespace fs = std::filesystem;
    const std::string prefix = QFileInfo(folder).canonicalFilePath().toStdString() + '/';
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && it != end; it.increment(error)) {
        const std::string target = fs::read_symlink(it->path(), error).string();
        if (error || !target.starts_with(prefix))
            continue;
        const std::string name = target.substr(prefix.size());
        if (!name.starts_with("project.xml") && !name.starts_with('#'))
            continue;
        const std::uintmax_t size = fs::file_size(it->path(), error);
        if (!error)
            return size;
    }
    return std::nullopt;
}

// Whether `pid` has stopped (a job-control stop).
bool Stopped(qint64 pid) {
    QByteArray stat = ReadAll(QString("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && stat.mid(end + 2, 1) == "T";
}

// Types into the program at a hand's pace: the window enables its commands (Paste after Copy)
// when it falls idle between key presses, which nothing outside it can see.
void TypeAtHandsPace(XKeyboard& keyboard, xcb_window_t window,
                     std::initializer_list<std::uint32_t> keysyms) {
    QTest::qWait(700);
    keyboard.Type(window, keysyms);
}

class RecoveryAfterKill : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        ASSERT_TRUE(server_.Ok());
        home_ = dir_.filePath("program");
        for (const char* folder : {"config", "cache", "run", "home"})
            ASSERT_TRUE(QDir().mkpath(home_ + '/' + folder));
        QFile::setPermissions(home_ + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(30000);
        }
    }

    // A saved project of `count` rectangles named "Shape".
    QString SavedProject(int count) {
        TRProject project;
        project.SetObjectName("Kill");
        project.SetTimeEnd(5000);
        for (int i = 0; i < count; ++i) {
            TRObject* shape = project.AddObject(CreateObjectOfType(&project, otShape));
            shape->SetObjectName("Shape");
            shape->SetTimeEnd(5000);
        }
        const QString file = dir_.filePath("kill.qmb");
        EXPECT_EQ(project.SaveToFile(file), "");
        return file;
    }
    void Start(const QStringList& arguments) {
        QProcessEnvironment environment = OwnProgramEnvironment(home_);
        environment.insert("DISPLAY", server_.Display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("HOME", home_ + "/home");
        program_.setProcessEnvironment(environment);
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.start(TAVRIN_PROGRAM, arguments);
        ASSERT_TRUE(program_.waitForStarted(10000));
    }
    // Waits for the program to do what `done` looks for: the program under the sanitizers
    // takes several seconds of processor time to start, and a loaded machine gives it little of
    // it, so the deadline counts the program's processor time, not the wall clock's.
    // A program that ended does nothing more.
    template <typename Done> bool WaitForProgram(Done done) {
        const qint64 pid = program_.processId();
        return pid != 0 &&
               WaitForWork([&] { return done() || program_.state() == QProcess::NotRunning; },
                           WorkDeadline(std::chrono::minutes(2), std::chrono::minutes(4), pid)) &&
               done();
    }
    // The project's folder once the program has put its description there.
    QString ProjectFolder() {
        QString found;
        EXPECT_TRUE(WaitForProgram([&] {
            QDirIterator it(home_ + "/cache", {"project.xml"}, QDir::Files,
                            QDirIterator::Subdirectories);
            found = it.hasNext() ? QFileInfo(it.next()).path() + '/' : QString();
            return !found.isEmpty() || program_.state() == QProcess::NotRunning;
        }));
        return found;
    }
    // The editor window once the program shows it with a project and nothing in front.
    xcb_window_t Editor(XKeyboard& keyboard) {
        std::vector<xcb_window_t> shown;
        EXPECT_TRUE(WaitForProgram([&] { return (shown = keyboard.Shown()).size() == 1; }));
        return shown.empty() ? 0 : shown.front();
    }
    // The objects the copy in `folder` holds.
    static int CopyObjects(const QString& folder) {
        return ReadDescription(ReadAll(folder + "project.xml")).Objects;
    }
    // Selects everything, copies it and pastes it until the copy in `folder` holds more than its
    // `objects`: on a loaded machine keys typed while the editor still opens the project are
    // lost, and are typed again when no copy came within a while. The objects the copy then
    // holds.
    int PasteEverything(XKeyboard& keyboard, xcb_window_t editor, const QString& folder,
                        int objects) {
        CopyWatch copy(folder + "project.xml");
        QDeadlineTimer again;
        WaitForProgram([&] {
            if (copy.Now().Objects > objects)
                return true;
            if (again.hasExpired()) {
                TypeAtHandsPace(keyboard, editor, {xkeys::Control, 'a'});
                TypeAtHandsPace(keyboard, editor, {xkeys::Control, 'c'});
                TypeAtHandsPace(keyboard, editor, {xkeys::Control, 'v'});
                again.setRemainingTime(20000);
            }
            return false;
        });
        return copy.Now().Objects;
    }
    void Kill() {
        ::kill(pid_t(program_.processId()), SIGKILL);
        ASSERT_TRUE(program_.waitForFinished(30000));
    }
    // Watches the program write its next copy into `folder` and stops it there, once bytes of
    // the new copy are in its file and before that file is renamed over `previous` (the file
    // the copy's name stands for now). False when the copy was renamed first or none came (the
    // program then runs on).
    bool StopDuringTheCopy(const QString& folder, ino_t previous) {
        const qint64 pid = program_.processId();
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired() && FileNumber(folder + "project.xml") == previous) {
            if (CopyBeingWritten(pid, folder).value_or(0) == 0) {
                // Polled closely: under no sanitizer the whole write takes a few milliseconds.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            ::kill(pid_t(pid), SIGSTOP);
            EXPECT_TRUE(QTest::qWaitFor([&] { return Stopped(pid); }, 30000));
            if (CopyBeingWritten(pid, folder) && FileNumber(folder + "project.xml") == previous)
                return true;
            ::kill(pid_t(pid), SIGCONT);
            break;
        }
        return false;
    }
    // Starts the program again with nothing named: it finds the folder, opens it and says so.
    // Once the message is answered the program writes the project it recovered, renamed, into
    // the folder; that is what it holds.
    Description Recover(XKeyboard& keyboard, const QString& folder) {
        Start({});
        CopyWatch copy(folder + "project.xml");
        std::size_t shown = 0;
        int answered = 0;
        EXPECT_TRUE(WaitForProgram([&] {
            const std::vector<xcb_window_t> windows = keyboard.Shown();
            shown = windows.size();
            // Only the message is answered: a key that reached the progress of the load in
            // front of the editor, which a loaded machine shows for a while, would cancel it.
            if (windows.size() >= 2 && keyboard.Title(windows.back()) == "Tavrin") {
                TypeAtHandsPace(keyboard, windows.back(), {xkeys::Return});
                ++answered;
            }
            return copy.Now().Name.endsWith("_r");
        })) << "nothing recovered: "
            << shown << " windows shown, the last message answered " << answered
            << " times, the program " << (program_.state() ? "running" : "ended");
        const Description recovered = copy.Now();
        Kill();
        return recovered;
    }

    OwnXServer server_{{}, "1600x1000x24"};
    QTemporaryDir dir_;
    SettingsTestScope settings_{dir_};
    QString home_;
    QProcess program_;
};

TEST_F(RecoveryAfterKill, AnEditMadeSecondsBeforeTheKillIsRecovered) {
    Start({SavedProject(1)});
    const QString folder = ProjectFolder();
    ASSERT_FALSE(folder.isEmpty());
    XKeyboard keyboard(server_.Display);
    const xcb_window_t editor = Editor(keyboard);
    ASSERT_NE(editor, 0u);
    // Select everything, copy it and paste it: two rectangles or more.
    ASSERT_GE(PasteEverything(keyboard, editor, folder, 1), 2);
    Kill();
    const int copied = CopyObjects(folder);

    const Description recovered = Recover(keyboard, folder);
    EXPECT_GE(copied, 2);
    EXPECT_EQ(recovered.Objects, copied);
    EXPECT_EQ(recovered.Name, "Kill_r");
}

// The copy of a large project takes a while to write; the test kills the program in the middle
// of it. The copy's name still stands for the copy before, byte for byte, and that is what the
// program recovers. Keys the busy window let pass, or a copy renamed before the test could stop
// the program, are met with another paste.
TEST_F(RecoveryAfterKill, AKillDuringTheCopysWriteKeepsThePreviousCopyWhole) {
    constexpr int Shapes = 100, Attempts = 5;
    Start({SavedProject(Shapes)});
    const QString folder = ProjectFolder();
    ASSERT_FALSE(folder.isEmpty());
    XKeyboard keyboard(server_.Display);
    const xcb_window_t editor = Editor(keyboard);
    ASSERT_NE(editor, 0u);
    Copy previous;
    bool stopped = false;
    for (int attempt = 0; attempt < Attempts && !stopped && !HasFailure(); ++attempt) {
        previous = ReadCopy(folder + "project.xml");
        TypeAtHandsPace(keyboard, editor, {xkeys::Control, 'a'});
        TypeAtHandsPace(keyboard, editor, {xkeys::Control, 'c'});
        TypeAtHandsPace(keyboard, editor, {xkeys::Control, 'v'});
        stopped = StopDuringTheCopy(folder, previous.File);
    }
    ASSERT_TRUE(stopped) << "no copy was caught in the middle of its write";
    Kill();
    const QByteArray kept = ReadAll(folder + "project.xml");
    const int before = ReadDescription(previous.Bytes).Objects;
    EXPECT_GE(before, Shapes);
    EXPECT_TRUE(kept == previous.Bytes) << "the copy before the kill changed";

    const Description recovered = Recover(keyboard, folder);
    EXPECT_EQ(recovered.Objects, before);
    EXPECT_EQ(recovered.Name, "Kill_r");
}

} // namespace
