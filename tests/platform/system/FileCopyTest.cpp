/*
 * Checks copying between open files: first single ranges and the reserving of space, then many
 * jobs side by side. The single copies start from a file of repeatable bytes, go through file
 * descriptors and are compared with what is read back from disk. The parallel tests share a
 * fixture that packs several runs into one source file, describes each as a job and makes a target
 * per job, noting the order in which targets were asked for. Everything is written in temporary
 * folders that go away with the test.
 */
#include "platform/system/FileCopy.h"

#include "platform/system/ParallelCopy.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

using namespace platform::system;

namespace {

// The fixed seed gives the same bytes on every call, so a shorter result is the beginning of a
// longer one. The extra word covers a size that is no multiple of four: 5 bytes need 5 / 4 + 1 = 2
// words.
QByteArray randomBytes(qsizetype size) {
    std::vector<quint32> words(size_t(size) / sizeof(quint32) + 1);
    QRandomGenerator(11).fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.data()), size);
}

// Replaces what the file held. A failed ASSERT leaves only this helper; the calling test goes on
// with the failure recorded.
void write(const QString& file, const QByteArray& data) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(data), data.size());
}

// A file that cannot be opened reads as empty, just like one without bytes.
QByteArray read(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// One copy to try: `bytes` bytes from offset `fromAt` of the source to offset `toAt` of the
// target.
struct RangeCase {
    const char* what;
    qint64 fromAt;
    qint64 toAt;
    qint64 bytes;
};

} // namespace

// The kernel copies where source and target lie alike within a page, the buffer where they do
// not; both must put exactly the asked bytes exactly where asked, keeping what was there.
TEST(FileCopy, CopyRangeMovesTheBytesAndBothOffsets) {
    const QByteArray source = randomBytes(3 * 1024 * 1024 + 5000);
    // The long copies run past these 9000 bytes and make the target grow; the one-byte copy ends
    // inside them, so the rest must survive.
    const QByteArray before = QByteArray(9000, 'x');
    // With pages of 4096 bytes, offsets 4132 and 36 both lie 36 bytes into a page, while 36 and 9
    // lie differently.
    const RangeCase cases[] = {
        {"same place in the page", 4096 + 36, 36, 2 * 1024 * 1024 + 77},
        {"shifted within the page", 36, 9, 2 * 1024 * 1024 + 77},
        {"more than one buffer, shifted", 1, 4095, 3 * 1024 * 1024},
        {"one byte", 17, 0, 1},
    };
    QTemporaryDir dir;
    // Memory-backed files where there are: a copy between two file systems cannot be made in the
    // kernel and takes the buffer instead.
    const QStringList targets = {dir.path(), QDir("/dev/shm").exists() ? "/dev/shm" : dir.path()};
    write(dir.filePath("source"), source);
    for (const QString& folder : targets) {
        for (const RangeCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " into " + folder.toStdString());
            QTemporaryDir targetDir(folder + "/copy-XXXXXX");
            const QString target = targetDir.filePath("target");
            write(target, before);
            QFile from(dir.filePath("source"));
            QFile to(target);
            // ReadWrite keeps the bytes already in the target; WriteOnly alone would empty it.
            ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::ReadWrite));
            // copyRange moves both offsets on as it copies, so it gets variables of its own and
            // the case keeps the starting values to compare with.
            std::int64_t fromAt = c.fromAt;
            std::int64_t toAt = c.toAt;
            std::vector<char> buffer;
            EXPECT_EQ(copyRange(from.handle(), fromAt, to.handle(), toAt, c.bytes, buffer),
                      c.bytes);
            EXPECT_EQ(fromAt, c.fromAt + c.bytes);
            EXPECT_EQ(toAt, c.toAt + c.bytes);
            to.close();
            QByteArray expected = before;
            // Each `toAt` lies below 9000, so whatever resize adds is covered by the replaced
            // range and no unset byte is left in the expectation.
            expected.resize(std::max<qsizetype>(before.size(), c.toAt + c.bytes));
            expected.replace(c.toAt, c.bytes, source.mid(c.fromAt, c.bytes));
            const QByteArray got = read(target);
            EXPECT_EQ(got.size(), expected.size());
            // Compared as a bool so that a mismatch does not print megabytes of data.
            EXPECT_TRUE(got == expected);
        }
    }
}

TEST(FileCopy, ShortSourcesAndFailedWritesAreFailures) {
    QTemporaryDir dir;
    write(dir.filePath("source"), randomBytes(10000));
    for (const qint64 start : {qint64(0), qint64(100)}) { // kernel copy, then the buffer
        QFile from(dir.filePath("source"));
        QFile to(dir.filePath("target"));
        ASSERT_TRUE(from.open(QIODevice::ReadOnly) &&
                    to.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The source stays at 0, so a start of 100 puts the two at different places within a page.
        to.seek(start);
        QString why;
        // Asks for 20000 bytes of a source that holds 10000: running out of source is a failure
        // with a reason, not a short success.
        EXPECT_EQ(copyFileBytes(
                      from, to, 20000, 4096, [](std::int64_t) { return true; }, &why),
                  CopyResult::Failed);
        EXPECT_FALSE(why.isEmpty());
    }

    // A target open for reading only takes no bytes: the copy must say so, never report them
    // copied.
    QFile from(dir.filePath("source"));
    QFile to(dir.filePath("target"));
    // Opening for reading does not create the target; it is there from the rounds above.
    ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::ReadOnly));
    for (const std::int64_t toStart : {std::int64_t(0), std::int64_t(100)}) {
        std::int64_t fromAt = 0;
        std::int64_t toAt = toStart;
        std::vector<char> buffer;
        EXPECT_EQ(copyRange(from.handle(), fromAt, to.handle(), toAt, 5000, buffer), -1);
        EXPECT_FALSE(copyFailureText(-1).isEmpty());
    }
}

// A package whose writing stops early must not look longer than what it holds.
TEST(FileCopy, ReservedSpaceLeavesTheSizeToTheWrites) {
    QTemporaryDir dir;
    QFile file(dir.filePath("reserved"));
    // Unbuffered, so that \"abc\" is in the file before the space is reserved behind it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    ASSERT_EQ(file.write("abc"), 3);
    if (!reserveFileSpace(file, 123457))
        GTEST_SKIP() << "the file system reserves no space";
    EXPECT_EQ(file.size(), 3);
    // The reservation must not move the write position either: these two bytes belong right behind
    // the first three.
    ASSERT_EQ(file.write("de"), 2);
    EXPECT_EQ(file.size(), 5);
    file.close();
    EXPECT_EQ(read(dir.filePath("reserved")), "abcde");
}

namespace {

// A package-like source: the runs stand one after the other at shifted places.
struct ParallelFixture {
    ParallelFixture(const std::vector<qint64>& sizes) {
        qint64 at = 9;
        for (const qint64 size : sizes) {
            runs.push_back(randomBytes(size));
            // Fills the gap up to `at` with 'h', then adds the run. Sizes 600000 and 5000 start at
            // 9 and 600036: 9 bytes lead, 27 stand between runs. A copy that starts or ends
            // wrongly picks up filler.
            data += QByteArray(at - data.size(), 'h') + runs.back();
            starts.push_back(at);
            at += size + 27;
        }
        write(dir.filePath("source"), data);
        source.setFileName(dir.filePath("source"));
        source.open(QIODevice::ReadOnly);
    }
    // All jobs read through one descriptor and are told apart by their start offsets; `after`
    // keeps its default unless a test sets it.
    std::vector<CopyJob> jobs(qint64 chunk) {
        std::vector<CopyJob> list;
        for (std::size_t i = 0; i < runs.size(); ++i)
            list.push_back(CopyJob{source.handle(), starts[i], runs[i].size(), chunk});
        return list;
    }
    QString target(std::size_t job) const { return dir.filePath(QString("t%1").arg(job)); }
    // Notes the job before making its target, so a failed attempt is listed too. The list has no
    // lock, which relies on targets being asked for one at a time. The fixture keeps no descriptor
    // it hands out.
    std::function<int(std::size_t)> opener() {
        return [this](std::size_t job) {
            opened.push_back(job);
            return createFileForWriting(target(job));
        };
    }

    // Declared before `source`, so that the file is closed before the folder is removed.
    QTemporaryDir dir;
    QByteArray data;
    std::vector<QByteArray> runs;
    std::vector<qint64> starts;
    QFile source;
    std::vector<std::size_t> opened;
};

} // namespace

TEST(ParallelCopy, CopiesEveryJobWholeAndReportsAllBytes) {
    // The sizes cover an empty run, single bytes, a whole page and runs of several chunks: 70000
    // bytes are four chunks of 16384 and a rest of 4464.
    ParallelFixture fixture({0, 1, 70000, 1 << 20, 3 * 4096 + 5, 250000, 12, 99999, 4096, 7});
    std::vector<std::int64_t> reports;
    const auto outcome =
        copyInParallel(fixture.jobs(16384), fixture.opener(), [&](std::int64_t copied) {
            reports.push_back(copied);
            return true;
        });
    EXPECT_EQ(outcome.result, CopyResult::Done);
    std::vector<std::size_t> order(fixture.runs.size());
    std::iota(order.begin(), order.end(), 0);
    EXPECT_EQ(fixture.opened, order); // the targets are made in the order of the jobs
    for (std::size_t job = 0; job < fixture.runs.size(); ++job) {
        EXPECT_EQ(outcome.states[job], JobState::Done);
        EXPECT_TRUE(read(fixture.target(job)) == fixture.runs[job]) << job;
    }
    qint64 total = 0;
    for (const QByteArray& run : fixture.runs)
        total += run.size();
    ASSERT_FALSE(reports.empty());
    // Each report is the sum over all jobs so far, not the size of one step, so the numbers never
    // fall and the last is the total, 1484984 bytes here.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), total);
}

TEST(ParallelCopy, AJobWaitsForTheOneItFollows) {
    // Two runs into one target: the second must start after the first ended and win.
    ParallelFixture fixture({600000, 5000, 300000});
    // Small chunks keep job 0 busy for about 147 steps while job 1 needs two, which leaves ample
    // time for job 2 to start too early if it did not wait.
    auto jobs = fixture.jobs(4096);
    jobs[2].after = 0;
    const auto outcome = copyInParallel(
        jobs,
        [&](std::size_t job) {
            fixture.opened.push_back(job);
            return createFileForWriting(fixture.target(job == 2 ? 0 : job));
        },
        [](std::int64_t) { return true; });
    EXPECT_EQ(outcome.result, CopyResult::Done);
    // Run 2 has the same bytes as the beginning of run 0, so the length, 300000 and not 600000,
    // shows which one stands.
    EXPECT_TRUE(read(fixture.target(0)) == fixture.runs[2]);
    EXPECT_TRUE(read(fixture.target(1)) == fixture.runs[1]);
}

TEST(ParallelCopy, StopsOnCancelAndOnFailure) {
    const std::vector<qint64> sizes(6, 400000);
    {
        SCOPED_TRACE("cancel after the second report");
        ParallelFixture fixture(sizes);
        int reports = 0;
        const auto outcome = copyInParallel(fixture.jobs(4096), fixture.opener(),
                                            [&](std::int64_t) { return ++reports < 2; });
        EXPECT_EQ(outcome.result, CopyResult::Canceled);
        EXPECT_EQ(reports, 2); // nothing is reported once stopped
        // Cancelling is the caller's wish and leaves no error text.
        EXPECT_TRUE(outcome.error.isEmpty());
        for (const JobState state : outcome.states)
            EXPECT_NE(state, JobState::Done); // each job copied a chunk or two of a hundred
    }
    {
        SCOPED_TRACE("the third target cannot be made");
        ParallelFixture fixture(sizes);
        // A chunk of 1 << 20 bytes is larger than a whole 400000-byte run, so a job that has
        // started needs a single step.
        const auto outcome = copyInParallel(
            fixture.jobs(1 << 20),
            [&](std::size_t job) {
                fixture.opened.push_back(job);
                // The folder \"no/such\" does not exist, so making a file in it fails.
                return job == 2 ? createFileForWriting(fixture.dir.filePath("no/such/t"))
                                : createFileForWriting(fixture.target(job));
            },
            [](std::int64_t) { return true; });
        EXPECT_EQ(outcome.result, CopyResult::Failed);
        EXPECT_FALSE(outcome.error.isEmpty());
        EXPECT_EQ(fixture.opened, (std::vector<std::size_t>{0, 1, 2})); // no job starts after it
        EXPECT_EQ(outcome.states[3], JobState::Waiting);
        for (std::size_t job = 0; job < 2; ++job) { // the jobs before the failure end
            EXPECT_EQ(outcome.states[job], JobState::Done);
            EXPECT_TRUE(read(fixture.target(job)) == fixture.runs[job]);
        }
    }
    {
        SCOPED_TRACE("a source that ends early");
        ParallelFixture fixture({5000, 8000});
        auto jobs = fixture.jobs(4096);
        // Run 1 starts at 5036 and the source ends 8000 bytes later, far short of the 1048576
        // bytes now asked for.
        jobs[1].size = 1 << 20;
        const auto outcome =
            copyInParallel(jobs, fixture.opener(), [](std::int64_t) { return true; });
        EXPECT_EQ(outcome.result, CopyResult::Failed);
        EXPECT_EQ(outcome.states[0], JobState::Done);
        EXPECT_NE(outcome.states[1], JobState::Done);
    }
}
