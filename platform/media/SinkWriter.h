// Writes encoded video and sound into a media file: the container follows the file's
// extension (".mp4", ".m4a", ".mp3", ".wmv", ...). Pictures go in with their exact times, so a
// stream may skip frame slots (variable frame rate); sound goes in as a continuous stream of
// 16-bit interleaved frames and is stamped by its frame count.
//
// A continuous writer keeps its file readable while it writes, so that a process that dies
// loses at most about the last second: MP4-family files are written as fragments of at most
// one second each (empty index up front, each fragment's own index before its data), and
// finalize rewrites them, without decoding, into the plain layout a file written all at once
// has. A continuous writer that dies leaves the fragmented file under the file's own name.
#pragma once

#include "platform/media/EncoderSettings.h"
#include "platform/media/Sample.h"
#include "platform/media/VideoConverter.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::media {

class SinkWriter {
public:
    // How the file stands while it is written.
    enum class Durability {
        AtFinish,   // readable once finalised
        Continuous, // readable up to about its last second at any moment
    };

    // The most that a continuous MP4-family file holds back in memory, in 100 ns: one fragment.
    static constexpr int64_t FragmentTicks = 10'000'000;

    // Creates the file. Throws MediaError when no container goes with the extension or the file
    // cannot be created.
    explicit SinkWriter(const std::string& path, Durability durability = Durability::AtFinish);
    // Closes the file; a writer that was not finalised leaves an unfinished file behind.
    ~SinkWriter();
    SinkWriter(const SinkWriter&) = delete;
    SinkWriter& operator=(const SinkWriter&) = delete;

    // Opens an encoder for a new stream and returns the stream's index. Only before
    // beginWriting. Throws MediaError when the encoder is absent or refuses the settings.
    int addVideoStream(const VideoEncoderSettings& settings);
    int addAudioStream(const AudioEncoderSettings& settings);

    // Writes the container's header; throws MediaError when the container refuses the streams.
    void beginWriting();

    // Encodes a picture of the stream's size shown from `time` (100 ns) on; times must rise.
    // BGRA pictures are converted with the stream's colour encoding. Throws MediaError.
    void writeVideo(int stream, const PictureView& picture, int64_t time);
    // Whether writeVideo takes the decoded picture `sample` for the stream as it is, without a
    // conversion to BGRA: 4:2:0 pictures of its size in a matrix it can re-encode.
    bool takesDecoded(int stream, const Sample& sample) const;
    // Encodes a decoded picture the stream takesDecoded, as writeVideo does a BGRA one.
    void writeVideo(int stream, const Sample& sample, int64_t time);
    // Encodes `frames` sound frames (interleaved 16-bit, the stream's channel count) that follow
    // the ones written before. Throws MediaError.
    void writeAudio(int stream, const int16_t* samples, int frames);

    // Drains the encoders and completes the file. Throws MediaError when that fails; a
    // continuous writer's fragmented file is then still there and readable.
    void finalize();

    int streamCount() const;
    StreamStatistics statistics(int stream) const;
    // The colour encoding a video stream's pictures are converted with and tagged with.
    ColourEncoding colourEncoding(int stream) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::media
