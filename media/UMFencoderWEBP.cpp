#include "media/UMFencoderWEBP.h"

#include "media/ULittleEndianWriter.h"
#include "platform/media/WebPFrameEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace platform::media;

namespace {

// Smallest side of a changed rectangle: tiny pictures cost the encoder more than they save.
constexpr int MinSide = 34;
// The largest frame duration the ANMF field holds (milliseconds).
constexpr int64_t MaxDurationMs = 0xFFFFFF;
constexpr uint8_t AnimationFlag = 0x02;
constexpr uint8_t DoNotBlend = 0x02;

// Moves an interval [start, start + size) inside [0, limit) and its start onto an even
// position, growing it by one when that uncovers its last element.
void clampEven(int& start, int& size, int limit) {
    size = std::min(size, limit);
    if (start + size > limit)
        start = limit - size;
    if (start % 2 != 0) {
        --start;
        size = std::min(size + 1, limit - start);
    }
}

// An odd start moves one back and the end one on; odd sizes grow to even; small ones to MinSide.
void alignEdge(int& start, int& size) {
    if (start % 2 != 0) {
        --start;
        size += 2;
    }
    if (size % 2 != 0)
        ++size;
    size = std::max(size, MinSide);
}

} // namespace

TMFEncoderWEBP::TMFEncoderWEBP()
    : pending([this](EncodedFrame& frame) { return WriteEncodedFrame(frame); },
              [this](const std::exception& error) { return Fail(error); }) {
    FInputGuid = PixelFormat::Bgra;
    FOutputGuid = VideoCodec::Vp8;
    FFileNameExt = QStringLiteral(".webp");
}

TMFEncoderWEBP::~TMFEncoderWEBP() = default;

PictureView TMFEncoderWEBP::ConvertFrame(const uint8_t* Source) {
    PictureView view;
    view.format = PixelFormat::Bgra;
    view.width = HeldRect.Width();
    view.height = HeldRect.Height();
    view.planes[0] = Source + (size_t(HeldRect.Top) * size_t(FWidth) + size_t(HeldRect.Left)) * 4;
    view.pitches[0] = FWidth * 4;
    return view;
}

int32_t TMFEncoderWEBP::TestEncode() {
    // Every frame lies inside the canvas: a canvas that can be encoded whole is the test.
    const std::string problem = webPFrameSizeProblem(FWidth, FHeight);
    return problem.empty() ? MF_S_OK : Fail(QString::fromStdString(problem));
}

int32_t TMFEncoderWEBP::WriteHeader() {
    TLittleEndianWriter header;
    header.Tag("RIFF");
    header.U32(0); // completed by StopEncode
    header.Tag("WEBP");
    if (Animation) {
        header.Tag("VP8X");
        header.U32(10);
        header.U32(AnimationFlag);
        header.U24(uint32_t(FWidth - 1));
        header.U24(uint32_t(FHeight - 1));
        header.Tag("ANIM");
        header.U32(6);
        header.U32(0); // background colour
        header.U16(0); // loop count: for ever
    }
    if (!WriteWhole(*destFile, header.Data()))
        return Fail(QStringLiteral("cannot write the WebP header: ") + destFile->errorString());
    return MF_S_OK;
}

int32_t TMFEncoderWEBP::StartEncode() {
    IsValid = false;
    destFile.reset();
    if (!FVideo || FVideoFramePS <= 0)
        return Fail(QStringLiteral("a WebP picture needs a picture size and a frame rate"));
    if (const int32_t result = TestEncode(); result != MF_S_OK)
        return result;
    pending.Clear();
    destFile = std::make_unique<QFile>();
    if (!OpenOwnOutput(*destFile)) {
        const int32_t result = Fail(destFile->errorString());
        destFile.reset();
        return result;
    }
    if (const int32_t result = WriteHeader(); result != MF_S_OK) {
        destFile.reset();
        RemoveOutput();
        return result;
    }
    FSampleVideoStart = 0;
    FSampleVideoDuration = SlotTime(1, FVideoFramePS);
    ResetHeld();
    framesInFile = 0;
    frameWriteFailed = false;
    VideoCompressedSize = 0;
    lastdata.assign(size_t(FWidth) * size_t(FHeight) * 4, 0);
    IsValid = true;
    return MF_S_OK;
}

TFrameRect TMFEncoderWEBP::FindChangedRect(const uint8_t* Frame) {
    const TChangedBounds b = FindChangedPixels(Frame, lastdata.data(), FWidth, FHeight);
    if (b.Empty())
        return TFrameRect{};
    int left = b.MinX, top = b.MinY, width = b.MaxX - b.MinX + 1, height = b.MaxY - b.MinY + 1;
    alignEdge(left, width);
    alignEdge(top, height);
    // The frame offsets are stored halved: keep them even and the rectangle inside the canvas.
    clampEven(left, width, FWidth);
    clampEven(top, height, FHeight);
    return TFrameRect{left, top, left + width, top + height};
}

int32_t TMFEncoderWEBP::WriteVideoSample(const uint8_t* Frame, int Slots) {
    if (!Animation && (framesInFile > 0 || !pending.Empty()))
        return Fail(QStringLiteral("a still WebP picture holds one frame"));
    nrframes += Slots;
    EncodedFrame frame;
    frame.Rect = HeldRect;
    if (Animation) {
        frame.DurationMs = nrframes * 1000 / FVideoFramePS - FSampleVideoStart;
        if (frame.DurationMs > MaxDurationMs)
            return Fail(QStringLiteral("a WebP frame lasts at most 16777 seconds"));
        FSampleVideoStart += frame.DurationMs;
    }
    // The encoding thread gets its own copy: the held frame changes before it finishes.
    const PictureView view = ConvertFrame(Frame);
    const size_t rowBytes = size_t(view.width) * 4;
    std::vector<uint8_t> pixels(rowBytes * size_t(view.height));
    for (int y = 0; y < view.height; ++y)
        std::memcpy(&pixels[size_t(y) * rowBytes], view.planes[0] + size_t(y) * size_t(FWidth) * 4,
                    rowBytes);
    return pending.Add([frame, pixels = std::move(pixels), quality = FQuality]() mutable {
        frame.Payload =
            encodeWebPFrame(PictureView::contiguous(PixelFormat::Bgra, frame.Rect.Width(),
                                                    frame.Rect.Height(), pixels.data()),
                            quality);
        return frame;
    });
}

int32_t TMFEncoderWEBP::WriteEncodedFrame(const EncodedFrame& frame) {
    const std::vector<uint8_t>& payload = frame.Payload;
    const uint32_t length = uint32_t(payload.size());
    const bool odd = length % 2 != 0;
    TLittleEndianWriter chunk;
    if (Animation) {
        chunk.Tag("ANMF");
        chunk.U32(length + 24 + (odd ? 1 : 0));
        chunk.U24(uint32_t(frame.Rect.Left / 2));
        chunk.U24(uint32_t(frame.Rect.Top / 2));
        chunk.U24(uint32_t(frame.Rect.Width() - 1));
        chunk.U24(uint32_t(frame.Rect.Height() - 1));
        chunk.U24(uint32_t(frame.DurationMs));
        chunk.U8(DoNotBlend);
    }
    chunk.Tag("VP8 ");
    chunk.U32(length);
    chunk.Bytes(payload.data(), length);
    if (odd)
        chunk.U8(0);
    // After a frame that could not be written no later one is: the file keeps the frames
    // before it, whole, and no gap.
    if (frameWriteFailed)
        return E_MF_ENCODER;
    const qint64 start = destFile->pos();
    if (!WriteWhole(*destFile, chunk.Data())) {
        frameWriteFailed = true;
        const int32_t result =
            Fail(QStringLiteral("cannot write a WebP frame: ") + destFile->errorString());
        // What went in of the frame is cut off again: a cut chunk would spoil the whole file.
        destFile->resize(start);
        destFile->seek(start);
        return result;
    }
    VideoCompressedSize += length;
    ++framesInFile;
    return MF_S_OK;
}

int32_t TMFEncoderWEBP::AddVideoFrame(const uint8_t* Frame) {
    if (!IsValid || !Frame)
        return MF_S_NOTHING;
    if (UseChanges)
        UseVFR = true;
    if (UseVFR)
        return HoldFrame(Frame);
    HeldRect = WholeFrame();
    return WriteVideoSample(Frame, 1);
}

int32_t TMFEncoderWEBP::WriteHeldFrame(int64_t Slots) {
    return WriteVideoSample(lastdata.data(), int(Slots));
}

int32_t TMFEncoderWEBP::StopEncode() {
    if (!destFile)
        return MF_S_NOTHING;
    int32_t result = WriteLastHeld();
    if (const int32_t written = pending.FinishAll(); result == MF_S_OK)
        result = written;
    IsValid = false;
    lastdata.clear();
    if (framesInFile == 0) {
        destFile.reset();
        return WithoutFrames(result);
    }
    TLittleEndianWriter size;
    size.U32(uint32_t(destFile->size() - 8));
    if (!destFile->seek(4) || !WriteWhole(*destFile, size.Data()))
        result = Fail(QStringLiteral("cannot complete the WebP file: ") + destFile->errorString());
    destFile->close();
    destFile.reset();
    return result;
}
