/*
 * Drives Google's web services for YouTube: sign-in, upload, folders, deletion and download.
 * DoAuth builds the sign-in address, TakeRedirect trades the returned code for tokens, and later
 * requests send the access token, which RefreshAccess can renew. Requests that create something
 * add an item to the collection under GDrive() and return a pointer to it. BuildItemTree fills the
 * same collection from a flat list, using the parent ids that ReadYoutubeFolder also reads.
 */
#include "export/URCloudYoutube.h"

#include "export/URCloudHelpers.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {

// The "hl" language of each locale, in the order of TCloudLocale.
const char* const CaptionLanguages[] = {"",   "en", "nl", "de", "fr", "es", "it", "pt",
                                        "el", "da", "ru", "ro", "sv", "fi", "tr", "ja"};

} // namespace

// Items.

TRYoutubeItem* TRYoutubeItem::GetNext() const {
    if (Folder() && Folder()->Count() > 0)
        return static_cast<TRYoutubeItem*>(Folder()->Items(0));
    const auto* items = static_cast<const TRYoutubeItems*>(Collection());
    if (!items)
        return nullptr;
    const int at = items->IndexOf(this);
    if (at + 1 < items->Count())
        return items->Items(at + 1);
    const TRYoutubeItem* owner = items->Folder;
    if (!owner || !owner->Collection())
        return nullptr;
    const auto* above = static_cast<const TRYoutubeItems*>(owner->Collection());
    const int ownerAt = above->IndexOf(owner);
    return ownerAt + 1 < above->Count() ? above->Items(ownerAt + 1) : nullptr;
}

// Client.

TRYoutube::TRYoutube() {
    // The closing slash matters: Delete appends the item's id directly to this address.
    FAPIBase = CloudBaseAddress(TRCloudEndpoint::GoogleApi) + "/youtube/v3/";
    FScopes = {"https://www.googleapis.com/auth/youtube.upload"};
}

std::unique_ptr<TRCloudItems> TRYoutube::CreateItems() {
    return std::make_unique<TRYoutubeItems>();
}

QString TRYoutube::GetLocaleParam() const {
    // The table is indexed by the locale's number, so it must keep the order and length of
    // TCloudLocale. The first entry is empty and adds no parameter; the second gives "&hl=en".
    const QString language = CaptionLanguages[int(FLocale)];
    return language.isEmpty() ? QString() : "&hl=" + language;
}

bool TRYoutube::TestTokens() {
    // The tokens pass when the token information contains an expiry time.
    return TokenInfo().contains("expires_in");
}

bool TRYoutube::RefreshAccess() {
    // Without a refresh token there is nothing to send. On any failure the old access token is
    // left as it was, and on success the refresh token is kept for the next time.
    if (FToken_Refresh.isEmpty())
        return false;
    const QByteArray reply = PostForm(TRCloudEndpoint::GoogleAccounts, "/o/oauth2/token",
                                      FormText({{"client_id", FApp.ClientId},
                                                {"client_secret", FApp.Secret},
                                                {"refresh_token", FToken_Refresh},
                                                {"grant_type", "refresh_token"}}));
    const QString access = GetJSONProp(CutJSONObject(reply), "access_token");
    if (access.isEmpty())
        return false;
    FToken_Access = access;
    return true;
}

void TRYoutube::DoAuth() {
    TRCloudStorage::DoAuth();
    // The returned text goes at the end of the address and belongs to the verifier that
    // TakeRedirect sends later. When it is empty, no address is built here.
    const QString pkce = StartSignIn();
    if (pkce.isEmpty())
        return;
    FAuthURL = CloudBaseAddress(TRCloudEndpoint::GoogleAccounts) +
               "/o/oauth2/auth?scope=" + ScopeParamText("+", true) +
               "&redirect_uri=" + URLEncode(FCallBackURL) +
               "&response_type=code&client_id=" + FApp.ClientId + "&approval_prompt=force" +
               GetLocaleParam() + "&" + pkce;
}

// Handles the browser's return from the sign-in page. The listener is told first, before the token
// request, which may take time. Every path then ends in DoReceivedAccessToken, also without a code
// or tokens, so the listener has to ask Authorized() which way it went.
platform::net::LoopbackAnswer TRYoutube::TakeRedirect(const QUrlQuery& query) {
    if (OnCommandGet)
        OnCommandGet(this);
    FToken_Auth = query.queryItemValue("code", QUrl::FullyDecoded);
    // Cleared first, so that an earlier sign-in cannot pass for the success of this one.
    FAuthorized = false;
    if (!FToken_Auth.isEmpty()) {
        const QJsonObject reply =
            CutJSONObject(PostForm(TRCloudEndpoint::GoogleAccounts, "/o/oauth2/token",
                                   FormText({{"code", FToken_Auth},
                                             {"client_id", FApp.ClientId},
                                             {"client_secret", FApp.Secret},
                                             {"redirect_uri", FCallBackURL},
                                             {"grant_type", "authorization_code"},
                                             {"code_verifier", CodeVerifier()}})));
        const QString access = GetJSONProp(reply, "access_token");
        const QString refresh = GetJSONProp(reply, "refresh_token");
        // Both tokens are required, since RefreshAccess could not renew the access later without
        // the second. If either is missing, the earlier pair stays in place.
        if (!access.isEmpty() && !refresh.isEmpty()) {
            FToken_Access = access;
            FToken_Refresh = refresh;
            FAuthorized = true;
        }
    }
    CloseAuthForm();
    DoReceivedAccessToken();
    return {200, {}, true};
}

// Sends the metadata and the file in one multipart request. The folder and category arguments are
// not used here; the category sent is fixed. Null means an empty or unreadable reply, which the
// worker reports as a failed upload unless the user cancelled or the connection broke.
TRCloudItem* TRYoutube::UploadExY(const QString&, const QString& fileName, const QString& title,
                                  const QString& description, const QString& tags, const QString&) {
    const QString server = CloudServer(TRCloudEndpoint::YoutubeUpload);
    const QString headers =
        "Host: " + server + "\r\nAuthorization: Bearer " + FToken_Access + "\r\n";
    // The top-level name "snippet" has to agree with "part=snippet" in the address.
    const QByteArray metadata = TROrderedJson()
                                    .Add("snippet", TROrderedJson()
                                                        .Add("title", title)
                                                        .Add("description", description)
                                                        .Add("tags", QStringList{tags})
                                                        .Add("categoryId", "22"))
                                    .Text();
    const QFileInfo file(fileName);
    const QByteArray response = HttpsPut(
        CloudBaseAddress(TRCloudEndpoint::YoutubeUpload) + "/upload/youtube/v3/videos?part=snippet",
        file.path(), file.fileName(), headers, metadata + "\r\n", THTTPCommand::hcPostMultiPart);
    if (response.isEmpty())
        return nullptr;
    QJsonObject reply;
    try {
        reply = ParseJSONObject(QByteArray(response).replace('\n', ""));
    } catch (const std::exception&) {
        return nullptr;
    }
    // The item is added only after the reply has been parsed, so an unreadable reply leaves the
    // collection unchanged.
    TRYoutubeItem* item = GDrive()->Add();
    item->ID = GetJSONProp(reply, "id");
    return item;
}

void TRYoutube::GetLinks(TRCloudItem* item, QString& downloadLink, QString&, QString&) {
    // The cast gives null for a null item or another client's item, and the link is then left
    // alone. The download link receives the bare video id, not an address, and the other two links
    // are not touched.
    if (const auto* video = dynamic_cast<TRYoutubeItem*>(item))
        downloadLink = video->ID;
}

// There is nothing to fetch, but the worker calls this for CT_GETACCOUNT and still answers
// CN_ACCOUNTREADY afterwards.
void TRYoutube::GetAccountInfo() {}

void TRYoutube::GetDriveInfo() {
    // No request is made: the collection is only emptied, so item pointers obtained earlier should
    // not be used after this call.
    GDrive()->Clear();
}

TRCloudItem* TRYoutube::CreateFolder(TRCloudItem* parent, const QString& folderName) {
    auto* above = dynamic_cast<TRYoutubeItem*>(parent);
    // A null parent means the top level. A parent of another client, or one that is not a folder,
    // is refused before anything is sent.
    if (parent && (!above || above->ItemType != TRCloudItemType::ciFolder))
        return nullptr;
    TROrderedJson body;
    // Only the last part of the name is used: "a/b" creates "b".
    body.Add("title", QFileInfo(folderName).fileName()).Add("mimeType", FolderMimeType);
    if (above)
        body.Add("parents", std::vector<TROrderedJson>{TROrderedJson()
                                                           .Add("kind", "drive#parentReference")
                                                           .Add("id", above->ID)
                                                           .AddBool("isRoot", false)});
    QByteArray response;
    HttpsPost(ExtractServer(FAPIBase), RemoveServer(FAPIBase), BearerHeaders(true), body.Text(),
              response);
    const QJsonObject reply = CutJSONObject(response);
    // A reply without a title counts as a refusal, and the local collection stays as it was.
    if (GetJSONProp(reply, "title").isEmpty())
        return nullptr;
    // A parent may not have a collection yet. Making it here ensures that the pointer taken next
    // is not null.
    if (above && !above->Folder())
        above->SetFolder(std::make_unique<TRYoutubeItems>(above));
    TRYoutubeItems* into = above ? static_cast<TRYoutubeItems*>(above->Folder()) : GDrive();
    TRYoutubeItem* folder = into->Add();
    ReadYoutubeFolder(reply, *folder);
    // The new folder gets an empty collection at once, so that items can be placed below it.
    folder->SetFolder(std::make_unique<TRYoutubeItems>(folder));
    return folder;
}

void ReadYoutubeFolder(const QJsonObject& reply, TRYoutubeItem& folder) {
    folder.ItemType = TRCloudItemType::ciFolder;
    folder.FileName = GetJSONProp(reply, "title");
    folder.ID = GetJSONProp(reply, "id");
    folder.MimeType = GetJSONProp(reply, "mimeType");
    folder.DownloadURL = GetJSONProp(reply, "downloadUrl");
    folder.CreationDate = IsoToDateTime(GetJSONProp(reply, "createdDate"));
    folder.ModifiedDate = IsoToDateTime(GetJSONProp(reply, "modifiedDate"));
    // Only the first parent counts. With no parents, Qt gives an undefined value, which becomes an
    // empty object, and ParentRoot is then false.
    const QJsonObject first = reply.value("parents").toArray().first().toObject();
    folder.ParentID = GetJSONProp(first, "id");
    folder.ParentRoot = first.value("isRoot").toBool();
    QStringList owners;
    for (const QJsonValue& owner : reply.value("ownerNames").toArray())
        owners << owner.toString();
    folder.Owners = owners.join(',');
}

bool TRYoutube::Delete(TRCloudItem* item) {
    const auto* video = dynamic_cast<TRYoutubeItem*>(item);
    if (!video)
        return false;
    QByteArray response;
    HttpsPost(ExtractServer(FAPIBase), RemoveServer(FAPIBase) + video->ID + "/trash",
              BearerHeaders(false), {}, response);
    try {
        // Success is a reply that can be parsed and has no "error" member; one that cannot be
        // parsed counts as failure.
        return !ParseJSONObject(response).contains("error");
    } catch (const std::exception&) {
        return false;
    }
}

bool TRYoutube::Download(TRCloudItem* item, const QString& targetFile) {
    const auto* video = dynamic_cast<TRYoutubeItem*>(item);
    // The null test comes first, so a foreign item returns false without a request.
    return video && HttpsGetFile(video->DownloadURL, BearerHeaders(false), targetFile, video->Size);
}

void TRYoutube::GetList() {
    HttpsGet(CloudBaseAddress(TRCloudEndpoint::GoogleApi) + "/youtube/v3/search?part=snippet",
             BearerHeaders(false));
}

TRCloudItem* TRYoutube::Upload(const QString&, const QString&) {
    // Always null; the worker uploads through UploadExY instead.
    return nullptr;
}

TRYoutubeItem* TRYoutube::FindPlaced(const QString& id) {
    TRYoutubeItem* item = GDrive()->Count() > 0 ? GDrive()->Items(0) : nullptr;
    while (item && item->ID != id)
        item = item->GetNext();
    return item;
}

// Places the items of a flat list below their parents, whatever their order. Items at the root go
// first, then passes repeat until one places nothing. With C below B, B below A, and A at the
// root, listed as C, B, A: A is placed first, the first pass places B, the second C, and the third
// ends the loop. An item whose parent is not found stays out.
void TRYoutube::BuildItemTree(TRYoutubeItems& list) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->ParentRoot)
            PlaceTreeCopy(*GDrive(), *list.Items(i));
    bool placed = true;
    while (placed) {
        placed = false;
        for (int i = 0; i < list.Count(); ++i) {
            TRYoutubeItem& item = *list.Items(i);
            // Skipping placed items is what lets the loop end, so PlaceTreeCopy has to leave
            // InTree set on the item it is given.
            if (item.InTree || item.ParentID.isEmpty())
                continue;
            if (TRYoutubeItem* parent = FindPlaced(item.ParentID)) {
                PlaceTreeCopy(*static_cast<TRYoutubeItems*>(parent->Folder()), item);
                placed = true;
            }
        }
    }
}
