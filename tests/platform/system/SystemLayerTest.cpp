#include "platform/system/Clock.h"
#include "platform/system/Messages.h"
#include "platform/system/NamedMutex.h"
#include "platform/system/Registry.h"
#include "platform/system/SaveFile.h"
#include "platform/system/Shell.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/ThreadPriority.h"
#include "tests/support/EnvironmentScope.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform::system;

namespace {

// Points the per-user configuration and runtime folders at a scratch folder.
class ScratchEnvironment : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QDir().mkpath(dir_.filePath("run"));
    }
    QTemporaryDir dir_;
    EnvironmentScope config_{"XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath("config"))};
    EnvironmentScope runtime_{"XDG_RUNTIME_DIR", QFile::encodeName(dir_.filePath("run"))};
};

using RegistryTest = ScratchEnvironment;
using NamedMutexTest = ScratchEnvironment;

TEST_F(RegistryTest, BinaryAndStringValuesRoundTripThroughFiles) {
    RegistryKey key("Tavrin");
    EXPECT_FALSE(key.exists());
    EXPECT_FALSE(key.readBinary("Data").has_value());

    QByteArray data(16136, '\0');
    data[0] = 1;
    data[16135] = char(0xAB);
    ASSERT_TRUE(key.writeBinary("Data", data));
    ASSERT_TRUE(key.writeString("VersionS", QString::fromUtf8("2026 (Build 1.0) ✓")));

    RegistryKey again("Tavrin");
    EXPECT_TRUE(again.exists());
    EXPECT_EQ(again.readBinary("Data"), data);
    EXPECT_EQ(again.readString("VersionS"), QString::fromUtf8("2026 (Build 1.0) ✓"));
    EXPECT_TRUE(QFile::exists(dir_.filePath("config/Tavrin/Data")));
    // The atomic write leaves no temporary file behind.
    EXPECT_EQ(QDir(dir_.filePath("config/Tavrin")).entryList(QDir::Files).size(), 2);
}

TEST_F(RegistryTest, ValueNamesWithSeparatorsAreRefused) {
    RegistryKey key("Tavrin");
    EXPECT_FALSE(key.writeBinary("../escape", "x"));
    EXPECT_FALSE(key.writeBinary("", "x"));
    EXPECT_FALSE(QFile::exists(dir_.filePath("config/escape")));
}

TEST_F(RegistryTest, AnUnwritableKeyReportsFailure) {
    // A file where the key's folder should be makes every write fail.
    QDir().mkpath(dir_.filePath("config"));
    QFile blocker(dir_.filePath("config/Tavrin"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(RegistryKey("Tavrin").writeBinary("Data", "x"));
}

TEST_F(RegistryTest, PrivateValuesAreTheUsersAloneEvenOverAnOpenFolder) {
    QDir().mkpath(dir_.filePath("config/Tavrin/GoogleDrive"));
    QFile::setPermissions(dir_.filePath("config/Tavrin/GoogleDrive"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadOther | QFileDevice::ExeOther);
    RegistryKey key("Tavrin/GoogleDrive");
    ASSERT_TRUE(key.writePrivate("ACCESS_TOKEN", "first"));
    ASSERT_TRUE(key.writePrivate("ACCESS_TOKEN", "second"));
    EXPECT_EQ(key.readBinary("ACCESS_TOKEN"), QByteArray("second"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(key.valuePath("ACCESS_TOKEN")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(key.folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(QDir(key.folder()).entryList(QDir::Files), QStringList{"ACCESS_TOKEN"});
    EXPECT_FALSE(key.writePrivate("../escape", "x"));
}

// What a name stands for: "file: <its bytes>", "fifo", "link to <what it names>", "missing".
QString WhatIs(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "missing";
    if (S_ISLNK(info.st_mode))
        return "link to " + WhatIs(QFile::symLinkTarget(path));
    if (S_ISFIFO(info.st_mode))
        return "fifo";
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? "file: " + QString::fromLatin1(file.readAll())
                                          : "unreadable";
}

// Every whole-file writer (settings, tokens, what goes through SaveFile: recovery copies,
// descriptions, captions, ...) replaces nothing but a regular file: a FIFO, or a link to one, is
// refused and left as it was, where renaming over it would have removed it. A link to a regular
// file is written through, the link kept; a missing value is made.
TEST_F(RegistryTest, WritersReplaceOnlyRegularFiles) {
    RegistryKey key("Tavrin");
    ASSERT_TRUE(key.create());
    const QString fifo = dir_.filePath("pipe");
    const QString file = dir_.filePath("file");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* what;
        std::function<void(const QString& value)> make;
        bool written;
        QString after;
    } cases[] = {
        {"a FIFO",
         [&](const QString& v) { ASSERT_EQ(mkfifo(QFile::encodeName(v).constData(), 0600), 0); },
         false, "fifo"},
        {"a link to a FIFO", [&](const QString& v) { ASSERT_TRUE(QFile::link(fifo, v)); }, false,
         "link to fifo"},
        {"a folder", [&](const QString& v) { ASSERT_TRUE(QDir().mkdir(v)); }, false, "unreadable"},
        {"nothing", [](const QString&) {}, true, "file: new"},
    };
    const struct {
        const char* writer;
        std::function<bool(const QString& name)> write;
    } writers[] = {
        {"settings", [&](const QString& name) { return key.writeBinary(name, "new"); }},
        {"token", [&](const QString& name) { return key.writePrivate(name, "new"); }},
        {"save file",
         [&](const QString& name) {
             SaveFile save(key.valuePath(name));
             return save.open(QIODevice::WriteOnly) && save.write("new") == 3 && save.commit();
         }},
    };
    int n = 0;
    for (const auto& w : writers)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << w.writer << " over " << c.what);
            const QString name = QString("Value%1").arg(++n);
            c.make(key.valuePath(name));
            EXPECT_EQ(w.write(name), c.written);
            EXPECT_EQ(WhatIs(key.valuePath(name)), c.after);
        }
    // Through a link to a regular file, as every writer but the private one always has.
    for (const auto& w : {writers[0], writers[2]}) {
        SCOPED_TRACE(w.writer);
        QFile::remove(file);
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        const QString name = QString("Value%1").arg(++n);
        ASSERT_TRUE(QFile::link(file, key.valuePath(name)));
        EXPECT_TRUE(w.write(name));
        EXPECT_EQ(WhatIs(key.valuePath(name)), "link to file: new");
    }
    EXPECT_EQ(WhatIs(fifo), "fifo");
}

// What stands at the name changes after the write began: the write replaces it only when it is
// still a regular file; a FIFO, a link to one or a folder put there meanwhile stays as it is.
TEST_F(RegistryTest, AWholeWriteReplacesOnlyWhatIsAtTheNameWhenItEnds) {
    const QString fifo = dir_.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString other = dir_.filePath("other");
    const struct {
        const char* what;
        std::function<void(const QString& at)> make;
        bool written;
        QString after;
    } cases[] = {
        {"a FIFO",
         [](const QString& at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); },
         false, "fifo"},
        {"a link to a FIFO", [&](const QString& at) { ASSERT_TRUE(QFile::link(fifo, at)); }, false,
         "link to fifo"},
        {"a folder", [](const QString& at) { ASSERT_TRUE(QDir().mkdir(at)); }, false, "unreadable"},
        {"another regular file",
         [](const QString& at) {
             QFile file(at);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         true, "file: new"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = dir_.filePath(QString("value%1").arg(++n));
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        SaveFile save(name);
        ASSERT_TRUE(save.open(QIODevice::WriteOnly));
        ASSERT_EQ(save.write("new"), 3);
        // Put in place the way another program would: made aside, renamed to the name (a folder
        // takes no file's name, so the name is made free first).
        c.make(other);
        ASSERT_TRUE(QFile::remove(name));
        ASSERT_EQ(
            ::rename(QFile::encodeName(other).constData(), QFile::encodeName(name).constData()), 0);
        EXPECT_EQ(save.commit(), c.written);
        if (!c.written) {
            EXPECT_EQ(save.errorString(), "it is not a regular file.");
        }
        EXPECT_EQ(WhatIs(name), c.after);
        EXPECT_EQ(WhatIs(fifo), "fifo");
        // No work file is left beside it.
        EXPECT_EQ(
            QDir(dir_.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                .filter("value")
                .size(),
            n);
    }
}

// Another program swaps the name between a regular file and a link to a FIFO as fast as it
// can while whole writes go on: each write either replaces the regular file or is refused, and
// the FIFO is never replaced, however the swaps fall between looking at the name and renaming.
TEST_F(RegistryTest, ANameSwappedToALinkToAFifoMidWriteNeverCostsTheFifo) {
    const QByteArray fifo = QFile::encodeName(dir_.filePath("pipe"));
    const QString name = dir_.filePath("value");
    const QByteArray nameBytes = QFile::encodeName(name);
    const QByteArray link = QFile::encodeName(dir_.filePath("swap-link"));
    const QByteArray file = QFile::encodeName(dir_.filePath("swap-file"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QFile source(dir_.filePath("source"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly) && source.write("new") == 3);
    source.close();
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop.load()) {
            if (::symlink(fifo.constData(), link.constData()) == 0 &&
                ::rename(link.constData(), nameBytes.constData()) == 0)
                ++swaps;
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close(fd);
            if (::rename(file.constData(), nameBytes.constData()) == 0)
                ++swaps;
        }
    });
    const struct {
        const char* writer;
        std::function<bool()> write;
    } writers[] = {
        {"save file",
         [&] {
             SaveFile save(name);
             return save.open(QIODevice::WriteOnly) && save.write("new") == 3 && save.commit();
         }},
        {"copy", [&] { return replaceWithCopy(source.fileName(), name); }},
    };
    int written = 0;
    int refused = 0;
    int fifoLost = 0;
    for (const auto& w : writers)
        for (int i = 0; i < 1500 && fifoLost == 0; ++i) {
            ++(w.write() ? written : refused);
            struct stat info {};
            if (::lstat(fifo.constData(), &info) != 0 || !S_ISFIFO(info.st_mode))
                ADD_FAILURE() << w.writer << " replaced the FIFO at write " << ++fifoLost;
        }
    stop = true;
    swapper.join();
    // The race took: the name changed under the writes, which met both of its states.
    EXPECT_GT(swaps.load(), 100);
    EXPECT_GT(written, 0);
    EXPECT_GT(refused, 0);
}

// Starts the probe process holding `name` and returns once it said what it got.
struct Probe {
    QProcess process;
    QString answer;

    explicit Probe(const QString& name) {
        process.start(MUTEX_PROBE, {name});
        process.waitForStarted();
        process.waitForReadyRead(10000);
        answer = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~Probe() {
        process.closeWriteChannel();
        process.waitForFinished(10000);
    }
};

// A name as long as a folder takes (255 bytes, in letters of one to four bytes) is written whole
// by every writer, made and then replaced: the work file beside it, which carries the name's
// leading part, fits the same limit, is cut between letters, not inside one (writers that open
// it by its path decode and encode it again), and keeps its own ending for encoders that read
// the format from it.
TEST_F(RegistryTest, WholeWritesTakeNamesAsLongAsAFolderTakes) {
    const QString twoBytes = QString::fromUtf8("\u00e9"), threeBytes = QString::fromUtf8("\u20ac"),
                  fourBytes = QString::fromUtf8("\U0001F600");
    const struct {
        const char* what;
        QString name;
    } names[] = {
        {"ASCII", QString(251, 'a') + ".mp4"},
        {"two-byte letters", twoBytes.repeated(125) + "a.mp3"},
        {"three-byte letters", threeBytes.repeated(85)},
        {"four-byte letters", "ab" + fourBytes.repeated(62) + "c.png"},
    };
    const auto byWorkName = [](const QString& target, const QString& text) {
        FileReplacement::Options options;
        options.workSuffix = ".mp3";
        FileReplacement replacement(target, options);
        QString why;
        if (!replacement.prepare(&why))
            return why;
        const QString work = replacement.workPath();
        const QByteArray workName = QFile::encodeName(QFileInfo(work).fileName());
        EXPECT_LE(workName.size(), 255);
        EXPECT_TRUE(workName.endsWith(".mp3")) << workName.constData();
        EXPECT_EQ(QFile::decodeName(QFile::encodeName(work)).toStdString(), work.toStdString());
        QFile file(work);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toLatin1()) != text.size())
            return file.errorString();
        file.close();
        return replacement.commit(&why) ? QString() : why;
    };
    const struct {
        const char* writer;
        std::function<QString(const QString& target, const QString& text)> write;
    } writers[] = {
        {"save file (saves, descriptions, captions)",
         [](const QString& target, const QString& text) {
             SaveFile save(target);
             if (!save.open(QIODevice::WriteOnly) || save.write(text.toLatin1()) != text.size() ||
                 !save.commit())
                 return save.errorString();
             return QString();
         }},
        {"copy (export delivery)",
         [this](const QString& target, const QString& text) {
             const QString source = dir_.filePath("source");
             QFile file(source);
             if (!file.open(QIODevice::WriteOnly) || file.write(text.toLatin1()) != text.size())
                 return file.errorString();
             file.close();
             QString why;
             return replaceWithCopy(source, target, &why) ? QString() : why;
         }},
        {"encoder by the work file's name (speech, pictures)", byWorkName},
    };
    int n = 0;
    for (const auto& w : writers)
        for (const auto& c : names) {
            SCOPED_TRACE(testing::Message() << w.writer << ", " << c.what);
            ASSERT_EQ(QFile::encodeName(c.name).size(), 255);
            const QString folder = dir_.filePath(QString("names%1").arg(++n));
            ASSERT_TRUE(QDir().mkdir(folder));
            const QString target = folder + '/' + c.name;
            EXPECT_EQ(w.write(target, "made").toStdString(), "");
            EXPECT_EQ(WhatIs(target).toStdString(), "file: made");
            EXPECT_EQ(w.write(target, "replaced").toStdString(), "");
            EXPECT_EQ(WhatIs(target).toStdString(), "file: replaced");
            EXPECT_EQ(QDir(folder)
                          .entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                     QDir::NoDotAndDotDot)
                          .join('/')
                          .toStdString(),
                      c.name.toStdString())
                << "no work file is left";
        }
}

TEST_F(NamedMutexTest, ASecondProcessFindsTheMutexTaken) {
    Probe first("Tavrin_Test_Mutex");
    ASSERT_EQ(first.answer, "held");
    {
        NamedMutex mine("Tavrin_Test_Mutex");
        EXPECT_TRUE(mine.alreadyExisted());
        EXPECT_FALSE(mine.owned());
    }
    Probe second("Tavrin_Test_Mutex");
    EXPECT_EQ(second.answer, "taken");
}

TEST_F(NamedMutexTest, TheMutexIsFreeAgainWhenItsHolderEnds) {
    {
        Probe holder("Tavrin_Test_Mutex");
        ASSERT_EQ(holder.answer, "held");
    }
    NamedMutex mine("Tavrin_Test_Mutex");
    EXPECT_FALSE(mine.alreadyExisted());
    EXPECT_TRUE(mine.owned());
    // Another process now finds it taken, and finds it free once this one is closed.
    {
        Probe other("Tavrin_Test_Mutex");
        EXPECT_EQ(other.answer, "taken");
    }
    mine.close();
    Probe after("Tavrin_Test_Mutex");
    EXPECT_EQ(after.answer, "held");
}

TEST(MessagesTest, AMessagePostedFromAWorkerRunsOnTheReceiversThread) {
    MessageReceiver receiver;
    std::int64_t seenW = 0, seenL = 0;
    QThread* seenThread = nullptr;
    receiver.on(msg::AudioLevel, [&](std::int64_t w, std::int64_t l) {
        seenW = w;
        seenL = l;
        seenThread = QThread::currentThread();
    });
    QThread* worker = QThread::create(
        [&] { postMessage(&receiver, msg::AudioLevel, 42, std::int64_t(1) << 40); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(seenThread, nullptr) << "delivery must wait for the receiver's event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(seenThread, QThread::currentThread());
    EXPECT_EQ(seenW, 42);
    EXPECT_EQ(seenL, std::int64_t(1) << 40);
    EXPECT_FALSE(postMessage(nullptr, msg::AudioLevel));
}

TEST(ClockTest, TheClockIsMonotonicAndTheTickCountFollowsIt) {
    const double before = monotonicMilliseconds();
    const std::uint32_t tick = tickCount();
    QThread::msleep(20);
    const double after = monotonicMilliseconds();
    EXPECT_GE(after - before, 19.0);
    EXPECT_GE(static_cast<std::uint32_t>(tickCount() - tick), 19u);
    EXPECT_EQ(performanceFrequency(), 1'000'000'000);
}

TEST(ClockTest, AThreadsProcessorTimeGrowsWithItsWorkNotWithItsWaiting) {
    const double startWork = threadCpuMilliseconds(), startWall = monotonicMilliseconds();
    QThread::msleep(40);
    EXPECT_LT(threadCpuMilliseconds() - startWork, 20.0) << "a sleeping thread does no work";
    // Spinning moves it on, by no more than the time that passed.
    const double spinFrom = threadCpuMilliseconds();
    volatile std::uint64_t sum = 0;
    while (threadCpuMilliseconds() - spinFrom < 5 && monotonicMilliseconds() - startWall < 60000)
        sum = sum + 1;
    EXPECT_GE(threadCpuMilliseconds() - spinFrom, 5.0);
    EXPECT_LE(threadCpuMilliseconds() - startWork, monotonicMilliseconds() - startWall + 1);
}

// The nice value the kernel reports for thread `tid` of this process (field 19 of its stat
// line, counted after the parenthesised command name, which may hold spaces).
int KernelNiceOf(pid_t tid) {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return -100;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 16 ? fields[16].toInt() : -100;
}

TEST(ThreadPriorityTest, BackgroundWorkRunsLowerAndSoDoesWhatItStarts) {
    const int program = KernelNiceOf(gettid());
    ASSERT_NE(program, -100);
    int lowered = -100, started = -100;
    bool set = false;
    std::thread([&] {
        set = lowerToBackgroundPriority();
        lowered = KernelNiceOf(gettid());
        std::thread([&] { started = KernelNiceOf(gettid()); }).join();
    }).join();
    EXPECT_TRUE(set);
    EXPECT_EQ(lowered, std::min(program + kBackgroundNiceSteps, 19));
    EXPECT_EQ(started, lowered) << "threads a background thread starts stay in the background";
    EXPECT_EQ(KernelNiceOf(gettid()), program) << "only the calling thread is lowered";
}

TEST(SystemInfoTest, SSSE3AgreesWithTheKernelsCpuFlags) {
    QFile cpuinfo("/proc/cpuinfo");
    ASSERT_TRUE(cpuinfo.open(QIODevice::ReadOnly));
    const bool kernelSays = cpuinfo.readAll().contains(" ssse3");
    EXPECT_EQ(processorHasSSSE3(), kernelSays);
    EXPECT_GT(osVersion().major, 0);
    EXPECT_GT(physicalMemory(), 0u);
    EXPECT_FALSE(isServerEdition());
}

TEST(ShellTest, KnownFoldersHaveNoTrailingSeparator) {
    for (KnownFolder folder : {KnownFolder::Documents, KnownFolder::Temp}) {
        const QString path = knownFolderPath(folder);
        EXPECT_FALSE(path.isEmpty());
        EXPECT_FALSE(path.endsWith('/')) << path.toStdString();
    }
}

} // namespace
