/*
 * Builds the recorder tool bar's texts and file names, and does its arithmetic on widths, disk
 * space and the time limit. The functions keep no state between calls and work from their
 * arguments. RecorderCaption describes either the finished output or the list of sources that are
 * on. RecorderRunNames fills the base names from which, in video mode, RecorderTargetFiles lists
 * the files the settings ask for and RecorderRunFiles the wider set that may exist.
 */
#include "recorder/URRecorderCaption.h"

#include "core/URUtils.h"
#include "core/URVideoRecorderOptions.h"
#include "media/UCursorReader.h"

#include <QDir>
#include <cmath>

namespace {

QString sizeText(QSize size) {
    return QString::number(size.width()) + "x" + QString::number(size.height());
}

// In project mode the capture settings follow the size, as in "Screen
// [1920x1080,Video,30fps,80%,Copy]"; in video mode the size stands alone.
QString screenPart(const TSettingsRecord& s, const TRCaptionState& state) {
    QString text = "Screen [" + sizeText(state.ScreenSize);
    if (!state.VideoMode) {
        text += ",";
        // Capture mode 0 is tested first, so it shows "App" even when the hardware encoder is
        // available and chosen.
        if (s.CaptureMode == 0)
            text += "App,";
        else if (state.HardwareH264 && s.CaptureModeHA != 0)
            text += "VideoH,";
        else
            text += "Video,";
        text += QString::number(s.CaptureRate) + "fps," + QString::number(s.CaptureQuality) + "%,";
        text += s.CaptureMethod == 1 ? "SHM" : "Copy";
    }
    return text + "]";
}

QString cameraPart(const TSettingsRecord& s, const TRCaptionState& state) {
    QString text = "Camera [" + QString::number(s.CameraWidth) + "x" +
                   QString::number(s.CameraHeight) + "," + QString::number(s.CameraFPS) + "fps";
    if (!state.VideoMode)
        text += "," + QString::number(s.CameraQuality) + "%";
    return text + "]";
}

// The size of the composed picture: the screen, or the scaled camera alone.
QSize videoSize(const TSettingsRecord& s, const TRCaptionState& state) {
    if (state.Screen)
        return state.ScreenSize;
    // An empty QSize is −1 × −1, which videoCaption's test for positive sides takes as a recording
    // without a picture.
    if (!state.Camera)
        return {};
    // The scale counts tenths from zero, so 9 is full size. A scale of 4 turns 1280 × 720 into 5 ×
    // 1280 / 10 = 640 by 360.
    int w = int(std::trunc((s.CameraScale + 1) * double(s.CameraWidth) / 10));
    int h = int(std::trunc((s.CameraScale + 1) * double(s.CameraHeight) / 10));
    // This mask has equal sides, so the shorter one counts for both: 640 × 360 becomes 360 × 360.
    if (s.CameraMask == 3)
        w = h = std::min(w, h);
    return {w, h};
}

// Settings 0 to 3 agree with micBytesPerSecond of the recording run, for example 2: 20000 bytes ×
// 8 = 160 Kbps. Change both together.
QString audioKbps(int bitrate) {
    switch (bitrate) {
    case 1:
        return "128";
    case 2:
        return "160";
    case 3:
        return "192";
    default:
        return "96";
    }
}

QString formatTag(int format) {
    switch (format) {
    case VideoOutputH264Hardware:
        return "[H.264H]";
    case VideoOutputHEVC:
        return "[HEVCS]";
    case VideoOutputHEVCHardware:
        return "[HEVCH]";
    case VideoOutputGIF:
        return "[GIF]";
    case VideoOutputWebP:
        return "[WEBP]";
    default:
        return "[H.264S]";
    }
}

// With picture and sound the result reads like "Video [1920x1080, 30fps, vfr, 80%] - Audio
// [44.1KHz, 128Kbps]-[H.264S]". Without a picture the format tag is "[M4A]", whatever output
// format is set.
QString videoCaption(const TSettingsRecord& s, const TRCaptionState& state) {
    QString text;
    const QSize size = videoSize(s, state);
    const bool picture = size.width() > 0 && size.height() > 0;
    if (picture) {
        // The two animated formats have a frame rate setting of their own.
        const bool animated = s.OutputFormat == VideoOutputGIF || s.OutputFormat == VideoOutputWebP;
        const int fps = animated ? s.OutputFrameGIF : s.OutputFramePS;
        text = "Video [" + sizeText(size) + ", " + QString::number(fps) + "fps," +
               (s.OutputFrameMode == 1 ? " cfr" : " vfr") + ", " +
               QString::number(s.OutputVideoQuality) + "%]";
    }
    if (state.Mic || state.Sound) {
        if (!text.isEmpty())
            text += " - ";
        text += "Audio [44.1KHz, " + audioKbps(s.OutputAudioBitrate) + "Kbps]";
    }
    return text + "-" + (picture ? formatTag(s.OutputFormat) : QString("[M4A]"));
}

} // namespace

QString RecorderCaption(const TSettingsRecord& settings, const TRCaptionState& state) {
    QString text;
    if (state.VideoMode && state.RecordPage) {
        text = videoCaption(settings, state);
    } else {
        QStringList parts;
        if (state.Screen)
            parts << screenPart(settings, state);
        if (state.Camera)
            parts << cameraPart(settings, state);
        if (state.Mic)
            parts << "Voice";
        if (state.Sound)
            parts << "Sound";
        text = parts.join(" - ");
    }
    // With no source on, the joined list is empty and the fixed title stands in.
    return text.isEmpty() ? QString("Screen Recorder") : text;
}

// The limits are in KB: 1048576 KB is one GB and 1073741824 KB one TB. So 1536 KB reads "1.50 MB",
// or "1 MB" with AWhole, which truncates and does not round.
QString RecorderSizeText(uint64_t kb, bool AWhole) {
    auto number = [AWhole](double value) {
        return AWhole ? QString::number(std::trunc(value), 'f', 0) : QString::number(value, 'f', 2);
    };
    if (kb < 1024)
        return QString::number(kb) + " KB";
    if (kb <= 1048575)
        return number(double(kb) / 1024) + " MB";
    if (kb > 1073741823)
        return number(double(kb) / 1073741824.0) + " TB";
    return number(double(kb) / 1048576.0) + " GB";
}

// Hours are not wrapped into days; 3725 seconds gives "01:02:05".
QString RecorderTimeText(int seconds) {
    return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
           TwoDigits(seconds % 60);
}

// The stamp becomes part of file names, hence dashes where a time would have colons. 5 March 2024,
// 14:07:09.042 gives "24-03-05 14-07-09-42".
QString RecorderTimeStamp(const QDateTime& time) {
    const QDate d = time.date();
    const QTime t = time.time();
    return TwoDigits(d.year() % 100) + "-" + TwoDigits(d.month()) + "-" + TwoDigits(d.day()) + " " +
           TwoDigits(t.hour()) + "-" + TwoDigits(t.minute()) + "-" + TwoDigits(t.second()) + "-" +
           QString::number(t.msec());
}

bool RecorderRunNames(const QDateTime& start, bool videoMode, const QString& AVideoName,
                      TRRunNames& names, QString& AError) {
    const QString stamp = RecorderTimeStamp(start);
    // All four names share one stamp, which keeps a run's files together. They are set before the
    // user's name is looked at, so they are filled even when false is returned.
    names = {"Recording " + stamp, "Camera " + stamp, "Voice " + stamp, "Sound " + stamp};
    AError.clear();
    if (!videoMode || AVideoName.trimmed().isEmpty())
        return true;
    // A separator is refused with a message and not left to the cleaner, so the user learns that a
    // folder cannot be given here.
    if (AVideoName.contains('/') || AVideoName.contains('\\') || AVideoName.trimmed() == "..") {
        AError = "The file name \"" + AVideoName + "\" must not contain a folder.";
        return false;
    }
    const QString cleaned = ReplaceInvalidFileNameChars(AVideoName);
    // If cleaning leaves nothing usable, the stamped name stays.
    if (!cleaned.isEmpty() && cleaned != "." && cleaned != "..")
        names.Recording = cleaned;
    return true;
}

QStringList RecorderRunFiles(bool videoMode, const QString& folder, const TRRunNames& names) {
    const QDir dir(folder);
    QStringList files;
    // The list covers each output format, so it does not depend on the current settings. Nothing
    // here checks that a file exists; the caller must expect absent ones.
    if (videoMode) {
        for (const QString& name :
             {names.Recording + ".mp4", names.Camera + ".mp4", names.Mic + ".m4a",
              names.Sound + ".m4a", names.Recording + ".m4a", names.Recording + ".gif",
              names.Recording + ".webp"})
            files << dir.filePath(name);
    } else {
        for (const QString& name :
             {QStringLiteral("screen.tvf"), QStringLiteral("screen.mp4"),
              QStringLiteral("screen.tcf"), TCursorReader::UnfinishedName("screen.tcf"),
              QStringLiteral("camera.mp4"), QStringLiteral("mic.m4a"), QStringLiteral("sound.m4a")})
            files << dir.filePath(name);
    }
    return files;
}

const QString NoCameraText = QStringLiteral("No camera found");

QStringList RecorderTargetFiles(const TSettingsRecord& s, const QString& folder,
                                const TRRunNames& names, bool screen, bool camera, bool mic,
                                bool sound) {
    const QDir dir(folder);
    const QString picture = s.OutputFormat == VideoOutputGIF    ? ".gif"
                            : s.OutputFormat == VideoOutputWebP ? ".webp"
                                                                : ".mp4";
    // The recording always comes first in the list. With GIF output, the screen on and a separate
    // microphone file, the list is the ".gif" followed by the voice ".m4a".
    QStringList files{dir.filePath(names.Recording + (screen || camera ? picture : ".m4a"))};
    if (camera && s.CameraFile)
        files << dir.filePath(names.Camera + ".mp4");
    if (mic && s.MicFile)
        files << dir.filePath(names.Mic + ".m4a");
    if (sound && s.SoundFile)
        files << dir.filePath(names.Sound + ".m4a");
    return files;
}

int RecorderFormHeight(double ADpiY, int normal) {
    // At exactly 1.1 the normal height still holds; at 1.25 the result is trunc(123.75) + 1 = 124.
    return ADpiY > 1.1 ? int(std::trunc(ADpiY * 99)) + 1 : normal;
}

int RecorderStartWidth(double ADpi) {
    // At 1.5 this is trunc(1027.5) + 1 = 1028, and RecorderRecordWidth gives 788.
    return int(std::trunc(ADpi * 685)) + 1;
}

int RecorderRecordWidth(double ADpi) {
    return int(std::trunc(ADpi * 525)) + 1;
}

TRDiskVerdict RecorderDiskCheck(std::optional<uint64_t> AFreeKB, uint32_t AWrittenKB, int ASeconds,
                                bool AVideoMode) {
    constexpr uint32_t OneGigabyteKB = 1048576;
    constexpr int SecondsAhead = 60;
    constexpr int Opaque = 200;
    TRDiskVerdict verdict;
    // This comes before the free space is looked at, so a recording over one GB marks the label
    // even when that space is unknown.
    if (AWrittenKB > OneGigabyteKB)
        verdict.SizeAlpha = Opaque;
    if (!AFreeKB)
        return verdict;
    // Signed arithmetic lets the forecast below fall under zero; unsigned values would wrap to a
    // huge amount of free space.
    const int64_t freeKB = int64_t(*AFreeKB);
    const int64_t written = AWrittenKB;
    const int64_t d = AVideoMode ? 2 : 4;
    // Free space must be at least twice what is written in video mode, four times otherwise. With
    // 3000000 KB written and 5000000 free, video mode stops, as 2500000 < 3000000.
    if (freeKB / d < written) {
        verdict.SizeAlpha = Opaque;
        verdict.Stop = true;
        return verdict;
    }
    // The average rate needs some recorded time, and the test also keeps zero out of the division.
    if (ASeconds > 1) {
        const int64_t rate = written / ASeconds;
        // The same test, as it would stand a minute later. In video mode, 600000 KB after 60 s is
        // 10000 KB/s; with 2900000 KB free, 2300000 / 2 = 1150000 < 1200000 warns. The label then
        // blinks, 200 on odd seconds and 0 on even ones.
        if ((freeKB - rate * SecondsAhead) / d < written + rate * SecondsAhead)
            verdict.SizeAlpha = (ASeconds % 2) * Opaque;
    }
    return verdict;
}

bool RecorderTimeLimitReached(const TSettingsRecord& settings, int ASeconds) {
    // The limit itself counts as reached. A TimeLimit of zero or less sets no limit.
    return settings.UnlimitedTime == 0 && settings.TimeLimit > 0 && ASeconds >= settings.TimeLimit;
}
