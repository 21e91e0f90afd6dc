/*
 * Checks how the settings record is laid out, stored, loaded and changed. Most tests change the
 * shared record or write raw bytes into its file, load them into a fresh record, and compare
 * fields or whole byte images. The file is a plain image of 16136 bytes, so an offset or size that
 * moves makes stored settings unreadable. Breadcrumbs, the notes of the last step, go through the
 * same file, and one test replaces the disk write to hold it back. The last tests cover the short
 * strings and the recent lists kept inside the record.
 */
#include "CoreTestEnvironment.h"
#include "tests/support/BoundedRun.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <variant>

namespace {

using SettingsTest = CoreTestEnvironment;

// Copies the whole record, padding included, so two images can be compared byte for byte and later
// changes to the record don't show in an earlier image.
QByteArray bytesOf(const TSettingsRecord& record) {
    return QByteArray(reinterpret_cast<const char*>(&record), SettingsRecordSize);
}

// Copies the bytes instead of casting the pointer, since the array's data need not be aligned for
// T. The caller must keep offset plus the size of T inside the array.
template <typename T> T valueAt(const QByteArray& bytes, int offset) {
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

// A stored text is one length byte followed by its UTF-8 bytes. The length is read as unsigned,
// because 128 and more would turn negative where char is signed. Bytes behind the length are not
// looked at.
QString shortStringAt(const QByteArray& bytes, int offset) {
    const int length = static_cast<unsigned char>(bytes[offset]);
    return QString::fromUtf8(bytes.constData() + offset + 1, length);
}

// One stored field: where it is and what the defaults put there.
struct StoredField {
    const char* name;
    int offset;
    // The type held here decides how many bytes are read, so it must match the field exactly: an
    // int32_t given for a one-byte flag would take in its neighbours. A const char* stands for a
    // short string.
    std::variant<std::uint8_t, std::int32_t, std::uint32_t, float, double, const char*> expected;
};

// The offsets are written out by hand so that the layout is checked against fixed numbers and not
// against itself. They follow from the sizes: a short string takes 256 bytes, so SAPI_Voice at
// 9008 is followed by SAPI_Rate at 9264; a hotkey takes 12, so entry 19 starts at 10376 + 19 * 12
// = 10604. A four-byte field starts on a multiple of four, which leaves gaps such as byte 7 before
// TargetLoudness. A new row needs its value cast to the stored type.
const StoredField DefaultFields[] = {
    {"CheckUpdates", 0, std::uint8_t(1)},
    {"ShowRecorderWizard", 1, std::uint8_t(1)},
    {"ShowVideoWizard", 2, std::uint8_t(1)},
    {"ConfirmDelete", 3, std::uint8_t(1)},
    {"ConfirmTrim", 4, std::uint8_t(1)},
    {"ConfirmSplit", 5, std::uint8_t(1)},
    {"NormalizeLoudness", 6, std::uint8_t(0)},
    {"TargetLoudness", 8, -14.0f},
    {"DefaultObjectDuration", 12, std::int32_t(5)},
    {"DefaultTransitionDuration", 16, std::int32_t(500)},
    {"DefaultAnimationDuration", 20, std::int32_t(500)},
    {"CopySamplesPending", 280, std::uint8_t(1)},
    {"PropertiesLayout", 284, std::int32_t(1)},
    {"FloatingInspector", 288, std::uint8_t(0)},
    {"width", 292, std::int32_t(1280)},
    {"height", 296, std::int32_t(720)},
    {"TTSSettings.API", 9004, std::int32_t(0)},
    {"TTSSettings.SAPI_Voice", 9008, ""},
    {"TTSSettings.SAPI_Rate", 9264, std::int32_t(0)},
    {"TTSSettings.SAPI_Volume", 9268, std::int32_t(100)},
    {"TTSSettings.Google_Language", 9272, "en-US"},
    {"TTSSettings.Google_VoiceDesc", 9528, "Standard-A   MALE"},
    {"TTSSettings.Google_Rate", 9784, std::int32_t(100)},
    {"TTSSettings.Google_Volume", 9788, std::int32_t(0)},
    {"TTSExportFilter", 9792, std::int32_t(1)},
    {"FrameExportFilter", 9796, std::int32_t(2)},
    {"AudioExportFilter", 9800, std::int32_t(1)},
    {"AlignToSelection", 9804, std::uint8_t(0)},
    {"GoogleDriveUser", 9805, ""},
    {"GoogleDriveFolder", 10061, ""},
    {"SketchToolColors[dtNone]", 10320, std::uint32_t(0x1FFFFFFF)},
    {"SketchToolColors[dtLine]", 10324, std::uint32_t(0x0000FF)},
    {"SketchToolColors[dtHighlighter]", 10344, std::uint32_t(0xA0FFFF)},
    {"SketchToolSizes[dtNone]", 10364, std::uint8_t(0)},
    {"SketchToolSizes[dtHighlighter]", 10370, std::uint8_t(10)},
    {"SketchToolSizes[dtText]", 10372, std::uint8_t(20)},
    {"SketchTool", 10375, std::uint8_t(1)},
    {"RecorderHotkeys[0].fsModifiers", 10376, std::uint32_t(2)},
    {"RecorderHotkeys[0].vk", 10380, std::uint32_t(112)},
    {"RecorderHotkeys[0].Enable", 10384, std::uint8_t(1)},
    {"RecorderHotkeys[2].fsModifiers", 10400, std::uint32_t(6)},
    {"RecorderHotkeys[2].vk", 10404, std::uint32_t('C')},
    {"RecorderHotkeys[19].fsModifiers", 10604, std::uint32_t(3)},
    {"RecorderHotkeys[19].vk", 10608, std::uint32_t('C')},
    {"FullScreen", 10616, std::uint8_t(0)},
    {"FullScreenDisplay", 10620, std::int32_t(-1)},
    {"CaptureRate", 10624, std::int32_t(30)},
    {"CaptureMode", 10628, std::uint8_t(1)},
    {"CaptureModeHA", 10629, std::uint8_t(1)},
    {"CaptureQuality", 10632, std::int32_t(80)},
    {"CaptureMethod", 10636, std::uint8_t(1)},
    {"CameraFPS", 10900, std::int32_t(30)},
    {"CameraQuality", 10944, std::int32_t(60)},
    {"CameraHA", 10948, std::uint8_t(1)},
    {"CameraPreview", 10949, std::uint8_t(1)},
    {"RecordScreen", 11676, std::uint8_t(1)},
    {"CountdownSeconds", 11680, std::int32_t(3)},
    {"UnlimitedTime", 11684, std::uint8_t(1)},
    {"TimeLimit", 11688, std::int32_t(600)},
    {"ToolbarAlignment", 11692, std::int32_t(1)},
    {"ShowCursor", 11712, std::uint8_t(1)},
    {"ScaleCursor", 11716, std::int32_t(100)},
    {"CEColor", 11728, std::uint32_t(0xA0FFFF)},
    {"CEZoom", 11740, 2.0f},
    {"LEColor", 11748, std::uint32_t(0xFF0000)},
    {"REColor", 11760, std::uint32_t(0x0000FF)},
    {"CameraScale", 11768, std::int32_t(4)},
    {"CameraPosition", 11776, std::int32_t(2)},
    {"CameraBorderColor", 11792, std::uint32_t(0xFFFFFF)},
    {"CameraOpacity", 11800, std::int32_t(100)},
    {"CameraChColor", 11808, std::uint32_t(0x00FF00)},
    {"OutputFormat", 14904, std::int32_t(1)},
    {"OutputFramePS", 14908, std::int32_t(30)},
    {"OutputVideoQuality", 14916, std::int32_t(80)},
    {"OutputAudioBitrate", 14924, std::int32_t(3)},
    {"OutputFrameGIF", 14928, std::int32_t(10)},
    {"OutputGifColor", 14936, std::uint32_t(0xFF00FF00)},
    {"LogoPosition", 15204, std::int32_t(1)},
    {"LogoOpacity", 15216, std::int32_t(9)},
    {"LogoPositionSS", 15484, std::int32_t(2)},
    {"ScreenshotName", 15508, "Screenshot"},
    {"ScreenshotCursor", 15764, std::uint8_t(1)},
    {"ScreenshotSound", 15766, std::uint8_t(1)},
    {"DrawToolColors[dtArrow]", 15776, std::uint32_t(0x008000)},
    {"DrawToolSizes[dtNumbering]", 15819, std::uint8_t(20)},
    {"DrawTool", 15823, std::uint8_t(1)},
    {"IntroPage", 15840, std::int32_t(0)},
    {"LastStep", 15844, ""},
    {"LastStepProjectOpen", 16100, std::uint8_t(0)},
    {"SessionCount", 16108, std::int32_t(0)},
    {"MinutesUsed", 16112, std::int32_t(0)},
    {"RecordedSeconds[2]", 16124, std::int32_t(0)},
    {"LastReportDate", 16128, 0.0},
};

TEST_F(SettingsTest, DefaultsStandAtTheirStoredOffsets) {
    SetDefaultSettings(SettingsRecord);
    const QByteArray bytes = bytesOf(SettingsRecord);
    ASSERT_EQ(bytes.size(), 16136);
    for (const StoredField& field : DefaultFields) {
        // Names the field in a failure message, as the check itself is the same line for many
        // rows.
        SCOPED_TRACE(field.name);
        std::visit(
            [&](auto expected) {
                using T = decltype(expected);
                // The branch has to be chosen at compile time: read as a plain value, a const
                // char* would take a pointer's worth of bytes from the record instead of the text.
                if constexpr (std::is_same_v<T, const char*>)
                    EXPECT_EQ(shortStringAt(bytes, field.offset), QString::fromUtf8(expected));
                else
                    EXPECT_EQ(valueAt<T>(bytes, field.offset), expected);
            },
            field.expected);
    }
}

TEST_F(SettingsTest, DefaultListsHoldTheirDefaultFolderInSlotOne) {
    const QByteArray bytes = bytesOf(SettingsRecord);
    // A list is eleven slots of 256 bytes, so slot one starts 256 bytes in. The sizes add up: the
    // videos list at 556 plus 2816 gives the next list at 3372, and that plus 2816 gives the
    // images list at 6188.
    EXPECT_EQ(shortStringAt(bytes, 556 + 256), DefaultVideosFolder);
    EXPECT_EQ(shortStringAt(bytes, 6188 + 256), DefaultImagesFolder);
    EXPECT_EQ(shortStringAt(bytes, 12087 + 256), DefaultRecordingsFolder);
    // This list has no default folder, so its slot one stays empty.
    EXPECT_EQ(shortStringAt(bytes, 3372 + 256), "");
    EXPECT_EQ(shortStringAt(bytes, 300), ProjectsFolder);
    EXPECT_TRUE(SettingsRecord.TempStorageFolder.text().endsWith('/'));
    // Slot 0 is unused and the default stands alone, so the slot before it, the one after it and
    // the last one must be empty.
    for (int slot : {0, 2, 10})
        EXPECT_EQ(SettingsRecord.VideosFolders.Slots[slot].Length, 0) << slot;
}

TEST_F(SettingsTest, TheRecordRoundTripsThroughItsFileWhole) {
    SettingsRecord.SessionCount = 12;
    SettingsRecord.CEZoom = 3.5f;
    SettingsRecord.Padding7 = 0x5A; // padding is stored as it stands
    SettingsRecord.LastStep.setText("Start_Run");
    AddRecentProject(SettingsRecord, "/projects/one.qmb");
    ASSERT_TRUE(SaveSettings(SettingsRecord));
    EXPECT_EQ(QFileInfo(dataFile()).size(), 16136);

    // Starts zeroed, so the values compared below can have come only from the file.
    TSettingsRecord loaded{};
    ASSERT_TRUE(LoadSettings(loaded));
    EXPECT_EQ(bytesOf(loaded), bytesOf(SettingsRecord));
}

// The speech choices are 788 bytes at 9004 of the stored file, kept byte for byte: the bytes
// behind each text's length are stored as they stand.
TEST_F(SettingsTest, TheSpeechChoicesKeepAllTheirBytesInTheFile) {
    // Two short strings for the language and voice description, one for the other voice, and five
    // four-byte numbers: 3 * 256 + 5 * 4 = 788. A change here would move every field stored behind
    // it.
    static_assert(sizeof(TRTTSRecord) == 788);
    auto* bytes = reinterpret_cast<unsigned char*>(&SettingsRecord.TTSSettings);
    // Gives neighbouring bytes different values (1, 8, 15 and so on, wrapping at 256), so a block
    // stored one byte off or cut short would not compare equal.
    for (int i = 0; i < 788; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    // Set after the pattern, which would otherwise overwrite the length and the text.
    SettingsRecord.TTSSettings.Google_Language.setText(QStringLiteral("English (US)"));
    ASSERT_TRUE(SaveSettings(SettingsRecord));

    QFile file(dataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll().mid(9004, 788);
    EXPECT_EQ(stored, QByteArray(reinterpret_cast<const char*>(bytes), 788));
    EXPECT_EQ(stored.at(268), char(12)); // "English (US)" behind its length at 268
    EXPECT_EQ(stored.mid(269, 12), "English (US)");
    TSettingsRecord loaded{};
    ASSERT_TRUE(LoadSettings(loaded));
    // The pattern puts odd numbers into the rates and volumes as well, so this also shows that
    // loading passes them on without correcting them.
    EXPECT_EQ(std::memcmp(&loaded.TTSSettings, bytes, 788), 0);
}

TEST_F(SettingsTest, AStoredValueOfAnotherSizeGivesTheDefaultsAndIsRewrittenWhole) {
    // An empty file, a single byte, one byte too few, one too many, and far too much. The 16137
    // case catches a reader that takes the first 16136 bytes and doesn't notice that more follow.
    for (const int size : {0, 1, 16135, 16137, 40000}) {
        SCOPED_TRACE(size);
        QDir().mkpath(path("config/Tavrin"));
        QFile file(dataFile());
        // Opening for writing empties the file, which from the second round on holds the good
        // record saved at the end of the round before.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, char(0xFF)));
        file.close();

        TSettingsRecord loaded{};
        // A value that is not the default, to show that a failed load overwrites what the caller's
        // record held and doesn't just return false.
        loaded.SessionCount = 77;
        EXPECT_FALSE(LoadSettings(loaded));
        EXPECT_EQ(loaded.SessionCount, 0);
        EXPECT_EQ(loaded.DefaultTransitionDuration, 500);
        ASSERT_TRUE(SaveSettings(loaded));
        EXPECT_EQ(QFileInfo(dataFile()).size(), 16136);
    }
}

// A record of the right size whose fields are out of their range (damage, or another program's
// bytes) loads with those fields at their defaults; values in range stay as stored.
TEST_F(SettingsTest, FieldsOutOfRangeFallBackToTheirDefaults) {
    TSettingsRecord defaults{};
    SetDefaultSettings(defaults);
    QDir().mkpath(path("config/Tavrin"));
    // Stores the bytes as the settings file and returns what loading makes of them. The checks
    // inside are EXPECT because ASSERT leaves with an empty return, which a lambda that returns a
    // record can't do.
    const auto load = [&](const QByteArray& bytes) {
        QFile file(dataFile());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        TSettingsRecord loaded{};
        EXPECT_TRUE(LoadSettings(loaded));
        return loaded;
    };
    // With every bit set, signed integers read as -1, flags as 255, and floats and doubles as
    // not-a-number. The last compares false with any limit, so a range check has to be written to
    // reject it and not merely to look for values outside.
    const TSettingsRecord ff = load(QByteArray(SettingsRecordSize, char(0xFF)));
    EXPECT_EQ(ff.CheckUpdates, 1);
    EXPECT_EQ(ff.NormalizeLoudness, 0);
    EXPECT_FLOAT_EQ(ff.TargetLoudness, -14.0f);
    EXPECT_EQ(ff.DefaultObjectDuration, 5);
    EXPECT_EQ(ff.DefaultTransitionDuration, 500);
    EXPECT_EQ(ff.DefaultAnimationDuration, 500);
    EXPECT_EQ(ff.TempStorageFolder.text(), defaults.TempStorageFolder.text());
    EXPECT_EQ(ff.FrameExportFilter, 2);
    EXPECT_EQ(ff.IntroPage, 0);
    EXPECT_EQ(ff.CaptureRate, 30);
    EXPECT_EQ(ff.OutputFramePS, 30);
    EXPECT_EQ(ff.CameraFPS, 30);
    EXPECT_EQ(ff.SessionCount, 0);
    EXPECT_FLOAT_EQ(ff.CEZoom, 2.0f);
    EXPECT_EQ(ff.LogoScale, 9);
    EXPECT_EQ(ff.LastReportDate, 0.0);

    // One case: store changes a single field of a default record, and loadedRight judges the
    // record after it went through the file.
    struct Field {
        const char* name;
        std::function<void(TSettingsRecord&)> store;
        std::function<bool(const TSettingsRecord&)> loadedRight;
    };
    // The first case is 2147483647 / 999 = 2149633 seconds, which makes 2149633000 milliseconds,
    // more than a 32-bit integer holds. The cases named as kept guard the other side: a check that
    // is too strict would throw away a user's valid choice.
    const Field fields[] = {
        {"object duration past the integer's seconds",
         [](TSettingsRecord& r) { r.DefaultObjectDuration = INT32_MAX / 999; },
         [](const TSettingsRecord& r) { return r.DefaultObjectDuration == 5; }},
        {"negative transition", [](TSettingsRecord& r) { r.DefaultTransitionDuration = -1; },
         [](const TSettingsRecord& r) { return r.DefaultTransitionDuration == 500; }},
        {"an hour-long object is kept", [](TSettingsRecord& r) { r.DefaultObjectDuration = 3600; },
         [](const TSettingsRecord& r) { return r.DefaultObjectDuration == 3600; }},
        {"zero frames per second", [](TSettingsRecord& r) { r.OutputFramePS = 0; },
         [](const TSettingsRecord& r) { return r.OutputFramePS == 30; }},
        {"empty temporary folder", [](TSettingsRecord& r) { r.TempStorageFolder.clear(); },
         [&](const TSettingsRecord& r) {
             // The default folder depends on the machine, so it is compared with the record made
             // above and not with a fixed text.
             return r.TempStorageFolder.text() == defaults.TempStorageFolder.text();
         }},
        {"relative temporary folder",
         [](TSettingsRecord& r) { r.TempStorageFolder.setText("QMB"); },
         [&](const TSettingsRecord& r) {
             // "QMB" has no leading slash, so where it points would depend on the directory the
             // program was started in.
             return r.TempStorageFolder.text() == defaults.TempStorageFolder.text();
         }},
        {"another temporary folder is kept",
         [](TSettingsRecord& r) { r.TempStorageFolder.setText("/data/scratch/"); },
         [](const TSettingsRecord& r) { return r.TempStorageFolder.text() == "/data/scratch/"; }},
        {"infinite zoom",
         [](TSettingsRecord& r) { r.CEZoom = std::numeric_limits<float>::infinity(); },
         [](const TSettingsRecord& r) { return r.CEZoom == 2.0f; }},
        {"flag of 2", [](TSettingsRecord& r) { r.ConfirmDelete = 2; },
         [](const TSettingsRecord& r) { return r.ConfirmDelete == 1; }},
        {"reversed recent area",
         [](TSettingsRecord& r) {
             // Left is 50 and right is 10. Such a rectangle is replaced by an empty one; its sides
             // are not swapped.
             r.RecentAreas[3] = {50, 0, 10, 10};
         },
         [](const TSettingsRecord& r) { return r.RecentAreas[3] == TRRectI{}; }},
        {"recent area kept",
         [](TSettingsRecord& r) {
             r.RecentAreas[3] = {10, 20, 650, 500};
         },
         [](const TSettingsRecord& r) {
             return r.RecentAreas[3] == TRRectI{10, 20, 650, 500};
         }},
    };
    for (const Field& f : fields) {
        // Each case starts from a fresh copy of the defaults, so a wrong field from one case can't
        // affect the next.
        TSettingsRecord stored = defaults;
        f.store(stored);
        EXPECT_TRUE(f.loadedRight(load(bytesOf(stored)))) << f.name;
    }
}

// Only a regular file is read, and no more of it than the record: a FIFO would block the start
// and a file of gigabytes would be read whole.
TEST_F(SettingsTest, AFifoOrAHugeFileGivesTheDefaultsAtOnce) {
    QDir().mkpath(path("config/Tavrin"));
    // Nothing ever opens the other end, so an ordinary blocking open for reading would wait here
    // forever.
    ASSERT_EQ(mkfifo(QFile::encodeName(dataFile()).constData(), 0600), 0);
    TSettingsRecord loaded{};
    loaded.SessionCount = 77;
    EXPECT_FALSE(LoadSettings(loaded));
    EXPECT_EQ(loaded.SessionCount, 0);
    // The FIFO has to go before a regular file can take its name.
    ASSERT_TRUE(QFile::remove(dataFile()));

    QFile huge(dataFile());
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // The cast comes before the shift because 5 << 30 doesn't fit a 32-bit int.
    ASSERT_TRUE(huge.resize(qint64(5) << 30)); // sparse: no disk, and never read
    huge.close();
    // The bound passed is 64 << 20, or 67108864, while the file is eighty times as large. The
    // outcome comes back as text so that a run that ended in some other way can be told from both
    // expected results.
    const QString outcome = bounded::Run(qint64(64) << 20, [] {
        TSettingsRecord record{};
        return LoadSettings(record) ? QStringLiteral("loaded") : QStringLiteral("defaults");
    });
    EXPECT_EQ(outcome, "defaults");
}

TEST_F(SettingsTest, AMissingKeyGivesTheDefaults) {
    TSettingsRecord loaded{};
    // False tells the caller that nothing was stored, yet the record is still filled and can be
    // used at once.
    EXPECT_FALSE(LoadSettings(loaded));
    EXPECT_EQ(loaded.CheckUpdates, 1);
    EXPECT_EQ(loaded.TTSSettings.Google_Language.text(), "en-US");
}

TEST_F(SettingsTest, TheFirstBreadcrumbCreatesTheStoredRecord) {
    ASSERT_FALSE(QFile::exists(dataFile()));
    // The second argument is null, and the stored flag for an open project is expected to be 0.
    SaveLastStep(SettingsRecord, nullptr, "Start");
    ASSERT_TRUE(QFile::exists(dataFile()));
    TSettingsRecord loaded{};
    ASSERT_TRUE(LoadSettings(loaded));
    EXPECT_EQ(loaded.LastStep.text(), "Start");
    EXPECT_EQ(loaded.LastStepProjectOpen, 0);
}

TEST_F(SettingsTest, ASecondInstanceWritesNoBreadcrumbAndNoRecord) {
    FirstInstance = false;
    SetSettingsSaveEnabled(false);
    SaveLastStep(SettingsRecord, nullptr, "Start");
    // The shared record must stay as it was too, or a later save from memory would carry the step
    // along.
    EXPECT_EQ(SettingsRecord.LastStep.text(), "") << "not even in memory";
    EXPECT_FALSE(SaveSettings(SettingsRecord));
    EXPECT_FALSE(QFile::exists(dataFile()));
}

TEST_F(SettingsTest, AFailedSaveIsReported) {
    QDir().mkpath(path("config"));
    // A plain file takes the name of the settings folder, so the folder can't be created. Unlike
    // removed permissions, this also stops a test run as root.
    QFile blocker(path("config/Tavrin"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(SaveSettings(SettingsRecord));
    EXPECT_FALSE(LastSettingsSaveError().isEmpty());
}

// A disk whose writes wait until the test lets them through, noting the breadcrumb of each
// record it is given as its write begins and as it ends.
struct HeldDisk {
    // The state is static because Write is handed over as a plain function, with no object to
    // carry it. The mutex guards the flag and both lists, which the writing thread and the test
    // share.
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    // Once set it stays set, so writes that come after Open pass without waiting.
    static inline bool open = false;
    static inline QStringList begun, written;

    static bool Write(const QByteArray& record) {
        // 15844 is the offset of LastStep, the same as in the table of defaults.
        const QString step = shortStringAt(record, 15844);
        std::unique_lock held(lock);
        begun << step;
        changed.notify_all();
        // Waiting gives up the lock, so the test can look at the lists and open the disk
        // meanwhile. After ten seconds the write goes on anyway, so a failed test ends instead of
        // hanging.
        changed.wait_for(held, std::chrono::seconds(10), [] { return open; });
        written << step;
        // The real write needs none of the shared state, so the lock is not held while the disk
        // works.
        held.unlock();
        return WriteSettingsValue(record);
    }
    // The condition is checked before sleeping, so a write that began before this call is seen as
    // well. False means that it hadn't begun within ten seconds.
    static bool WaitUntilBegun(const QString& step) {
        std::unique_lock held(lock);
        return changed.wait_for(held, std::chrono::seconds(10),
                                [&step] { return begun.contains(step); });
    }
    static void Open() {
        {
            // The flag changes under the lock; otherwise a writer that had just found it false
            // could miss the notification and sleep out its ten seconds.
            std::lock_guard held(lock);
            open = true;
        }
        changed.notify_all();
    }
};

// The breadcrumbs of the moments that must not wait for the disk return before their record is
// written. The records reach the disk in the order noted, one that waits behind a write replaced
// by the newer, and a whole save after them is written last.
TEST_F(SettingsTest, NotedStepsAreWrittenBehindInOrderAndASaveAfterThemStays) {
    SetSettingsWrite(HeldDisk::Write);
    // Runs on a failed ASSERT too. The order matters: the disk is opened first so the waiting
    // write can end, the noted steps are waited for, and then the normal write is put back when no
    // thread is still using the held one.
    const auto restore = qScopeGuard([] {
        HeldDisk::Open();
        WaitForNotedSteps();
        SetSettingsWrite(nullptr);
    });
    NoteLastStep(SettingsRecord, nullptr, "Start A");
    // A must have reached the disk before B is noted. If it were still waiting in line, B or C
    // would replace it and "Start A" would be missing from the list below.
    ASSERT_TRUE(HeldDisk::WaitUntilBegun("Start A"));
    // B waits behind the held write of A and is replaced there by C, so it is never written.
    NoteLastStep(SettingsRecord, nullptr, "Start B");
    NoteLastStep(SettingsRecord, nullptr, "Start C");
    {
        std::lock_guard held(HeldDisk::lock);
        EXPECT_TRUE(HeldDisk::written.isEmpty()) << "a breadcrumb waited for its write";
    }
    // Opened before the save, because SaveLastStep returns only when its record is written and
    // would sit behind the held write.
    HeldDisk::Open();
    SettingsRecord.CountdownSeconds = 7;
    SaveLastStep(SettingsRecord, nullptr, "Saved");
    EXPECT_EQ(HeldDisk::written.join(", ").toStdString(), "Start A, Start C, Saved");
    TSettingsRecord loaded{};
    ASSERT_TRUE(LoadSettings(loaded));
    EXPECT_EQ(loaded.LastStep.text(), "Saved");
    // Changed after the last noted step, so finding 7 shows that the save wrote the record as it
    // stood then, and that no older noted copy landed on top of it.
    EXPECT_EQ(loaded.CountdownSeconds, 7);
}

TEST(ShortStringTest, TextIsCutAt255BytesOnACharacterBoundary) {
    TRShortString slot{};
    slot.setText(QString(300, 'a'));
    // 255 is the largest length that fits the one byte in front of the text; the other 45 letters
    // are dropped.
    EXPECT_EQ(slot.Length, 255);
    EXPECT_EQ(slot.text(), QString(255, 'a'));

    // 254 ASCII bytes and then a two-byte letter: the letter does not fit and is left out whole.
    slot.setText(QString(254, 'a') + QString::fromUtf8("é"));
    EXPECT_EQ(slot.Length, 254);
    EXPECT_EQ(slot.text(), QString(254, 'a'));

    // Eight characters but eleven bytes, as the accented letter takes two and the check mark
    // three. Set over a text of 254 bytes, it must leave none of the old one visible.
    slot.setText(QString::fromUtf8("Vidéos ✓"));
    EXPECT_EQ(slot.text(), QString::fromUtf8("Vidéos ✓"));
}

QStringList names(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items)
        list << item;
    // Filled up to ten because a list is compared in full, empty slots included.
    while (list.size() < 10)
        list << "";
    return list;
}

// Writes slots 1 to 10 and leaves slot 0 alone. An index past the end gives an empty text, so a
// short list also clears what the later slots held.
void fillList(TRStringList11& list, const QStringList& entries) {
    for (int slot = 1; slot <= 10; ++slot)
        list.Slots[slot].setText(entries.value(slot - 1));
}

TEST_F(SettingsTest, AddingAnEntryMovesItToTheTopInItsNewLetterCase) {
    fillList(SettingsRecord.RecentProjects,
             names({"a", "b", "c", "Dee", "e", "f", "g", "h", "i", "j"}));
    // "DEE" matches "Dee", so the old entry is taken out and a, b and c move down by one. Entries
    // from e on keep their places, and nothing drops off the end.
    AddRecentProject(SettingsRecord, "DEE");
    EXPECT_EQ(ListEntries(SettingsRecord.RecentProjects),
              names({"DEE", "a", "b", "c", "e", "f", "g", "h", "i", "j"}));

    // A new entry on a full list moves all ten down, and j, the oldest, is lost.
    AddRecentProject(SettingsRecord, "k");
    EXPECT_EQ(ListEntries(SettingsRecord.RecentProjects),
              names({"k", "DEE", "a", "b", "c", "e", "f", "g", "h", "i"}));

    // A name of blanks is ignored, so k stays on top.
    AddRecentProject(SettingsRecord, "   ");
    EXPECT_EQ(ListEntries(SettingsRecord.RecentProjects).first(), "k");
    EXPECT_EQ(SettingsRecord.RecentProjects.Slots[0].Length, 0) << "slot 0 is never written";
}

TEST_F(SettingsTest, RemovingAnEntryMovesTheLaterOnesUp) {
    fillList(SettingsRecord.RecentProjects,
             names({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
    RemoveRecentProject(SettingsRecord, "missing");
    EXPECT_EQ(ListEntries(SettingsRecord.RecentProjects),
              names({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
    // Removal ignores letter case as adding does; b moves to the top and the tenth slot becomes
    // empty.
    RemoveRecentProject(SettingsRecord, "A");
    EXPECT_EQ(ListEntries(SettingsRecord.RecentProjects),
              names({"b", "c", "d", "e", "f", "g", "h", "i", "j"}));
}

TEST_F(SettingsTest, GettingAFolderSkipsDeletedOnesAndFallsBackToTheDefault) {
    const QString kept = path("kept/");
    QDir().mkpath(kept);
    fillList(SettingsRecord.VideosFolders, names({"/nowhere/one/", "/nowhere/two/"}));
    // After both calls the list reads three, kept, one, two. Only kept exists, so the search has
    // to pass over a newer entry to find it.
    AddVideosFolder(SettingsRecord, kept);
    AddVideosFolder(SettingsRecord, "/nowhere/three/");
    EXPECT_EQ(GetVideosFolder(SettingsRecord), kept);

    // This also clears kept from the list, and with the default folder deleted below no usable
    // entry is left. The default must then be created again and put on top.
    fillList(SettingsRecord.VideosFolders, names({"/nowhere/one/"}));
    QDir(DefaultVideosFolder).removeRecursively();
    EXPECT_EQ(GetVideosFolder(SettingsRecord), DefaultVideosFolder);
    EXPECT_TRUE(QFileInfo(DefaultVideosFolder).isDir());
    EXPECT_EQ(ListEntries(SettingsRecord.VideosFolders).first(), DefaultVideosFolder);
}

TEST_F(SettingsTest, RecentAreasKeepEachRectangleOnceNewestFirst) {
    // Added from 9 down to 0, so the list then reads 0 to 9 from the top, and each rectangle can
    // be told by its left side.
    for (int i = 9; i >= 0; --i)
        AddRecentArea(SettingsRecord, {i, i, i + 10, i + 10});
    AddRecentArea(SettingsRecord, {5, 5, 15, 15});
    // The rectangle 5 moves to the front, 0 to 4 move down by one, and 6 to 9 stay where they
    // were.
    const int expected[10] = {5, 0, 1, 2, 3, 4, 6, 7, 8, 9};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(SettingsRecord.RecentAreas[i].Left, expected[i]) << i;

    AddRecentArea(SettingsRecord, {5, 5, 15, 15});
    EXPECT_EQ(SettingsRecord.RecentAreas[1].Left, 0) << "equal to entry 0: nothing changes";

    // The list was 5, 0, 1, 2, 3, 4, 6, 7, 8, 9; with 100 in front, the 9 falls off and 8 becomes
    // the last.
    AddRecentArea(SettingsRecord, {100, 0, 0, 0});
    EXPECT_EQ(SettingsRecord.RecentAreas[0].Left, 100);
    EXPECT_EQ(SettingsRecord.RecentAreas[9].Left, 8) << "the last entry is dropped";
}

} // namespace
