// A cloud speech service on the fake HTTPS server, a scratch configuration folder for the stored
// key and the worker's speech client trusting the server: what the speech tests share.
#pragma once

#include "export/URCloudEndpoints.h"
#include "export/URCloudGoogleTTS.h"
#include "export/URCloudThread.h"
#include "export/URCloudTokens.h"
#include "tests/support/net/TlsTestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

class SpeechCloudTest : public testing::Test {
protected:
    void SetUp() override {
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath("config")));
        SetCloudBaseAddress(TRCloudEndpoint::TextToSpeech, server_.base());
        savedMakers_ = CloudClientMakers();
        TRCloudClientMakers makers = savedMakers_;
        makers.textToSpeech = [ca = server_.caFile()] {
            auto client = std::make_unique<TRGoogleTTS>();
            client->SetCertificateAuthorities(ca);
            return client;
        };
        SetCloudClientMakers(makers);
    }
    void TearDown() override {
        SetCloudClientMakers(savedMakers_);
        SetCloudBaseAddress(TRCloudEndpoint::TextToSpeech, {});
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    static TRTokenStore KeyStore() {
        return TRTokenStore({TPersistLocation::plRegistry, "GoogleTTS", "Software\\Tavrin"});
    }
    static void StoreKey(const QString& key) {
        KeyStore().Write("KEY", ScrambleToken(key, TokenStartKey));
    }
    static QString StoredKey() { return UnscrambleToken(KeyStore().Read("KEY"), TokenStartKey); }

    static QByteArray FileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A WAV header of 16-bit PCM as a service might write it, with a byte rate of `byteRate`,
    // followed by `frames` frames of silence.
    static QByteArray ServiceWav(quint32 rate, quint16 channels, quint32 byteRate, int frames) {
        QByteArray wav(44 + frames * channels * 2, '\0');
        auto* p = reinterpret_cast<uchar*>(wav.data());
        std::memcpy(p, "RIFF", 4);
        qToLittleEndian<quint32>(quint32(wav.size() - 8), p + 4);
        std::memcpy(p + 8, "WAVEfmt ", 8);
        qToLittleEndian<quint32>(16, p + 16);
        qToLittleEndian<quint16>(1, p + 20);
        qToLittleEndian<quint16>(channels, p + 22);
        qToLittleEndian<quint32>(rate, p + 24);
        qToLittleEndian<quint32>(byteRate, p + 28);
        qToLittleEndian<quint16>(quint16(channels * 2), p + 32);
        qToLittleEndian<quint16>(16, p + 34);
        std::memcpy(p + 36, "data", 4);
        qToLittleEndian<quint32>(quint32(frames * channels * 2), p + 40);
        for (int i = 0; i < frames * channels; ++i) // a loud square wave, so it is heard
            qToLittleEndian<qint16>(qint16((i / 50) % 2 ? 8000 : -8000), p + 44 + 2 * i);
        return wav;
    }

    // The service's answer carrying `audio`, its base64 broken into lines of 76 characters.
    static QByteArray AudioReply(const QByteArray& audio) {
        const QByteArray base64 = audio.toBase64();
        QByteArray lines;
        for (qsizetype i = 0; i < base64.size(); i += 76)
            lines += base64.mid(i, 76) + "\n";
        return "{\n  \"audioContent\": \"" + lines + "\"\n}\n";
    }

    QTemporaryDir dir_;
    TlsTestServer server_;
    QByteArray savedConfig_;
    TRCloudClientMakers savedMakers_;
};
