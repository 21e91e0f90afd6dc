#include "platform/media/ComposedCheckpoints.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <zlib.h>

namespace platform::media {

namespace {

// Drawing a pixel of a frame (decoding it, looking up or blending its colour) costs as much as
// coding or restoring this many pixels of a kept picture.
constexpr int64_t DrawnPixelWork = 4;
// A frame costs this much besides its pixels: finding it in the file and starting its decoder
// (some tens of microseconds, the time to copy as many pixels). Frames of a few pixels each
// cost as much as a picture.
constexpr int64_t FrameOverhead = 1 << 16;
// What a kept picture takes besides its pixels: its place in the map.
constexpr int64_t PictureOverhead = 64;
// A picture alone takes at most this part of the budget, so that coding one never holds more
// than that beside the pictures kept.
constexpr int64_t LargestPicturePart = 2;

// The coding: a word that counts pixels, then, when its top bit is set, the one pixel repeated
// that many times, else that many pixels as they are.
constexpr uint32_t RunFlag = 0x80000000u;
constexpr int64_t MaxCount = RunFlag - 1;
// Shorter repeats are left among the pixels as they are: a run takes two words.
constexpr int64_t ShortestRun = 3;

uint32_t pixelAt(const uint8_t* canvas, int64_t index) {
    uint32_t pixel;
    std::memcpy(&pixel, canvas + index * 4, 4);
    return pixel;
}

// Where the run of the pixel at `at` ends, at `limit` at the latest. Long runs (cleared areas
// above all) are compared a block of pixels at a time.
int64_t runEnd(const uint8_t* canvas, int64_t at, int64_t limit) {
    constexpr int64_t Block = 16;
    const uint32_t pixel = pixelAt(canvas, at);
    int64_t end = at + 1;
    for (; end < at + Block; ++end)
        if (end == limit || pixelAt(canvas, end) != pixel)
            return end;
    uint8_t block[Block * 4];
    std::memcpy(block, canvas + at * 4, sizeof block);
    while (end + Block <= limit && std::memcmp(canvas + end * 4, block, sizeof block) == 0)
        end += Block;
    while (end < limit && pixelAt(canvas, end) == pixel)
        ++end;
    return end;
}

// Whether the pixel at `at` and the two after it are one colour, a run long enough to code as one.
bool startsRun(const uint8_t* canvas, int64_t at) {
    static_assert(ShortestRun == 3);
    const uint32_t pixel = pixelAt(canvas, at + 1);
    return (pixelAt(canvas, at) == pixel) & (pixelAt(canvas, at + 2) == pixel);
}

// The first pixel from `at` on that starts a run long enough to code as one, or `pixels` when
// none does. Pixels of short runs (most of a photograph, a gradient or noise) are looked through
// a block at a time.
int64_t nextRun(const uint8_t* canvas, int64_t at, int64_t pixels) {
    constexpr int64_t Block = 8;
    for (; at + Block + ShortestRun - 1 <= pixels; at += Block) {
        bool found = false;
        for (int64_t i = at; i < at + Block; ++i)
            found |= startsRun(canvas, i);
        if (found)
            break;
    }
    for (; at + ShortestRun <= pixels; ++at)
        if (startsRun(canvas, at))
            return at;
    return pixels;
}

// Codes the `pixels` pixels of `canvas` into `words` (nullptr: only counts them), as long as they
// take at most `limit` words: how many they take, or nothing when they take more.
std::optional<size_t> code(const uint8_t* canvas, int64_t pixels, uint32_t* words, size_t limit) {
    size_t size = 0;
    const auto room = [&](size_t count) { return size + count <= limit; };
    const auto asTheyAre = [&](int64_t from, int64_t to) {
        for (int64_t count; from < to; from += count) {
            count = std::min(to - from, MaxCount);
            if (!room(1 + size_t(count)))
                return false;
            if (words) {
                words[size] = uint32_t(count);
                std::memcpy(&words[size + 1], canvas + from * 4, size_t(count) * 4);
            }
            size += 1 + size_t(count);
        }
        return true;
    };
    int64_t pending = 0; // the first pixel not yet coded
    for (int64_t at = nextRun(canvas, 0, pixels); at < pixels;
         at = nextRun(canvas, pending, pixels)) {
        if (!asTheyAre(pending, at) || !room(2))
            return std::nullopt;
        pending = runEnd(canvas, at, std::min(pixels, at + MaxCount));
        if (words) {
            words[size] = RunFlag | uint32_t(pending - at);
            words[size + 1] = pixelAt(canvas, at);
        }
        size += 2;
    }
    if (!asTheyAre(pending, pixels))
        return std::nullopt;
    return size;
}

// Deflates the `bytes` bytes of `canvas` into `out` as long as they take at most `limit` bytes.
// The fastest level: a picture whose runs are short is mostly a few patterns repeated.
bool deflated(const uint8_t* canvas, int64_t bytes, int64_t limit,
              std::vector<unsigned char>& out) {
    constexpr int64_t Piece = int64_t(1) << 30; // what one call of zlib takes at most
    z_stream stream{};
    if (deflateInit(&stream, 1) != Z_OK)
        return false;
    int64_t given = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (stream.avail_in == 0 && given < bytes) {
            const int64_t piece = std::min(bytes - given, Piece);
            stream.next_in = const_cast<Bytef*>(canvas + given);
            stream.avail_in = uInt(piece);
            given += piece;
        }
        if (stream.avail_out == 0) {
            if (int64_t(out.size()) >= limit)
                break;
            out.resize(
                size_t(std::min(std::max<int64_t>(int64_t(out.size()) * 2, 1 << 16), limit)));
            stream.next_out = out.data() + stream.total_out;
            stream.avail_out = uInt(out.size() - stream.total_out);
        }
        result = deflate(&stream, given == bytes ? Z_FINISH : Z_NO_FLUSH);
        if (result != Z_OK && result != Z_BUF_ERROR && result != Z_STREAM_END)
            break;
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return false;
    out.shrink_to_fit();
    return true;
}

// `count` pixels of one colour: the first, then what is filled copied after itself.
void fill(uint8_t* to, uint32_t pixel, int64_t count) {
    const size_t bytes = size_t(count) * 4;
    if (pixel == 0) {
        std::memset(to, 0, bytes);
        return;
    }
    std::memcpy(to, &pixel, 4);
    for (size_t filled = 4; filled < bytes; filled *= 2)
        std::memcpy(to + filled, to, std::min(filled, bytes - filled));
}

} // namespace

ComposedCheckpoints::ComposedCheckpoints(int frames, int width, int height, CheckpointLimits limits)
    : pixels_(int64_t(width) * height), budget_(limits.bytes),
      shared_(limits.shared ? limits.shared : &AnimationBudget::shared()),
      interval_(std::max({limits.minimumWork, limits.canvasesBetween * pixels_, int64_t(1)})),
      covering_((size_t(std::max(frames, 0)) + 63) / 64, 0) {}

bool ComposedCheckpoints::isCovering(int frame) const {
    return (covering_[size_t(frame) / 64] >> (frame % 64)) & 1;
}

ComposedCheckpoints::Start ComposedCheckpoints::nearest(int first, int index) const {
    Start start;
    const auto after = pictures_.upper_bound(index);
    if (after != pictures_.begin() && std::prev(after)->first >= first)
        start.frame = std::prev(after)->first;
    // The covering frames after that picture, last first: 64 frames a word.
    for (int frame = index; frame > std::max(start.frame, first - 1);) {
        const uint64_t word = covering_[size_t(frame) / 64] & (~uint64_t(0) >> (63 - frame % 64));
        if (word != 0) {
            const int found = frame - frame % 64 + (int(std::bit_width(word)) - 1);
            if (found > start.frame && found >= first)
                return {found, true};
            break;
        }
        frame -= frame % 64 + 1;
    }
    return start;
}

int64_t ComposedCheckpoints::frameWork(int64_t pixels) {
    return pixels * DrawnPixelWork + FrameOverhead;
}

int64_t ComposedCheckpoints::Picture::bytes() const {
    return int64_t(runs.size) * 4 + int64_t(deflated.size());
}

void ComposedCheckpoints::restore(int frame, uint8_t* canvas) const {
    const Picture& picture = pictures_.at(frame);
    if (!picture.deflated.empty()) {
        z_stream stream{};
        stream.next_in = const_cast<Bytef*>(picture.deflated.data());
        stream.avail_in = uInt(picture.deflated.size());
        stream.next_out = canvas;
        stream.avail_out = uInt(pixels_ * 4);
        if (inflateInit(&stream) == Z_OK) {
            inflate(&stream, Z_FINISH);
            inflateEnd(&stream);
        }
        return;
    }
    const uint32_t* words = picture.runs.words.get();
    uint8_t* to = canvas;
    for (size_t at = 0; at < picture.runs.size;) {
        const uint32_t head = words[at++];
        const int64_t count = head & ~RunFlag;
        if (head & RunFlag) {
            fill(to, words[at++], count);
        } else {
            std::memcpy(to, &words[at], size_t(count) * 4);
            at += size_t(count);
        }
        to += count * 4;
    }
}

// The words are counted first and then coded into memory of their size that is never cleared: a
// picture is read twice and written once.
std::optional<ComposedCheckpoints::Words> ComposedCheckpoints::coded(const uint8_t* canvas,
                                                                     size_t limit) const {
    const std::optional<size_t> size = code(canvas, pixels_, nullptr, limit);
    if (!size)
        return std::nullopt;
    Words runs{std::make_unique_for_overwrite<uint32_t[]>(*size), *size};
    code(canvas, pixels_, runs.words.get(), *size);
    return runs;
}

void ComposedCheckpoints::drawn(int frame, int64_t pixels, bool covering, const uint8_t* canvas,
                                int64_t& work) {
    if (covering)
        covering_[size_t(frame) / 64] |= uint64_t(1) << (frame % 64);
    if (covering || pictures_.count(frame) != 0 || isCovering(frame)) {
        work = 0;
        return;
    }
    work += frameWork(pixels);
    if (work >= interval_) {
        // What was drawn since the picture before, at least the interval: the pictures' spacing.
        keep(frame, canvas, work);
        work = 0;
    }
}

void ComposedCheckpoints::keep(int frame, const uint8_t* canvas, int64_t spacing) {
    const int64_t largest = std::max<int64_t>(
        std::min(budget_, shared_->limit()) / LargestPicturePart - PictureOverhead, 0);
    Picture picture;
    if (std::optional<Words> runs = coded(canvas, size_t(largest) / 4)) {
        picture.runs = std::move(*runs);
    } else {
        if (!deflated(canvas, pixels_ * 4, largest, picture.deflated)) {
            // Pictures this large are kept further apart, if at all.
            widen(spacing);
            return;
        }
    }
    const int64_t size = picture.bytes() + PictureOverhead;
    while (bytes_ + size > budget_ || !(picture.share = BudgetShare(*shared_, size))) {
        if (pictures_.empty()) {
            widen(spacing);
            return;
        }
        thin(spacing);
    }
    bytes_ += size;
    pictures_.emplace(frame, std::move(picture));
}

void ComposedCheckpoints::widen(int64_t spacing) {
    interval_ = std::min(std::max(interval_, spacing) * 2, INT64_MAX / 4);
}

void ComposedCheckpoints::thin(int64_t spacing) {
    bool drop = pictures_.size() == 1;
    for (auto it = pictures_.begin(); it != pictures_.end(); drop = !drop) {
        if (!drop) {
            ++it;
            continue;
        }
        bytes_ -= it->second.bytes() + PictureOverhead;
        it = pictures_.erase(it);
    }
    widen(spacing);
}

} // namespace platform::media
