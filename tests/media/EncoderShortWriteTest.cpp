// The encoders that lay their files out themselves (WAV, WebP) when the system writes less than
// they hand it, as on a disk that fills up in the middle of a write: the failure carries the
// system's reason, never Qt's "Unknown error"; a WAV file cut short is not left behind to play as
// if it were whole, and a WebP file keeps the pictures before the cut, whole. A limit on the
// size of the process's files cuts the write short as a full disk would, without a disk to fill;
// its reason is "File too large".
#include "media/UMFencoderAAC.h"
#include "media/UMFencoderWEBP.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ReadAll.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Pixels no encoder can squeeze much, in pictures whose chunks are a few kilobytes: several go
// into one of Qt's write buffers, as the changed rectangles of a recording do.
constexpr int PictureSide = 64;

std::vector<uint8_t> noise(int width, int height) {
    std::vector<uint8_t> frame(size_t(width) * size_t(height) * 4);
    uint32_t state = 12345;
    for (uint8_t& byte : frame) {
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 16);
    }
    return frame;
}

struct ShortWriteCase {
    const char* name;
    std::function<std::unique_ptr<TMFEncoder>()> make;
    const char* error;    // what the encoder says, the system's reason after it
    bool keepsFirstFrame; // the file stays, holding the frames before the cut
};

void PrintTo(const ShortWriteCase& c, std::ostream* out) {
    *out << c.name;
}

const QString TooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));

struct Encoded {
    int32_t added = MF_S_OK; // the first failure of a frame
    int32_t stopped = MF_S_OK;
    QString error;
    QString file;
};

// Runs `frames` frames of sound or of a picture through a new encoder writing into
// `dir` as `name`; with `limit`, the process's files cannot grow past it meanwhile.
Encoded Encode(const ShortWriteCase& c, const QTemporaryDir& dir, const QString& name, int frames,
               std::optional<rlim_t> limit = std::nullopt) {
    std::unique_ptr<TMFEncoder> encoder = c.make();
    const bool sound = !encoder->Video();
    if (sound)
        encoder->SetParams(0, 0, 30, 0, true, 44100, 16000, dir.filePath(name));
    else
        encoder->SetParams(PictureSide, PictureSide, 10, 100, false, 44100, 16000,
                           dir.filePath(name));
    Encoded result;
    result.file = encoder->FileName();
    EXPECT_EQ(encoder->StartEncode(), MF_S_OK) << encoder->LastError().toStdString();
    const std::vector<uint8_t> picture = noise(PictureSide, PictureSide);
    const std::vector<uint8_t> chunk(size_t(encoder->AudioChunkBytes()), 0x11);
    {
        std::optional<FileSizeLimit> limited;
        if (limit)
            limited.emplace(*limit);
        for (int i = 0; i < frames && result.added == MF_S_OK; ++i)
            result.added = sound ? encoder->AddAudioFrame(chunk.data())
                                 : encoder->AddVideoFrame(picture.data());
        result.stopped = encoder->StopEncode();
    }
    result.error = encoder->LastError();
    return result;
}

class EncoderShortWrite : public testing::TestWithParam<ShortWriteCase> {};

// The second frame (a chunk of sound, a picture) is cut short: the encode fails with the
// system's reason; the WAV file goes, the WebP file keeps its first picture whole, as a file
// of that one picture is.
TEST_P(EncoderShortWrite, FailsWithTheSystemsReason) {
    const ShortWriteCase& c = GetParam();
    QTemporaryDir dir;
    const Encoded one = Encode(c, dir, "one", 1);
    ASSERT_EQ(one.stopped, MF_S_OK) << one.error.toStdString();
    const QByteArray firstFrame = ReadAll(one.file);
    const Encoded cut = Encode(c, dir, "cut", 4, rlim_t(firstFrame.size() + 100));
    EXPECT_TRUE(cut.added != MF_S_OK || cut.stopped != MF_S_OK) << "the cut is reported";
    EXPECT_EQ(cut.error.toStdString(), c.error + TooLarge.toStdString());
    if (c.keepsFirstFrame)
        EXPECT_TRUE(ReadAll(cut.file) == firstFrame);
    else
        EXPECT_FALSE(QFile::exists(cut.file));
}

const ShortWriteCase cases[] = {
    {"Wav", [] { return std::make_unique<TMFEncoderPCM>(); }, "cannot write the sound: ", false},
    {"WebP",
     [] {
         auto webp = std::make_unique<TMFEncoderWEBP>();
         webp->Animation = true;
         return webp;
     },
     "cannot write a WebP frame: ", true},
};

INSTANTIATE_TEST_SUITE_P(Writers, EncoderShortWrite, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
