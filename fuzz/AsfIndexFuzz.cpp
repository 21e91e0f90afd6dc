// Any bytes as an ASF (".wmv", ".asf") file for its Simple Index key frames, at a whole and at a
// fractional frame rate: the key frames read are frame numbers from 1 that never go back.
#include "media/UVideoReaderWMV.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const platform::media::Rational rate :
         {platform::media::Rational{30, 1}, platform::media::Rational{30000, 1001}}) {
        QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        const std::optional<std::vector<int>> keys = TVideoReaderWMV::ReadKeyFrames(file, rate);
        if (!keys)
            return 0;
        int previous = 1;
        for (int key : *keys) {
            if (key < previous)
                std::abort();
            previous = key;
        }
    }
    return 0;
}
