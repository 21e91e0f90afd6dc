// Helpers of the tests that need the sound server scripts/test starts (with the null sink
// "tavrin_null"): a skip when none answers, and loading and unloading extra null sinks, sine
// sources and sources the test plays into.
#pragma once

#include "platform/audio/Connection.h"
#include "platform/audio/Stream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace soundserver {

inline bool answers() {
    try {
        platform::audio::Connection::shared();
        return true;
    } catch (const platform::audio::AudioError&) {
        return false;
    }
}

#define SKIP_WITHOUT_SOUND_SERVER()                                                                \
    if (!soundserver::answers())                                                                   \
    GTEST_SKIP() << "no sound server (scripts/test starts one)"

// Runs pactl with these arguments; returns its output, empty on failure.
inline QString pactl(const QStringList& arguments) {
    QProcess process;
    process.start("pactl", arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A name of this process's own for a sink or source a test loads: the same test runs alone and
// inside its whole executable at the same time, and two tests' objects of one name would be one
// device, its sound heard summed and its unload taking it from the other. Every object below is
// named this way from the base its test gives.
inline QString processSinkName(const QString& base) {
    return base + "_" + QString::number(QCoreApplication::applicationPid());
}

// A null sink that lives as long as the object. A sink mixes a stream that starts while it plays
// by rewriting what it had already rendered ahead, but its monitor has already passed that on:
// a short sound there is heard cut, or not at all. `Rewinds::Off` mixes new streams in after
// what was rendered instead, so the monitor hears every sound whole, a little later.
class NullSink {
public:
    enum class Rewinds { On, Off };
    explicit NullSink(const QString& base, Rewinds rewinds = Rewinds::On)
        : name_(processSinkName(base)),
          module_(pactl({"load-module", "module-null-sink", "sink_name=" + name_,
                         "sink_properties=device.description=" + name_,
                         rewinds == Rewinds::Off ? "norewinds=1" : "norewinds=0"})) {}
    ~NullSink() { unload(); }
    NullSink(const NullSink&) = delete;
    NullSink& operator=(const NullSink&) = delete;
    bool loaded() const { return !module_.isEmpty(); }
    const QString& Name() const { return name_; }
    void unload() {
        if (loaded())
            pactl({"unload-module", module_});
        module_.clear();
    }

private:
    QString name_;
    QString module_;
};

// A source module of the sound server, loaded with `arguments` and the source name made from
// `base`, for as long as the object lives.
class LoadedModule {
public:
    LoadedModule(const QString& module, const QString& base, const QStringList& arguments)
        : name_(processSinkName(base)),
          module_(pactl(QStringList{"load-module", module, "source_name=" + name_} + arguments)) {}
    ~LoadedModule() {
        if (Loaded())
            pactl({"unload-module", module_});
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    bool Loaded() const { return !module_.isEmpty(); }
    const QString& Name() const { return name_; }

private:
    QString name_;
    QString module_;
};

// A 48 kHz sine source of 440 Hz (amplitude 0.5) that lives as long as the object. The source
// works with a fixed latency of 2 s: it hands over 2 s of sound at once every 2 s.
class SineSource : public LoadedModule {
public:
    explicit SineSource(const QString& base)
        : LoadedModule("module-sine-source", base, {"rate=48000", "frequency=440"}) {}
};

// A 48 kHz source of silence that lives as long as the object. It hands its sound over as time
// passes, every few milliseconds at the latency a recording asks for: a track recorded from it
// could hold, at any moment, the whole time recorded so far.
class NullSource : public LoadedModule {
public:
    explicit NullSource(const QString& base)
        : LoadedModule("module-null-source", base, {"rate=48000"}) {}
};

// A 48 kHz mono source that hands over what the test plays into it, as it is played: a source of
// whatever rhythm the test gives it, silent while nothing is played. The server makes the FIFO
// `fifo` it reads; both live as long as the object.
class PipeSource {
public:
    static constexpr int Rate = 48000;

    PipeSource(const QString& base, const QString& fifo)
        : module_("module-pipe-source", base,
                  {"file=" + fifo, "format=s16le", "rate=48000", "channels=1"}) {
        // The server keeps its end open for reading: the open does not wait, and neither do the
        // writes while the pipe has room.
        if (module_.Loaded())
            fd_ = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~PipeSource() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PipeSource(const PipeSource&) = delete;
    PipeSource& operator=(const PipeSource&) = delete;
    bool Loaded() const { return fd_ >= 0; }
    const QString& Name() const { return module_.Name(); }

    // Plays the next `frames` frames of a 440 Hz tone (amplitude 0.5); what the pipe has no room
    // for is lost, as a device's overrun.
    void Play(int frames) {
        std::vector<int16_t> tone(size_t(std::max(frames, 0)));
        for (int16_t& sample : tone)
            sample =
                int16_t(std::lround(16384 * std::sin(2 * M_PI * 440 * double(played_++) / Rate)));
        [[maybe_unused]] const ssize_t written =
            ::write(fd_, tone.data(), tone.size() * sizeof(int16_t));
    }

private:
    LoadedModule module_;
    int fd_ = -1;
    int64_t played_ = 0;
};

// The monitor of `sink`, at 44,100 Hz stereo.
inline platform::audio::CaptureStream monitorOf(const QString& sink) {
    return platform::audio::CaptureStream({44100, 2}, (sink + ".monitor").toStdString());
}

// What `monitor` records from the first sound on, until `frames` frames were heard or 6 s
// passed. A monitor opened before the sound starts hears it from its first sample.
inline std::vector<int16_t> heardOn(platform::audio::CaptureStream& monitor, int frames) {
    std::vector<int16_t> heard, chunk(8820);
    QElapsedTimer timer;
    timer.start();
    while (heard.size() < size_t(frames) * 2 && timer.elapsed() < 6000) {
        const size_t got = monitor.read(chunk.data(), chunk.size() * 2) / 2;
        for (size_t i = 0; i < got; ++i)
            if (!heard.empty() || chunk[i] != 0)
                heard.push_back(chunk[i]);
        QThread::msleep(20);
    }
    return heard;
}

// What `sink` plays, read from a monitor opened now (see heardOn).
inline std::vector<int16_t> heardOnMonitor(const QString& sink, int frames) {
    platform::audio::CaptureStream monitor = monitorOf(sink);
    return heardOn(monitor, frames);
}

} // namespace soundserver
