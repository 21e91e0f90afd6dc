// Any bytes as an AVI file for its "idx1" key-frame index: the key frames read are video chunk
// numbers from 1, each named once, in ascending order, and no more than the index has entries.
#include "media/UVideoReaderAVI.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    const std::optional<std::vector<int>> keys = TVideoReaderAVI::ReadKeyFrames(file);
    if (!keys)
        return 0;
    constexpr std::size_t EntryBytes = 16;
    if (keys->size() > size / EntryBytes)
        std::abort();
    int previous = 0;
    for (int key : *keys) {
        if (key <= previous)
            std::abort();
        previous = key;
    }
    return 0;
}
