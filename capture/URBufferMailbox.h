#pragma once
// The mailbox through which the screen worker hands its pictures to the live video recorder
// in video mode. The live recorder implements it.

#include "platform/render/Blend.h"

#include <cstdint>
#include <memory>
#include <vector>

class TRBufferMailbox {
public:
    virtual ~TRBufferMailbox() = default;
    // Copies one BGRA picture (top row first, `stride` bytes per row) of the capture size under
    // the mailbox's lock before it returns; the caller may overwrite the picture at once.
    virtual void SetScreenData(const uint8_t* picture, int width, int height, int stride) = 0;
    // Hands over a picture without a copy: it stays unchanged while the mailbox or its reader
    // holds it. Its alpha bytes are undefined; the reader makes the pixels opaque where it
    // reads them. A mailbox that keeps only copies gets an opaque copy by SetScreenData.
    virtual void SetScreenPicture(std::shared_ptr<const uint8_t> picture, int width, int height,
                                  int stride) {
        if (!picture || width <= 0 || height <= 0)
            return;
        std::vector<uint8_t> opaque(std::size_t(width) * 4 * std::size_t(height));
        for (int y = 0; y < height; ++y)
            platform::render::copyOpaque(
                reinterpret_cast<uint32_t*>(opaque.data() +
                                            std::size_t(y) * std::size_t(width) * 4),
                reinterpret_cast<const uint32_t*>(picture.get() +
                                                  std::size_t(y) * std::size_t(stride)),
                std::size_t(width));
        SetScreenData(opaque.data(), width, height, width * 4);
    }
};
