#include "export/URSpeechFiles.h"

#include "media/UAudioReader.h"
#include "media/UMFencoderAAC.h"
#include "platform/media/EncoderCatalog.h"
#include "platform/system/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <memory>
#include <vector>

namespace {

constexpr int ChunksPerSecond = 30;

// The encoder adds its own extension, in lower case, to `base`.
std::unique_ptr<TMFEncoder> SpeechEncoder(bool mp3, const QString& base) {
    std::unique_ptr<TMFEncoder> encoder;
    if (mp3)
        encoder = std::make_unique<TMFEncoderMP3>();
    else
        encoder = std::make_unique<TMFEncoderAAC>();
    encoder->SetParams(0, 0, ChunksPerSecond, 0, true, 44100, mp3 ? 40000 : 24000, base);
    return encoder;
}

bool Encode(TAudioReader& reader, TMFEncoder& encoder) {
    int32_t result = encoder.StartEncode();
    const int frames = SpeechExportFrames(reader.Duration());
    std::vector<uint8_t> chunk;
    for (int i = 0; result == MF_S_OK && i < frames; ++i) {
        chunk.resize(size_t(encoder.AudioChunkBytes()));
        uint32_t flags = 0;
        reader.LoadData(uint32_t(encoder.AudioChunkFrames()), chunk.data(), flags);
        result = encoder.AddAudioFrame(chunk.data());
    }
    const int32_t stopped = encoder.StopEncode();
    return result == MF_S_OK && stopped == MF_S_OK;
}

} // namespace

bool SpeechMP3Available() {
    return platform::media::EncoderCatalog::instance()
        .find(platform::media::EncodedFormat::Mp3, false)
        .has_value();
}

int SpeechExportFrames(long long durationMs) {
    return int((durationMs * ChunksPerSecond + 999) / 1000);
}

// The encoder writes a work file beside the target, which then takes the target's name: the
// user's name keeps its letter case (the encoder would write "OUT.mp3" for "OUT.MP3"), a failed
// export neither leaves a part of a file nor spoils an earlier one, and nothing but a regular
// file is replaced.
bool ExportSpeechEncoded(const QString& speech, const QString& target, QString* why) {
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const bool mp3 = target.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
    platform::system::FileReplacement::Options options;
    options.workSuffix = mp3 ? QStringLiteral(".mp3") : QStringLiteral(".m4a");
    platform::system::FileReplacement replacement(target, options);
    if (!replacement.prepare(why))
        return false;
    TAudioReader reader;
    if (!reader.OpenFile(speech, 0, 0, FirstAudioStream) || !reader.SetFormat(44100, 2, 16))
        return fail(QStringLiteral("the speech cannot be read."));
    // The encoder adds the extension the work file's name ends with.
    const QString work = replacement.workPath();
    const std::unique_ptr<TMFEncoder> encoder =
        SpeechEncoder(mp3, work.left(work.size() - options.workSuffix.size()));
    if (encoder->FileName() != work)
        return fail(QStringLiteral("the speech cannot be encoded."));
    if (!Encode(reader, *encoder))
        return fail(QStringLiteral("the speech cannot be encoded."));
    return replacement.commit(why);
}

bool FixWavByteRate(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray header = file.read(36);
    if (header.size() < 36 || !header.startsWith("RIFF") || header.mid(8, 8) != "WAVEfmt ")
        return false;
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    const quint32 rate = qFromLittleEndian<quint32>(h + 24);
    const quint16 channels = qFromLittleEndian<quint16>(h + 22);
    const quint16 bits = qFromLittleEndian<quint16>(h + 34);
    uchar byteRate[4];
    qToLittleEndian<quint32>(rate * channels * ((bits + 7u) / 8u), byteRate);
    return file.seek(28) && file.write(reinterpret_cast<const char*>(byteRate), 4) == 4;
}
