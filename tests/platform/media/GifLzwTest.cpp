// The GIF code stream: a short stream worked out by hand, and long streams that fill the code
// table several times read back by FFmpeg's GIF decoder to the very indexes they came from.
#include "platform/media/GifLzw.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace platform::media;

namespace {

TEST(GifLzw, MinimumCodeSizeCoversTheLargestIndexAndIsNeverBelowTwo) {
    const std::vector<std::pair<int, int>> cases{{1, 2},  {2, 2},   {4, 2},   {5, 3},  {16, 4},
                                                 {17, 5}, {166, 8}, {129, 8}, {256, 8}};
    for (const auto& [entries, bits] : cases)
        EXPECT_EQ(gifMinCodeSize(entries), bits) << entries << " entries";
}

// Four pixels of index 1 with a 2-bit minimum: clear 4, 1, 6 (the string "1 1" made by the step
// before), 1 in 3 bits; the next free code then reaches 8, so the end code 5 takes 4 bits.
// Packed from the lowest bit: 100 001 110 100 1010 (each code written lowest bit first) gives
// the bytes 0x8C 0x53.
TEST(GifLzw, ShortStreamMatchesTheCodesWorkedOutByHand) {
    const std::vector<uint8_t> indexes{1, 1, 1, 1};
    EXPECT_EQ(gifCompress(indexes.data(), indexes.size(), 2), (std::vector<uint8_t>{0x8C, 0x53}));
}

// A one-frame GIF of `width` × `height` whose palette gives each index a colour of its own,
// decoded by FFmpeg: every pixel's index, read back through its colour.
std::vector<uint8_t> decodeWithFfmpeg(const std::vector<uint8_t>& codes, int minCodeSize, int width,
                                      int height) {
    const int entries = 1 << minCodeSize;
    const auto colourOf = [](int index) {
        return std::array<uint8_t, 3>{uint8_t(index), uint8_t(255 - index), uint8_t(index ^ 0x55)};
    };
    std::vector<uint8_t> file{'G', 'I', 'F', '8', '9', 'a'};
    const auto word = [&](int value) {
        file.push_back(uint8_t(value & 0xFF));
        file.push_back(uint8_t(value >> 8));
    };
    word(width);
    word(height);
    file.push_back(uint8_t(0x80 | 0x70 | (minCodeSize - 1))); // global palette of 2^bits
    file.push_back(0);
    file.push_back(0);
    for (int index = 0; index < entries; ++index) {
        const auto colour = colourOf(index);
        file.insert(file.end(), colour.begin(), colour.end());
    }
    file.push_back(0x2C);
    word(0);
    word(0);
    word(width);
    word(height);
    file.push_back(0);
    file.push_back(uint8_t(minCodeSize));
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t length = std::min<size_t>(255, codes.size() - at);
        file.push_back(uint8_t(length));
        file.insert(file.end(), codes.begin() + ptrdiff_t(at),
                    codes.begin() + ptrdiff_t(at + length));
    }
    file.push_back(0);
    file.push_back(0x3B);

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_GIF);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> indexes;
    packet->data = file.data();
    packet->size = int(file.size());
    if (avcodec_open2(context, codec, nullptr) == 0 && avcodec_send_packet(context, packet) == 0 &&
        avcodec_receive_frame(context, frame) == 0 && frame->width == width &&
        frame->height == height) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (frame->format == AV_PIX_FMT_PAL8) {
                    indexes.push_back(frame->data[0][y * frame->linesize[0] + x]);
                    continue;
                }
                const uint8_t* bgra = frame->data[0] + y * frame->linesize[0] + x * 4;
                indexes.push_back(bgra[2]); // the red of index i is i
                EXPECT_EQ(colourOf(bgra[2])[1], bgra[1]);
                EXPECT_EQ(colourOf(bgra[2])[2], bgra[0]);
            }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return indexes;
}

struct LongStream {
    const char* name;
    int minCodeSize;
    int width;
    int height;
    std::function<uint8_t(int x, int y, std::mt19937&)> index;
};

TEST(GifLzw, LongStreamsDecodeToTheirIndexes) {
    const std::vector<LongStream> cases{
        // Noise: few repeats, so the 4096 codes run out again and again.
        {"noise of 256 colours", 8, 300, 200,
         [](int, int, std::mt19937& r) { return uint8_t(r()); }},
        {"noise of 4 colours", 2, 300, 200,
         [](int, int, std::mt19937& r) { return uint8_t(r() & 3); }},
        // One colour: strings grow long and the widths step up to 12 bits.
        {"one colour", 2, 1000, 600, [](int, int, std::mt19937&) { return uint8_t(0); }},
        {"bands", 5, 640, 360,
         [](int x, int y, std::mt19937&) { return uint8_t((x / 7 + y) & 31); }},
        // Runs of several lengths, rows repeated three times and a stray pixel now and then:
        // strings are extended now the way they were last time, now another way.
        {"runs and repeated rows", 3, 700, 400,
         [](int x, int y, std::mt19937& r) {
             return uint8_t((x / (1 + (y / 3 + x / 64) % 11) * 5 + (r() % 50 == 0)) & 7);
         }},
        {"single pixel", 8, 1, 1, [](int, int, std::mt19937&) { return uint8_t(200); }},
    };
    for (const LongStream& c : cases) {
        std::mt19937 random(7);
        std::vector<uint8_t> indexes;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                indexes.push_back(c.index(x, y, random));
        const std::vector<uint8_t> codes =
            gifCompress(indexes.data(), indexes.size(), c.minCodeSize);
        EXPECT_EQ(decodeWithFfmpeg(codes, c.minCodeSize, c.width, c.height), indexes) << c.name;
    }
}

} // namespace
