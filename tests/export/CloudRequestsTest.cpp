/*
 * Sends HTTPS requests through a TRCloudStorage client to a local TLS server and compares what the
 * server recorded with what the client returned. The fixture points the endpoint roles at that
 * server, makes the client trust its certificate authority, and collects errors and progress
 * through callbacks the tests read back. A test that wants an answer registers its route first,
 * then makes the call, then asks the server for the recorded requests. The endpoint addresses live
 * outside the fixture, so they are set before each test and reset after it.
 */
#include "export/URCloudBase.h"
#include "export/URCloudEndpoints.h"
#include "tests/support/net/TlsTestServer.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// SetUp and TearDown both walk this list. A role missing here would keep its own address during
// the tests and would also escape the first test.
const TRCloudEndpoint AllRoles[] = {TRCloudEndpoint::GoogleApi,     TRCloudEndpoint::GoogleAccounts,
                                    TRCloudEndpoint::GoogleOAuth,   TRCloudEndpoint::TextToSpeech,
                                    TRCloudEndpoint::YoutubeUpload, TRCloudEndpoint::Vendor};

// The User-Agent is compared as a whole, so a change to the client's text has to be repeated here.
const char* const Agent = "Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101";

// One call of a progress callback. The defaulted comparison lets a test check a whole sequence of
// reports at once.
struct Progress {
    QString fileName;
    qint64 position;
    qint64 total;
    bool operator==(const Progress&) const = default;
};

// A client trusting the fake server's authority, every endpoint setting pointed at the server,
// and the client's reports collected.
class CloudRequests : public testing::Test {
protected:
    // The callbacks capture this and write into the fixture's members. client_ is a member of the
    // same object, so they cannot outlive what they write to.
    void SetUp() override {
        for (const TRCloudEndpoint role : AllRoles)
            SetCloudBaseAddress(role, server_.base());
        client_.SetCertificateAuthorities(server_.caFile());
        client_.OnConnectionError = [this](TRCloudBase*, const QString& text) {
            errors_.push_back(text);
        };
        // One recorder serves both directions, so a test that downloads twice has to clear
        // progress_ in between to tell the reports apart.
        const auto record = [this](TRCloudBase*, const QString& fileName, qint64 position,
                                   qint64 total, bool& cancel) {
            progress_.push_back({fileName, position, total});
            // The report is stored before it is counted, so with cancelAt_ = 2 the second report
            // sets cancel and progress_ holds two entries. With 0 nothing is cancelled.
            cancel = cancelAt_ > 0 && int(progress_.size()) >= cancelAt_;
        };
        client_.OnUploadProgress = record;
        client_.OnDownloadProgress = record;
    }
    void TearDown() override {
        // The addresses outlast the fixture. Without this, later code in the same process would
        // still be pointed at a server that is gone.
        for (const TRCloudEndpoint role : AllRoles)
            SetCloudBaseAddress(role, {});
    }

    // Host and port for the calls that take server and path separately. The first test shows the
    // value is the same for each role, so the choice of GoogleApi has no effect.
    QString server() const { return CloudServer(TRCloudEndpoint::GoogleApi); }
    // The QFile closes when the function returns, which flushes the data, so the client can read
    // the complete file as soon as the caller has the path. An older file of that name is
    // truncated.
    QString writeFile(const QString& name, const QByteArray& data) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return path;
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    TlsTestServer server_;
    TRCloudStorage client_;
    std::vector<QString> errors_;
    std::vector<Progress> progress_;
    // Number of the progress report that asks for a cancel, counted from 1; 0 means never.
    int cancelAt_ = 0;
    QTemporaryDir dir_;
};

// Bytes whose every value tells its position.
QByteArray pattern(qint64 size) {
    // The bytes start out undefined, which is fine only because the loop writes each of them.
    QByteArray data(size, Qt::Uninitialized);
    // 13 and 256 share no factor, so any 256 neighbouring bytes are all different: byte 19 is 247,
    // byte 20 is 260 % 256 = 4. A lost or doubled byte shifts the rest and shows up in a
    // comparison.
    for (qint64 i = 0; i < size; ++i)
        data[i] = char(i * 13 % 256);
    return data;
}

} // namespace

TEST_F(CloudRequests, EveryRoleAddressesTheServerByItsHostAndPort) {
    for (const TRCloudEndpoint role : AllRoles)
        EXPECT_EQ(CloudServer(role), server_.host());
}

TEST_F(CloudRequests, PostAndUpdateSendTheirBodyOverHttp10WithTheHeaderText) {
    // The route names only the path, while the request below adds a query, so the server matches
    // without looking at the query.
    server_.route("POST", "/token", {200, "{\"ok\":1}", {}});
    server_.route("PUT", "/files/1", {200, "put", {}});
    server_.route("PATCH", "/files/2", {200, "patched", {}});
    TCoreCloudHeaders two;
    // These values bring their own CR LF, which must not show up in the header values the server
    // parses.
    AddCloudHeader(two, "Content-Type", "application/json\r\n");
    AddCloudHeader(two, "Authorization", "Bearer t0k\r\n");
    QByteArray response;
    // The %20 has to arrive as it stands, neither decoded to a space nor encoded again to %2520.
    EXPECT_EQ(client_.HttpsPost(server(), "/token?a=1&b=%20", {}, "code=x", response), 200);
    EXPECT_EQ(response, "{\"ok\":1}");
    EXPECT_EQ(client_.HttpsUpdate("", server(), "/files/1", two, "{\"name\":\"n\"}", response),
              200);
    EXPECT_EQ(response, "put");
    EXPECT_EQ(client_.HttpsUpdate("PATCH", server(), "/files/2", {}, "", response), 200);
    EXPECT_EQ(response, "patched");

    const auto requests = server_.requests(3);
    // This is an assertion and not an expectation because the lines below index into the list.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/token?a=1&b=%20");
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    EXPECT_EQ(requests[0].header("User-Agent"), Agent);
    EXPECT_EQ(requests[0].header("Content-Length"), "6");
    EXPECT_FALSE(requests[0].hasHeader("Content-Type")) << "no header text, no extra header";
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    EXPECT_EQ(requests[0].body, "code=x");
    EXPECT_EQ(requests[1].method, "PUT") << "an empty method sends PUT";
    EXPECT_EQ(requests[1].version, "HTTP/1.0");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer t0k");
    EXPECT_EQ(requests[1].body, "{\"name\":\"n\"}");
    EXPECT_EQ(requests[2].method, "PATCH");
    // An empty PATCH body is still announced, as length 0. DELETE, tested below, sends no length
    // at all.
    EXPECT_EQ(requests[2].header("Content-Length"), "0");
    EXPECT_TRUE(errors_.empty());
}

// Each header is a line of its own, whether its value brings a line end or not; a line break
// inside a value cannot add a header.
TEST_F(CloudRequests, EveryHeaderIsOneLine) {
    // The four headers cover a value without a line end, one with it, one with a break in the
    // middle, and a plain one last, which shows that the header after the broken one is still
    // intact.
    server_.route("POST", "/h", {200, "ok", {}});
    TCoreCloudHeaders headers;
    AddCloudHeader(headers, "X-Api-Key", "k1");
    AddCloudHeader(headers, "Content-Type", "application/json\r\n");
    AddCloudHeader(headers, "X-Name", "a\r\nX-Injected: yes");
    AddCloudHeader(headers, "X-Last", "z");
    QByteArray response;
    EXPECT_EQ(client_.HttpsPost(server(), "/h", headers, "{}", response), 200);
    const auto requests = server_.requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("X-Api-Key"), "k1");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    // The CR and LF are dropped and the rest is joined, so "a\r\nX-Injected: yes" stays one value
    // of X-Name.
    EXPECT_EQ(requests[0].header("X-Name"), "aX-Injected: yes");
    EXPECT_FALSE(requests[0].hasHeader("X-Injected"));
    EXPECT_EQ(requests[0].header("X-Last"), "z");
    EXPECT_EQ(requests[0].body, "{}");
}

TEST_F(CloudRequests, DeleteReturnsTheStatusAndBodyAndSendsNoBody) {
    // A refusal such as 403 is an answer, not a network failure: the caller gets the status and
    // the error body, and errors_ stays empty.
    server_.route("DELETE", "/files/refused", {403, "{\"error\":{\"code\":403}}", {}});
    server_.route("DELETE", "/files/gone", {204, "", {}});
    QByteArray response;
    // A body is passed in on purpose; the checks on requests[0] show that neither it nor a length
    // was sent.
    EXPECT_EQ(client_.HttpsDelete(server(), "/files/refused", {}, "ignored", response), 403);
    EXPECT_EQ(response, "{\"error\":{\"code\":403}}");
    EXPECT_EQ(client_.HttpsDelete(server(), "/files/gone?x=1", {}, "", response), 204);
    // response still held the 403 text before the second call, so this also shows that a call
    // replaces old content even when the answer has no body.
    EXPECT_TRUE(response.isEmpty());
    const auto requests = server_.requests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    EXPECT_TRUE(requests[0].body.isEmpty());
    EXPECT_FALSE(requests[0].hasHeader("Content-Length"));
    EXPECT_EQ(requests[1].target, "/files/gone?x=1");
    EXPECT_TRUE(errors_.empty());
}

TEST_F(CloudRequests, GetIntoTextFileAndStreamWithProgress) {
    // 5000 bytes of binary data serve the file and stream downloads, and at the end they also
    // serve as an answer that is not JSON.
    const QByteArray large = pattern(5000);
    server_.route("GET", "/about", {200, "{\"name\":\"Ann\",\"quota\":12}", {}});
    server_.route("GET", "/large", {200, large, {}});
    const QString url = server_.base() + "/about?fields=name";
    TCoreCloudHeaders headers;
    AddCloudHeader(headers, "Authorization", "Bearer t\r\n");
    EXPECT_EQ(client_.HttpsGet(url), "{\"name\":\"Ann\",\"quota\":12}");
    EXPECT_EQ(client_.HttpsGet(url, headers), "{\"name\":\"Ann\",\"quota\":12}");
    EXPECT_EQ(client_.GetJSONValue(url, "name"), "Ann");
    // The quota is a number in the JSON but comes back as text. A missing name gives an empty
    // string and does not throw.
    EXPECT_EQ(client_.GetJSONValue(url, "quota"), "12");
    EXPECT_EQ(client_.GetJSONValue(url, "missing"), "");
    EXPECT_TRUE(progress_.size() >= 1u) << "the stream variant reports progress";
    // Cleared so that the last report checked below can only come from the file download.
    progress_.clear();

    const QString target = dir_.filePath("large.bin");
    // The variants that write to a file or stream return nothing on success, because the content
    // went to the target. An empty result is therefore no sign of failure here; errors_ is what
    // tells the two apart.
    EXPECT_TRUE(client_.HttpsGet(server_.base() + "/large", target, 5000).isEmpty());
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), large);
    ASSERT_FALSE(progress_.empty());
    // A download reports its URL in the file name field, whereas an upload reports the local path.
    EXPECT_EQ(progress_.back(), (Progress{server_.base() + "/large", 5000, 5000}));

    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    // Text already in the stream must survive, so the download writes from the current position
    // and does not rewind. The size of 0 passed below, where the file variant got 5000, must not
    // cut the data short.
    stream.write("kept:");
    EXPECT_TRUE(client_.HttpsGet(server_.base() + "/large", stream, 0).isEmpty());
    EXPECT_EQ(stream.data(), "kept:" + large);

    const auto requests = server_.requests(6);
    EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer t");
    EXPECT_TRUE(errors_.empty());
    // The body starts with a zero byte and is no JSON, so reading it as an object throws. This
    // call stands after the check of errors_, which covers only the calls before it.
    EXPECT_THROW(client_.GetJSONObject(server_.base() + "/large"), std::runtime_error);
}

TEST_F(CloudRequests, MultipartUploadIsByteExactWithAFixedLength) {
    server_.route("POST", "/upload/drive/v3/files", {200, "{\"id\":\"F1\"}", {}});
    const QByteArray data = pattern(10000);
    writeFile("movie.mp4", data);
    const QString url = server_.base() + "/upload/drive/v3/files?uploadType=multipart";
    // This call takes its headers as one block of text and not as a TCoreCloudHeaders list.
    const QByteArray result =
        client_.HttpsPut(url, dir_.path(), "movie.mp4", "Authorization: Bearer t\r\n",
                         "{\"name\":\"movie.mp4\"}", THTTPCommand::hcPostMultiPart);
    EXPECT_EQ(result, "{\"id\":\"F1\"}");
    // The JSON part comes first and the file second. A blank line ends the headers of each part,
    // and only the closing boundary carries the two trailing hyphens.
    const QByteArray expected = "--TavrinBoundary\r\n"
                                "Content-Type: application/json; charset=UTF-8\r\n\r\n"
                                "{\"name\":\"movie.mp4\"}\r\n"
                                "--TavrinBoundary\r\n"
                                "Content-Type: application/octet-stream\r\n\r\n" +
                                data + "\r\n--TavrinBoundary--\r\n";
    const auto requests = server_.requests(1);
    ASSERT_EQ(requests.size(), 1u);
    const TlsRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/upload/drive/v3/files?uploadType=multipart");
    EXPECT_EQ(request.version, "HTTP/1.1");
    EXPECT_EQ(request.header("Authorization"), "Bearer t");
    EXPECT_EQ(request.header("Content-Type"), "multipart/related; boundary=TavrinBoundary");
    // The length counts boundaries, part headers and JSON as well as the 10000 file bytes, and
    // since it precedes the body it has to be worked out before the file is sent.
    EXPECT_EQ(request.header("Content-Length"), QByteArray::number(expected.size()));
    EXPECT_FALSE(request.hasHeader("Transfer-Encoding"));
    EXPECT_EQ(request.body, expected);
    const QString path = dir_.filePath("movie.mp4");
    // The file goes out in blocks of 4096 bytes, the last one holding 10000 - 8192 = 1808.
    // Positions count file bytes only, so the final report reaches exactly the total.
    const std::vector<Progress> blocks{
        {path, 4096, 10000}, {path, 8192, 10000}, {path, 10000, 10000}};
    EXPECT_EQ(progress_, blocks);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(CloudRequests, OtherUploadCommandsShapeTheirHeadersAndBody) {
    server_.route("POST", "/raw", {200, "raw", {}});
    server_.route("PUT", "/plain", {200, "plain", {}});
    writeFile("a.bin", "DATA");
    // The folder ends in a slash here and not in the other uploads; both forms have to find the
    // file.
    EXPECT_EQ(client_.HttpsPut(server_.base() + "/raw", dir_.path() + "/", "a.bin",
                               "Content-Type: text/plain\r\nX-Keep: 1\r\n", "meta",
                               THTTPCommand::hcPost),
              "raw");
    EXPECT_EQ(client_.HttpsPut(server_.base() + "/plain", dir_.path(), "a.bin", "", "meta",
                               THTTPCommand::hcPutNoHeader),
              "plain");
    const auto requests = server_.requests(2);
    ASSERT_EQ(requests.size(), 2u);
    // The caller asked for text/plain, but hcPost puts its own Content-Type in place and keeps
    // other headers such as X-Keep. The "meta" text is not sent either.
    EXPECT_EQ(requests[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(requests[0].header("Content-Transfer-Encoding"), "binary");
    EXPECT_EQ(requests[0].header("X-Keep"), "1");
    EXPECT_EQ(requests[0].body, "DATA");
    EXPECT_EQ(requests[1].method, "PUT");
    // hcPutNoHeader writes the metadata and the file with their part headers into the body, but
    // without boundary lines.
    EXPECT_EQ(requests[1].body, "Content-Type: application/json; charset=UTF-8\r\n\r\nmeta\r\n"
                                "Content-Type: application/octet-stream\r\n\r\nDATA");
}

TEST_F(CloudRequests, ACancelledUploadEndsWithoutItsClosingBoundary) {
    server_.route("POST", "/up", {200, "{\"id\":\"F1\"}", {}});
    writeFile("big.bin", pattern(20000));
    // 20000 bytes make five blocks, so a cancel at the second report stops the upload after 8192
    // of them.
    cancelAt_ = 2;
    // The route would answer with an id. The empty result shows that a cancelled upload is not
    // taken for a stored one.
    EXPECT_TRUE(client_
                    .HttpsPut(server_.base() + "/up", dir_.path(), "big.bin", "", "{}",
                              THTTPCommand::hcPostMultiPart)
                    .isEmpty());
    EXPECT_EQ(progress_.size(), 2u);
    const auto requests = server_.requests(1);
    ASSERT_EQ(requests.size(), 1u);
    // The announced length covers the whole body, so the request ends short and the server cannot
    // take it for a finished file.
    EXPECT_FALSE(requests[0].complete);
    EXPECT_FALSE(requests[0].body.contains("--TavrinBoundary--"));
    EXPECT_TRUE(errors_.empty()) << "a cancel is no network failure";
}

TEST_F(CloudRequests, FilesOfTwoGibibytesAndMoreAnnounceTheirWholeLength) {
    // A sparse file: nothing is written to disk; the upload is cancelled after its first block.
    const qint64 size = (qint64(1) << 31) + 10;
    QFile file(dir_.filePath("huge.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
    file.close();
    // No route is registered for this upload: it stops at the first report, and only the request's
    // headers matter.
    cancelAt_ = 1;
    EXPECT_TRUE(
        client_
            .HttpsPut(server_.base() + "/up", dir_.path(), "huge.bin", "", "", THTTPCommand::hcPut)
            .isEmpty());
    ASSERT_EQ(progress_.size(), 1u);
    EXPECT_EQ(progress_[0].position, 4096);
    EXPECT_EQ(progress_[0].total, size);
    const auto requests = server_.requests(1);
    ASSERT_EQ(requests.size(), 1u);
    // hcPut adds nothing around the file, so the length equals the file size exactly.
    EXPECT_EQ(requests[0].header("Content-Length"), QByteArray::number(size));
}

TEST_F(CloudRequests, AMissingFileSendsNothing) {
    EXPECT_TRUE(client_
                    .HttpsPut(server_.base() + "/up", dir_.path(), "missing.mp4", "", "{}",
                              THTTPCommand::hcPostMultiPart)
                    .isEmpty());
    // The file has to be found before anything is sent. Its absence is not a network failure, so
    // the caller learns of it only from the empty result.
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_TRUE(errors_.empty());
}

TEST_F(CloudRequests, NetworkFailuresAreReportedOnceWithStatusZero) {
    // This certificate names other.test and not the address the client connects to, so the
    // handshake has to fail before a request goes out. The check of otherName.requests() after the
    // loop confirms it.
    TlsTestServer otherName("DNS:other.test");
    const QString closed = "127.0.0.1:" + QString::number(TlsTestServer::closedPort());
    struct Case {
        const char* name;
        QString server;
    };
    for (const Case& c : {Case{"a certificate for another name", otherName.host()},
                          Case{"a closed port", closed}}) {
        errors_.clear();
        // Old content shows whether a failed call clears the response, so that a caller cannot
        // mistake it for an answer.
        QByteArray response = "stale";
        EXPECT_EQ(client_.HttpsPost(c.server, "/token", {}, "x", response), 0) << c.name;
        EXPECT_TRUE(response.isEmpty()) << c.name;
        ASSERT_EQ(errors_.size(), 1u) << c.name;
        EXPECT_TRUE(errors_[0].startsWith("HttpSendRequest Error ")) << errors_[0].toStdString();
        EXPECT_TRUE(errors_[0].contains(" Description ")) << c.name;

        errors_.clear();
        // The list is cleared before each call, so a size of 1 means one report per failed call,
        // not one per connection or retry.
        EXPECT_EQ(client_.HttpsDelete(c.server, "/f", {}, "", response), 0) << c.name;
        EXPECT_EQ(errors_.size(), 1u) << c.name;

        errors_.clear();
        EXPECT_TRUE(client_.HttpsGet("https://" + c.server + "/about").isEmpty()) << c.name;
        ASSERT_EQ(errors_.size(), 1u) << c.name;
        // A failed GET is worded differently from POST: it names the URL and gives no error
        // number.
        EXPECT_EQ(errors_[0], "Cannot open URL https://" + c.server + "/about");
    }
    EXPECT_TRUE(otherName.requests().empty());

    writeFile("a.bin", "DATA");
    errors_.clear();
    EXPECT_TRUE(client_
                    .HttpsPut("https://" + closed + "/up", dir_.path(), "a.bin", "", "",
                              THTTPCommand::hcPut)
                    .isEmpty());
    EXPECT_EQ(errors_.size(), 1u);
    // The error number can still be read after the call has returned. Its value is left open; it
    // only has to differ from 0.
    EXPECT_NE(client_.LastError(), 0);
}

// Credentials go only to an https address on the host and port of one of the services.
TEST_F(CloudRequests, OnlyTheServicesOwnHttpsHostsAreServiceAddresses) {
    // The scheme is compared without regard to case, while plain http, another port on the same
    // host, or a user and password in front of the right host each rule an address out. Text that
    // is no address gives false and does not throw.
    const struct {
        QString url;
        bool own;
    } cases[] = {
        {server_.base() + "/x", true},
        {"HTTPS://" + server_.host() + "/x", true},
        {"http://" + server_.host() + "/x", false},
        {"https://127.0.0.1:" + QString::number(TlsTestServer::closedPort()) + "/x", false},
        {"https://evil.test/x", false},
        {"https://u:p@" + server_.host() + "/x", false},
        {"ftp://" + server_.host() + "/x", false},
        {"not an address", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCloudServiceAddress(c.url), c.own) << c.url.toStdString();
}
