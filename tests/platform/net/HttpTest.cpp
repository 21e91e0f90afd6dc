/*
 * Fetches from a LocalHttpServer through get and checks the status, length, bytes and failure that
 * come back. Routes are fixed when a server is built, and a reply's flaws (a false length, a
 * redirect, silence) are set on its HttpRoute beforehand. The tests keep two results apart:
 * completed() tells whether the transfer reached its end, succeeded() also needs a 2xx status.
 */
#include "platform/net/Http.h"

#include "tests/platform/net/LocalHttpServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

using platform::net::get;
using platform::net::HttpOptions;

namespace {

HttpOptions quickOptions() {
    HttpOptions options;
    options.userAgent = "TavrinTest/1";
    options.connectTimeoutMs = 2000;
    options.stallTimeoutMs = 1000;
    options.totalTimeoutMs = 5000;
    return options;
}

// Must be larger than what a sink gets in its first call, or the test that stops a transfer could
// not see fewer bytes than the whole.
const QByteArray Large(300000, 'x');

} // namespace

// The wanted outcome for one path; a path without a route gets the server's own 404.
struct StatusCase {
    const char* path;
    int status;
    bool succeeded;
};

TEST(Http, StatusIsReportedAndOnly2xxSucceeds) {
    LocalHttpServer server({{"/ok", {200, "fine"}},
                            {"/created", {201, "new"}},
                            {"/error", {500, "Build 9 error page"}},
                            {"/gone", {410, ""}}});
    const StatusCase cases[] = {{"/ok", 200, true},
                                {"/created", 201, true},
                                {"/error", 500, false},
                                {"/gone", 410, false},
                                {"/missing", 404, false}};
    for (const StatusCase& c : cases) {
        QByteArray body;
        const auto reply = get(server.url(c.path), body, quickOptions());
        EXPECT_EQ(reply.status, c.status) << c.path;
        // Error pages count as completed too, since their transfer ran to its end.
        EXPECT_TRUE(reply.completed()) << c.path;
        EXPECT_EQ(reply.succeeded(), c.succeeded) << c.path;
    }
}

TEST(Http, SendsTheUserAgentAndAsksForAFreshCopy) {
    LocalHttpServer server({{"/ok", {200, "fine"}}});
    QByteArray body;
    get(server.url("/ok?a=1"), body, quickOptions());
    // The server stores the request before it answers, so it is already listed once get returns.
    // The check also guards front() against an empty list.
    ASSERT_EQ(server.requests().size(), 1u);
    // A copy is needed: requests() returns a temporary vector, and a reference into it would
    // dangle after this line.
    const QByteArray request = server.requests().front();
    EXPECT_TRUE(request.startsWith("GET /ok?a=1 HTTP/1.1"));
    EXPECT_TRUE(request.contains("User-Agent: TavrinTest/1"));
    EXPECT_TRUE(request.contains("Cache-Control: no-cache"));
}

TEST(Http, DeclaredLengthAndBodyArrive) {
    // The third value switches off Content-Length, so that body ends where the connection closes.
    LocalHttpServer server({{"/with", {200, Large}}, {"/without", {200, Large, false}}});
    QByteArray body;
    auto reply = get(server.url("/with"), body, quickOptions());
    EXPECT_TRUE(reply.succeeded());
    EXPECT_EQ(reply.contentLength, Large.size());
    EXPECT_EQ(body, Large);

    reply = get(server.url("/without"), body, quickOptions());
    EXPECT_TRUE(reply.succeeded()) << reply.error.toStdString();
    EXPECT_FALSE(reply.contentLength.has_value());
    EXPECT_EQ(reply.received, Large.size());
    // The same array served both fetches, so equality also shows that the second replaced the
    // first's bytes and did not append to them.
    EXPECT_EQ(body, Large);
}

TEST(Http, TruncatedBodyIsAFailure) {
    HttpRoute truncated{200, "short"};
    // The server promises 100 bytes, sends 5 and closes. The status is 200, yet the reply must not
    // count as completed.
    truncated.declaredLength = 100;
    LocalHttpServer server({{"/cut", truncated}});
    QByteArray body;
    const auto reply = get(server.url("/cut"), body, quickOptions());
    EXPECT_FALSE(reply.completed());
    EXPECT_FALSE(reply.succeeded());
}

TEST(Http, RedirectsAreFollowedAndLoopsEnd) {
    // A server of its own, because its port has to be known before the absolute Location below can
    // be written.
    LocalHttpServer server({{"/final", {200, "here"}}});
    HttpRoute toFinal{302, ""};
    toFinal.location = server.url("/final").toUtf8();
    HttpRoute loop{302, ""};
    loop.location = "/loop";
    HttpRoute toFile{302, ""};
    toFile.location = "file:///etc/passwd";
    LocalHttpServer redirects({{"/go", toFinal}, {"/loop", loop}, {"/file", toFile}});

    QByteArray body;
    auto reply = get(redirects.url("/go"), body, quickOptions());
    EXPECT_TRUE(reply.succeeded());
    EXPECT_EQ(reply.status, 200);
    // The length of "here", from the final reply; the redirect itself declared 0.
    EXPECT_EQ(reply.contentLength, 4);
    EXPECT_EQ(body, "here");

    reply = get(redirects.url("/loop"), body, quickOptions());
    EXPECT_FALSE(reply.completed());

    reply = get(redirects.url("/file"), body, quickOptions());
    EXPECT_FALSE(reply.succeeded());
    EXPECT_FALSE(body.contains("root"));
}

TEST(Http, SilentServerIsGivenUpWithinTheTimeout) {
    HttpRoute silent;
    // The request is read and the connection stays open, so the client has to end the wait itself.
    silent.neverAnswer = true;
    LocalHttpServer server({{"/silent", silent}});
    QByteArray body;
    const auto reply = get(server.url("/silent"), body, quickOptions());
    EXPECT_FALSE(reply.completed());
    EXPECT_EQ(reply.status, 0);
    // Given up by the timeout, not by anything else: a wall-clock bound here would only measure
    // how busy the machine is.
    EXPECT_EQ(reply.errorCode, CURLE_OPERATION_TIMEDOUT) << reply.error.toStdString();
}

TEST(Http, RefusedConnectionsAndOtherSchemesFail) {
    quint16 closedPort;
    {
        // Borrows a free port and gives it back: the destructor joins the server's thread, so
        // nothing of this server listens there when get runs.
        LocalHttpServer server({});
        closedPort = server.port();
    }
    QByteArray body;
    auto reply = get("http://127.0.0.1:" + QString::number(closedPort) + "/", body, quickOptions());
    EXPECT_FALSE(reply.completed());
    EXPECT_EQ(reply.status, 0);

    reply = get("file:///etc/hostname", body, quickOptions());
    EXPECT_FALSE(reply.completed());
    EXPECT_TRUE(body.isEmpty());
}

TEST(Http, SinkCanStopTheTransfer) {
    LocalHttpServer server({{"/big", {200, Large}}});
    qint64 seen = 0;
    const auto reply = get(
        server.url("/big"),
        [&](const char*, qsizetype size, const platform::net::HttpReply& soFar) {
            // The status and the declared length must be known by the time the sink gets its first
            // bytes.
            EXPECT_EQ(soFar.status, 200);
            EXPECT_EQ(soFar.contentLength, Large.size());
            seen += size;
            // Refuses the rest at the first piece, so the transfer ends uncompleted and `seen`
            // stays below 300000.
            return false;
        },
        quickOptions());
    EXPECT_FALSE(reply.completed());
    EXPECT_LT(seen, Large.size());
}
