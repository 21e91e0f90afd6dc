// The end of a recording: the fragmented MP4 written while recording rewritten into the plain
// layout, beside the ffmpeg command line copying the same file's packets into a plain MP4
// (`ffmpeg -c copy`). Both read and write every byte once, so the rewrite should take about as
// long. The file is a 10 s clip of 1280 x 720 at 30 fps and 8 Mbit/s (a recording's rate) with
// AAC sound, repeated by ffmpeg without re-encoding into fragments of a second,
// TAVRIN_BENCH_FINISH_MB megabytes (512 by default).
#include "platform/media/PlainRewrite.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using platform::media::detail::PlainStream;

bool RunFfmpeg(const QStringList& arguments) {
    return QProcess::execute("ffmpeg", QStringList{"-v", "error", "-y"} + arguments) == 0;
}

// The fragmented file and what the writer would have noted of its packets.
struct Source {
    Source() {
        const qint64 megabytes = qEnvironmentVariableIntValue("TAVRIN_BENCH_FINISH_MB");
        const qint64 wanted = (megabytes > 0 ? megabytes : 512) << 20;
        const QString clip = dir.filePath("clip.mp4");
        made = RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10", "-f",
                          "lavfi", "-i", "sine=frequency=440:duration=10", "-c:v", "libx264",
                          "-preset", "ultrafast", "-b:v", "8M", "-c:a", "aac", clip});
        const qint64 clipBytes = QFile(clip).size();
        const qint64 loops = clipBytes > 0 ? wanted / clipBytes : 0;
        made = made && RunFfmpeg({"-stream_loop", QString::number(loops), "-i", clip, "-map", "0",
                                  "-c", "copy", "-movflags", "empty_moov+default_base_moof",
                                  "-frag_duration", "1000000", fragmentedName()});
        made = made && Note();
        bytes = QFile(fragmentedName()).size();
    }
    std::string fragmented() const { return dir.filePath("fragmented.mp4").toStdString(); }
    QString fragmentedName() const { return dir.filePath("fragmented.mp4"); }
    std::string plain() const { return dir.filePath("plain.mp4").toStdString(); }

    // The streams and packet timings, as the writer notes them while it writes.
    bool Note() {
        if (avformat_open_input(&input, fragmented().c_str(), nullptr, nullptr) < 0)
            return false;
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            PlainStream stream;
            stream.parameters = input->streams[i]->codecpar;
            stream.createdBase = stream.packetBase = input->streams[i]->time_base;
            streams.push_back(stream);
        }
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(input, packet) >= 0) {
            streams[size_t(packet->stream_index)].note(*packet);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        return true;
    }

    QTemporaryDir dir;
    AVFormatContext* input = nullptr; // kept open: the streams' descriptions live in it
    std::vector<PlainStream> streams;
    bool made = false;
    qint64 bytes = 0;
};

Source& source() {
    static Source prepared;
    return prepared;
}

void RecordingRewriteToPlain(benchmark::State& state) {
    Source& prepared = source();
    if (!prepared.made)
        return state.SkipWithError("ffmpeg could not make the file");
    for (auto _ : state) {
        try {
            platform::media::detail::rewritePlain(prepared.fragmented(), prepared.plain(),
                                                  av_guess_format("mp4", nullptr, nullptr),
                                                  prepared.streams);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * prepared.bytes);
}

void FfmpegCopyToPlain(benchmark::State& state) {
    Source& prepared = source();
    if (!prepared.made)
        return state.SkipWithError("ffmpeg could not make the file");
    for (auto _ : state)
        if (!RunFfmpeg({"-i", prepared.fragmentedName(), "-map", "0", "-c", "copy",
                        QString::fromStdString(prepared.plain())}))
            state.SkipWithError("ffmpeg failed");
    state.SetBytesProcessed(state.iterations() * prepared.bytes);
}

} // namespace

BENCHMARK(RecordingRewriteToPlain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(FfmpegCopyToPlain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
