#include "platform/media/WebPAnimation.h"

#include "platform/media/FileWindow.h"
#include "platform/media/MediaType.h"
#include "platform/system/BoundedRead.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <webp/decode.h>

namespace platform::media {

namespace {

constexpr qint64 RiffHeaderBytes = 12;
constexpr qint64 ChunkHeaderBytes = 8;
// An animation frame's chunk starts with its place, size, duration and flags.
constexpr size_t FrameHeaderBytes = 16;
constexpr size_t ExtendedHeaderBytes = 10;
constexpr size_t AnimationHeaderBytes = 6;
constexpr uint8_t AnimationFlag = 0x02;
constexpr uint8_t DisposeToBackground = 0x01;
constexpr uint8_t DoNotBlend = 0x02;
// Chunks besides the frames: the extended header, the animation header, metadata and chunks of
// other writers. A file of thousands of them is no picture.
constexpr int MaxOtherChunks = 64;
// A chunk of picture data holds at most this many bytes per pixel of its canvas (lossless at
// its worst is under 8), plus room for its headers and code tables.
constexpr qint64 MaxChunkBytesPerPixel = 8;
constexpr qint64 ChunkAllowance = 64 * 1024;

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

// The chunks that make the pictures; metadata and chunks of other writers are never read.
bool isPictureChunk(const char* name) {
    return named(name, "VP8X") || named(name, "ANIM") || named(name, "ANMF") ||
           named(name, "ALPH") || named(name, "VP8 ") || named(name, "VP8L");
}

// The pixels of a size stored as two sides of 24 bits, each minus one, capped at the largest
// canvas a reader takes.
qint64 sidesAt(const uint8_t* sides) {
    const auto side = [](uint32_t stored) { return std::min<qint64>(stored + 1, MaxCanvasSide); };
    return side(littleEndian(sides, 3)) * side(littleEndian(sides + 3, 3));
}

struct ChunkPlace {
    qint64 offset = 0; // of its header
    qint64 bytes = 0;  // header and data, padding included, within the file's declared size
};

// The picture chunks of a WebP file, judged by its header and its list of chunks (a few bytes
// each) before any data is read: a file that says it is larger than it is, whose chunks run
// into bytes that are not a chunk, that holds too many chunks, whose frame holds no chunk, or
// whose picture chunks are larger than their picture can use is refused without being read. A RIFF
// file states its size in 32 bits, so no WebP asks for more than 4 GB.
std::vector<ChunkPlace> pictureChunks(QFile& file, FileWindow& window) {
    char header[RiffHeaderBytes];
    if (window.read(header, RiffHeaderBytes) != RiffHeaderBytes || !named(header, "RIFF") ||
        !named(header + 8, "WEBP"))
        throw MediaError("The file is not a WebP file");
    const qint64 bytes = littleEndian32(header + 4) + 8;
    if (bytes > file.size())
        throw MediaError("The WebP file is cut short: it says it holds " + std::to_string(bytes) +
                         " bytes, the file has " + std::to_string(file.size()));
    std::vector<ChunkPlace> kept;
    qint64 canvasPixels = qint64(MaxCanvasSide) * MaxCanvasSide;
    qint64 stillBytes = 0; // of the picture chunks outside frames: one picture and its alpha
    int frames = 0, others = 0;
    for (qint64 at = RiffHeaderBytes; at + ChunkHeaderBytes <= bytes;) {
        char chunk[ChunkHeaderBytes + FrameHeaderBytes + ChunkHeaderBytes] = {};
        if (!window.seek(at) || window.read(chunk, ChunkHeaderBytes) != ChunkHeaderBytes ||
            !isChunkName(chunk))
            throw MediaError("The WebP file is damaged: there is no chunk at byte " +
                             std::to_string(at));
        const bool frame = named(chunk, "ANMF");
        if (frame ? ++frames > MaxAnimationFrames : ++others > MaxOtherChunks)
            throw MediaError("The WebP file holds more chunks than a picture has");
        // Chunks are padded to an even length.
        const qint64 data = (littleEndian32(chunk + 4) + 1) & ~qint64(1);
        if (isPictureChunk(chunk)) {
            // The headers of fixed size are read to judge the chunk: the canvas, or a frame's
            // place and size and the name of the first chunk inside it.
            const bool extended = named(chunk, "VP8X");
            const qint64 headBytes = extended ? qint64(ExtendedHeaderBytes)
                                     : frame  ? qint64(FrameHeaderBytes + ChunkHeaderBytes)
                                              : 0;
            char* head = chunk + ChunkHeaderBytes;
            if (window.read(head, headBytes) != headBytes ||
                (frame && !isChunkName(head + FrameHeaderBytes)))
                throw MediaError("The WebP file is damaged: its chunk at byte " +
                                 std::to_string(at) + " holds no picture");
            const auto* sides = reinterpret_cast<const uint8_t*>(head);
            const qint64 limit =
                ChunkAllowance + MaxChunkBytesPerPixel * (frame ? sidesAt(sides + 6)
                                                          : extended || named(chunk, "ANIM")
                                                              ? 0
                                                              : canvasPixels);
            stillBytes += frame ? 0 : data;
            if (data > limit ||
                stillBytes > 2 * ChunkAllowance + MaxChunkBytesPerPixel * canvasPixels)
                throw MediaError("The WebP file is damaged: its chunk at byte " +
                                 std::to_string(at) + " is larger than its picture");
            if (extended)
                canvasPixels = sidesAt(sides + 4);
            kept.push_back({at, std::min(ChunkHeaderBytes + data, bytes - at)});
        }
        at += ChunkHeaderBytes + data;
    }
    return kept;
}

} // namespace

std::vector<uint8_t> readWebPFile(const std::string& path) {
    QFile file;
    QString why;
    if (!system::openRegularFile(file, QFile::decodeName(path.c_str()),
                                 system::LinkAtRead::Followed, &why))
        throw MediaError("Cannot open the WebP file: " + why.toStdString());
    FileWindow window(file);
    const std::vector<ChunkPlace> chunks = pictureChunks(file, window);
    qint64 total = RiffHeaderBytes;
    for (const ChunkPlace& chunk : chunks)
        total += chunk.bytes;
    std::vector<uint8_t> bytes(static_cast<size_t>(total));
    std::memcpy(bytes.data(), "RIFF\0\0\0\0WEBP", RiffHeaderBytes);
    const uint32_t riffSize = uint32_t(total - 8);
    for (int i = 0; i < 4; ++i)
        bytes[size_t(4 + i)] = uint8_t(riffSize >> (8 * i));
    char* into = reinterpret_cast<char*>(bytes.data()) + RiffHeaderBytes;
    for (const ChunkPlace& chunk : chunks) {
        if (!window.seek(chunk.offset) || window.read(into, chunk.bytes) != chunk.bytes)
            throw MediaError("Cannot read the WebP file: " + file.errorString().toStdString());
        into += chunk.bytes;
    }
    return bytes;
}

struct WebPAnimation::Impl {
    struct Frame {
        size_t offset = 0; // of its picture data in `bytes`
        size_t size = 0;
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        bool blend = true;
        bool disposeToBackground = false;
        bool hasAlpha = false;
        int key = 0; // the nearest frame at or before it that is drawn on a clear canvas
    };

    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
    uint32_t background = 0;
    int loops = 0;
    bool animated = false;
    std::vector<Frame> frames;
    std::vector<int> durations;
    std::vector<uint8_t> current;  // the canvas of frame next - 1
    std::vector<uint8_t> disposed; // the same after that frame's disposal
    int next = 0;                  // the frame decoded next
    WebPDecoderConfig config{};

    // Walks the chunks once, taking the canvas, the loop and every frame's place and settings.
    void readChunks();
    void readExtendedHeader(const uint8_t* data, size_t size);
    void readFrame(size_t offset, size_t size);
    void markKeyFrames();
    bool isFull(const Frame& frame) const { return frame.width == width && frame.height == height; }
    bool decodeNext();
    void blendRow(int y, int from, int to);
};

namespace {

[[noreturn]] void damaged() {
    throw MediaError("The WebP file is damaged");
}

} // namespace

void WebPAnimation::Impl::readChunks() {
    if (bytes.size() < size_t(RiffHeaderBytes))
        damaged();
    for (size_t at = RiffHeaderBytes; at + ChunkHeaderBytes <= bytes.size();) {
        const char* name = reinterpret_cast<const char*>(bytes.data() + at);
        const size_t size = littleEndian(bytes.data() + at + 4, 4);
        const size_t data = at + ChunkHeaderBytes;
        if (size > bytes.size() - data)
            damaged();
        if (named(name, "VP8X"))
            readExtendedHeader(bytes.data() + data, size);
        else if (named(name, "ANIM") && animated && size >= AnimationHeaderBytes) {
            background = littleEndian(bytes.data() + data, 4);
            loops = int(littleEndian(bytes.data() + data + 4, 2));
        } else if (named(name, "ANMF")) {
            if (!animated || width == 0)
                damaged();
            readFrame(data, size);
        }
        at = data + size + (size & 1);
    }
}

void WebPAnimation::Impl::readExtendedHeader(const uint8_t* data, size_t size) {
    if (size < ExtendedHeaderBytes || width != 0)
        damaged();
    animated = data[0] & AnimationFlag;
    width = int(littleEndian(data + 4, 3) + 1);
    height = int(littleEndian(data + 7, 3) + 1);
    // Decoding keeps two canvases; refuse them before they are allocated.
    checkDecodedSize(width, height, int64_t(width) * height * 2, int64_t(bytes.size()));
}

void WebPAnimation::Impl::readFrame(size_t offset, size_t size) {
    if (size < FrameHeaderBytes || frames.size() >= size_t(MaxAnimationFrames))
        damaged();
    const uint8_t* header = bytes.data() + offset;
    Frame frame;
    frame.offset = offset + FrameHeaderBytes;
    frame.size = size - FrameHeaderBytes;
    frame.left = int(littleEndian(header, 3)) * 2;
    frame.top = int(littleEndian(header + 3, 3)) * 2;
    frame.width = int(littleEndian(header + 6, 3)) + 1;
    frame.height = int(littleEndian(header + 9, 3)) + 1;
    frame.blend = !(header[15] & DoNotBlend);
    frame.disposeToBackground = header[15] & DisposeToBackground;
    // The frame's picture must be as large as the frame says and lie on the canvas.
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data() + frame.offset, frame.size, &features) != VP8_STATUS_OK ||
        features.width != frame.width || features.height != frame.height ||
        frame.left + frame.width > width || frame.top + frame.height > height)
        damaged();
    frame.hasAlpha = features.has_alpha;
    frames.push_back(frame);
    durations.push_back(int(littleEndian(header + 12, 3)));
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

void WebPAnimation::Impl::blendRow(int y, int from, int to) {
    const size_t start = (size_t(y) * size_t(width) + size_t(from)) * 4;
    uint8_t* source = current.data() + start;
    const uint8_t* below = disposed.data() + start;
    for (int x = from; x < to; ++x, source += 4, below += 4) {
        // Premultiplied "over": what the frame leaves uncovered shows the canvas below.
        const int cover = source[3];
        if (cover == 255)
            continue;
        for (int c = 0; c < 4; ++c)
            source[c] = uint8_t(source[c] + ((below[c] * (256 - cover)) >> 8));
    }
}

bool WebPAnimation::Impl::decodeNext() {
    const Frame& frame = frames[size_t(next)];
    const bool key = frame.key == next;
    if (key)
        std::fill(current.begin(), current.end(), 0);
    else
        current = disposed;
    const size_t stride = size_t(width) * 4;
    WebPRGBABuffer& out = config.output.u.RGBA;
    out.rgba = current.data() + size_t(frame.top) * stride + size_t(frame.left) * 4;
    out.stride = int(stride);
    out.size = stride * size_t(frame.height);
    if (WebPDecode(bytes.data() + frame.offset, frame.size, &config) != VP8_STATUS_OK)
        return false;
    // A blended frame shows the canvas below through what it leaves uncovered (nothing where
    // the frame before was cleared away).
    if (!key && frame.blend)
        for (int y = frame.top; y < frame.top + frame.height; ++y)
            blendRow(y, frame.left, frame.left + frame.width);
    disposed = current;
    if (frame.disposeToBackground)
        for (int y = frame.top; y < frame.top + frame.height; ++y)
            std::fill_n(disposed.begin() +
                            std::ptrdiff_t(size_t(y) * stride + size_t(frame.left) * 4),
                        size_t(frame.width) * 4, uint8_t(0));
    ++next;
    return true;
}

WebPAnimation::WebPAnimation(const std::string& path) : WebPAnimation(readWebPFile(path)) {}

WebPAnimation::WebPAnimation(std::vector<uint8_t> bytes) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.bytes = std::move(bytes);
    if (d.bytes.size() < size_t(RiffHeaderBytes) ||
        !named(reinterpret_cast<const char*>(d.bytes.data()), "RIFF") ||
        !named(reinterpret_cast<const char*>(d.bytes.data()) + 8, "WEBP"))
        throw MediaError("The file is not a WebP file");
    d.readChunks();
    if (!d.animated)
        throw MediaError("The WebP file is a still picture");
    if (d.frames.empty())
        throw MediaError("The WebP animation has no frames");
    d.markKeyFrames();
    d.current.assign(size_t(d.width) * size_t(d.height) * 4, 0);
    d.disposed = d.current;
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

bool WebPAnimation::decodeFrame(int index, uint8_t* canvas, int pitch) {
    Impl& d = *impl_;
    if (index < 0 || index >= int(d.frames.size()))
        return false;
    // Going on from the frame held when no clear canvas lies between, else from the clear
    // canvas at or before the frame.
    const int key = d.frames[size_t(index)].key;
    if (index < d.next - 1 || key >= d.next)
        d.next = key;
    while (d.next <= index)
        if (!d.decodeNext()) {
            d.next = 0;
            return false;
        }
    const size_t rowBytes = size_t(d.width) * 4;
    for (int y = 0; y < d.height; ++y)
        std::memcpy(canvas + int64_t(y) * pitch, d.current.data() + size_t(y) * rowBytes, rowBytes);
    return true;
}

} // namespace platform::media
