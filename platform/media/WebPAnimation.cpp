#include "platform/media/WebPAnimation.h"

#include "platform/media/FileWindow.h"
#include "platform/media/MediaType.h"
#include "platform/system/BoundedRead.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <webp/decode.h>

namespace platform::media {

namespace {

constexpr qint64 RiffHeaderBytes = 12;
constexpr qint64 ChunkHeaderBytes = 8;
// An animation frame's chunk starts with its place, size, duration and flags.
constexpr qint64 FrameHeaderBytes = 16;
constexpr qint64 ExtendedHeaderBytes = 10;
constexpr qint64 AnimationHeaderBytes = 6;
// The first bytes of a picture chunk's data state the picture's size (a lossy one needs ten, a
// lossless one five).
constexpr qint64 PictureHeadBytes = 10;
constexpr uint8_t AnimationFlag = 0x02;
constexpr uint8_t ColourProfileFlag = 0x20;
constexpr uint8_t DisposeToBackground = 0x01;
constexpr uint8_t DoNotBlend = 0x02;
// Chunks besides the frames: the extended header, the animation header, metadata and chunks of
// other writers. A file of thousands of them is no picture.
constexpr int MaxOtherChunks = 64;
// A chunk of picture data holds at most this many bytes per pixel of its picture (lossless at
// its worst is under 8), plus room for its headers and code tables.
constexpr qint64 MaxChunkBytesPerPixel = 8;
constexpr qint64 ChunkAllowance = 64 * 1024;
// The first piece of a frame's picture data handed to the decoder; each next one is as large as
// all before it.
constexpr qint64 FirstPieceBytes = 64 * 1024;

uint32_t littleEndian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

qint64 littleEndian32(const char* bytes) {
    return qint64(littleEndian(reinterpret_cast<const uint8_t*>(bytes), 4));
}

bool named(const char* chunk, const char* name) {
    return std::memcmp(chunk, name, 4) == 0;
}

// A chunk is named by four printable characters; the zeros of a hole in a file name none.
bool isChunkName(const char* name) {
    return std::all_of(name, name + 4, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool isPictureData(const char* name) {
    return named(name, "VP8 ") || named(name, "VP8L");
}

// Chunks are padded to an even length.
qint64 padded(qint64 size) {
    return (size + 1) & ~qint64(1);
}

// The pixels of a size stored as two sides of 24 bits, each minus one, capped at the largest
// canvas a reader takes.
qint64 sidesAt(const uint8_t* sides) {
    const auto side = [](uint32_t stored) { return std::min<qint64>(stored + 1, MaxCanvasSide); };
    return side(littleEndian(sides, 3)) * side(littleEndian(sides + 3, 3));
}

qint64 mostChunkBytes(qint64 pixels) {
    return ChunkAllowance + MaxChunkBytesPerPixel * pixels;
}

[[noreturn]] void damaged(const std::string& why = {}) {
    throw MediaError(why.empty() ? std::string("The WebP file is damaged")
                                 : "The WebP file is damaged: " + why);
}

[[noreturn]] void holdsNoPicture(qint64 chunk) {
    damaged("its chunk at byte " + std::to_string(chunk) + " holds no picture");
}

[[noreturn]] void largerThanItsPicture(qint64 chunk) {
    damaged("its chunk at byte " + std::to_string(chunk) + " is larger than its picture");
}

void openWebP(QFile& file, const std::string& path) {
    QString why;
    if (!system::openRegularFile(file, QFile::decodeName(path.c_str()),
                                 system::LinkAtRead::Followed, &why))
        throw MediaError("Cannot open the WebP file: " + why.toStdString());
}

struct Chunk {
    char name[4] = {};
    qint64 offset = 0; // of its header
    qint64 size = 0;   // of its data, as it states
    qint64 data() const { return offset + ChunkHeaderBytes; }
    bool is(const char* other) const { return named(name, other); }
};

// The chunks of a WebP file in order, by their headers alone (8 bytes each) until the caller
// reads more: a file that says it is larger than it is, whose chunks run into bytes that are not
// a chunk, or that holds too many chunks is refused without being read. A RIFF file states its
// size in 32 bits, so no WebP asks for more than 4 GB.
class ChunkWalk {
public:
    ChunkWalk(QFile& file, FileWindow& window) : file_(file), window_(window) {
        char header[RiffHeaderBytes];
        if (window.read(header, RiffHeaderBytes) != RiffHeaderBytes || !named(header, "RIFF") ||
            !named(header + 8, "WEBP"))
            throw MediaError("The file is not a WebP file");
        end_ = littleEndian32(header + 4) + 8;
        if (end_ > file.size())
            throw MediaError("The WebP file is cut short: it says it holds " +
                             std::to_string(end_) + " bytes, the file has " +
                             std::to_string(file.size()));
    }

    // The file's size as it states it.
    qint64 end() const { return end_; }

    // The next chunk's header; false after the last.
    bool next(Chunk& chunk) {
        if (at_ + ChunkHeaderBytes > end_)
            return false;
        char header[ChunkHeaderBytes];
        if (!read(at_, header, ChunkHeaderBytes) || !isChunkName(header))
            damaged("there is no chunk at byte " + std::to_string(at_));
        if (named(header, "ANMF") ? ++frames_ > MaxAnimationFrames : ++others_ > MaxOtherChunks)
            throw MediaError("The WebP file holds more chunks than a picture has");
        std::memcpy(chunk.name, header, 4);
        chunk.offset = at_;
        chunk.size = littleEndian32(header + 4);
        at_ = chunk.data() + padded(chunk.size);
        return true;
    }

    // Whether the chunk's data lies within the file's stated size.
    bool holds(const Chunk& chunk) const { return chunk.data() + chunk.size <= end_; }

    // Reads `count` bytes at `offset`; false when the file has fewer there.
    bool read(qint64 offset, void* into, qint64 count) {
        return window_.seek(offset) && window_.read(static_cast<char*>(into), count) == count;
    }

    // A WebP file of these chunks read whole, each with its padding (a chunk that runs past the
    // file's stated size is cut there).
    std::vector<uint8_t> wholeChunks(const std::vector<Chunk>& chunks) {
        qint64 total = RiffHeaderBytes;
        for (const Chunk& chunk : chunks)
            total += bytesOf(chunk);
        std::vector<uint8_t> bytes(static_cast<size_t>(total));
        std::memcpy(bytes.data(), "RIFF\0\0\0\0WEBP", RiffHeaderBytes);
        const uint32_t riffSize = uint32_t(total - 8);
        for (int i = 0; i < 4; ++i)
            bytes[size_t(4 + i)] = uint8_t(riffSize >> (8 * i));
        uint8_t* into = bytes.data() + RiffHeaderBytes;
        for (const Chunk& chunk : chunks) {
            if (!read(chunk.offset, into, bytesOf(chunk)))
                throw MediaError("Cannot read the WebP file: " + file_.errorString().toStdString());
            into += bytesOf(chunk);
        }
        return bytes;
    }

private:
    qint64 bytesOf(const Chunk& chunk) const {
        return std::min(ChunkHeaderBytes + padded(chunk.size), end_ - chunk.offset);
    }

    QFile& file_;
    FileWindow& window_;
    qint64 end_ = 0;
    qint64 at_ = RiffHeaderBytes;
    int frames_ = 0;
    int others_ = 0;
};

// Premultiplied "over", as libwebp's animation decoder makes it: what a pixel of the frame leaves
// uncovered shows the canvas below, each of its channels scaled by 256 less the frame's alpha. A
// clear pixel (most of a frame that only changes what it does not leave clear) leaves the canvas
// as it is.
void blendRow(const uint8_t* frame, uint8_t* canvas, int pixels) {
    for (int x = 0; x < pixels; ++x, frame += 4, canvas += 4) {
        uint32_t over = 0;
        std::memcpy(&over, frame, 4);
        const uint32_t alpha = over >> 24;
        if (alpha == 0)
            continue;
        if (alpha != 0xFF) {
            uint32_t below = 0;
            std::memcpy(&below, canvas, 4);
            const uint32_t scale = 256 - alpha;
            const uint32_t blueRed = (((below & 0x00FF00FFu) * scale) >> 8) & 0x00FF00FFu;
            const uint32_t greenAlpha = (((below >> 8) & 0x00FF00FFu) * scale) & 0xFF00FF00u;
            over += blueRed | greenAlpha;
        }
        std::memcpy(canvas, &over, 4);
    }
}

} // namespace

std::vector<uint8_t> readWebPFile(const std::string& path) {
    QFile file;
    openWebP(file, path);
    FileWindow window(file);
    ChunkWalk walk(file, window);
    std::vector<Chunk> kept;
    qint64 canvasPixels = qint64(MaxCanvasSide) * MaxCanvasSide;
    qint64 pictureBytes = 0; // of the alpha and picture chunks
    for (Chunk chunk; walk.next(chunk);) {
        if (chunk.is("VP8X")) {
            uint8_t header[ExtendedHeaderBytes];
            if (chunk.size > ChunkAllowance || chunk.size < ExtendedHeaderBytes ||
                !walk.read(chunk.data(), header, ExtendedHeaderBytes))
                damaged("its chunk at byte " + std::to_string(chunk.offset) +
                        " is no extended header");
            // An animation's frames are its reader's to read.
            if (header[0] & AnimationFlag)
                return walk.wholeChunks({chunk});
            canvasPixels = sidesAt(header + 4);
        } else if (chunk.is("ALPH") || isPictureData(chunk.name)) {
            pictureBytes += padded(chunk.size);
            if (pictureBytes > 2 * ChunkAllowance + MaxChunkBytesPerPixel * canvasPixels)
                largerThanItsPicture(chunk.offset);
        } else {
            continue;
        }
        kept.push_back(chunk);
    }
    return walk.wholeChunks(kept);
}

struct WebPAnimation::Impl {
    struct Frame {
        qint64 offset = 0; // of its picture data (its alpha chunk, then its picture chunk)
        qint64 size = 0;
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        bool blend = true;
        bool disposeToBackground = false;
        bool hasAlpha = false;   // as its chunks say
        bool seeThrough = false; // whether its decoded pixels can be other than opaque
        int key = 0; // the nearest frame at or before it that is drawn on a clear canvas
    };

    QFile file;
    FileWindow window{file}; // the headers are small reads
    int width = 0;
    int height = 0;
    uint32_t background = 0;
    int loops = 0;
    std::vector<Frame> frames;
    std::vector<int> durations;
    std::vector<uint8_t> pixels; // a blended frame's pixels before they go over the canvas
    WebPDecoderConfig config{};

    void readChunks();
    void readExtendedHeader(ChunkWalk& walk, const Chunk& chunk, bool& colourProfile);
    void readAnimationHeader(ChunkWalk& walk, const Chunk& chunk);
    void readFrame(ChunkWalk& walk, Frame& frame);
    void markKeyFrames();
    bool isFull(const Frame& frame) const { return frame.width == width && frame.height == height; }
    bool draw(int index, uint8_t* canvas, int pitch);
    bool decode(const Frame& frame, uint8_t* pixels, int stride);
};

// Walks the chunks once, taking the canvas, the loop and every frame's place and settings from
// their headers.
void WebPAnimation::Impl::readChunks() {
    ChunkWalk walk(file, window);
    Chunk chunk;
    bool colourProfile = false;
    if (!walk.next(chunk))
        damaged();
    readExtendedHeader(walk, chunk, colourProfile);
    // The animation header comes right after the extended header, or after the colour profile
    // that the extended header announces; frames before it have no canvas to go on.
    bool more = walk.next(chunk);
    if (more && colourProfile && chunk.is("ICCP"))
        more = walk.next(chunk);
    if (!more || !chunk.is("ANIM"))
        damaged();
    readAnimationHeader(walk, chunk);
    qint64 frameBytes = 0;
    while (walk.next(chunk))
        if (chunk.is("ANMF")) {
            frames.push_back({chunk.data(), chunk.size});
            frameBytes += ChunkHeaderBytes + chunk.size;
        }
    // What the canvas and the picture it is shown in take must come from a file that large.
    checkDecodedSize(width, height, int64_t(width) * height * 2, frameBytes);
    durations.reserve(frames.size());
    for (Frame& frame : frames)
        readFrame(walk, frame);
}

void WebPAnimation::Impl::readExtendedHeader(ChunkWalk& walk, const Chunk& chunk,
                                             bool& colourProfile) {
    if (isPictureData(chunk.name))
        throw MediaError("The WebP file is a still picture");
    uint8_t header[ExtendedHeaderBytes];
    if (!chunk.is("VP8X") || chunk.size < ExtendedHeaderBytes || !walk.holds(chunk) ||
        !walk.read(chunk.data(), header, ExtendedHeaderBytes))
        damaged();
    if (!(header[0] & AnimationFlag))
        throw MediaError("The WebP file is a still picture");
    colourProfile = header[0] & ColourProfileFlag;
    width = int(littleEndian(header + 4, 3) + 1);
    height = int(littleEndian(header + 7, 3) + 1);
    checkDecodedSize(width, height, 0, 0);
}

void WebPAnimation::Impl::readAnimationHeader(ChunkWalk& walk, const Chunk& chunk) {
    uint8_t header[AnimationHeaderBytes];
    if (chunk.size < AnimationHeaderBytes || !walk.holds(chunk) ||
        !walk.read(chunk.data(), header, AnimationHeaderBytes))
        damaged();
    background = littleEndian(header, 4);
    loops = int(littleEndian(header + 4, 2));
}

// `frame` holds its chunk's data place and size; they become those of its picture data, read
// when the frame is drawn. The frame must lie on the canvas, hold a picture of the size it
// states, and its chunk no more than that picture can use.
void WebPAnimation::Impl::readFrame(ChunkWalk& walk, Frame& frame) {
    const qint64 chunkAt = frame.offset - ChunkHeaderBytes;
    const qint64 end = frame.offset + frame.size;
    uint8_t header[FrameHeaderBytes];
    if (frame.size < FrameHeaderBytes || end > walk.end() ||
        !walk.read(frame.offset, header, FrameHeaderBytes))
        damaged();
    frame.left = int(littleEndian(header, 3)) * 2;
    frame.top = int(littleEndian(header + 3, 3)) * 2;
    frame.width = int(littleEndian(header + 6, 3)) + 1;
    frame.height = int(littleEndian(header + 9, 3)) + 1;
    frame.blend = !(header[15] & DoNotBlend);
    frame.disposeToBackground = header[15] & DisposeToBackground;
    durations.push_back(int(littleEndian(header + 12, 3)));
    if (frame.left + frame.width > width || frame.top + frame.height > height)
        damaged();
    // The picture: an alpha chunk for a lossy one, then the picture chunk, whose first bytes
    // state its size. Whatever follows in the frame's chunk is never read.
    const qint64 start = frame.offset + FrameHeaderBytes;
    bool alpha = false;
    for (qint64 at = start;;) {
        char picture[ChunkHeaderBytes + PictureHeadBytes] = {};
        if (at + ChunkHeaderBytes > end || !walk.read(at, picture, ChunkHeaderBytes) ||
            !isChunkName(picture))
            holdsNoPicture(chunkAt);
        const qint64 size = littleEndian32(picture + 4);
        if (at + ChunkHeaderBytes + size > end)
            damaged();
        if (!alpha && at == start && named(picture, "ALPH")) {
            alpha = true;
            at += ChunkHeaderBytes + padded(size);
            continue;
        }
        if (!isPictureData(picture))
            holdsNoPicture(chunkAt);
        const qint64 headBytes = std::min(size, PictureHeadBytes);
        WebPBitstreamFeatures features;
        if (!walk.read(at + ChunkHeaderBytes, picture + ChunkHeaderBytes, headBytes) ||
            WebPGetFeatures(reinterpret_cast<const uint8_t*>(picture),
                            size_t(ChunkHeaderBytes + headBytes), &features) != VP8_STATUS_OK ||
            features.width != frame.width || features.height != frame.height)
            damaged();
        if (frame.size > mostChunkBytes(qint64(frame.width) * frame.height))
            largerThanItsPicture(chunkAt);
        frame.hasAlpha = alpha || features.has_alpha;
        frame.seeThrough = alpha || named(picture, "VP8L");
        frame.offset = start;
        frame.size = at + ChunkHeaderBytes + size - start;
        return;
    }
}

// A frame starts from a clear canvas when it covers the canvas without letting any of it show
// through, or when the frame before it was cleared away and had been the whole picture.
void WebPAnimation::Impl::markKeyFrames() {
    for (size_t i = 1; i < frames.size(); ++i) {
        Frame& frame = frames[i];
        const Frame& previous = frames[i - 1];
        const bool key =
            ((!frame.hasAlpha || !frame.blend) && isFull(frame)) ||
            (previous.disposeToBackground && (isFull(previous) || previous.key == int(i) - 1));
        frame.key = key ? int(i) : previous.key;
    }
}

namespace {

void clearRectangle(uint8_t* canvas, int pitch, int left, int top, int width, int height) {
    for (int y = top; y < top + height; ++y)
        std::memset(canvas + int64_t(y) * pitch + int64_t(left) * 4, 0, size_t(width) * 4);
}

} // namespace

// Draws frame `index` over the canvas holding the frame before it (any canvas for a frame drawn
// on a clear one): only the frame's rectangle, and that of the frame before when it is cleared
// away, are touched.
bool WebPAnimation::Impl::draw(int index, uint8_t* canvas, int pitch) {
    const Frame& frame = frames[size_t(index)];
    const bool key = frame.key == index;
    if (key)
        clearRectangle(canvas, pitch, 0, 0, width, height);
    else if (const Frame& previous = frames[size_t(index) - 1]; previous.disposeToBackground)
        clearRectangle(canvas, pitch, previous.left, previous.top, previous.width, previous.height);
    uint8_t* place = canvas + int64_t(frame.top) * pitch + int64_t(frame.left) * 4;
    bool drawn = false;
    // A blended frame shows the canvas below through what it leaves uncovered (nothing where
    // the frame before was cleared away); one that cannot leave anything uncovered, or replaces
    // what is below, is decoded straight onto the canvas.
    if (!key && frame.blend && frame.seeThrough) {
        const int rowBytes = frame.width * 4;
        pixels.resize(size_t(rowBytes) * size_t(frame.height));
        drawn = decode(frame, pixels.data(), rowBytes);
        for (int y = 0; drawn && y < frame.height; ++y)
            blendRow(pixels.data() + size_t(y) * size_t(rowBytes), place + int64_t(y) * pitch,
                     frame.width);
    } else {
        drawn = decode(frame, place, pitch);
    }
    if (!drawn)
        clearRectangle(canvas, pitch, frame.left, frame.top, frame.width, frame.height);
    return drawn;
}

// Decodes the frame's picture data into `pixels`: only a picture of the frame's size (the file
// may have changed since it was opened). The data goes to the incremental decoder in pieces
// that grow as it asks for more, read from the file as they are handed over: a picture chunk
// may state far more bytes than its picture uses (its whole allowance over a hole), and what
// lies past the point where the picture is whole, or found broken, is never read (libwebp's
// lossless decoder takes an eighth of the stated size before it reads the picture's header).
bool WebPAnimation::Impl::decode(const Frame& frame, uint8_t* pixels, int stride) {
    WebPRGBABuffer& out = config.output.u.RGBA;
    out.rgba = pixels;
    out.stride = stride;
    out.size = size_t(stride) * size_t(frame.height - 1) + size_t(frame.width) * 4;
    std::unique_ptr<WebPIDecoder, void (*)(WebPIDecoder*)> incremental(nullptr, WebPIDelete);
    std::vector<uint8_t> data;
    for (qint64 read = 0; read < frame.size;) {
        const qint64 piece = std::min(frame.size - read, std::max(FirstPieceBytes, read));
        data.resize(size_t(read + piece));
        if (!window.seek(frame.offset + read) ||
            window.read(reinterpret_cast<char*>(data.data()) + read, piece) != piece)
            return false;
        read += piece;
        if (!incremental) {
            // The picture's size comes first; an alpha chunk before it is taken whole.
            const VP8StatusCode head = WebPGetFeatures(data.data(), data.size(), &config.input);
            if (head == VP8_STATUS_NOT_ENOUGH_DATA)
                continue;
            if (head != VP8_STATUS_OK || config.input.width != frame.width ||
                config.input.height != frame.height)
                return false;
            incremental.reset(WebPIDecode(nullptr, 0, &config));
            if (!incremental)
                return false;
        }
        const VP8StatusCode status = WebPIUpdate(incremental.get(), data.data(), data.size());
        if (status != VP8_STATUS_SUSPENDED)
            return status == VP8_STATUS_OK;
    }
    return false;
}

WebPAnimation::WebPAnimation(const std::string& path) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    openWebP(d.file, path);
    d.readChunks();
    if (d.frames.empty())
        throw MediaError("The WebP animation has no frames");
    d.markKeyFrames();
    if (!WebPInitDecoderConfig(&d.config))
        throw MediaError("The WebP animation cannot be decoded");
    d.config.options.use_threads = 1;
    d.config.output.colorspace = MODE_bgrA;
    d.config.output.is_external_memory = 1;
}

WebPAnimation::~WebPAnimation() = default;

int WebPAnimation::width() const {
    return impl_->width;
}

int WebPAnimation::height() const {
    return impl_->height;
}

uint32_t WebPAnimation::backgroundColour() const {
    return impl_->background;
}

int WebPAnimation::loopCount() const {
    return impl_->loops;
}

const std::vector<int>& WebPAnimation::durations() const {
    return impl_->durations;
}

WebPFrameLayout WebPAnimation::frameLayout(int index) const {
    const Impl::Frame& frame = impl_->frames.at(size_t(index));
    return {frame.left, frame.top, frame.width, frame.height, frame.key};
}

bool WebPAnimation::decodeFrame(int index, int held, uint8_t* canvas, int pitch) {
    Impl& d = *impl_;
    if (index < 0 || index >= int(d.frames.size()))
        return false;
    // Going on from the frame held when no clear canvas lies between, else from the clear
    // canvas at or before the frame.
    const int key = d.frames[size_t(index)].key;
    bool drawn = true;
    for (int i = held >= key && held <= index ? held + 1 : key; i <= index; ++i)
        drawn = d.draw(i, canvas, pitch);
    return drawn;
}

} // namespace platform::media
