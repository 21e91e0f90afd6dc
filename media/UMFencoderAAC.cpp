/*
 * Sets up three audio-only encoders: two only adjust the base's settings, while the PCM one writes
 * its file itself. Its StartEncode opens the output and writes a header with zero sizes,
 * AddAudioFrame appends the sound, and StopEncode goes back to fill in the sizes. A set destFile
 * marks a running encode; once it is gone, FDropped tells a failed write from an encode that never
 * started or has already ended.
 */
#include "media/UMFencoderAAC.h"

#include "media/ULittleEndianWriter.h"

using namespace platform::media;

namespace {

constexpr int Channels = 2;
constexpr int BytesPerSample = 2;

} // namespace

TMFEncoderAAC::TMFEncoderAAC() {
    FFileNameExt = QStringLiteral(".m4a");
    FVideo = false;
}

TMFEncoderMP3::TMFEncoderMP3() {
    FFileNameExt = QStringLiteral(".mp3");
    FVideo = false;
}

AudioEncoderSettings TMFEncoderMP3::CreateAudioOutputType() {
    AudioEncoderSettings settings = TMFEncoder::CreateAudioOutputType();
    settings.encoder = "libmp3lame";
    settings.profile.clear();
    return settings;
}

TMFEncoderPCM::TMFEncoderPCM() {
    FFileNameExt = QStringLiteral(".wav");
    FVideo = false;
}

// The format fields state the real rate: a header that claimed 44,100 Hz for sound of another
// rate would play it at the wrong speed.
bool TMFEncoderPCM::WriteHeader(int64_t fileSize) {
    const uint32_t rate = uint32_t(FAudioFramePS);
    TLittleEndianWriter header;
    header.Tag("RIFF");
    // Both sizes stay 0 until StopEncode knows the length. With 192,000 bytes of sound the file
    // has 192,046, so this field holds 192,038 and the data field 192,000.
    header.U32(fileSize ? uint32_t(fileSize - 8) : 0);
    header.Tag("WAVE");
    header.Tag("fmt ");
    header.U32(18);
    header.U16(1); // PCM
    header.U16(Channels);
    header.U32(rate);
    header.U32(rate * Channels * BytesPerSample);
    header.U16(Channels * BytesPerSample);
    header.U16(BytesPerSample * 8);
    // Length of the format extension: none follows, but these two bytes bring the chunk to 18 and
    // the header to 46.
    header.U16(0);
    header.Tag("data");
    header.U32(fileSize ? uint32_t(fileSize - WavHeaderBytes) : 0);
    return destFile->seek(0) && WriteWhole(*destFile, header.Data());
}

void TMFEncoderPCM::CloseAndRemove() {
    destFile.reset();
    IsValid = false;
    RemoveOutput();
}

int32_t TMFEncoderPCM::DropOutput(const QString& reason) {
    // The error text comes from destFile, so it must be read before CloseAndRemove releases it.
    const int32_t result = Fail(reason + destFile->errorString());
    CloseAndRemove();
    FDropped = true;
    return result;
}

int32_t TMFEncoderPCM::StartEncode() {
    IsValid = false;
    FDropped = false;
    destFile = std::make_unique<QFile>();
    if (FVideoFramePS <= 0 || FAudioFramePS <= 0 || !OpenOwnOutput(*destFile)) {
        FLastError = destFile->errorString();
        destFile.reset();
        return MF_S_NOTHING;
    }
    if (!WriteHeader(0)) {
        FLastError = QStringLiteral("cannot write the WAV header: ") + destFile->errorString();
        CloseAndRemove();
        return MF_S_NOTHING;
    }
    FNrAudioFrames = 0;
    IsValid = true;
    return MF_S_OK;
}

int32_t TMFEncoderPCM::AddAudioFrame(const uint8_t* PAudioData) {
    if (!destFile)
        return FDropped ? E_MF_ENCODER : MF_S_NOTHING;
    const qint64 bytes = AudioChunkBytes();
    ++FNrAudioFrames;
    // A null chunk ends the encode and removes the file, just as a failed write does.
    if (!PAudioData || !WriteWhole(*destFile, QByteArrayView(PAudioData, bytes)))
        return DropOutput(QStringLiteral("cannot write the sound: "));
    return MF_S_OK;
}

// A file that failed is gone already: a WAV file cut short would play as if it were whole.
int32_t TMFEncoderPCM::StopEncode() {
    if (!destFile)
        return FDropped ? E_MF_ENCODER : MF_S_NOTHING;
    if (FNrAudioFrames == 0) {
        CloseAndRemove();
        FLastError = QStringLiteral("no sound was added; no file was written");
        return E_MF_NO_FRAMES;
    }
    // The header has the same length both times, so rewriting it leaves the sound behind it
    // untouched.
    if (!WriteHeader(destFile->size()))
        return DropOutput(QStringLiteral("cannot complete the WAV file: "));
    destFile->close();
    destFile.reset();
    IsValid = false;
    return MF_S_OK;
}
