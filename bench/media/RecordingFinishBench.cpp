// The end of a recording: the fragmented MP4 written while recording given its full index in
// place, beside the ffmpeg command line copying the same file's packets into a plain MP4
// (`ffmpeg -c copy`), which reads and writes every byte. The finish reads the fragments'
// headers only and appends one index, so it should grow with the samples, not the bytes.
//
// Three inputs, each finished by both:
// - Clip: a 10 s clip of 1280 x 720 at 30 fps and 8 Mbit/s (a recording's rate) with AAC
//   sound, repeated by ffmpeg without re-encoding into fragments of a second,
//   TAVRIN_BENCH_FINISH_MB megabytes (512 by default);
// - FourGigabytes: a picture track of 4.2 GB in fragments of 30 samples of 140 KB (sparse);
// - MillionSamples: a picture track of 10^6 samples of 1 KB in fragments of 30 (sparse).
#include "platform/media/InPlaceFinish.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using platform::media::detail::NotedStream;

bool RunFfmpeg(const QStringList& arguments) {
    return QProcess::execute("ffmpeg", QStringList{"-v", "error", "-y"} + arguments) == 0;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void putType(std::vector<uint8_t>& out, const char* type) {
    out.insert(out.end(), type, type + 4);
}

// A fragmented file and what its writer would have noted of its packets; the finish is undone
// between runs (the file cut back and its front index's header restored).
struct Source {
    QTemporaryDir dir;
    std::string path;
    std::vector<NotedStream> streams;
    int64_t end = 0;
    int64_t frontStart = 0;
    uint8_t frontHeader[16] = {};
    bool made = false;

    QString name() const { return QString::fromStdString(path); }

    // The streams and packet timings, as the writer notes them while it writes.
    bool Note() {
        AVFormatContext* input = nullptr;
        if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
            return false;
        streams.clear();
        for (unsigned i = 0; i < input->nb_streams; ++i)
            streams.push_back({input->streams[i]->time_base, {}});
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(input, packet) >= 0) {
            streams[size_t(packet->stream_index)].note(*packet);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        avformat_close_input(&input);
        return true;
    }

    bool Remember() {
        QFile file(name());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        end = file.size();
        const QByteArray head = file.read(64);
        if (head.size() < 32)
            return false;
        frontStart = qFromBigEndian<quint32>(head.constData());
        file.seek(frontStart);
        return file.read(reinterpret_cast<char*>(frontHeader), 16) == 16;
    }

    void Undo() const {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return;
        const bool restored =
            ::ftruncate(fd, end) == 0 && ::pwrite(fd, frontHeader, 16, frontStart) == 16;
        (void)restored;
        ::close(fd);
    }
};

// Makes the clip's fragmented file.
void MakeClip(Source& source) {
    const qint64 megabytes = qEnvironmentVariableIntValue("TAVRIN_BENCH_FINISH_MB");
    const qint64 wanted = (megabytes > 0 ? megabytes : 512) << 20;
    const QString clip = source.dir.filePath("clip.mp4");
    source.path = source.dir.filePath("fragmented.mp4").toStdString();
    bool made = RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10", "-f",
                           "lavfi", "-i", "sine=frequency=440:duration=10", "-c:v", "libx264",
                           "-preset", "ultrafast", "-b:v", "8M", "-c:a", "aac", clip});
    const qint64 clipBytes = QFile(clip).size();
    const qint64 loops = clipBytes > 0 ? wanted / clipBytes : 0;
    made = made && RunFfmpeg({"-stream_loop", QString::number(loops), "-i", clip, "-map", "0", "-c",
                              "copy", "-movflags", "empty_moov+default_base_moof", "-frag_duration",
                              "1000000", source.name()});
    QFile::remove(clip);
    source.made = made && source.Note() && source.Remember();
}

// Makes a picture track of `samples` samples of `sampleBytes` each in fragments of 30, its
// media data left as holes: the front of a one-second fragmented clip, then the fragments.
void MakeSparse(Source& source, int64_t samples, uint32_t sampleBytes) {
    const QString seed = source.dir.filePath("seed.mp4");
    source.path = source.dir.filePath("sparse.mp4").toStdString();
    if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=1", "-c:v",
                    "libx264", "-preset", "ultrafast", "-movflags", "empty_moov+default_base_moof",
                    "-frag_duration", "1000000", seed}))
        return;
    QFile in(seed);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = in.readAll();
    in.close();
    QFile::remove(seed);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const uint32_t ftyp = qFromBigEndian<quint32>(data);
    const uint32_t moov = qFromBigEndian<quint32>(data + ftyp);
    const int fd = ::open(source.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    int64_t at = ftyp + moov;
    bool written = ::pwrite(fd, data, size_t(at), 0) == at;
    constexpr int PerFragment = 30;
    constexpr int64_t Step = 512; // 30 fps in a time scale of 15360
    NotedStream noted{{1, 15360}, {}};
    for (int64_t first = 0; written && first < samples; first += PerFragment) {
        const int count = int(std::min<int64_t>(PerFragment, samples - first));
        std::vector<uint8_t> moof;
        put32(moof, 0);
        putType(moof, "moof");
        put32(moof, 16);
        putType(moof, "mfhd");
        put32(moof, 0);
        put32(moof, uint32_t(first / PerFragment + 1));
        const size_t traf = moof.size();
        put32(moof, 0);
        putType(moof, "traf");
        put32(moof, 16);
        putType(moof, "tfhd");
        put32(moof, 0x20000);
        put32(moof, 1);
        put32(moof, uint32_t(20 + 4 * count));
        putType(moof, "trun");
        put32(moof, 0x201);
        put32(moof, uint32_t(count));
        const size_t offsetAt = moof.size();
        put32(moof, 0);
        for (int i = 0; i < count; ++i)
            put32(moof, sampleBytes);
        const uint32_t trafSize = uint32_t(moof.size() - traf);
        const uint32_t moofSize = uint32_t(moof.size());
        for (int i = 0; i < 4; ++i) {
            moof[size_t(i)] = uint8_t(moofSize >> (24 - 8 * i));
            moof[traf + size_t(i)] = uint8_t(trafSize >> (24 - 8 * i));
            moof[offsetAt + size_t(i)] = uint8_t((moofSize + 8) >> (24 - 8 * i));
        }
        put32(moof, uint32_t(8 + int64_t(count) * sampleBytes));
        putType(moof, "mdat");
        written = ::pwrite(fd, moof.data(), moof.size(), at) == ssize_t(moof.size());
        at += int64_t(moof.size()) + int64_t(count) * sampleBytes;
        for (int i = 0; i < count; ++i) {
            const int64_t t = (first + i) * Step;
            noted.timings.push_back({t, t, Step, (first + i) % PerFragment == 0});
        }
    }
    written = written && ::ftruncate(fd, at) == 0;
    ::close(fd);
    source.streams = {std::move(noted)};
    source.made = written && source.Remember();
}

Source& clip() {
    static Source prepared;
    static const bool made = (MakeClip(prepared), true);
    (void)made;
    return prepared;
}

Source& fourGigabytes() {
    static Source prepared;
    static const bool made = (MakeSparse(prepared, 30'000, 140'000), true);
    (void)made;
    return prepared;
}

Source& millionSamples() {
    static Source prepared;
    static const bool made = (MakeSparse(prepared, 1'000'000, 1'000), true);
    (void)made;
    return prepared;
}

void FinishInPlace(benchmark::State& state, Source& (*input)()) {
    Source& prepared = input();
    if (!prepared.made)
        return state.SkipWithError("the fragmented file could not be made");
    for (auto _ : state) {
        state.PauseTiming();
        prepared.Undo();
        const int fd = ::open(prepared.path.c_str(), O_RDWR | O_CLOEXEC);
        state.ResumeTiming();
        try {
            platform::media::detail::finishInPlace(fd, prepared.streams);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
        }
        ::close(fd);
    }
    prepared.Undo();
    state.counters["bytes"] = double(prepared.end);
}

void FfmpegCopy(benchmark::State& state, Source& (*input)()) {
    Source& prepared = input();
    if (!prepared.made)
        return state.SkipWithError("the fragmented file could not be made");
    const QString plain = prepared.dir.filePath("plain.mp4");
    for (auto _ : state)
        if (!RunFfmpeg({"-i", prepared.name(), "-map", "0", "-c", "copy", plain}))
            state.SkipWithError("ffmpeg failed");
    QFile::remove(plain);
    state.counters["bytes"] = double(prepared.end);
}

} // namespace

BENCHMARK_CAPTURE(FinishInPlace, Clip, clip)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(FfmpegCopy, Clip, clip)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(FinishInPlace, FourGigabytes, fourGigabytes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(FfmpegCopy, FourGigabytes, fourGigabytes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(FinishInPlace, MillionSamples, millionSamples)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(FfmpegCopy, MillionSamples, millionSamples)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_MAIN();
