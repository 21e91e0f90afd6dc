// Moving the index of an MP4 file to its front, beside the cp command line copying the same
// file: the rewrite reads and writes every byte once, so it should take about as long as a
// copy. Both start from the same fresh copy of the file and replace it, so both pay for
// dropping the old blocks and for the write-back the file system starts when a file's whole
// content is replaced (ext4 does on rename over a file and on close after truncation). The
// file holds TAVRIN_BENCH_FASTSTART_MB megabytes of media data (1024 by default) and
// an index of two tracks with one chunk per 64 KiB.
// The same rewrite also runs beside `ffmpeg -c copy -movflags +faststart` on a real MP4 of
// about that size (a short H.264 clip with sound, repeated by ffmpeg without re-encoding),
// since ffmpeg needs real sample tables to remux.
#include "export/URFastStartMP4.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>
#include <unistd.h>

namespace {

std::string BE32(uint64_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string Box(const std::string& type, const std::string& payload) {
    return BE32(payload.size() + 8) + type + payload;
}

std::string Track(uint64_t firstChunk, uint64_t mediaBytes) {
    std::string table = BE32(0) + BE32(mediaBytes / 65536);
    for (uint64_t at = 0; at + 65536 <= mediaBytes; at += 65536)
        table += BE32(firstChunk + at);
    return Box("trak", Box("mdia", Box("minf", Box("stbl", Box("stco", table)))));
}

struct Source {
    Source() {
        const qint64 megabytes = qEnvironmentVariableIntValue("TAVRIN_BENCH_FASTSTART_MB");
        mediaBytes = uint64_t(megabytes > 0 ? megabytes : 1024) << 20;
        const std::string ftyp = Box("ftyp", "isom" + BE32(0x200) + "isomavc1");
        const uint64_t firstChunk = ftyp.size() + 8;
        QFile file(master());
        file.open(QIODevice::WriteOnly);
        file.write(ftyp.data(), qint64(ftyp.size()));
        file.write(QByteArray::fromStdString(BE32(mediaBytes + 8) + "mdat"));
        QByteArray block(1 << 20, '\x5a');
        for (uint64_t written = 0; written < mediaBytes; written += uint64_t(block.size()))
            file.write(block);
        const std::string moov =
            Box("moov", Track(firstChunk, mediaBytes) + Track(firstChunk + 32768, mediaBytes));
        file.write(moov.data(), qint64(moov.size()));
        // Written back now, not during whichever run comes first.
        file.flush();
        ::fdatasync(file.handle());
        bytes = qint64(file.size());
    }
    QString master() const { return dir.filePath("master.mp4"); }
    QString copy() const { return dir.filePath("video.mp4"); }
    // A fresh copy of the file with its index at the end.
    void reset() const {
        QFile::remove(copy());
        QFile::copy(master(), copy());
    }

    QTemporaryDir dir;
    uint64_t mediaBytes = 0;
    qint64 bytes = 0;
};

Source& source() {
    static Source prepared;
    return prepared;
}

bool RunFfmpeg(const QStringList& arguments) {
    return QProcess::execute("ffmpeg", QStringList{"-v", "error", "-y"} + arguments) == 0;
}

// An MP4 as ffmpeg writes it, index last: a 10 s clip of 1280 x 720 at 30 fps with AAC sound,
// repeated until the file is about as big as the synthetic one.
struct RealSource {
    RealSource() {
        const QString clip = dir.filePath("clip.mp4");
        made = RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10", "-f",
                          "lavfi", "-i", "sine=frequency=440:duration=10", "-c:v", "libx264",
                          "-preset", "ultrafast", "-qp", "0", "-c:a", "aac", clip});
        const qint64 clipBytes = QFile(clip).size();
        const qint64 loops = clipBytes > 0 ? source().bytes / clipBytes : 0;
        made = made && RunFfmpeg({"-stream_loop", QString::number(loops), "-i", clip, "-map", "0",
                                  "-c", "copy", master()});
        QFile file(master());
        if (file.open(QIODevice::ReadWrite))
            ::fdatasync(file.handle());
        bytes = file.size();
    }
    QString master() const { return dir.filePath("master.mp4"); }
    QString copy() const { return dir.filePath("video.mp4"); }
    QString remuxed() const { return dir.filePath("remuxed.mp4"); }
    void reset() const {
        QFile::remove(copy());
        QFile::remove(remuxed());
        QFile::copy(master(), copy());
    }

    QTemporaryDir dir;
    bool made = false;
    qint64 bytes = 0;
};

RealSource& realSource() {
    static RealSource prepared;
    return prepared;
}

// Whether the file's second box is the index.
bool IndexFirst(const QString& file) {
    QFile result(file);
    if (!result.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = result.read(8);
    const qint64 first = qint64(uint8_t(head[0])) << 24 | qint64(uint8_t(head[1])) << 16 |
                         qint64(uint8_t(head[2])) << 8 | qint64(uint8_t(head[3]));
    result.seek(first + 4);
    return result.read(4) == "moov";
}

// Our rewrite of a fresh copy of `prepared`'s file in every iteration.
template <class Prepared> void RewriteCopies(benchmark::State& state, Prepared& prepared) {
    for (auto _ : state) {
        state.PauseTiming();
        prepared.reset();
        state.ResumeTiming();
        FastStartMP4(prepared.dir.path() + '/', "video.mp4");
    }
    if (!IndexFirst(prepared.copy()))
        state.SkipWithError("the index was not moved");
    state.SetBytesProcessed(state.iterations() * prepared.bytes);
}

void FastStartMP4Rewrite(benchmark::State& state) {
    RewriteCopies(state, source());
}

void FastStartMP4RealFile(benchmark::State& state) {
    if (!realSource().made)
        return state.SkipWithError("ffmpeg could not make the file");
    RewriteCopies(state, realSource());
}

// ffmpeg writes a new file and leaves the original; its second pass moves the data up.
void FfmpegFastStartCopy(benchmark::State& state) {
    RealSource& prepared = realSource();
    if (!prepared.made)
        return state.SkipWithError("ffmpeg could not make the file");
    for (auto _ : state) {
        state.PauseTiming();
        prepared.reset();
        state.ResumeTiming();
        if (!RunFfmpeg({"-i", prepared.copy(), "-map", "0", "-c", "copy", "-movflags", "+faststart",
                        prepared.remuxed()}))
            state.SkipWithError("ffmpeg failed");
    }
    if (!IndexFirst(prepared.remuxed()))
        state.SkipWithError("ffmpeg did not move the index");
    state.SetBytesProcessed(state.iterations() * prepared.bytes);
}

void CpCommandLineCopy(benchmark::State& state) {
    Source& prepared = source();
    for (auto _ : state) {
        state.PauseTiming();
        prepared.reset();
        state.ResumeTiming();
        if (QProcess::execute("cp", {prepared.master(), prepared.copy()}) != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * prepared.bytes);
}

} // namespace

BENCHMARK(FastStartMP4Rewrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(CpCommandLineCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(FastStartMP4RealFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(FfmpegFastStartCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
