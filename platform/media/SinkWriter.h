// Writes encoded video and sound into a media file: the container follows the file's
// extension (".mp4", ".m4a", ".mp3", ".wmv", ...). Pictures go in with their exact times, so a
// stream may skip frame slots (variable frame rate); sound goes in as a continuous stream of
// 16-bit interleaved frames and is stamped by its frame count.
//
// A continuous writer keeps its file readable while it writes, so that a process that dies
// loses only what had not reached the disk (see below): MP4-family files are written as
// fragments of at most one second each (empty index up front, each fragment's own index before
// its data), and finalize finishes them in place, in proportion to the samples rather than the
// bytes: the fragments stay where they are, an index of every sample is appended once, and one
// small write hides the fragments' headers inside a single media box, so every reader sees a
// plain MP4 of the same samples. The file is readable at every moment of the finish and no
// second file is made. A continuous writer that dies leaves the fragmented file under its own
// name. Its fragments are written on a thread of the writer's own, so that a slow disk does not
// hold whoever writes the pictures and sound: a fragment is handed over whole and written
// behind, in order, and a write that fails is reported by a later call. At most 64 MB wait for
// the disk; beyond that the calls wait. A dying process loses what had not yet reached the disk:
// the fragment being filled (up to a second) and every fragment waiting for the disk. While the
// disk keeps up that is about a fragment; with a disk slower than the recording the wait fills
// to its 64 MB (a single larger fragment waits alone), all of which a kill loses: at the screen
// track's default 10 Mbit/s, about 54 seconds of picture besides the second being filled.
#pragma once

#include "platform/media/EncoderSettings.h"
#include "platform/media/Sample.h"
#include "platform/media/VideoConverter.h"
#include "platform/system/OpenFolder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::media {

class SinkWriter {
public:
    // How the file stands while it is written.
    enum class Durability {
        AtFinish,   // readable once finalised
        Continuous, // readable up to what reached the disk at any moment
    };

    // The most that a continuous MP4-family file holds back in memory, in 100 ns: one fragment.
    static constexpr int64_t FragmentTicks = 10'000'000;

    // Creates the file. Throws MediaError when no container goes with the extension or the file
    // cannot be created.
    explicit SinkWriter(const std::string& path, Durability durability = Durability::AtFinish);
    // Creates the file `name` in the open folder `folder`, written through a descriptor of the
    // writer's own: the file is made in that very folder whatever its path leads to meanwhile
    // (what stood at the name goes, a link is never followed or written through). Throws as
    // above.
    SinkWriter(const system::OpenFolder& folder, const std::string& name,
               Durability durability = Durability::AtFinish);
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
    // Encodes the picture the stream's last writeVideo of a BGRA picture converted once more,
    // shown from `time` on, without converting it again. Throws MediaError.
    void repeatVideo(int stream, int64_t time);
    // Whether writeVideo takes the decoded picture `sample` for the stream as it is, without a
    // conversion to BGRA: 4:2:0 pictures of its size in a matrix it can re-encode.
    bool takesDecoded(int stream, const Sample& sample) const;
    // Encodes a decoded picture the stream takesDecoded, as writeVideo does a BGRA one.
    void writeVideo(int stream, const Sample& sample, int64_t time);
    // Encodes `frames` sound frames (interleaved 16-bit, the stream's channel count) that follow
    // the ones written before. Throws MediaError.
    void writeAudio(int stream, const int16_t* samples, int frames);

    // A continuous MP4-family file: writes what the streams handed over so far into the file
    // as a fragment at once, rather than when the fragment's second is full, and returns once it
    // is there, so that the long work of a stop (the last sound, the finish) cannot lose it.
    // Nothing for any other file. Throws MediaError when a write failed.
    void cutFragment();
    // A continuous MP4-family file: hands what the streams handed over so far to the file's
    // writes as a fragment at once, without waiting for the disk, so that a stream that hands
    // over no packet for a while (a still screen) does not keep its last ones in memory. Nothing
    // for any other file. Throws MediaError when a write failed.
    void handOverFragment();
    // Returns once every fragment handed over so far is in the file (nothing to wait for in any
    // but a continuous MP4-family file). Throws MediaError when one of their writes failed.
    void waitForWrites();

    // Waits for the fragments' writes, drains the encoders and completes the file, writing at
    // once. Throws MediaError when that fails (a fragment's write included), except for
    // a continuous file that already holds a fragment: one whose last fragment cannot be
    // written keeps the fragments before it, and one whose index cannot be added (a full disk,
    // an error) stays the whole fragmented file. Neither is a failure; finishedInPlace tells.
    // With `endTime` (100 ns), a continuous MP4-family file finished in place ends there: what
    // the streams handed over for later is left out (see InPlaceFinish). Other files keep it all.
    void finalize(std::optional<int64_t> endTime = std::nullopt);
    // Whether finalize gave a continuous MP4-family file its full index.
    bool finishedInPlace() const;

    // Counts every write of a continuous file, its finish included, in this process: a stop
    // that waits for a writer sees it progress.
    static uint64_t writeProgress();
    // Test seam: called before each write of a continuous file's finish (its last fragment, its
    // trailer and its index) with its offset and length; a result other than 0 fails that write
    // with that errno (a slow or full disk).
    enum class FinishStep { LastFragment, Index };
    using FinishWriteCheck = std::function<int(int64_t offset, int64_t bytes, FinishStep step)>;
    static void setFinishWriteCheck(FinishWriteCheck check);
    // Test seam: called on a continuous file's writing thread before each write of its fragments
    // with its offset and length; a result other than 0 fails that write with that errno. The
    // check may wait (a disk that stalls).
    using FragmentWriteCheck = std::function<int(int64_t offset, int64_t bytes)>;
    static void setFragmentWriteCheck(FragmentWriteCheck check);

    // Test seam: called on the encoding thread before each picture a video stream encodes. It
    // may wait (a machine too busy to give the encoder the time it needs).
    static void setPictureEncodeCheck(std::function<void()> check);

    int streamCount() const;
    // Of a continuous MP4-family file, samplesStored counts only the samples of fragments whose
    // writes are done.
    StreamStatistics statistics(int stream) const;
    // The colour encoding a video stream's pictures are converted with and tagged with.
    ColourEncoding colourEncoding(int stream) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::media
