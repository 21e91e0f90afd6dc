/*
 * Checks the Drive client's requests, and how it reads the replies, against a local TLS server
 * with prepared routes. The fixture points the service addresses at that server and gives the
 * client a valid token and a clock that stands still. A test registers its routes, calls the
 * client, then compares the recorded requests and the client's fields; registering a route again
 * replaces its reply. The base addresses are shared by all clients in the process, so a test that
 * starts a second server redirects the roles before it uses a second client, and `TearDown` resets
 * them.
 */
#include "export/URCloudEndpoints.h"
#include "export/URCloudGoogleDrive.h"
#include "export/URCloudHelpers.h"
#include "tests/export/DriveQueries.h"
#include "tests/support/net/TlsTestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// `SetUp` and `TearDown` both walk this list. A role left out of it would not be pointed at the
// test server.
const TRCloudEndpoint EveryRole[] = {
    TRCloudEndpoint::GoogleApi,    TRCloudEndpoint::GoogleAccounts, TRCloudEndpoint::GoogleOAuth,
    TRCloudEndpoint::TextToSpeech, TRCloudEndpoint::YoutubeUpload,  TRCloudEndpoint::Vendor};

// Ends with a slash, so an ID can be appended directly. Creating a folder posts to the path as it
// stands.
const QByteArray FilesPath = "/drive/v3/files/";
const QByteArray RootListQuery = DriveRootQuery;
const QByteArray FolderListQuery = DriveListQuery;
const QByteArray FolderMime = "application/vnd.google-apps.folder";

// A Drive client on the fake server with the token "tok" valid for an hour on a clock the test
// sets.
class GoogleDrive : public testing::Test {
protected:
    void SetUp() override {
        for (const TRCloudEndpoint role : EveryRole)
            SetCloudBaseAddress(role, server_.base());
        drive_ = std::make_unique<TRGoogleDrive>();
        drive_->SetCertificateAuthorities(server_.caFile());
        // The lambda reads `now_` at each call, so expiry times can be compared exactly and no
        // test depends on how long it runs.
        drive_->Now = [this] { return now_; };
        drive_->ListenerPort = 0;
        drive_->SetToken_Access("tok");
        drive_->SetToken_Refresh("ref");
        // An hour is far above the 300 seconds below which the client refreshes, so no refresh
        // request mixes with the ones a test counts.
        drive_->ValidUntil = now_ + 3600;
    }
    void TearDown() override {
        for (const TRCloudEndpoint role : EveryRole)
            SetCloudBaseAddress(role, {});
    }

    // The requests so far as "METHOD target".
    std::vector<QByteArray> lines() const {
        // The requests stay in the order of their arrival, and the list grows over the whole test.
        // Callers that need the latest ones must remember how many they have already seen.
        std::vector<QByteArray> result;
        for (const TlsRequest& request : server_.requests())
            result.push_back(request.method + " " + request.target);
        return result;
    }

    TlsTestServer server_;
    qint64 now_ = 100000;
    std::unique_ptr<TRGoogleDrive> drive_;
    QTemporaryDir dir_;
};

void expectBearer(const TlsRequest& request) {
    EXPECT_EQ(request.header("Authorization"), "Bearer tok") << request.target.constData();
}

} // namespace

TEST_F(GoogleDrive, TokenCheckPostsTheTokenInAFormAndSetsTheExpiry) {
    server_.route("POST", "/oauth2/v1/tokeninfo", {200, "{\"expires_in\": 1200}", {}});
    EXPECT_TRUE(drive_->TestTokens());
    // The reply gives a remaining time, while the client stores a moment: 100000 + 1200 = 101200.
    EXPECT_EQ(drive_->ValidUntil, now_ + 1200);
    const auto requests = server_.requests(1);
    EXPECT_EQ(requests[0].body, "access_token=tok");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");

    // A token of blanks counts as no token. The check fails without asking the server, so the
    // request count stays at 1, and the expiry is set to 0.
    drive_->SetToken_Access("  ");
    EXPECT_FALSE(drive_->TestTokens());
    EXPECT_EQ(drive_->ValidUntil, 0);
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(GoogleDrive, RefreshOnTheRelayAndTheGooglePath) {
    // Without a client ID the refresh goes through the vendor's relay, which needs the refresh
    // token alone. With one, the client asks Google itself and adds its ID and secret. The values
    // hold a slash and an ampersand to show the form encoding; a raw '&' would split the secret
    // into two fields.
    struct Case {
        QString clientId;
        QByteArray path;
        QByteArray body;
    } cases[] = {
        {"", "/api/googledrive/token.php", "refresh_token=r%2F1"},
        {"id.apps", "/o/oauth2/token",
         "refresh_token=r%2F1&client_id=id.apps&client_secret=s%26t&grant_type=refresh_token"},
    };
    for (const Case& c : cases) {
        // A new server for each row means that `requests[0]` belongs to this row. The addresses
        // must be redirected before the client sends anything.
        TlsTestServer server;
        SetCloudBaseAddress(TRCloudEndpoint::Vendor, server.base());
        SetCloudBaseAddress(TRCloudEndpoint::GoogleAccounts, server.base());
        server.route("POST", c.path, {200, "{\"access_token\":\"new\",\"expires_in\":60}", {}});
        TRGoogleDrive drive;
        drive.SetCertificateAuthorities(server.caFile());
        // The clock stands at 7 and the reply grants 60 seconds, so the expiry must be 67.
        drive.Now = [] { return qint64(7); };
        drive.App().ClientId = c.clientId;
        drive.App().Secret = "s&t";
        drive.SetToken_Refresh("r/1");
        EXPECT_TRUE(drive.RefreshAccess());
        EXPECT_EQ(drive.Token_Access(), "new");
        EXPECT_EQ(drive.ValidUntil, 67);
        const auto requests = server.requests(1);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, c.path);
        EXPECT_EQ(requests[0].body, c.body);
    }
}

TEST_F(GoogleDrive, TokenCheckedRequestsRefreshBelowThreeHundredSeconds) {
    // The refresh reply has no "expires_in": the old expiry stays, so the next request refreshes
    // again.
    server_.route("POST", "/api/googledrive/token.php", {200, "{\"access_token\":\"tok\"}", {}});
    server_.route("PATCH", FilesPath + "f1", {200, "{\"id\":\"f1\"}", {}});
    TRGoogleDriveItem item;
    item.ID = "f1";
    // The limit itself still counts as enough: with 300 seconds left nothing is refreshed, with
    // 299 each request is preceded by a refresh.
    struct Case {
        qint64 left;
        int refreshes;
    } cases[] = {{300, 0}, {299, 1}};
    // Index of the first request not yet counted, because the server's record carries over from
    // one row to the next.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        drive_->ValidUntil = now_ + c.left;
        EXPECT_TRUE(drive_->Rename(&item, "x"));
        EXPECT_TRUE(drive_->Rename(&item, "x"));
        const auto all = lines();
        int refreshes = 0;
        for (std::size_t i = seen; i < all.size(); ++i)
            refreshes += all[i] == "POST /api/googledrive/token.php";
        seen = all.size();
        // Two renames are sent for each row. At 299 seconds both refresh, which makes two, since
        // the refresh reply left the expiry unchanged; at 300 seconds the count is zero.
        EXPECT_EQ(refreshes, 2 * c.refreshes) << c.left;
    }
}

TEST_F(GoogleDrive, FindRootFolderTakesTheFirstExactNameElseCreatesOne) {
    // The first entry differs only in case and must be passed over. Two entries match exactly, and
    // the earlier one wins.
    const QByteArray listed =
        R"({"files":[{"id":"low","name":"tavrin"},)"
        R"({"id":"r1","name":"Tavrin","webViewLink":"https://v/r1?usp=DriveSDK","webContentLink":"https://d/r1?export=download"},)"
        R"({"id":"r2","name":"Tavrin"}]})";
    server_.route("GET", RootListQuery, {200, listed, {}});
    EXPECT_EQ(drive_->FindRootFolder(), "r1");
    // The share link is the view link with its `usp` value replaced, and the media link is the
    // download link with `export=view`.
    EXPECT_EQ(drive_->RootShLink, "https://v/r1?usp=sharing");
    EXPECT_EQ(drive_->RootDlLink, "https://d/r1?export=download");
    EXPECT_EQ(drive_->RootMediaLink, "https://d/r1?export=view");
    // One request means that an existing folder is taken as it is, without being created or shared
    // again.
    EXPECT_EQ(lines().size(), 1u);

    // The second half needs a list without a match. A new server also starts with an empty record,
    // so the four requests can be counted from zero.
    TlsTestServer server;
    for (const TRCloudEndpoint role : EveryRole)
        SetCloudBaseAddress(role, server.base());
    server.route("GET", RootListQuery, {200, R"({"files":[{"id":"low","name":"tavrin"}]})", {}});
    // The text in front of the object tests that the ID is still found when the reply is not clean
    // JSON.
    server.route("POST", FilesPath, {200, "junk{\"id\":\"new\"}", {}});
    server.route("POST", FilesPath + "new/permissions", {200, "{\"id\":\"p\"}", {}});
    server.route("GET", FilesPath + "new?fields=webViewLink%2CwebContentLink",
                 {200, R"({"webViewLink":"https://v/new?usp=drivesdk"})", {}});
    TRGoogleDrive drive;
    drive.SetCertificateAuthorities(server.caFile());
    drive.SetToken_Access("tok");
    drive.Now = [] { return qint64(0); };
    drive.ValidUntil = 3600;
    EXPECT_EQ(drive.FindRootFolder(), "new");
    // In order: the search, the creation, the sharing with anyone who has the link, and the
    // reading of the links.
    const auto requests = server.requests(4);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(
        requests[1].body,
        R"({"name":"Tavrin","mimeType":"application/vnd.google-apps.folder","description":""})");
    EXPECT_EQ(requests[2].body, R"({"kind":"drive#permission","role":"reader","type":"anyone"})");
    for (const TlsRequest& request : requests)
        expectBearer(request);
    // A folder's links: the share link is its view link; no download or media link.
    EXPECT_EQ(drive.RootShLink, "https://v/new?usp=sharing");
    EXPECT_EQ(drive.RootDlLink, "");
    EXPECT_EQ(drive.RootMediaLink, "");
}

TEST_F(GoogleDrive, FolderOperationsSendTheirRequestsAndJudgeTheReplies) {
    // The quote in the name is escaped in the reply and must come back as a plain character. In
    // the request below, the same name has to be escaped again.
    server_.route(
        "POST", FilesPath,
        {200, "{\"id\":\"n1\",\"name\":\"a\\\"b\",\"mimeType\":\"" + FolderMime + "\"}", {}});
    server_.route("POST", FilesPath + "n1/permissions", {200, "{}", {}});
    server_.route("GET", FilesPath + "n1?fields=webViewLink%2CwebContentLink",
                  {200, R"({"webViewLink":"https://v/n1"})", {}});
    TRGoogleDriveItem* folder = drive_->CreateFolderEx("p1", "a\"b");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->FileName, "a\"b");
    EXPECT_EQ(folder->Link, "https://v/n1");
    EXPECT_EQ(folder->ItemType, TRCloudItemType::ciFolder);
    // Creating a folder takes three requests: the folder itself, the permission and the links.
    auto requests = server_.requests(3);
    EXPECT_EQ(
        requests[0].body,
        R"({"name":"a\"b","mimeType":"application/vnd.google-apps.folder","parents":["p1"]})");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");

    // Only 204 counts as deleted, and 200 is a failure even with an empty body. The message of a
    // failure is the reply's body without the white space around it.
    struct Case {
        const char* name;
        TlsResponse reply;
        bool ok;
        QString error;
    } deletes[] = {
        {"no content", {204, "", {}}, true, ""},
        {"not found", {404, "  {\"error\":\"gone\"} \n", {}}, false, "{\"error\":\"gone\"}"},
        {"ok with a body", {200, "", {}}, false, ""},
    };
    for (const Case& c : deletes) {
        server_.route("DELETE", FilesPath + "n1", c.reply);
        // The leftover text shows that a failed delete replaces the old message, even when the new
        // one is empty.
        drive_->ErrorMessage = "stale";
        EXPECT_EQ(drive_->Delete(folder), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(drive_->ErrorMessage, c.error) << c.name;
        }
    }
    // A status of 200 is not enough for a rename: the reply must name the same item. The ID
    // "other" does not match "n1", so the call fails and the whole reply becomes the message.
    server_.route("PATCH", FilesPath + "n1", {200, "{\"id\":\"other\"}", {}});
    EXPECT_FALSE(drive_->Rename(folder, "c"));
    EXPECT_EQ(drive_->ErrorMessage, "{\"id\":\"other\"}");
    requests = server_.requests();
    EXPECT_EQ(requests.back().body, "{\"name\":\"c\"}");
    for (const TlsRequest& request : requests)
        expectBearer(request);

    // Nothing listens on this port, so the connection itself fails and there is no reply whose
    // body could serve as the message.
    SetCloudBaseAddress(TRCloudEndpoint::GoogleApi,
                        "https://127.0.0.1:" + QString::number(TlsTestServer::closedPort()));
    TRGoogleDrive offline;
    offline.Now = [] { return qint64(0); };
    // A valid expiry keeps the client from trying a refresh first, so the failure comes from the
    // delete request.
    offline.ValidUntil = 3600;
    TRGoogleDriveItem item;
    item.ID = "n1";
    EXPECT_FALSE(offline.Delete(&item));
    EXPECT_FALSE(offline.ErrorMessage.isEmpty());
}

TEST_F(GoogleDrive, UploadSendsTheMetadataAndHonoursACancel) {
    const QString path = dir_.filePath("clip.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(10000, 'v'));
    file.close();
    // The line breaks and the space after the colon test that the ID is read as JSON and not by
    // matching fixed text.
    server_.route("POST", "/upload/drive/v3/files", {200, "{\n\"id\": \"u1\"\n}", {}});
    auto* item = static_cast<TRGoogleDriveItem*>(
        drive_->UploadExY("p1", path, "Clip \"1\"", "", "tags", "cat"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ID, "u1");
    const auto requests = server_.requests(1);
    EXPECT_EQ(requests[0].target, "/upload/drive/v3/files?uploadType=multipart");
    expectBearer(requests[0]);
    // The line break right after the closing brace shows that the metadata ends there: the empty
    // description is left out, and the tags and the category are not sent.
    EXPECT_TRUE(requests[0].body.contains(
        R"({"kind":"drive#file","name":"Clip \"1\"","mimeType":"video/mp4","parents":["p1"]})"
        "\r\n"));

    // Asks for the cancel at the first progress report, before the upload can finish.
    drive_->OnUploadProgress = [](TRCloudBase*, const QString&, qint64, qint64, bool& cancel) {
        cancel = true;
    };
    drive_->ErrorMessage = "stale";
    EXPECT_EQ(drive_->UploadExY("p1", path, "t", "d", "", ""), nullptr);
    // A cancel by the user is not an error, so no item comes back and the old message is cleared
    // as well.
    EXPECT_EQ(drive_->ErrorMessage, "");
}

TEST_F(GoogleDrive, ListingFollowsPagesAndBuildsTheTreeUnderTheRoot) {
    server_.route("GET", RootListQuery, {200, R"({"files":[{"id":"R","name":"Tavrin"}]})", {}});
    // The first page brings the folder "f" and an item whose parent is not in the listing. The
    // page token contains a space, which must be encoded as %20 in the next request.
    server_.route("GET", FolderListQuery,
                  {200,
                   R"({"nextPageToken":"p 2","files":[)"
                   R"({"id":"f","name":"F","mimeType":")" +
                       FolderMime +
                       R"(","parents":["R"]},)"
                       R"({"id":"orphan","name":"O","parents":["elsewhere"]}]})",
                   {}});
    // "c" belongs to a folder from the first page, so the tree can be put together only from the
    // entries of both pages.
    server_.route("GET", FolderListQuery + "&pageToken=p%202",
                  {200,
                   R"({"files":[{"id":"c","name":"C","parents":["f"]},)"
                   R"({"id":"top","name":"T","parents":["R"]}]})",
                   {}});
    drive_->GetDriveInfo();
    EXPECT_EQ(drive_->RootFolderID, "R");
    TRGoogleDriveItems* top = drive_->GDrive();
    // "f" and "top" lie directly under the root "R". "c" belongs one level down, and "orphan" is
    // left out because its parent is unknown.
    ASSERT_EQ(top->Count(), 2);
    EXPECT_EQ(top->Items(0)->ID, "f");
    EXPECT_EQ(top->Items(1)->ID, "top");
    auto* children = static_cast<TRGoogleDriveItems*>(top->Items(0)->Folder());
    ASSERT_EQ(children->Count(), 1);
    EXPECT_EQ(children->Items(0)->ID, "c");
    // The list of children points back to the item that holds it, which lets callers walk up as
    // well as down.
    EXPECT_EQ(children->Folder, top->Items(0));
    for (const TlsRequest& request : server_.requests())
        expectBearer(request);
}

TEST_F(GoogleDrive, CodeExchangeCarriesTheVerifierAndNeedsBothTokens) {
    struct Case {
        const char* name;
        QByteArray reply;
        bool authorized;
        QString page;
    } cases[] = {
        {"both tokens", R"({"access_token":"a","refresh_token":"r","expires_in":3600})", true,
         "authorized"},
        {"no refresh token", R"({"access_token":"a","expires_in":3600})", false, "error"},
    };
    for (const Case& c : cases) {
        server_.route("POST", "/api/googledrive/token.php", {200, c.reply, {}});
        // Starts a new sign-in for each row, with its own state, so the success of the first row
        // must not carry over into the second.
        drive_->DoAuth();
        const QString state = drive_->AuthState();
        // Hands the redirect to the client directly, without a socket, so the exchange has
        // finished when the answer is returned.
        const auto answer =
            drive_->HandleAuthRedirect("/?state=" + state.toLatin1() + "&code=4%2Fx");
        EXPECT_EQ(answer.status, 302) << c.name;
        EXPECT_EQ(answer.location,
                  (server_.base() + "/uploadtogoogledrive?status=" + c.page).toUtf8());
        EXPECT_EQ(drive_->Authorized(), c.authorized) << c.name;
        // The code arrives as "4%2Fx" and must leave in the same form, encoded once. The callback
        // address is sent along with it, as OAuth requires the one used at the start.
        EXPECT_EQ(server_.requests().back().body,
                  "code=4%2Fx&redirect_uri=" + URLEncode(drive_->CallbackURL()).toLatin1() +
                      "&code_verifier=" + drive_->CodeVerifier().toLatin1());
        if (c.authorized) {
            EXPECT_EQ(drive_->ValidUntil, now_ + 3600);
        } else {
            EXPECT_EQ(drive_->ErrorMessage, "The authorization process was unsuccessful.");
        }
    }
}

TEST_F(GoogleDrive, AccountNameAndFreeSpace) {
    // The rows build on each other, because the client keeps its values from one reply to the
    // next. The first gives 16106127360 - 106127360 = 16000000000. A reply without the used bytes
    // changes the name alone, and one that is not an object changes nothing. At the extremes the
    // difference does not fit into 64 bits and is held at INT64_MAX or -INT64_MAX.
    struct Case {
        const char* name;
        TlsResponse reply;
        QString user;
        qint64 quota;
    } cases[] = {
        {"whole",
         {200,
          R"({"name":"Ann","quotaBytesTotal":"16106127360","quotaBytesUsedAggregate":"106127360"})",
          {}},
         "Ann",
         16000000000},
        {"no used bytes: the quota stays",
         {200, R"({"name":"Bo","quotaBytesTotal":"5"})", {}},
         "Bo",
         16000000000},
        {"no object: nothing changes", {200, "[1]", {}}, "Bo", 16000000000},
        // Numbers at the ends of the range cannot overflow the difference.
        {"extremes",
         {200,
          R"({"name":"Cy","quotaBytesTotal":"9223372036854775807",)"
          R"("quotaBytesUsedAggregate":"-9223372036854775808"})",
          {}},
         "Cy",
         INT64_MAX},
        {"more used than there is",
         {200,
          R"({"name":"Di","quotaBytesTotal":"-9223372036854775808",)"
          R"("quotaBytesUsedAggregate":"9223372036854775807"})",
          {}},
         "Di",
         -INT64_MAX},
    };
    for (const Case& c : cases) {
        server_.route("GET", "/drive/v2/about", c.reply);
        drive_->GetAccountInfo();
        EXPECT_EQ(drive_->UserName, c.user) << c.name;
        EXPECT_EQ(drive_->Quota, c.quota) << c.name;
        // Looks at the last request because the server keeps the ones from the earlier rows.
        const TlsRequest sent = server_.requests().back();
        EXPECT_EQ(sent.target, "/drive/v2/about") << c.name;
        expectBearer(sent);
    }
}

TEST_F(GoogleDrive, AFileIsSharedAndItsThreeLinksReturned) {
    TRGoogleDriveItem item;
    item.ID = "v1";
    // Characters before and after the object must not keep the client from accepting the reply.
    server_.route("POST", FilesPath + "v1/permissions", {200, "x{\"id\":\"p\"}y", {}});
    server_.route("GET", FilesPath + "v1?fields=webViewLink%2CwebContentLink",
                  {200,
                   R"({"webViewLink":"https://v/v1/view?usp=DriveSDK",)"
                   R"("webContentLink":"https://d/uc?id=v1&Export=Download"})",
                   {}});
    QString download, share, media;
    drive_->GetLinks(&item, download, share, media);
    // The parameters are matched without regard to case: "usp=DriveSDK" becomes "usp=sharing"
    // here, and "Export=Download" becomes "export=view" in the media link.
    EXPECT_EQ(share, "https://v/v1/view?usp=sharing");
    EXPECT_EQ(download, "https://d/uc?id=v1&Export=Download");
    EXPECT_EQ(media, "https://d/uc?id=v1&export=view");
    // The item keeps the view link as the service sent it, without the change made for sharing.
    EXPECT_EQ(item.Link, "https://v/v1/view?usp=DriveSDK");
    const auto requests = server_.requests(2);
    EXPECT_EQ(requests[0].body, R"({"kind":"drive#permission","role":"reader","type":"anyone"})");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");

    // A plain "error" member stops before the links are read.
    server_.route("POST", FilesPath + "v1/permissions", {403, R"({"error":"forbidden"})", {}});
    drive_->GetLinks(&item, download, share, media);
    EXPECT_EQ(drive_->ErrorMessage, "forbidden");
    // The variables still held the links of the first call, so empty strings show that a failed
    // call clears them.
    EXPECT_EQ(download, "");
    EXPECT_EQ(share, "");
    // Two requests from the first call and one for the refused permission; the links were not
    // asked for.
    EXPECT_EQ(server_.requests().size(), 3u);
}

// A JSON answer beyond the cap is refused as a connection error instead of filling memory; a
// file download has no such cap and goes to its file as it arrives.
TEST_F(GoogleDrive, HugeAnswersAreRefusedAndDownloadsStreamed) {
    std::vector<QString> errors;
    drive_->OnConnectionError = [&errors](TRCloudBase*, const QString& text) {
        errors.push_back(text);
    };
    // The name alone fills the limit, and the 11 characters around it take the reply just beyond.
    // It is otherwise valid JSON, so only its size can cause the refusal.
    const QByteArray huge = R"({"name":")" + QByteArray(TRCloudBase::MaxAnswerBytes, 'a') + R"("})";
    server_.route("GET", "/drive/v2/about", {200, huge, {}});
    drive_->UserName = "kept";
    drive_->GetAccountInfo();
    // The refused reply must not be used in part, so the old name stays.
    EXPECT_EQ(drive_->UserName, "kept");
    EXPECT_EQ(errors, std::vector<QString>{"The reply of the service is too large."});

    server_.route("GET", "/big", {200, huge, {}});
    const QString target = dir_.filePath("big");
    // The same body that was refused above is accepted here, because it goes to a file and is not
    // collected in memory.
    ASSERT_TRUE(drive_->HttpsGetFile(server_.base() + "/big", {}, target, 0));
    EXPECT_EQ(QFile(target).size(), huge.size());
}

// Malformed and deeply nested answers leave the listing empty; a chain of nested folders is
// built to its last link and taken apart again without recursion.
TEST_F(GoogleDrive, ListingsOfAnyShapeAreBuiltWithoutRecursion) {
    server_.route("GET", RootListQuery, {200, R"({"files":[{"id":"R","name":"Tavrin"}]})", {}});
    // Covers an empty reply, broken JSON, the wrong type at the top and for "files", brackets
    // nested 100000 deep, and an entry whose ID and parent are not strings.
    const QByteArray replies[] = {"",
                                  "{",
                                  "[1]",
                                  R"({"files":7})",
                                  QByteArray(100000, '['),
                                  R"({"files":[{"id":{"deep":[[[]]]},"parents":[[]]}]})"};
    for (const QByteArray& reply : replies) {
        server_.route("GET", FolderListQuery, {200, reply, {}});
        drive_->GetDriveInfo();
        // The message shows the first 40 characters, since one of the replies is 100000 long.
        EXPECT_EQ(drive_->GDrive()->Count(), 0) << reply.left(40).toStdString();
    }

    // Deep enough that a function calling itself once for each level would risk running out of
    // stack.
    constexpr int Depth = 20000;
    QByteArray files;
    for (int i = Depth - 1; i >= 0; --i) { // children before their parents
        // Folder 0 hangs under the root and folder i under folder i - 1. As the children come
        // first, a builder that expects to know the parent already would lose them.
        const QByteArray parent = i == 0 ? QByteArray("R") : "f" + QByteArray::number(i - 1);
        files += R"({"id":"f)" + QByteArray::number(i) + R"(","mimeType":")" + FolderMime +
                 R"(","parents":[")" + parent + R"("]},)";
    }
    // Removes the comma after the last entry, which JSON does not allow.
    files.chop(1);
    server_.route("GET", FolderListQuery, {200, R"({"files":[)" + files + "]}", {}});
    drive_->GetDriveInfo();
    int depth = 0;
    // Goes down one folder at a time without recursion. The last folder must return an empty list
    // and not null, because the loop ends by asking that list for its count.
    for (TRGoogleDriveItems* level = drive_->GDrive(); level->Count() > 0;
         level = static_cast<TRGoogleDriveItems*>(level->Items(0)->Folder())) {
        ASSERT_EQ(level->Count(), 1);
        ASSERT_EQ(level->Items(0)->ID, "f" + QString::number(depth));
        ++depth;
    }
    EXPECT_EQ(depth, Depth);
    // Frees the whole chain while the test can still check the result, instead of leaving it to
    // the destructor.
    drive_->GDrive()->Clear();
    EXPECT_EQ(drive_->GDrive()->Count(), 0);
}
