// The cloud speech client against the fake service: the request it sends, the audio it writes,
// what it makes of error and foreign replies and of a closed port; and the key form around it:
// the key page, the error page and a stored key that never shows the form.

#include "export/ui/URGoogleTTSForm.h"
#include "tests/export/SpeechCloudTest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <sys/stat.h>

namespace {

// Drives the speech client and its key form against a local TLS server instead of the real
// service. The request builder is checked on its own, byte for byte. The client and form tests
// then set a reply for this path, or point the client at a closed port, run one conversion and
// look at what is left: the audio file, the error text, the request the server received and the
// pages shown. A reply has to be routed before the conversion that uses it.
const QByteArray Path = "/v1/text:synthesize";

TEST(GoogleSpeechRequest, MembersInOrderEveryValueAString) {
    EXPECT_EQ(GoogleSpeechRequest("Hello \"you\"", "en-US", "en-US-Standard-A", "0.25", "-6"),
              R"({"input":{"text":"Hello \"you\""},"voice":{"languageCode":"en-US",)"
              R"("name":"en-US-Standard-A"},"audioConfig":{"audioEncoding":"LINEAR16",)"
              R"("sampleRateHertz":"44100","speakingRate":"0.25","volumeGainDb":"-6"}})");
    // The member is "ssml" only when both lower-case tags are in the text, wherever they stand:
    // "Say <speak>this</speak> too" counts, while one tag alone or "<SPEAK>" is sent as plain
    // "text".
    const struct {
        const char* text;
        const char* member;
    } cases[] = {
        {"<speak>Hi</speak>", "ssml"}, {"Say <speak>this</speak> too", "ssml"},
        {"<speak>Hi", "text"},         {"<SPEAK>Hi</SPEAK>", "text"},
        {"Hi</speak>", "text"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(GoogleSpeechRequest(c.text, "en-US", "v", "1", "0")
                        .startsWith(QByteArray("{\"input\":{\"") + c.member + "\""))
            << c.text;
}

class GoogleSpeechClient : public SpeechCloudTest {
protected:
    void SetUp() override {
        SpeechCloudTest::SetUp();
        // The client has to know the test server's own certificate authority, or the TLS handshake
        // would fail before any request is sent.
        client_.SetCertificateAuthorities(server_.caFile());
        client_.App().Key = "secret-key";
        // Counts failures to connect, so a test can tell them from replies that arrived but held
        // no audio.
        client_.OnConnectionError = [this](TRCloudBase*, const QString&) { ++failures_; };
    }
    bool Convert() { return client_.Convert(target_, "Hello", "en-GB", "en-GB-News-K", "1", "0"); }

    TRGoogleTTS client_;
    QString target_ = dir_.filePath("tts.wav");
    int failures_ = 0;
};

TEST_F(GoogleSpeechClient, AudioIsWrittenAndTheKeyTravelsOnlyInItsHeader) {
    const QByteArray wav = ServiceWav(24000, 1, 48000, 1000);
    server_.route("POST", Path, {200, AudioReply(wav), {}});
    ASSERT_TRUE(Convert());
    EXPECT_EQ(FileBytes(target_), wav);
    const TlsRequest sent = server_.requests(1).back();
    EXPECT_EQ(sent.target, Path);
    EXPECT_EQ(sent.header("X-Goog-Api-Key"), "secret-key");
    EXPECT_EQ(sent.body, GoogleSpeechRequest("Hello", "en-GB", "en-GB-News-K", "1", "0"));
    // The target and body were compared whole above, so the other header lines are the last place
    // the key could leak into.
    for (const QByteArray& line : sent.headerLines)
        if (!line.startsWith("X-Goog-Api-Key")) {
            EXPECT_FALSE(line.contains("secret-key")) << line.constData();
        }
    EXPECT_TRUE(client_.ErrorMessage.isEmpty());
}

TEST_F(GoogleSpeechClient, RepliesWithoutAudioFailAndKeepTheirText) {
    const QByteArray audio = AudioReply("RIFF");
    const struct {
        const char* name;
        int status;
        QByteArray body;
        // A JSON object is kept as the error text with its line breaks removed; a body that is no
        // JSON object leaves the text empty.
        QString error;
    } cases[] = {
        {"error reply", 400, "{\"error\":{\"code\":400,\n\"message\":\"API key not valid.\"}}",
         "{\"error\":{\"code\":400,\"message\":\"API key not valid.\"}}"},
        {"no audio", 200, "{\"audioContent\":\"\"}", "{\"audioContent\":\"\"}"},
        {"audio on a failure status", 500, audio, QString::fromUtf8(audio).remove('\n')},
        {"not JSON", 200, "<html>Bad gateway</html>", ""},
        {"not an object", 200, "[1,2]", ""},
    };
    // All rows share one client, so the empty text expected for "not JSON" also shows that the
    // text of the row before it is cleared.
    for (const auto& c : cases) {
        server_.route("POST", Path, {c.status, c.body, {}});
        EXPECT_FALSE(Convert()) << c.name;
        EXPECT_EQ(client_.ErrorMessage, c.error) << c.name;
        EXPECT_FALSE(QFile::exists(target_)) << c.name;
    }
    // Even a 500 or an unparsable body came over a working connection, so the connection handler
    // stays silent.
    EXPECT_EQ(failures_, 0);
}

TEST_F(GoogleSpeechClient, AClosedPortIsAConnectionError) {
    SetCloudBaseAddress(TRCloudEndpoint::TextToSpeech,
                        "https://127.0.0.1:" + QString::number(TlsTestServer::closedPort()));
    EXPECT_FALSE(Convert());
    EXPECT_EQ(failures_, 1);
    EXPECT_FALSE(QFile::exists(target_));
}

// The key form with its worker.
class GoogleSpeechForm : public SpeechCloudTest {
protected:
    // Runs one conversion; `act` runs on each page the form shows.
    bool Run(const std::function<void(TGoogleTTSForm&)>& act = nullptr) {
        TGoogleTTSForm form;
        // The form still counts as visible to isVisible(), which the poll below relies on, but no
        // window appears.
        form.setAttribute(Qt::WA_DontShowOnScreen);
        QTimer poll;
        // ExecuteGoogleTTS returns only when the conversion is over, so a timer has to reach the
        // form meanwhile. It fires every 20 ms, so one page can be recorded and acted on several
        // times; tests therefore look at the first entry or at an empty list.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (form.isVisible() && act) {
                shown_ << form.pages->currentWidget()->objectName();
                act(form);
            }
        });
        poll.start(20);
        const bool converted =
            form.ExecuteGoogleTTS(target_, "Hello", "en-US", "en-US-Standard-A", "1", "0");
        // The worker outlives the form's wait: let it end and delete itself before the next run.
        const QPointer<TRCloudThread> worker = form.CloudThread();
        QDeadlineTimer deadline(20000);
        while (worker && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Deferred deletions are not delivered by processEvents when called outside a running
            // event loop, so they are sent explicitly; otherwise the pointer might never become
            // null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(worker.isNull()) << "the worker never ended";
        return converted;
    }

    QString target_ = dir_.filePath("tts.wav");
    QStringList shown_;
};

TEST_F(GoogleSpeechForm, TheKeyPageStoresTheTrimmedKeyPrivatelyThenAStoredKeyIsNeverShown) {
    server_.route("POST", Path, {200, AudioReply(ServiceWav(44100, 1, 88200, 100)), {}});
    EXPECT_TRUE(Run([](TGoogleTTSForm& form) {
        // The timer can fire again on another page, where there is no key to type.
        if (form.pages->currentWidget() != form.pageKey)
            return;
        form.edKey->setText("  typed-key \t");
        form.btnContinueKey->click();
    }));
    EXPECT_EQ(shown_.value(0), "pageKey");
    EXPECT_EQ(StoredKey(), "typed-key");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir_.filePath("config/Tavrin/GoogleTTS/KEY")), &info), 0);
    // The mask drops the file type bits: 0100600 & 0777 leaves 0600, read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(server_.requests(1).back().header("X-Goog-Api-Key"), "typed-key");

    // With the first run's file gone, the check at the end proves that the second run wrote its
    // own.
    QFile::remove(target_);
    shown_.clear();
    // Should the form appear after all, its page is recorded and closing it lets the run end.
    EXPECT_TRUE(Run([](TGoogleTTSForm& form) { form.close(); }));
    EXPECT_TRUE(shown_.isEmpty()); // never on screen
    EXPECT_TRUE(QFile::exists(target_));
}

TEST_F(GoogleSpeechForm, ErrorsShowTheirPageAndFail) {
    // With a key already stored the form skips the key page, so the first page recorded is the
    // error page.
    StoreKey("wrong");
    const struct {
        const char* name;
        bool closedPort;
        TlsResponse reply;
        QString text;
    } cases[] = {
        {"error reply",
         false,
         {403, "{\"error\":\"denied\"}", {}},
         "Error:\n{\"error\":\"denied\"}"},
        {"not JSON", false, {200, "nonsense", {}}, "Error:\n"},
        {"closed port", true, {}, "No Internet Connection."},
    };
    // The closed port row has to stay last: the address it sets is not put back within the loop.
    for (const auto& c : cases) {
        if (c.closedPort)
            SetCloudBaseAddress(TRCloudEndpoint::TextToSpeech,
                                "https://127.0.0.1:" +
                                    QString::number(TlsTestServer::closedPort()));
        else
            server_.route("POST", Path, c.reply);
        // Copied out while the form is open, because the form is destroyed when Run returns.
        QString text;
        shown_.clear();
        EXPECT_FALSE(Run([&](TGoogleTTSForm& form) {
            text = form.lberror->text();
            form.btnClose->click();
        })) << c.name;
        EXPECT_EQ(shown_.value(0), "pageError") << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_FALSE(QFile::exists(target_)) << c.name;
    }
}

} // namespace
