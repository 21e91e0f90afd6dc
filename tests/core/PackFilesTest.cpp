/*
 * Writes packages with TPackFiles, or builds them byte by byte, then checks what packing,
 * extraction and the thumbnail reader make of them. A package is a nine-byte header, then entries
 * of name length, name, data size and data, the lengths as 64-bit little-endian integers. The
 * fixture gives each test a temporary folder: sources lie in src, the package is usually
 * package.qmb, and extraction goes to a sibling folder. Server messages are collected in a list,
 * so a test can compare them with LastError(). Hand-built packages reach states a normal packing
 * run would not produce, such as negative sizes and names that climb out of the target.
 */
#include "core/UPackFiles.h"
#include "core/URFormHooks.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "platform/imaging/ImageFile.h"
#include "tests/support/BoundedRun.h"
#include "tests/support/FifoGuard.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

namespace {

// The buffer must be eight bytes long before the call, since qToLittleEndian writes straight into
// it. 21 gives 15 followed by seven zero bytes, and -1 gives eight ff bytes.
QByteArray int64le(qint64 value) {
    QByteArray bytes(8, 0);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// One entry as it stands in a package, with whatever lengths the case needs.
QByteArray entry(const QByteArray& name, qint64 size, const QByteArray& data) {
    // The name length is taken from the name, but the size is written as given. A case can
    // therefore state 100 bytes and supply ten; a wrong name length has to be built with int64le
    // directly.
    return int64le(name.size()) + name + int64le(size) + data;
}
QByteArray entry(const QByteArray& name, const QByteArray& data) {
    return entry(name, data.size(), data);
}

// Nine bytes: the five-byte mark, then the duration as a 32-bit little-endian integer, 0x0012d687
// stored as 87 d6 12 00.
const QByteArray PackageHeader =
    QByteArray("QMB01") + QByteArray::fromHex("87d61200"); // 1234567 ms

// Records each reported percentage and turns into a cancel request by counting them, so a test can
// stop the work at a repeatable point without threads or timing.
struct FakeProgress : TRProgressReporter {
    void SetProgress(int percent) override { values.push_back(percent); }
    bool IsCanceled() const override {
        // The default of -1 never cancels. With 2, the answer turns true once the second value has
        // been recorded and stays true from then on.
        return cancelAfter >= 0 && int(values.size()) >= cancelAfter;
    }
    std::vector<int> values;
    int cancelAfter = -1;
};

class PackFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetSettingsSaveEnabled(false);
        // The sink captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed; otherwise a later message would reach a dead object.
        SetServerMessageSink([this](const QString& status, bool) {
            reports << status;
            return QString();
        });
        // source() only opens files and creates no folders, so src must exist before a test calls
        // it.
        QDir().mkpath(path("src"));
    }
    void TearDown() override { SetServerMessageSink({}); }

    QString path(const QString& name) const { return dir.path() + "/" + name; }
    QString source(const QString& name, const QByteArray& data) const {
        const QString file = path("src/" + name);
        write(file, data);
        return file;
    }
    static void write(const QString& file, const QByteArray& data) {
        QFile out(file);
        // ASSERT_TRUE returns from this helper alone, which is why it returns void. The caller
        // goes on after a failed open, though the test is already marked as failed.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    }
    static QByteArray read(const QString& file) {
        QFile in(file);
        // A missing file and an empty one both read as empty bytes. Tests that need to tell them
        // apart also ask QFile::exists.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Everything below the test folder except the sources: what an extraction wrote.
    QStringList writtenOutside(const QString& target) const {
        // entryList looks at one level only, which is where an entry named ../evil.txt would land
        // when the target is a direct child of the test folder. Hidden entries are included so
        // that a dot file would be noticed too.
        QStringList found;
        for (const QString& name :
             QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (name != "src" && name != "package.qmb" && name != QFileInfo(target).fileName())
                found << name;
        return found;
    }

    QTemporaryDir dir;
    QStringList reports;
};

// The fixed seed makes runs repeatable. It also means that two calls give the same sequence, so a
// shorter result is a prefix of a longer one.
QByteArray randomBytes(qsizetype size) {
    QByteArray data(size, 0);
    QRandomGenerator generator(42);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(generator.generate());
    return data;
}

} // namespace

TEST_F(PackFiles, WritesTheExactLayout) {
    TPackFiles pack(nullptr);
    pack.AddFile(source("project_thumbnail.jpg", "JPG"));
    pack.AddFile(source("project.xml", "<p/>"));
    pack.AddFile(source("Screen.MP4", ""));
    pack.SetTotalTimeMs(1234567);
    pack.ComputeFileSize();
    // 3 bytes of JPG plus 4 of <p/> plus none for the empty file: the total counts file contents,
    // not names, lengths or header.
    EXPECT_EQ(pack.FileTotalSize, 7);
    ASSERT_TRUE(pack.PackTo(path("package.qmb"))) << pack.LastError().toStdString();
    // The lengths read as little-endian hex: 15 is 21 for project_thumbnail.jpg, 0b is 11 and 0a
    // is 10. The empty file still gets a full entry with size zero, and entries keep the order of
    // AddFile.
    const QByteArray golden = QByteArray("QMB01") + QByteArray::fromHex("87d61200") +
                              QByteArray::fromHex("1500000000000000") + "project_thumbnail.jpg" +
                              QByteArray::fromHex("0300000000000000") + "JPG" +
                              QByteArray::fromHex("0b00000000000000") + "project.xml" +
                              QByteArray::fromHex("0400000000000000") + "<p/>" +
                              QByteArray::fromHex("0a00000000000000") + "Screen.MP4" +
                              QByteArray::fromHex("0000000000000000");
    EXPECT_EQ(read(path("package.qmb")).toHex(), golden.toHex());
}

TEST_F(PackFiles, RoundTripKeepsBytesNamesAndDuration) {
    // The extra 123 bytes keep the size from being a multiple of the buffer, so the copy has to
    // deal with a short last chunk.
    const QByteArray large = randomBytes(TPackFiles::BufferSize * 40 + 123);
    const QByteArray xml = "<project/>";
    TPackFiles pack(nullptr);
    pack.AddFile(source("project.xml", xml));
    pack.AddFile(source("empty.wav", ""));
    pack.AddFile(source("m1_42_MyVideo.MP4", large));
    pack.AddFile(source("Ünïcode.png", "png"));
    // A negative duration shows that the sign survives the four header bytes.
    pack.SetTotalTimeMs(-5);
    pack.ComputeFileSize();
    ASSERT_TRUE(pack.PackTo(path("package.qmb")));

    TPackFiles unpack(nullptr);
    // Neither out nor deeper exists yet, so extraction has to create the whole chain of folders.
    ASSERT_TRUE(unpack.Extract(path("package.qmb"), path("out/deeper")))
        << unpack.LastError().toStdString();
    EXPECT_EQ(unpack.TotalTimeMs(), -5);
    EXPECT_EQ(read(path("out/deeper/project.xml")), xml);
    EXPECT_TRUE(QFile::exists(path("out/deeper/empty.wav")));
    EXPECT_EQ(read(path("out/deeper/empty.wav")), "");
    EXPECT_EQ(read(path("out/deeper/m1_42_MyVideo.MP4")), large);
    EXPECT_EQ(read(path("out/deeper/Ünïcode.png")), "png");
    EXPECT_TRUE(unpack.LastError().isEmpty());
}

TEST_F(PackFiles, AddFileListsEachExistingFileOnce) {
    TPackFiles pack(nullptr);
    const QString file = source("Clip.mp4", "1");
    pack.AddFile(file);
    // Spaces around the path are trimmed before the comparison, so these two calls name the file
    // already listed and add nothing.
    pack.AddFile(file + " ");
    pack.AddFile(" " + file);
    pack.AddFile(path("src/missing.mp4"));
    pack.AddFile(path("src")); // a folder is no file
    EXPECT_EQ(pack.Files(), QStringList{file});
}

TEST_F(PackFiles, EmptyListGivesANineBytePackageThatExtractsToNothing) {
    TPackFiles pack(nullptr);
    pack.SetTotalTimeMs(1234567);
    // Packing works without a ComputeFileSize call here; the list is empty and no progress
    // reporter is given.
    ASSERT_TRUE(pack.PackTo(path("package.qmb")));
    EXPECT_EQ(read(path("package.qmb")), PackageHeader);
    TPackFiles unpack(nullptr);
    EXPECT_TRUE(unpack.Extract(path("package.qmb"), path("out")));
    EXPECT_EQ(unpack.TotalTimeMs(), 1234567);
    EXPECT_TRUE(QDir(path("out")).isEmpty());
}

TEST_F(PackFiles, PackingFailuresAreReported) {
    TPackFiles pack(nullptr);
    pack.AddFile(source("gone.mp4", "data"));
    // The file has to exist when AddFile sees it, because missing files are dropped from the list.
    // Removing it afterwards moves the failure into PackTo.
    QFile::remove(path("src/gone.mp4"));
    EXPECT_FALSE(pack.PackTo(path("package.qmb")));
    // A source that cannot be opened adds a detail after the fixed text and its line break. The
    // size check makes sure that detail is not empty.
    EXPECT_TRUE(pack.LastError().startsWith("Cannot pack files.\n\r"));
    EXPECT_GT(pack.LastError().size(), QString("Cannot pack files.\n\r").size());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.front(), pack.LastError());

    TPackFiles unreadableName(nullptr);
    // AddFile accepts the name because the file exists; the colon is refused only by PackTo. That
    // failure has the bare message with no detail, unlike the missing source above.
    unreadableName.AddFile(source("a:b.mp4", "x"));
    ASSERT_EQ(unreadableName.Files().size(), 1);
    for (const QString& file : unreadableName.Files()) {
        TPackFiles one(nullptr);
        one.AddFile(file);
        EXPECT_FALSE(one.PackTo(path("package.qmb")));
        EXPECT_EQ(one.LastError(), "Cannot pack files.");
    }

    TPackFiles unwritable(nullptr);
    // The list is empty, so the missing destination folder is all that can fail. PackTo does not
    // create it.
    EXPECT_FALSE(unwritable.PackTo(path("no/such/folder/package.qmb")));
    EXPECT_EQ(unwritable.LastError(), "Cannot pack files.");
}

TEST_F(PackFiles, ExtractionFailuresBeforeTheEntries) {
    TPackFiles unpack(nullptr);
    EXPECT_FALSE(unpack.Extract(path("missing.qmb"), path("out")));
    EXPECT_EQ(unpack.LastError(), "The file does not exist.");

    write(path("package.qmb"), PackageHeader);
    // A regular file stands where a parent folder is needed, so blocker/out cannot be created. The
    // package itself has a valid header, which keeps this failure apart from a format error.
    write(path("blocker"), "a file where the folder should go");
    EXPECT_FALSE(unpack.Extract(path("package.qmb"), path("blocker/out")));
    EXPECT_EQ(unpack.LastError(), "Cannot create directory.");
}

// One damaged package: a label for the failure trace, the raw bytes, and the exact LastError()
// they must lead to.
struct DamagedPackCase {
    const char* what;
    QByteArray bytes;
    const char* error;
};

TEST_F(PackFiles, DamagedPackagesAreRefusedWithoutWritingOutside) {
    // A wrong or incomplete mark gives this message. Once the five-byte mark is right, every later
    // fault in the table gives the other one, even a header cut inside the duration.
    const char* notValid = "The file is not a valid Tavrin project.";
    const char* cannot = "Cannot extract files.";
    const QByteArray good = entry("good.txt", "fine");
    // The cases follow the layout from front to back: mark, duration, name length, name, size,
    // data. The two lengths of 1 << 62 must be refused although they are positive, and the last
    // case shows that a valid first entry does not excuse the second.
    const DamagedPackCase cases[] = {
        {"five bytes", "QMB01", notValid},
        {"wrong magic", QByteArray("QMB02") + QByteArray(4, 0), notValid},
        {"wrong fifth byte of a long file", QByteArray("QMB0x") + QByteArray(40, 0), notValid},
        {"empty file", "", notValid},
        {"duration cut", QByteArray("QMB01") + "\x01\x02", cannot},
        {"name length 0", PackageHeader + int64le(0) + int64le(0), cannot},
        {"name length 1000", PackageHeader + int64le(1000) + QByteArray(1000, 'a') + int64le(0),
         cannot},
        {"negative name length", PackageHeader + int64le(-1) + "a" + int64le(0), cannot},
        {"huge name length", PackageHeader + int64le(qint64(1) << 62) + "abc", cannot},
        {"name cut", PackageHeader + int64le(10) + "abc", cannot},
        {"size cut", PackageHeader + int64le(1) + "a" + "\x01\x00", cannot},
        {"parent reference", PackageHeader + entry("../evil.txt", "x"), cannot},
        {"bare parent", PackageHeader + entry("..", "x"), cannot},
        {"dot", PackageHeader + entry(".", "x"), cannot},
        {"folder part", PackageHeader + entry("sub/evil.txt", "x"), cannot},
        {"absolute path", PackageHeader + entry(path("evil.txt").toUtf8(), "x"), cannot},
        {"backslash", PackageHeader + entry("..\\evil.txt", "x"), cannot},
        {"drive", PackageHeader + entry("C:evil.txt", "x"), cannot},
        {"NUL in name", PackageHeader + entry(QByteArray("evil\0.txt", 9), "x"), cannot},
        {"negative size", PackageHeader + entry("evil.txt", -1, ""), cannot},
        {"huge size", PackageHeader + entry("evil.txt", qint64(1) << 62, "x"), cannot},
        {"truncated bytes", PackageHeader + entry("evil.txt", 100, "only ten b"), cannot},
        {"good entry then a bad one", PackageHeader + good + entry("../evil.txt", "x"), cannot},
    };
    for (const DamagedPackCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Leftovers would blur the cases: an old good.txt or a stray evil.txt from one package
        // would otherwise be counted against the next.
        QDir(path("out")).removeRecursively();
        QFile::remove(path("evil.txt"));
        reports.clear();
        write(path("package.qmb"), c.bytes);
        TPackFiles unpack(nullptr);
        EXPECT_FALSE(unpack.Extract(path("package.qmb"), path("out")));
        EXPECT_EQ(unpack.LastError(), c.error);
        EXPECT_EQ(writtenOutside(path("out")), QStringList());
        const QStringList inside = QDir(path("out")).entryList(QDir::Files);
        // An entry finished before the fault may stay, so good.txt is allowed. The entry at fault
        // may not, not even as the ten bytes that the truncated case does supply.
        EXPECT_TRUE(inside.isEmpty() || inside == QStringList{"good.txt"})
            << inside.join(",").toStdString();
        // The report is compared only for packages with a whole header. The cut duration case has
        // seven bytes and expects the same error, but its reports are left unchecked.
        if (QString(c.error) == cannot && c.bytes.size() >= 9) {
            EXPECT_EQ(reports, QStringList{cannot});
        }
    }
}

TEST_F(PackFiles, APackageEndsWhereItsEntriesEndWhenAFileShrankAfterMeasuring) {
    TPackFiles pack(nullptr);
    pack.AddFile(source("first.bin", randomBytes(300000)));
    pack.AddFile(source("second.bin", "22"));
    pack.ComputeFileSize();
    // Between measuring and packing, the first source drops from 300000 bytes to one. The entry
    // must state the size actually packed, or a reader would take the second entry for data of the
    // first.
    write(path("src/first.bin"), "1");
    ASSERT_TRUE(pack.PackTo(path("package.qmb"))) << pack.LastError().toStdString();
    EXPECT_EQ(read(path("package.qmb")).toHex(),
              (QByteArray("QMB01") + QByteArray(4, 0) + entry("first.bin", "1") +
               entry("second.bin", "22"))
                  .toHex());
}

TEST_F(PackFiles, ALaterEntryOfTheSameNameWins) {
    const QByteArray first = randomBytes(900000);
    // Hex makes this 1000000 bytes, longer than the first version and different in content. Raw
    // output of randomBytes would merely have been a prefix of it.
    const QByteArray last = randomBytes(500000).toHex();
    write(path("package.qmb"), PackageHeader + entry("same.bin", first) + entry("other.txt", "o") +
                                   entry("same.bin", last));
    TPackFiles unpack(nullptr);
    ASSERT_TRUE(unpack.Extract(path("package.qmb"), path("out")));
    EXPECT_TRUE(read(path("out/same.bin")) == last);
    EXPECT_EQ(read(path("out/other.txt")), "o");
}

TEST_F(PackFiles, AnEntryThatCannotBeWrittenStopsTheExtraction) {
    // A folder already holds the name of the second entry, so that file cannot be created. The
    // first entry stays, the folder is untouched, and the third is never reached.
    QDir().mkpath(path("out/blocked"));
    write(path("package.qmb"), PackageHeader + entry("first.txt", "1") + entry("blocked", "x") +
                                   entry("third.txt", "3"));
    TPackFiles unpack(nullptr);
    EXPECT_FALSE(unpack.Extract(path("package.qmb"), path("out")));
    EXPECT_EQ(unpack.LastError(), "Cannot extract files.");
    EXPECT_EQ(reports, QStringList{"Cannot extract files."});
    EXPECT_EQ(read(path("out/first.txt")), "1");
    EXPECT_TRUE(QFileInfo(path("out/blocked")).isDir());
    EXPECT_FALSE(QFile::exists(path("out/third.txt")));
}

TEST_F(PackFiles, ExtractionNeverWritesThroughALink) {
    QDir().mkpath(path("out"));
    write(path("victim.txt"), "keep");
    // The link sits exactly where the entry will be written. Opening it for writing would follow
    // it and overwrite victim.txt, so extraction has to put a new file in its place.
    ASSERT_TRUE(QFile::link(path("victim.txt"), path("out/project.xml")));
    write(path("package.qmb"), PackageHeader + entry("project.xml", "new"));
    TPackFiles unpack(nullptr);
    EXPECT_TRUE(unpack.Extract(path("package.qmb"), path("out")));
    EXPECT_EQ(read(path("victim.txt")), "keep");
    EXPECT_EQ(read(path("out/project.xml")), "new");
}

TEST_F(PackFiles, ProgressBandsAndCancel) {
    // Each file spans six check intervals, twelve for both, which leaves room above the ten
    // reports required below.
    const QByteArray large = randomBytes(TPackFiles::BufferSize * TPackFiles::ChunksPerCheck * 6);
    FakeProgress packing;
    TPackFiles pack(&packing);
    pack.AddFile(source("a.bin", large));
    pack.AddFile(source("b.bin", large));
    pack.ComputeFileSize();
    ASSERT_TRUE(pack.PackTo(path("package.qmb")));
    ASSERT_GE(packing.values.size(), 10u);
    EXPECT_TRUE(std::is_sorted(packing.values.begin(), packing.values.end()));
    // Packing owns the band from 20 to 60 of the overall progress and has to end exactly on 60.
    // Extraction ends between 78 and 80.
    EXPECT_GE(packing.values.front(), 20);
    EXPECT_EQ(packing.values.back(), 60);

    FakeProgress extracting;
    TPackFiles unpack(&extracting);
    ASSERT_TRUE(unpack.Extract(path("package.qmb"), path("out")));
    EXPECT_TRUE(std::is_sorted(extracting.values.begin(), extracting.values.end()));
    EXPECT_LE(extracting.values.back(), 80);
    EXPECT_GE(extracting.values.back(), 78);

    FakeProgress cancelPack;
    cancelPack.cancelAfter = 2;
    TPackFiles cancelled(&cancelPack);
    cancelled.AddFile(path("src/a.bin"));
    cancelled.AddFile(path("src/b.bin"));
    // The total is needed before PackTo, since progress is measured against it.
    cancelled.ComputeFileSize();
    EXPECT_FALSE(cancelled.PackTo(path("cancelled.qmb")));
    EXPECT_TRUE(cancelled.Canceled());
    // A cancel returns false like a failure does, but leaves LastError() empty. Callers tell the
    // two apart through Canceled().
    EXPECT_TRUE(cancelled.LastError().isEmpty());
    // The partial package is smaller than even one of its two sources, so the work stopped soon
    // after the second report instead of running to the end.
    EXPECT_LT(QFileInfo(path("cancelled.qmb")).size(), large.size());

    FakeProgress cancelExtract;
    cancelExtract.cancelAfter = 2;
    TPackFiles stopped(&cancelExtract);
    EXPECT_FALSE(stopped.Extract(path("package.qmb"), path("stopped")));
    EXPECT_TRUE(stopped.Canceled());
    EXPECT_TRUE(stopped.LastError().isEmpty());
    EXPECT_FALSE(QFile::exists(path("stopped/b.bin")));
    EXPECT_FALSE(QFile::exists(path("stopped/a.bin"))); // no part of a file is left behind
    QFile::remove(path("cancelled.qmb"));
}

TEST_F(PackFiles, InstalledProgressFormIsTheDefault) {
    FakeProgress form;
    // Every other test passes a reporter or nullptr to the constructor. Here it gets no argument,
    // so the installed form has to be picked up.
    InstallProgress(&form);
    TPackFiles pack;
    pack.AddFile(source("a.bin", randomBytes(TPackFiles::BufferSize * TPackFiles::ChunksPerCheck)));
    pack.ComputeFileSize();
    EXPECT_TRUE(pack.PackTo(path("package.qmb")));
    // The form lives on this test's stack, so it must be uninstalled before the test returns.
    InstallProgress(nullptr);
    // The file is exactly one check interval long, so there is a single report, and it already
    // stands at the end of the packing band.
    EXPECT_EQ(form.values, std::vector<int>{60});
}

TEST_F(PackFiles, ThumbnailReader) {
    // Both outputs start with wrong values, so a call that leaves them alone cannot pass.
    std::int32_t duration = -1;
    QByteArray thumb = "stale";

    write(path("package.qmb"),
          PackageHeader + entry("project_thumbnail.jpg", "JPEG") + entry("project.xml", "<p/>"));
    EXPECT_TRUE(ReadPackageThumbnail(path("package.qmb"), thumb, duration));
    EXPECT_EQ(duration, 1234567);
    EXPECT_EQ(thumb, "JPEG");

    // The entry name is matched without regard to case.
    write(path("package.qmb"), PackageHeader + entry("PROJECT_Thumbnail.JPG", "UP"));
    EXPECT_TRUE(ReadPackageThumbnail(path("package.qmb"), thumb, duration));
    EXPECT_EQ(thumb, "UP");

    write(path("package.qmb"), PackageHeader + entry("project.xml", "<p/>"));
    // A readable package without a thumbnail is a success: the result is true, the duration is
    // filled in, and the bytes of the previous call are cleared.
    EXPECT_TRUE(ReadPackageThumbnail(path("package.qmb"), thumb, duration));
    EXPECT_EQ(duration, 1234567);
    EXPECT_TRUE(thumb.isEmpty());

    write(path("package.qmb"), PackageHeader);
    EXPECT_TRUE(ReadPackageThumbnail(path("package.qmb"), thumb, duration));

    write(path("package.qmb"), PackageHeader + entry(QByteArray(100, 'a'), "x"));
    EXPECT_TRUE(ReadPackageThumbnail(path("package.qmb"), thumb, duration));
    EXPECT_TRUE(thumb.isEmpty());

    // In turn: a mark with no duration, a wrong mark of sufficient length, an entry stating 50
    // bytes with five present, and a negative size. All must fail and leave no partial thumbnail.
    const QByteArray damaged[] = {"QMB01", "QMBxx12345",
                                  PackageHeader + entry("project_thumbnail.jpg", 50, "short"),
                                  PackageHeader + entry("project_thumbnail.jpg", -3, "")};
    for (const QByteArray& bytes : damaged) {
        write(path("package.qmb"), bytes);
        EXPECT_FALSE(ReadPackageThumbnail(path("package.qmb"), thumb, duration));
        EXPECT_TRUE(thumb.isEmpty());
    }
    EXPECT_FALSE(ReadPackageThumbnail(path("missing.qmb"), thumb, duration));
    // Failure resets the duration to zero rather than keeping the value of an earlier package.
    EXPECT_EQ(duration, 0);
    // A FIFO at a recent project's name is refused without a wait for a writer.
    ASSERT_TRUE(FifoGuard::Make(path("pipe.qmb")));
    const FifoGuard guard(path("pipe.qmb"), std::chrono::seconds(30));
    EXPECT_FALSE(ReadPackageThumbnail(path("pipe.qmb"), thumb, duration));
    // Opening a FIFO for reading normally blocks until a writer appears, so the result alone is
    // not enough: the guard must not have had to step in.
    EXPECT_FALSE(guard.Freed());
    EXPECT_TRUE(thumb.isEmpty());
}

// A thumbnail entry is read into memory only up to a bound far above any thumbnail the program
// writes (a JPEG of 240 x 135 pixels at its best quality, noise included, under 70 KB); beyond
// it the entry is passed over, whatever size it states: a sparse package of a few kilobytes on
// the disk that states gigabytes costs neither memory, time nor disk (no file is written).
TEST_F(PackFiles, ThumbnailReaderIsBoundedWhateverTheEntryStates) {
    QImage noise(240, 135, QImage::Format_RGB32);
    QRandomGenerator generator(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, generator.generate() | 0xff000000u);
    ASSERT_EQ(platform::imaging::writeImage(path("noise.jpg"), noise), "");
    const QByteArray largest = read(path("noise.jpg"));
    // Random pixels compress badly, which brings the JPEG near the largest size. A small file here
    // would make the first case prove little.
    ASSERT_GT(largest.size(), 30'000) << "not the program's largest thumbnail";
    const QString package = path("package.qmb");
    struct Case {
        const char* name;
        qint64 stated;        // the entry's stated size
        QByteArray bytes;     // what is written of it (the rest is a hole)
        const char* expected; // the reader's outcome: true/false, then the bytes read
    };
    const QByteArray atBound = randomBytes(qsizetype(MaxThumbnailBytes));
    // The second and third cases differ by one byte and pin the bound as inclusive. Beyond it the
    // call still returns true with an empty thumbnail, because too large an entry is treated as no
    // thumbnail, not as damage.
    const Case cases[] = {
        {"the largest the program writes", largest.size(), largest, "true read"},
        {"at the bound", MaxThumbnailBytes, atBound, "true read"},
        {"a byte over the bound", MaxThumbnailBytes + 1, atBound + "x", "true none"},
        {"4 GB stated over a hole", qint64(4) << 30, "\xff\xd8\xff", "true none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(package,
              PackageHeader + int64le(21) + "project_thumbnail.jpg" + int64le(c.stated) + c.bytes);
        // The hole: the package holds every byte its entry states.
        ASSERT_TRUE(QFile::resize(package, 9 + 8 + 21 + 8 + c.stated));
        // 256 MiB is a sixteenth of what the last case states, so reading that entry whole would
        // not fit.
        const QString outcome = bounded::Run(std::int64_t(256) << 20, [&] {
            const rlimit seconds{5, 5};
            // The limits are set inside the callback because they hold for the whole process, and
            // an ordinary process cannot raise a hard limit again.
            setrlimit(RLIMIT_CPU, &seconds);
            // Nothing is written: a write to the disk of a single megabyte ends the child.
            const rlimit written{1 << 20, 1 << 20};
            setrlimit(RLIMIT_FSIZE, &written);
            QByteArray thumbnail;
            std::int32_t duration = 0;
            const bool read = ReadPackageThumbnail(package, thumbnail, duration);
            if (duration != 1234567)
                return QStringLiteral("duration %1").arg(duration);
            // The outcome travels back as text. It says read only if the length equals the stated
            // size and the bytes match, so a shortened thumbnail shows up as other bytes.
            return QString(read ? "true " : "false ") +
                   (thumbnail.isEmpty() ? "none"
                    : thumbnail == c.bytes.left(thumbnail.size()) && thumbnail.size() == c.stated
                        ? "read"
                        : "other bytes");
        });
        EXPECT_EQ(outcome.toStdString(), c.expected);
    }
}
