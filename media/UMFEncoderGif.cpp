#include "media/UMFEncoderGif.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <thread>

using namespace platform::media;

namespace {

const char* const Comment = "Created with Tavrin";
// The smallest frame written for a slot in which nothing changed.
constexpr int MinimalSide = 16;

enum Disposal { LeaveInPlace = 1, RestoreToBackground = 2 };

} // namespace

int GifColoursForQuality(int quality) {
    return std::clamp((quality - 50) * 224 / 50 + 32, GifMinColours, GifMaxColours);
}

TMFEncoderGIF::TMFEncoderGIF()
    : pending([this](QuantisedFrame& frame) { return WritePieces(frame); },
              [this](const std::exception& error) { return Fail(error); }) {
    FOutputGuid = VideoCodec::Gif;
    FFileNameExt = QStringLiteral(".gif");
    TransparentColor = 0xFF00FF00;
}

TMFEncoderGIF::~TMFEncoderGIF() = default;

int32_t TMFEncoderGIF::StartEncode() {
    IsValid = false;
    pending.Clear();
    encoder.reset();
    if (!FVideo || FVideoFramePS <= 0)
        return Fail(QStringLiteral("a GIF needs a picture size and a frame rate"));
    try {
        encoder = std::make_unique<GifWriter>(FileName().toStdString(), FWidth, FHeight, Comment);
    } catch (const std::exception& error) {
        return Fail(error);
    }
    const size_t pixels = size_t(FWidth) * size_t(FHeight);
    ResetHeld();
    FSampleVideoStart = 0;
    lastdata.assign(pixels * 4, 0);
    datamodificata.assign(pixels, 0);
    lastdatamodificata.assign(pixels, 0);
    IsValid = true;
    return MF_S_OK;
}

TFrameRect TMFEncoderGIF::FindChangedRect(const uint8_t* Frame) {
    // The mask only serves transparency.
    const TChangedBounds b = FindChangedPixels(Frame, lastdata.data(), FWidth, FHeight,
                                               UseTransparency ? datamodificata.data() : nullptr);
    if (b.Empty())
        return TFrameRect{};
    return TFrameRect{b.MinX, b.MinY, b.MaxX + 1, b.MaxY + 1};
}

// The picture is quantised here, while the caller still has it, so that no copy of it is made;
// only the code stream is made on a thread of its own.
int32_t TMFEncoderGIF::QueuePieces(const uint8_t* APixels, const uint8_t* AMask, int64_t delayCs) {
    const size_t offset = size_t(HeldRect.Top) * size_t(FWidth) + size_t(HeldRect.Left);
    GifFramePicture picture;
    picture.left = HeldRect.Left;
    picture.top = HeldRect.Top;
    picture.width = HeldRect.Width();
    picture.height = HeldRect.Height();
    picture.bgra = APixels + offset * 4;
    picture.pitch = FWidth * 4;
    picture.transparent = AMask ? AMask + offset : nullptr;
    picture.transparentPitch = FWidth;
    picture.colours = GifColoursForQuality(FQuality);
    picture.disposal = UseChanges || UseTransparency ? LeaveInPlace : RestoreToBackground;
    std::vector<uint8_t> indexes =
        SpareCopy(size_t(picture.width) * size_t(picture.height), size_t(FWidth) * size_t(FHeight));
    GifIndexedFrame frame;
    try {
        frame = GifWriter::quantiseFrame(picture, indexes);
    } catch (const std::exception& error) {
        KeepSpare(std::move(indexes));
        return Fail(error);
    }
    return pending.Add([frame = std::move(frame), indexes = std::move(indexes), delayCs]() mutable {
        GifWriter::compressFrame(frame, indexes);
        return QuantisedFrame{std::move(frame), delayCs, std::move(indexes)};
    });
}

std::vector<uint8_t> TMFEncoderGIF::SpareCopy(size_t bytes, size_t most) {
    std::vector<uint8_t> copy;
    if (bytes == 0)
        return copy;
    // The smallest that is large enough: the indexes of rectangles of any size.
    auto fits = spare.end();
    for (auto s = spare.begin(); s != spare.end(); ++s)
        if (s->capacity() >= bytes && (fits == spare.end() || s->capacity() < fits->capacity()))
            fits = s;
    if (fits != spare.end()) {
        copy = std::move(*fits);
        spare.erase(fits);
    }
    // Room for the largest rectangle at once, and a size that only grows: however the
    // rectangles vary, a copy is allocated and zeroed once.
    copy.reserve(most);
    if (copy.size() < bytes)
        copy.resize(bytes);
    return copy;
}

// As many copies as frames can be under way: the smallest goes when there are more.
void TMFEncoderGIF::KeepSpare(std::vector<uint8_t>&& copy) {
    if (copy.capacity() == 0)
        return;
    spare.push_back(std::move(copy));
    if (spare.size() > size_t(std::thread::hardware_concurrency()) + 2)
        spare.erase(std::min_element(spare.begin(), spare.end(), [](const auto& a, const auto& b) {
            return a.capacity() < b.capacity();
        }));
}

// A delay beyond what one frame can state is split over copies of the same frame, so a picture
// held for a long time keeps its real length.
int32_t TMFEncoderGIF::WritePieces(QuantisedFrame& quantised) {
    const int64_t delayCs = quantised.DelayCs;
    const int64_t pieces = std::max<int64_t>(1, (delayCs + GifMaxDelayCs - 1) / GifMaxDelayCs);
    for (int64_t piece = 0; piece < pieces; ++piece) {
        quantised.Frame.delayCs = int(delayCs * (piece + 1) / pieces - delayCs * piece / pieces);
        encoder->writeFrame(quantised.Frame);
    }
    KeepSpare(std::move(quantised.Indexes));
    return MF_S_OK;
}

int32_t TMFEncoderGIF::WriteFrame(const uint8_t* APixels, const uint8_t* AMask, int64_t ASlots) {
    if (!IsValid || !APixels || !encoder)
        return MF_S_NOTHING;
    nrframes += ASlots;
    const int64_t delayCs = (nrframes * 1000 / FVideoFramePS - FSampleVideoStart) / 10;
    FSampleVideoStart += delayCs * 10;
    return QueuePieces(APixels, AMask, delayCs);
}

int32_t TMFEncoderGIF::AddVideoFrame(const uint8_t* Frame) {
    if (!IsValid || !Frame)
        return MF_S_NOTHING;
    if (UseVFR)
        return HoldFrame(Frame);
    const size_t bytes = lastdata.size();
    if (first) {
        first = false;
        HeldRect = WholeFrame();
        std::memcpy(lastdata.data(), Frame, bytes);
        return WriteFrame(Frame, nullptr, 1);
    }
    const TFrameRect changed = FindChangedRect(Frame);
    const uint8_t* mask = UseTransparency ? datamodificata.data() : nullptr;
    HeldRect = !UseChanges        ? WholeFrame()
               : !changed.Empty() ? changed
                                  : TFrameRect{0, 0, std::min(MinimalSide, FWidth),
                                               std::min(MinimalSide, FHeight)};
    const int32_t result = WriteFrame(Frame, mask, 1);
    std::memcpy(lastdata.data(), Frame, bytes);
    return result;
}

// The held frame's mask is the one made when it arrived; the mask of the frame that arrives
// next takes its place.
int32_t TMFEncoderGIF::WriteHeldFrame(int64_t Slots) {
    const uint8_t* mask = UseTransparency && nrframes > 0 ? lastdatamodificata.data() : nullptr;
    const int32_t result = WriteFrame(lastdata.data(), mask, Slots);
    if (UseTransparency)
        lastdatamodificata = datamodificata;
    return result;
}

int32_t TMFEncoderGIF::StopEncode() {
    if (!encoder)
        return MF_S_NOTHING;
    int32_t result = WriteLastHeld();
    if (const int32_t written = pending.FinishAll(); result == MF_S_OK)
        result = written;
    const bool empty = encoder->framesWritten() == 0;
    try {
        encoder->close();
    } catch (const std::exception& error) {
        result = Fail(error);
    }
    encoder.reset();
    IsValid = false;
    lastdata.clear();
    datamodificata.clear();
    lastdatamodificata.clear();
    spare.clear();
    return empty ? WithoutFrames(result) : result;
}

uint64_t TMFEncoderGIF::GetVideoCompressedSize() {
    const QFileInfo info(FileName());
    return info.exists() ? uint64_t(info.size()) : 0;
}
