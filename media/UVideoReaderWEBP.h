// Animated WebP pictures by time: each frame is composed on the picture of the frame before it,
// or on a clear picture.
#pragma once

#include "media/UVideoReaderAnimated.h"
#include "platform/media/WebPAnimation.h"

#include <memory>

class TVideoReaderWEBP : public TVideoReaderAnimated {
public:
    void OpenFile(const QString& fileName, int64_t fileOffset, uint32_t index) override;

    uint32_t FBackColor = 0;
    int FLoopCount = 0;

protected:
    bool DrawFrame(int index, uint8_t* canvas) override;

private:
    std::unique_ptr<platform::media::WebPAnimation> pdecoder;
};
