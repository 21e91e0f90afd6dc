// Any bytes as a screen-video file (".tvf"), finished or cut off during a recording. Whatever
// the index and the frame records claim, a file that opens shows each frame's picture the same
// whether it is reached by decoding forward frame after frame or by seeking back to it.
#include "fuzz/ScratchFile.h"
#include "media/UVideoReaderTVC.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int MaxFramesShown = 64;

using Picture = std::vector<std::uint8_t>;

// Each frame's picture in the order given; empty where the frame cannot be decoded.
std::vector<Picture> picturesAt(TVideoReaderTVC& reader, const std::vector<int>& frames) {
    std::vector<Picture> pictures;
    const std::size_t bytes = std::size_t(reader.Width()) * std::size_t(reader.Height()) * 4;
    for (int frame : frames) {
        Picture picture(bytes);
        if (!reader.GetFrame(reader.GetBeginTime(frame), picture.data()))
            picture.clear();
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString name = fuzz::WriteScratchFile("in.tvf", data, size);
    TVideoReaderTVC reader;
    if (name.isEmpty() || !reader.OpenFile(name))
        return 0;
    std::vector<int> forward;
    for (int frame = 1; frame <= reader.NrFrames() && frame <= MaxFramesShown; ++frame)
        forward.push_back(frame);
    const std::vector<Picture> ahead = picturesAt(reader, forward);
    const std::vector<int> backward(forward.rbegin(), forward.rend());
    TVideoReaderTVC again;
    if (!again.OpenFile(name))
        std::abort();
    const std::vector<Picture> back = picturesAt(again, backward);
    for (std::size_t i = 0; i < forward.size(); ++i) {
        const Picture& seen = back[forward.size() - 1 - i];
        if (!ahead[i].empty() && !seen.empty() && ahead[i] != seen)
            std::abort();
    }
    return 0;
}
