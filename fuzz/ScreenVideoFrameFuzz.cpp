// Any bytes as a run of screen-video frame records, each led by its own size, decoded into a
// picture of the first record's size. The decoder refuses a damaged record or decodes it, and
// its row tasks on the thread pool make the same picture as one thread does.
#include "media/UVideoDecoder.h"
#include "media/UVideoFormatTVC.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The file reader refuses to size the decoder for a picture its first frame is too short for;
// records of a few kilobytes hold pictures of this size at most.
constexpr std::int64_t MaxPixels = 256 * 256;
constexpr int MaxRecords = 8;

struct Record {
    const std::uint8_t* data;
    std::size_t size;
};

// Records as their size fields cut them; the last one takes the rest when its size is wrong.
std::vector<Record> recordsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<Record> records;
    while (size >= kFrameHeaderBytes && int(records.size()) < MaxRecords) {
        const std::int64_t stated = ReadLE<std::int32_t>(data);
        const std::size_t length =
            stated >= kFrameHeaderBytes && std::size_t(stated) <= size ? std::size_t(stated) : size;
        records.push_back({data, length});
        data += length;
        size -= length;
    }
    return records;
}

std::vector<std::uint8_t> decode(const std::vector<Record>& records, bool multiThread) {
    TVideoDecoder decoder;
    decoder.MultiThread = multiThread;
    if (!decoder.StartDecode(records.front().data, records.front().size))
        return {};
    std::vector<std::uint8_t> picture(std::size_t(decoder.Width()) * decoder.Height() * 4);
    for (const Record& record : records)
        if (decoder.DecodeToCoef(record.data, record.size)) {
            decoder.DecodeToArgb();
            decoder.GetArgb(picture.data());
        }
    decoder.StopDecode();
    return picture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Record> records = recordsOf(data, size);
    if (records.empty())
        return 0;
    const std::int64_t width = ReadLE<std::int32_t>(data + kFrameWidthOffset);
    const std::int64_t height = ReadLE<std::int32_t>(data + kFrameHeightOffset);
    if (width * height > MaxPixels)
        return 0;
    if (decode(records, false) != decode(records, true))
        std::abort();
    return 0;
}
