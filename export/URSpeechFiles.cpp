#include "export/URSpeechFiles.h"

#include "media/UAudioReader.h"
#include "media/UMFencoderAAC.h"
#include "platform/media/EncoderCatalog.h"

#include <QFile>
#include <QtEndian>
#include <memory>
#include <vector>

namespace {

constexpr int ChunksPerSecond = 30;

std::unique_ptr<TMFEncoder> SpeechEncoder(const QString& target) {
    const bool mp3 = target.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
    std::unique_ptr<TMFEncoder> encoder;
    if (mp3)
        encoder = std::make_unique<TMFEncoderMP3>();
    else
        encoder = std::make_unique<TMFEncoderAAC>();
    // The encoder adds its own extension to the base name.
    encoder->SetParams(0, 0, ChunksPerSecond, 0, true, 44100, mp3 ? 40000 : 24000,
                       target.left(target.size() - 4));
    return encoder;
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

bool ExportSpeechEncoded(const QString& speech, const QString& target) {
    TAudioReader reader;
    if (!reader.OpenFile(speech, 0, 0, FirstAudioStream) || !reader.SetFormat(44100, 2, 16))
        return false;
    const std::unique_ptr<TMFEncoder> encoder = SpeechEncoder(target);
    int32_t result = encoder->StartEncode();
    const int frames = SpeechExportFrames(reader.Duration());
    std::vector<uint8_t> chunk(size_t(encoder->AudioChunkBytes()));
    for (int i = 0; result == MF_S_OK && i < frames; ++i) {
        uint32_t flags = 0;
        reader.LoadData(uint32_t(encoder->AudioChunkFrames()), chunk.data(), flags);
        result = encoder->AddAudioFrame(chunk.data());
    }
    const int32_t stopped = encoder->StopEncode();
    return result == MF_S_OK && stopped == MF_S_OK;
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
