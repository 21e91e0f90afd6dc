/*
 * Asks FFmpeg by name which codecs and containers it holds, and turns each absent one into text
 * that names a package to install. The probe walks two tables whose rows carry their own lookup
 * function, so a further component is one more row. Apart from that, a per-thread counter tracks
 * start and stop brackets, and the first start in the process also sets FFmpeg's log level.
 */
#include "platform/media/MediaPlatform.h"

#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace platform::media {

namespace {

// Each thread has its own count, so a bracket on one thread does not show in isThreadStarted on
// another, and no lock is needed.
thread_local int threadDepth = 0;

struct Component {
    const char* kind;
    const char* name;
    bool (*present)(std::string_view);
};

// Decoding any file the editor imports needs these; writing MP4 and M4A needs the encoders.
const Component requiredComponents[] = {
    {"decoder", "h264", hasDecoder},       {"decoder", "aac", hasDecoder},
    {"encoder", "libx264", hasEncoder},    {"encoder", "aac", hasEncoder},
    {"encoder", "libmp3lame", hasEncoder}, {"muxer", "mp4", hasMuxer},
    {"muxer", "ipod", hasMuxer},           {"demuxer", "mov", hasDemuxer},
};

// Each of these enables one export format or one kind of imported media.
const Component optionalComponents[] = {
    {"decoder", "hevc", hasDecoder},     {"decoder", "vp8", hasDecoder},
    {"decoder", "vp9", hasDecoder},      {"decoder", "wmv3", hasDecoder},
    {"encoder", "libx265", hasEncoder},  {"encoder", "libvpx", hasEncoder},
    {"encoder", "wmv2", hasEncoder},     {"encoder", "wmav2", hasEncoder},
    {"muxer", "asf", hasMuxer},          {"muxer", "mp3", hasMuxer},
    {"demuxer", "matroska", hasDemuxer}, {"demuxer", "avi", hasDemuxer},
    {"demuxer", "asf", hasDemuxer},
};

// The FFmpeg lookups take a C string, but a string_view need not end in a null byte, so the name
// is copied first.
std::string key(std::string_view name) {
    return std::string(name);
}

// The Debian package of the library that holds the component, for the user to install.
std::string package(const Component& c) {
    const std::string_view kind = c.kind;
    // Codecs come from libavcodec, and muxers and demuxers from libavformat. The number is the
    // major version of the headers compiled against: major 60 gives libavcodec60.
    if (kind == "decoder" || kind == "encoder")
        return "libavcodec" + std::to_string(LIBAVCODEC_VERSION_MAJOR);
    return "libavformat" + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
}

std::string describe(const Component& c) {
    return std::string(c.kind) + " " + c.name + " (package " + package(c) + ")";
}

} // namespace

bool hasDecoder(std::string_view name) {
    return avcodec_find_decoder_by_name(key(name).c_str()) != nullptr;
}

bool hasEncoder(std::string_view name) {
    return avcodec_find_encoder_by_name(key(name).c_str()) != nullptr;
}

bool hasMuxer(std::string_view name) {
    return av_guess_format(key(name).c_str(), nullptr, nullptr) != nullptr;
}

bool hasDemuxer(std::string_view name) {
    return av_find_input_format(key(name).c_str()) != nullptr;
}

Availability probe() {
    Availability result;
    for (const Component& c : requiredComponents)
        if (!c.present(c.name))
            result.missing.push_back(describe(c));
    for (const Component& c : optionalComponents)
        if (!c.present(c.name))
            result.missingOptional.push_back(describe(c));
    // Only the required list decides this; absent optional components are reported but leave it
    // true.
    result.available = result.missing.empty();
    return result;
}

void initialiseLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

void startupThread() {
    initialiseLibraries();
    ++threadDepth;
}

void shutdownThread() {
    // A stop without a start leaves the count at zero; a negative count would make the next start
    // go unseen by isThreadStarted.
    if (threadDepth > 0)
        --threadDepth;
}

bool isThreadStarted() {
    return threadDepth > 0;
}

} // namespace platform::media
