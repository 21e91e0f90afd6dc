// One small project of every drawable kind (a video with its sound, a picture, a shape, a text
// and a caption) exported to every format, each delivered file read back by ffprobe: which
// streams it holds, their codecs, the picture size the format asks for, the frame count and
// rate, the audio rate, channels and bit rate, and the duration of the range.
#include "core/URUtils.h"
#include "media/UVideoReader.h"
#include "objects/URPropCaption.h"
#include "objects/URPropClosedCaptioning.h"
#include "objects/URPropText.h"
#include "objects/kinds/URKindsRegistry.h"
#include "tests/export/ExportTestProject.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/audio/AudioFixtures.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// What ffprobe says of the streams of `file`, video frames counted.
QJsonArray Streams(const QString& file) {
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                              "stream=codec_type,codec_name,width,height,r_frame_rate,"
                              "nb_read_frames,sample_rate,channels,bit_rate,duration",
                              "-of", "json", file});
    ffprobe.waitForFinished(120000);
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput())["streams"].toArray();
}

QJsonObject StreamOf(const QJsonArray& streams, const QString& type) {
    for (const QJsonValue& stream : streams)
        if (stream["codec_type"].toString() == type)
            return stream.toObject();
    return {};
}

// A number ffprobe gives as text.
double Figure(const QJsonObject& stream, const char* key) {
    return stream[key].toString().toDouble();
}

struct FormatCase {
    int format;
    const char* ext;
    const char* videoCodec; // nullptr: no picture
    QSize size;
    int frames;
    const char* audioCodec; // nullptr: no sound
    int audioBitRate;       // bits per second, 0 when not checked
    const char* encoder;    // the encoder the format needs
};

class EveryFormat : public exporttest::ExportProject {
protected:
    void SetUp() override {
        ExportProject::SetUp();
        RegisterDrawableKinds();
        // 1 s at 10 frames per second (5 for the animated pictures), an odd size.
        project_->ExportOptions().FramePSGIF = 5;
        AddVideoWithSound();
        AddPicture();
        project_->AddObjectOfType(otShape)->SetTimeEnd(1000);
        TRObject* text = project_->AddObjectOfType(otText);
        text->Get<TRPropText>(ptText, true)->FText = QStringLiteral("Hi");
        text->SetTimeEnd(1000);
        AddCaption();
        // Added objects lengthen the project to their default length; the range is 1 s.
        project_->SetTimeEnd(1000);
    }

    void AddVideoWithSound() {
        const QString source = dir_.filePath("clip.mp4");
        fixtures::writeTone(source, {.muxer = "mp4", .encoder = "aac", .withVideo = true});
        TRObject* video = project_->AddObjectOfType(otVideo);
        std::int32_t w = 0, h = 0;
        ASSERT_TRUE(video->LoadMedia(source, w, h, QString()));
        ASSERT_TRUE(video->HasAudio());
    }
    void AddPicture() {
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        const QString source = dir_.filePath("dot.png");
        ASSERT_TRUE(picture.save(source));
        TRObject* image = project_->AddObjectOfType(otImage);
        std::int32_t w = 0, h = 0;
        ASSERT_TRUE(image->LoadMedia(source, w, h, QString()));
        image->SetTimeEnd(1000);
    }
    void AddCaption() {
        auto* style = project_->Get<TRPropClosedCaptioning>(ptClosedCaptioning, true);
        style->SetChecked(true);
        style->FFontName = QStringLiteral("DejaVu Sans");
        TRObject* caption = project_->AddObjectOfType(otCaption);
        caption->Get<TRPropCaption>(ptCaption, true)->FCaption = QStringLiteral("Hello");
        caption->SetTimeEnd(1000);
    }

    static void ExpectPicture(const QJsonObject& video, const FormatCase& c, int framePS) {
        EXPECT_EQ(video["codec_name"].toString(), c.videoCodec);
        EXPECT_EQ(QSize(video["width"].toInt(), video["height"].toInt()), c.size);
        EXPECT_EQ(video["nb_read_frames"].toString().toInt(), c.frames);
        EXPECT_EQ(video["r_frame_rate"].toString(), QString::number(framePS) + "/1");
    }
    static void ExpectSound(const QJsonObject& audio, const FormatCase& c) {
        EXPECT_EQ(audio["codec_name"].toString(), c.audioCodec);
        EXPECT_EQ(audio["sample_rate"].toString(), "44100");
        EXPECT_EQ(audio["channels"].toInt(), 2);
        if (c.audioBitRate) {
            EXPECT_NEAR(Figure(audio, "bit_rate"), c.audioBitRate, c.audioBitRate * 0.1);
        }
        if (audio.contains("duration")) {
            EXPECT_NEAR(Figure(audio, "duration"), 1.0, 0.05);
        }
    }
};

// The range's sound is the video's tone, heard all through (the tone is at half of full scale).
void ExpectTone(const QString& file) {
    const std::vector<int16_t> sound = exporttest::DecodeSound(file);
    ASSERT_GE(sound.size(), 44100u * 9 / 10);
    int peak = 0;
    for (std::size_t at = 4410; at < 4410 * 9; ++at)
        peak = std::max(peak, std::abs(int(sound[at])));
    EXPECT_NEAR(peak, 16384, 2000);
}

TEST_F(EveryFormat, EachFileHoldsTheStreamsSizeFramesAndSoundOfItsFormat) {
    // 65 x 49 is widened to even sizes, HEVC's too; GIF keeps the odd size.
    // Sound at index 3 is 24000 bytes per second (192 kbit/s); WAV is always 1411.2 kbit/s.
    const FormatCase cases[] = {
        {1, ".mp4", "h264", {66, 50}, 10, "aac", 192000, "libx264"},
        {3, ".mp4", "hevc", {66, 50}, 10, "aac", 192000, "libx265"},
        {5, ".wmv", "wmv2", {66, 50}, 10, "wmav2", 192000, "wmv2"},
        {6, ".gif", "gif", {65, 49}, 5, nullptr, 0, "gif"},
        {8, ".m4a", nullptr, {}, 0, "aac", 192000, "aac"},
        {9, ".wav", nullptr, {}, 0, "pcm_s16le", 1411200, "pcm_s16le"},
        {10, ".mp3", nullptr, {}, 0, "mp3", 192000, "libmp3lame"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        if (!fixtures::hasEncoder(c.encoder))
            continue;
        project_->ExportOptions().Format = c.format;
        ExportExpectingFile();
        const QJsonArray streams = Streams(Delivered(c.ext));
        EXPECT_EQ(streams.size(), (c.videoCodec ? 1 : 0) + (c.audioCodec ? 1 : 0));
        if (c.videoCodec)
            ExpectPicture(StreamOf(streams, "video"), c, c.format == 6 ? 5 : 10);
        if (c.audioCodec) {
            ExpectSound(StreamOf(streams, "audio"), c);
            ExpectTone(Delivered(c.ext));
        }
    }
}

// FFmpeg's WebP decoder cannot read animations, so ffprobe only names the codec; our own
// reader gives the size, the length and the frame rate.
TEST_F(EveryFormat, AnAnimatedWebPHasTheEvenSizeAndTheLengthOfTheRange) {
    project_->ExportOptions().Format = 7;
    ExportExpectingFile();
    const QJsonArray streams = Streams(Delivered(".webp"));
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams[0]["codec_name"].toString(), "webp");
    TVideoReaderEx reader(Delivered(".webp"));
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
    EXPECT_EQ(QSize(reader.GetWidth(), reader.GetHeight()), QSize(66, 50));
    EXPECT_EQ(reader.GetDurationMs(), 1000);
}

TEST_F(EveryFormat, AnMp4WithItsPageBesideIt) {
    project_->ExportOptions().Html = true;
    const QString saved = TemplatesFolder;
    TemplatesFolder = QString::fromUtf8(kTestsSourceDir) + "/../Depot/Templates/";
    const TRExportOutcome outcome = ExportProjectToFile(project_.get(), reporter_);
    TemplatesFolder = saved;
    EXPECT_EQ(outcome.File, Delivered(".html"));
    EXPECT_TRUE(outcome.Notice.isEmpty()) << outcome.Notice.toStdString();
    const QJsonArray streams = Streams(Delivered());
    EXPECT_EQ(StreamOf(streams, "video")["codec_name"].toString(), "h264");
    EXPECT_EQ(StreamOf(streams, "audio")["codec_name"].toString(), "aac");
    QFile page(Delivered(".html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("src=\"clip%20one.mp4\""));
    // The project's own media stay in the work folder; the delivered files do not.
    EXPECT_EQ(WorkFiles().filter(QStringLiteral("clip one")), QStringList{});
}

} // namespace
