// Every container through the facade: each test file stamps its frame number into the picture,
// so the test checks which frame a time gives, going forward, backward, at random and at the end.
#include "media/UVideoReader.h"
#include "media/UVideoReaderAVI.h"
#include "media/UVideoReaderMP4.h"
#include "media/UVideoReaderNP.h"
#include "media/UVideoReaderSource.h"
#include "media/UVideoReaderWMV.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/UnreadableFiles.h"
#include "tests/support/media/MediaFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <thread>

namespace {

struct ContainerCase {
    const char* name;
    const char* file;
    const char* muxer;
    const char* encoder;
    int rateNum = 30;
    int rateDen = 1;
    int bFrames = 0;
    std::vector<int> timesMs = {};
    bool soundFirst = false;
    int frames = 30;
};

std::ostream& operator<<(std::ostream& out, const ContainerCase& c) {
    return out << c.name;
}

fixtures::VideoSpec specOf(const ContainerCase& c) {
    fixtures::VideoSpec spec;
    spec.muxer = c.muxer;
    spec.encoder = c.encoder;
    spec.rateNum = c.rateNum;
    spec.rateDen = c.rateDen;
    spec.bFrames = c.bFrames;
    spec.timesMs = c.timesMs;
    spec.soundFirst = c.soundFirst;
    spec.frames = c.frames;
    if (!c.timesMs.empty())
        spec.frames = int(c.timesMs.size());
    return spec;
}

QString writeCase(const QTemporaryDir& dir, const fixtures::VideoSpec& spec,
                  const ContainerCase& c) {
    const QString path = dir.filePath(QString::fromLatin1(c.file));
    fixtures::writeVideo(path, spec);
    return path;
}

class VideoReaderContainers : public testing::TestWithParam<ContainerCase> {
protected:
    void SetUp() override {
        spec = specOf(GetParam());
        path = writeCase(dir, spec, GetParam());
        reader = std::make_unique<TVideoReaderEx>(path);
        ASSERT_TRUE(reader->IsValid()) << reader->ErrorText().toStdString();
        picture.assign(size_t(reader->GetWidth()) * reader->GetHeight() * 4, 0);
    }

    // The time of the middle of frame k, counted from the first frame's time.
    int middleOf(int k) const {
        const int first = reader->Reader()->GetBeginTime(1);
        if (!spec.timesMs.empty()) {
            const int end = size_t(k) + 1 < spec.timesMs.size() ? spec.timesMs[size_t(k) + 1]
                                                                : reader->GetDurationMs();
            return first + (spec.timesMs[size_t(k)] + end) / 2;
        }
        return first + int(std::floor((k + 0.5) * 1000.0 * spec.rateDen / spec.rateNum));
    }

    int frameAt(int timeMs) {
        std::fill(picture.begin(), picture.end(), 0);
        reader->GetFrame(timeMs, picture.data());
        return fixtures::readStamp(picture.data(), reader->GetWidth(), reader->GetHeight());
    }

    QTemporaryDir dir;
    QString path;
    fixtures::VideoSpec spec;
    std::unique_ptr<TVideoReaderEx> reader;
    std::vector<uint8_t> picture;
};

TEST_P(VideoReaderContainers, GivesTheFrameOfEachTime) {
    EXPECT_EQ(reader->GetWidth(), fixtures::StampWidth);
    EXPECT_EQ(reader->GetHeight(), fixtures::StampHeight);
    const int last = spec.frames - 1;
    for (int k = 0; k <= last; ++k)
        EXPECT_EQ(frameAt(middleOf(k)), k) << "forward, frame " << k;
    for (int k = last; k >= 0; k -= 3)
        EXPECT_EQ(frameAt(middleOf(k)), k) << "backward, frame " << k;
    for (int k : {17, 3, 28, 0, 29, 14, 15, 1, 22}) {
        k = std::min(k, last);
        EXPECT_EQ(frameAt(middleOf(k)), k) << "random, frame " << k;
    }
    EXPECT_EQ(frameAt(reader->GetDurationMs()), last) << "the end";
    EXPECT_EQ(frameAt(reader->GetDurationMs() + 5000), last) << "past the end";
    EXPECT_EQ(frameAt(-100), 0) << "before the start";
}

const std::vector<int> VariableTimesMs = {0, 40, 80, 200, 210, 220, 500, 530, 560, 900};

const ContainerCase containerCases[] = {
    {"Mp4H264", "clip.mp4", "mp4", "libx264"},
    {"Mp4H264BFrames", "clip.mp4", "mp4", "libx264", 30, 1, 2},
    {"Mp4Ntsc", "clip.m4v", "mp4", "libx264", 30000, 1001},
    {"Mp4VariableRate", "clip.mp4", "mp4", "libx264", 30, 1, 0, VariableTimesMs},
    {"MovH264", "clip.mov", "mov", "libx264", 25, 1, 1},
    {"MovSoundFirst", "clip.mov", "mov", "libx264", 30, 1, 0, {}, true},
    {"Mp4Hevc", "clip.mp4", "mp4", "libx265"},
    {"MkvH264", "clip.mkv", "matroska", "libx264", 30, 1, 2},
    {"MkvVariableRate", "clip.mkv", "matroska", "libx264", 30, 1, 0, VariableTimesMs},
    {"WebmVariableRate", "clip.webm", "webm", "libvpx", 30, 1, 0, VariableTimesMs},
    {"WebmVp8", "clip.webm", "webm", "libvpx"},
    {"WebmVp9", "clip.webm", "webm", "libvpx-vp9"},
    {"AviMpeg4", "clip.avi", "avi", "mpeg4"},
    {"AviNtsc", "clip.avi", "avi", "mpeg4", 30000, 1001},
    {"AviRgb24", "clip.avi", "avi", "rawvideo", 25, 1},
    {"WmvWmv2", "clip.wmv", "asf", "wmv2"},
    {"AsfWmv2", "clip.asf", "asf", "wmv2", 25, 1},
};

INSTANTIATE_TEST_SUITE_P(Containers, VideoReaderContainers, testing::ValuesIn(containerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames at 0, 40, 80, 200, 210, 220, 500, 530, 560 and 900 ms whose packets carry no
// durations: each time shows the last frame starting at or before it.
class VideoReaderVariableRate : public VideoReaderContainers {};

TEST_P(VideoReaderVariableRate, ShowsTheFrameStartedLast) {
    const std::pair<int, int> table[] = {{0, 0},   {20, 0},  {38, 0},  {40, 1},  {60, 1},  {78, 1},
                                         {80, 2},  {100, 2}, {150, 2}, {198, 2}, {200, 3}, {205, 3},
                                         {215, 4}, {300, 5}, {498, 5}, {510, 6}, {545, 7}, {700, 8},
                                         {950, 9}, {100, 2}, {10, 0},  {890, 8}, {905, 9}};
    for (const auto& [timeMs, frame] : table)
        EXPECT_EQ(frameAt(timeMs), frame) << "at " << timeMs << " ms";
}

// Pictures at 0, 40 and 80 ms, then at 1000, 1040, 1080 and 1120 ms, then at 2000 ms and on.
// Playing forward from 40 ms lets the worker decode the pictures of 80, 1000 and 1040 ms; a jump
// to 1050 ms, further than the worker is waited for, must show the one of 1040 ms that it had
// ready rather than one read on after it.
TEST_P(VideoReaderVariableRate, AJumpAheadTakesThePicturesDecodedAhead) {
    fixtures::VideoSpec gaps = spec;
    gaps.timesMs = {0, 40, 80, 1000, 1040, 1080, 1120, 2000, 2040, 2080};
    reader = std::make_unique<TVideoReaderEx>(writeCase(dir, gaps, GetParam()));
    ASSERT_TRUE(reader->IsValid());
    const std::pair<int, int> table[] = {{0, 0},    {40, 1},   {1050, 4},
                                         {1085, 5}, {1500, 6}, {2050, 8}};
    for (const auto& [timeMs, frame] : table) {
        EXPECT_EQ(frameAt(timeMs), frame) << "at " << timeMs << " ms";
        // Time for the worker to fill its queue, even under the sanitizers.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoReaderVariableRate,
                         testing::Values(ContainerCase{"Mp4", "clip.mp4", "mp4", "libx264", 30, 1,
                                                       0, VariableTimesMs},
                                         ContainerCase{"Mkv", "clip.mkv", "matroska", "libx264", 30,
                                                       1, 0, VariableTimesMs},
                                         ContainerCase{"Webm", "clip.webm", "webm", "libvpx", 30, 1,
                                                       0, VariableTimesMs}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading forward picture after picture (as while a video plays), a worker decodes ahead from
// the second read in a row; its pictures must be the ones a read without it gives. A seek stops
// it; a jump too far ahead to wait for the worker stops it too (see the gaps below), and
// a jump it can reach is read on through it. The pause after each read lets the worker fill its
// queue, as the time between painted frames does.
class VideoReaderPrefetch : public VideoReaderContainers {
protected:
    struct Step {
        int frame;
        std::optional<bool> prefetching; // unset: the reader decides (seek or read on)
        const char* what;
    };

    bool prefetching() const {
        const auto* source = dynamic_cast<const TVideoReaderSource*>(reader->Reader());
        return source && source->Prefetching();
    }

    void play(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            EXPECT_EQ(frameAt(middleOf(step.frame)), step.frame) << step.what;
            if (step.prefetching) {
                EXPECT_EQ(prefetching(), *step.prefetching) << step.what;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
};

TEST_P(VideoReaderPrefetch, DecodesAheadWhilePlayingForward) {
    ASSERT_EQ(spec.frames, 90);
    play({{0, false, "the first picture: no decoding ahead"},
          {1, true, "the next picture: playing forward"},
          {2, true, "from the worker"},
          {3, true, "from the worker"},
          {4, true, "from the worker"},
          {5, true, "from the worker"},
          {2, false, "back: a seek stops the worker"},
          {3, true, "playing forward again"},
          {4, true, "from the worker"},
          {5, true, "from the worker"},
          {13, true, "past the pictures ready: the worker reads on"},
          {14, true, "from the new worker"},
          {15, true, "from the new worker"},
          {75, {}, "far ahead"},
          {76, true, "playing forward after the jump"},
          {77, true, "from the worker"},
          {89, {}, "the last picture"},
          {0, false, "back to the start"}});
    EXPECT_EQ(frameAt(reader->GetDurationMs() + 100), 89) << "past the end";
}

// Told that playing starts, the reader decodes ahead from the picture it holds, before the second
// read; not before it holds one.
TEST_P(VideoReaderPrefetch, DecodesAheadFromTheHeldPictureWhenPlayingStarts) {
    reader->DecodeAhead();
    EXPECT_FALSE(prefetching()) << "no picture held yet";
    play({{0, false, "the first picture"}});
    reader->DecodeAhead();
    EXPECT_TRUE(prefetching()) << "from the first picture";
    play({{1, true, "from the worker"},
          {2, true, "from the worker"},
          {1, false, "back: a seek stops the worker"}});
    reader->DecodeAhead();
    EXPECT_TRUE(prefetching()) << "from the picture sought";
    play({{2, true, "from the worker"}, {3, true, "from the worker"}});
}

// Read in steps of three pictures (an export at a third of the clip's rate), the worker hands
// the pictures in between over unconverted; every picture asked for is still the right one,
// also when the steps change.
TEST_P(VideoReaderPrefetch, ReadsInStepsOfSeveralPictures) {
    std::vector<Step> steps;
    for (int frame = 0; frame <= 36; frame += 3)
        steps.push_back({frame, {}, "every third picture"});
    for (int frame = 37; frame <= 45; ++frame)
        steps.push_back({frame, {}, "every picture again"});
    play(steps);
}

TEST_P(VideoReaderPrefetch, ClosesWhileTheWorkerDecodes) {
    for (int pause : {0, 15}) {
        reader = std::make_unique<TVideoReaderEx>(path);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(frameAt(middleOf(k)), k);
        ASSERT_TRUE(prefetching());
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        reader.reset(); // joins a worker busy decoding (no pause) or waiting for room
    }
}

// A picture shared with its user keeps its pixels while the reader moves on: forward, where
// the worker decodes ahead and buffers go round, and back, where a seek converts afresh. The
// readers of frame tables share their pictures; the others give none and are copied from.
TEST_P(VideoReaderPrefetch, SharedPicturesStayWhileTheReaderMovesOn) {
    const bool shares = dynamic_cast<const TVideoReaderTable*>(reader->Reader()) != nullptr;
    std::vector<std::pair<int, QImage>> shown;
    for (int frame : {0, 1, 2, 3, 4, 5, 6, 2, 3, 4, 13, 14, 15, 0}) {
        QImage picture = reader->SharedFrame(middleOf(frame));
        ASSERT_EQ(picture.isNull(), !shares) << "frame " << frame;
        if (shares)
            shown.emplace_back(frame, std::move(picture));
    }
    for (const auto& [frame, picture] : shown)
        EXPECT_EQ(fixtures::readStamp(picture.constBits(), picture.width(), picture.height()),
                  frame);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, VideoReaderPrefetch,
    testing::Values(
        ContainerCase{"Mp4H264", "clip.mp4", "mp4", "libx264", 30, 1, 0, {}, false, 90},
        ContainerCase{"Mp4H264BFrames", "clip.mp4", "mp4", "libx264", 30, 1, 2, {}, false, 90},
        ContainerCase{"MkvH264", "clip.mkv", "matroska", "libx264", 30, 1, 2, {}, false, 90},
        ContainerCase{"WebmVp9", "clip.webm", "webm", "libvpx-vp9", 30, 1, 0, {}, false, 90},
        ContainerCase{"AviMpeg4", "clip.avi", "avi", "mpeg4", 30, 1, 0, {}, false, 90},
        ContainerCase{"WmvWmv2", "clip.wmv", "asf", "wmv2", 30, 1, 0, {}, false, 90}),
    [](const auto& info) { return std::string(info.param.name); });

// A file holding a single frame still shows it, at every time.
class VideoReaderOneFrame : public testing::TestWithParam<ContainerCase> {};

TEST_P(VideoReaderOneFrame, ShowsItsOnlyFrame) {
    QTemporaryDir dir;
    fixtures::VideoSpec spec = specOf(GetParam());
    spec.frames = 1;
    spec.timesMs.clear();
    TVideoReaderEx reader(writeCase(dir, spec, GetParam()));
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
    std::vector<uint8_t> picture(size_t(reader.GetWidth()) * reader.GetHeight() * 4);
    for (int time : {0, reader.GetDurationMs() / 2, reader.GetDurationMs()}) {
        std::fill(picture.begin(), picture.end(), 0);
        reader.GetFrame(time, picture.data());
        EXPECT_EQ(fixtures::readStamp(picture.data(), reader.GetWidth(), reader.GetHeight()), 0)
            << "at " << time << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoReaderOneFrame, testing::ValuesIn(containerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every container cut short and with bytes overwritten: an error or pictures, never a crash.
class VideoReaderDamaged : public testing::TestWithParam<ContainerCase> {};

TEST_P(VideoReaderDamaged, OpensWithAnErrorOrPlaysWhatIsSound) {
    QTemporaryDir dir;
    const QString path = writeCase(dir, specOf(GetParam()), GetParam());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    std::mt19937 random(99);
    std::uniform_int_distribution<qsizetype> where(0, bytes.size() - 1);
    for (int n = 0; n < 24; ++n)
        bytes[where(random)] = char(random());
    bytes.truncate(bytes.size() * 3 / 5);
    file.resize(0);
    file.write(bytes);
    file.close();
    TVideoReaderEx reader(path);
    if (!reader.IsValid()) {
        EXPECT_FALSE(reader.ErrorText().isEmpty());
        return;
    }
    std::vector<uint8_t> picture(size_t(reader.GetWidth()) * reader.GetHeight() * 4);
    for (int time : {0, 500, 100, reader.GetDurationMs(), 300})
        reader.GetFrame(time, picture.data());
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoReaderDamaged, testing::ValuesIn(containerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoReaderTables, EvenTableKeepsTheExactFrameRate) {
    QTemporaryDir dir;
    fixtures::VideoSpec spec;
    spec.muxer = "avi";
    spec.encoder = "mpeg4";
    spec.rateNum = 30000;
    spec.rateDen = 1001;
    spec.frames = 300;
    spec.gop = 30;
    const QString path = dir.filePath("long.avi");
    fixtures::writeVideo(path, spec);
    TVideoReaderEx reader(path);
    ASSERT_TRUE(reader.IsValid());
    EXPECT_EQ(reader.GetFrameRate(), (platform::media::Rational{30000, 1001}));
    auto* avi = dynamic_cast<TVideoReaderAVI*>(reader.Reader());
    ASSERT_NE(avi, nullptr);
    EXPECT_EQ(avi->FNrFrames, 300);
    // Frame 300 begins at 299 × 1001 / 30 ms, not at 299 × 1000 / 30 ms.
    EXPECT_EQ(avi->GetBeginTime(300), 9976);
    EXPECT_EQ(avi->GetBeginTime(0), 0);
    EXPECT_EQ(avi->GetBeginTime(301), 0);
}

TEST(VideoReaderTables, KeyFramesComeFromTheContainersIndex) {
    QTemporaryDir dir;
    fixtures::VideoSpec spec;
    spec.frames = 40;
    for (const auto& [muxer, name] : {std::pair{"avi", "clip.avi"}, std::pair{"asf", "clip.wmv"}}) {
        spec.muxer = muxer;
        spec.encoder = std::string(muxer) == "avi" ? "mpeg4" : "wmv2";
        const QString path = dir.filePath(QString::fromLatin1(name));
        fixtures::writeVideo(path, spec);
        TVideoReaderEx reader(path);
        ASSERT_TRUE(reader.IsValid()) << name;
        auto* table = dynamic_cast<TVideoReaderTable*>(reader.Reader());
        ASSERT_NE(table, nullptr);
        if (std::string(muxer) == "avi") {
            // One key frame per group of 10.
            auto* avi = static_cast<TVideoReaderAVI*>(table);
            EXPECT_EQ(avi->FNrFrames, 40);
        }
        std::vector<uint8_t> picture(size_t(reader.GetWidth()) * reader.GetHeight() * 4);
        reader.GetFrame(1016, picture.data());
        EXPECT_EQ(fixtures::readStamp(picture.data(), reader.GetWidth(), reader.GetHeight()), 30)
            << name;
    }
}

// Every reader of tracks refuses a FIFO, a device or a folder at the name at once, saying why:
// an open by name would wait on the FIFO for a writer, and a device never ends.
TEST(VideoReaderTracks, RefuseWhatIsNotARegularFileWithoutWaiting) {
    for (const char* extension : {".mp4", ".avi", ".wmv", ".mkv", ".tvf"}) {
        QTemporaryDir dir;
        const UnreadableFiles unreadable(dir, QString::fromLatin1(extension), 0);
        for (const QString& name : {unreadable.Fifo, unreadable.Device, unreadable.Folder}) {
            SCOPED_TRACE(name.toStdString());
            const FifoGuard guard(unreadable.Fifo, std::chrono::seconds(20));
            const TVideoReaderEx reader(name);
            EXPECT_FALSE(reader.IsValid());
            const QString error = reader.ErrorText();
            EXPECT_TRUE(error.startsWith(QStringLiteral("cannot open "), Qt::CaseInsensitive) &&
                        error.contains(name) && error.endsWith(": it is not a regular file."))
                << error.toStdString();
            EXPECT_FALSE(guard.Freed()) << "the open waited on the FIFO";
        }
    }
}

} // namespace
