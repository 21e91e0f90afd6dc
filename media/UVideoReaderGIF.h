// Animated GIF pictures by time. Frames are drawn over each other in order; a frame that
// follows one with restore-to-background disposal, or that covers the whole screen without a
// transparent colour, is a key frame, from which the picture is rebuilt after a clear. A seek
// draws on from the nearest of: the picture held, a composed picture kept on the way
// (ComposedCheckpoints), a frame seen to draw the whole screen opaque, the key frame.
#pragma once

#include "media/UVideoReaderAnimated.h"
#include "platform/media/ComposedCheckpoints.h"
#include "platform/media/GifAnimation.h"

#include <memory>
#include <optional>

class TVideoReaderGIF : public TVideoReaderAnimated {
public:
    void OpenFile(const QString& fileName, int64_t fileOffset, uint32_t index) override;

protected:
    void Compose(int index) override;

private:
    std::unique_ptr<platform::media::GifAnimation> pdecoder;
    std::optional<platform::media::ComposedCheckpoints> FCheckpoints;
};
