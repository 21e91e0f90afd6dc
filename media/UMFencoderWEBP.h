// Lossy WebP: a still picture (one VP8 key frame) or an animation whose frames are VP8 key
// frames in ANMF chunks, written in the program's own layout of the RIFF container. With
// changed rectangles only the part of the picture that changed is encoded, and one picture may
// last several frame slots. Frames are encoded on several threads at once and written in order.
#pragma once

#include "media/UMFEncoderHeld.h"
#include "media/UOrderedWork.h"

#include <QFile>
#include <memory>
#include <vector>

class TMFEncoderWEBP : public TMFEncoderHeld {
public:
    TMFEncoderWEBP();
    ~TMFEncoderWEBP() override;

    // 0 when the set size can be encoded.
    int32_t TestEncode() override;
    int32_t StartEncode() override;
    int32_t AddVideoFrame(const uint8_t* Frame) override;
    int32_t AddAudioFrame(const uint8_t*) override { return MF_S_OK; }
    int32_t StopEncode() override;
    uint64_t GetVideoCompressedSize() override { return VideoCompressedSize; }

protected:
    // The `HeldRect` part of the frame, handed over without a copy.
    platform::media::PictureView ConvertFrame(const uint8_t* Source) override;
    // Starts encoding the `HeldRect` part of `Frame` lasting `Slots` slots; writes the oldest
    // frames once as many are being encoded as the machine has threads.
    int32_t WriteVideoSample(const uint8_t* Frame, int Slots) override;

private:
    // An encoded frame with what its chunk header says.
    struct EncodedFrame {
        TFrameRect Rect;
        int64_t DurationMs = 0;
        std::vector<uint8_t> Payload;
    };

    // Even offsets and sides, at least MinSide, inside the canvas.
    TFrameRect FindChangedRect(const uint8_t* Frame) override;
    int32_t WriteHeldFrame(int64_t Slots) override;
    int32_t WriteEncodedFrame(const EncodedFrame& frame);
    int32_t WriteHeader();

    std::unique_ptr<QFile> destFile;
    TOrderedWork<EncodedFrame> pending; // frames being encoded, in the order of the file
    int64_t framesInFile = 0;
    bool frameWriteFailed = false; // a frame could not be written; none after it is
    uint64_t VideoCompressedSize = 0;
};
