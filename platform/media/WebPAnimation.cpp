#include "platform/media/WebPAnimation.h"

#include "platform/media/MediaType.h"
#include "platform/system/BoundedRead.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <webp/demux.h>

namespace platform::media {

namespace {

constexpr qint64 RiffHeaderBytes = 12;
constexpr qint64 ChunkHeaderBytes = 8;

qint64 littleEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    return qint64(b[0]) | qint64(b[1]) << 8 | qint64(b[2]) << 16 | qint64(b[3]) << 24;
}

// A chunk is named by four printable characters; the zeros of a hole in a file name none.
bool isChunkName(const char* name) {
    return std::all_of(name, name + 4, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// How many bytes of `file` the WebP in it holds, judged by its header and its list of chunks
// (a few bytes each) before its data is read: a file that says it is larger than it is, or
// whose chunks run into bytes that are not a chunk, is refused without being read. A RIFF file
// states its size in 32 bits, so no WebP asks for more than 4 GB.
qint64 webPFileBytes(QFile& file) {
    char header[RiffHeaderBytes];
    if (file.read(header, RiffHeaderBytes) != RiffHeaderBytes ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WEBP", 4) != 0)
        throw MediaError("The file is not a WebP file");
    const qint64 bytes = littleEndian32(header + 4) + 8;
    if (bytes > file.size())
        throw MediaError("The WebP file is cut short: it says it holds " + std::to_string(bytes) +
                         " bytes, the file has " + std::to_string(file.size()));
    for (qint64 at = RiffHeaderBytes; at + ChunkHeaderBytes <= bytes;) {
        char chunk[ChunkHeaderBytes];
        if (!file.seek(at) || file.read(chunk, ChunkHeaderBytes) != ChunkHeaderBytes ||
            !isChunkName(chunk))
            throw MediaError("The WebP file is damaged: there is no chunk at byte " +
                             std::to_string(at));
        // Chunks are padded to an even length.
        at += ChunkHeaderBytes + ((littleEndian32(chunk + 4) + 1) & ~qint64(1));
    }
    return bytes;
}

} // namespace

std::vector<uint8_t> readWebPFile(const std::string& path) {
    QFile file;
    QString why;
    if (!system::openRegularFile(file, QFile::decodeName(path.c_str()),
                                 system::LinkAtRead::Followed, &why))
        throw MediaError("Cannot open the WebP file: " + why.toStdString());
    std::vector<uint8_t> bytes(size_t(webPFileBytes(file)));
    if (!file.seek(0) || file.read(reinterpret_cast<char*>(bytes.data()), qint64(bytes.size())) !=
                             qint64(bytes.size()))
        throw MediaError("Cannot read the WebP file: " + file.errorString().toStdString());
    return bytes;
}

struct WebPAnimation::Impl {
    std::vector<uint8_t> bytes;
    WebPAnimDecoder* decoder = nullptr;
    WebPAnimInfo info{};
    std::vector<int> durations;
    int next = 0; // the frame the decoder gives next

    ~Impl() { WebPAnimDecoderDelete(decoder); }
};

WebPAnimation::WebPAnimation(const std::string& path) : WebPAnimation(readWebPFile(path)) {}

WebPAnimation::WebPAnimation(std::vector<uint8_t> bytes) : impl_(std::make_unique<Impl>()) {
    impl_->bytes = std::move(bytes);
    const WebPData data{impl_->bytes.data(), impl_->bytes.size()};
    const std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demuxer(WebPDemux(&data),
                                                                       WebPDemuxDelete);
    if (!demuxer)
        throw MediaError("The WebP file is damaged");
    const bool animated = WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG;
    const int canvasWidth = int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH));
    const int canvasHeight = int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT));
    // The decoder keeps two canvases; refuse them before they are allocated.
    checkDecodedSize(canvasWidth, canvasHeight, int64_t(canvasWidth) * canvasHeight * 2,
                     int64_t(data.size));
    WebPIterator frame;
    if (animated && WebPDemuxGetFrame(demuxer.get(), 1, &frame)) {
        do
            impl_->durations.push_back(frame.duration);
        while (WebPDemuxNextFrame(&frame));
        WebPDemuxReleaseIterator(&frame);
    }
    if (!animated)
        throw MediaError("The WebP file is a still picture");
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_bgrA;
    options.use_threads = 1;
    impl_->decoder = WebPAnimDecoderNew(&data, &options);
    if (!impl_->decoder || !WebPAnimDecoderGetInfo(impl_->decoder, &impl_->info))
        throw MediaError("The WebP animation cannot be decoded");
    // The demuxer and the decoder read the same chunks; keep to the frames both know.
    if (impl_->durations.size() > impl_->info.frame_count)
        impl_->durations.resize(impl_->info.frame_count);
    if (impl_->durations.empty())
        throw MediaError("The WebP animation has no frames");
}

WebPAnimation::~WebPAnimation() = default;

int WebPAnimation::width() const {
    return int(impl_->info.canvas_width);
}

int WebPAnimation::height() const {
    return int(impl_->info.canvas_height);
}

uint32_t WebPAnimation::backgroundColour() const {
    return impl_->info.bgcolor;
}

int WebPAnimation::loopCount() const {
    return int(impl_->info.loop_count);
}

const std::vector<int>& WebPAnimation::durations() const {
    return impl_->durations;
}

bool WebPAnimation::decodeFrame(int index, uint8_t* canvas, int pitch) {
    if (index < 0 || index >= int(impl_->durations.size()))
        return false;
    if (index < impl_->next) {
        WebPAnimDecoderReset(impl_->decoder);
        impl_->next = 0;
    }
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    while (impl_->next <= index) {
        if (!WebPAnimDecoderGetNext(impl_->decoder, &pixels, &timestamp))
            return false;
        ++impl_->next;
    }
    const size_t rowBytes = size_t(width()) * 4;
    for (int y = 0; y < height(); ++y)
        std::memcpy(canvas + int64_t(y) * pitch, pixels + y * rowBytes, rowBytes);
    return true;
}

} // namespace platform::media
