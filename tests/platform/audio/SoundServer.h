// Helpers of the tests that need the sound server scripts/test starts (with the null sink
// "tavrin_null"): a skip when none answers, and loading and unloading extra null sinks and sine
// sources.
#pragma once

#include "platform/audio/Connection.h"
#include "platform/audio/Stream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>
#include <cstdint>
#include <gtest/gtest.h>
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

// A null sink that lives as long as the object. A sink mixes a stream that starts while it plays
// by rewriting what it had already rendered ahead, but its monitor has already passed that on:
// a short sound there is heard cut, or not at all. `Rewinds::Off` mixes new streams in after
// what was rendered instead, so the monitor hears every sound whole, a little later.
// A sink name of this process's own: the same test runs alone and inside its whole executable at
// the same time, and two players in one sink would be heard summed.
inline QString processSinkName(const QString& base) {
    return base + "_" + QString::number(QCoreApplication::applicationPid());
}

class NullSink {
public:
    enum class Rewinds { On, Off };
    explicit NullSink(const QString& name, Rewinds rewinds = Rewinds::On)
        : module_(pactl({"load-module", "module-null-sink", "sink_name=" + name,
                         "sink_properties=device.description=" + name,
                         rewinds == Rewinds::Off ? "norewinds=1" : "norewinds=0"})) {}
    ~NullSink() { unload(); }
    bool loaded() const { return !module_.isEmpty(); }
    void unload() {
        if (loaded())
            pactl({"unload-module", module_});
        module_.clear();
    }

private:
    QString module_;
};

// A 48 kHz sine source of 440 Hz (amplitude 0.5) that lives as long as the object. The source
// works with a fixed latency of 2 s: it hands over 2 s of sound at once every 2 s.
class SineSource {
public:
    explicit SineSource(const QString& name)
        : module_(pactl({"load-module", "module-sine-source", "source_name=" + name, "rate=48000",
                         "frequency=440"})) {}
    ~SineSource() {
        if (Loaded())
            pactl({"unload-module", module_});
    }
    SineSource(const SineSource&) = delete;
    SineSource& operator=(const SineSource&) = delete;
    bool Loaded() const { return !module_.isEmpty(); }

private:
    QString module_;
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
