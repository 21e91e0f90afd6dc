/*
 * Implements the Drive client: sign-in and token renewal, account and folder listing, and changes
 * to single items. DoAuth only prepares the address to open; the tokens arrive later through
 * TakeRedirect and ExchangeCode. GetDriveInfo finds or makes the application's root folder, reads
 * the listing page by page into a flat list and then copies it into the Drive tree. Calls that
 * work on one item first renew a token close to its expiry, tracked in ValidUntil. Without a
 * ClientId, sign-in and renewal go through the vendor's relay instead of straight to Google.
 */
#include "export/URCloudGoogleDrive.h"

#include "export/URCloudHelpers.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <vector>

namespace {

// The server returns only the fields named here, so a property that ReadListing or TakeRootLinks
// reads has to be in this list.
const QString ListFields = "files(id,name,mimeType,parents,webViewLink,webContentLink)";

// "...?usp=drivesdk" becomes "...?usp=sharing"; a link without that member comes back unchanged.
QString ShareLinkOf(const QString& viewLink) {
    return QString(viewLink).replace("usp=drivesdk", "usp=sharing", Qt::CaseInsensitive);
}

// "uc?id=1&export=download" becomes "uc?id=1&export=view", which shows the content instead of
// saving it.
QString MediaLinkOf(const QString& downloadLink) {
    return QString(downloadLink).replace("export=download", "export=view", Qt::CaseInsensitive);
}

} // namespace

// Items.

bool TRGoogleDriveItem::IsFolder() const {
    return MimeType == TRGoogleDrive::FolderMimeType;
}

// From a source of another item class only the base part is taken, and the Drive fields here keep
// their old values.
void TRGoogleDriveItem::Assign(const TRCloudItem& source) {
    TRCloudItem::Assign(source);
    const auto* drive = dynamic_cast<const TRGoogleDriveItem*>(&source);
    if (!drive)
        return;
    ID = drive->ID;
    MimeType = drive->MimeType;
    Description = drive->Description;
    Link = drive->Link;
    LastUser = drive->LastUser;
    Owners = drive->Owners;
    CommentsEnabled = drive->CommentsEnabled;
    DownloadURL = drive->DownloadURL;
}

// Client.

TRGoogleDrive::TRGoogleDrive() {
    // The address is read once, when the client is made, so a later SetCloudBaseAddress does not
    // reach requests built on FAPIBase. The trailing "/" lets an item's ID be appended directly.
    FAPIBase = CloudBaseAddress(TRCloudEndpoint::GoogleApi) + "/drive/v3/files/";
    FScopes = {"https://www.googleapis.com/auth/drive.file"};
}

std::unique_ptr<TRCloudItems> TRGoogleDrive::CreateItems() {
    return std::make_unique<TRGoogleDriveItems>();
}

// Compares the seconds left with RefreshMargin, so that a token does not run out during the
// request that follows. A ValidUntil of 0 counts as expired. The result of the refresh is not
// passed on; if it fails, the caller goes on with the token it has.
void TRGoogleDrive::CheckTokenValidAndRefressAccess() {
    if (ValidUntil - Now() < RefreshMargin)
        RefreshAccess();
}

bool TRGoogleDrive::TestTokens() {
    // Reset first, so that each early return leaves the token counted as expired.
    ValidUntil = 0;
    if (FToken_Access.trimmed().isEmpty())
        return false;
    const QJsonObject info = TokenInfo();
    if (!info.contains("expires_in"))
        return false;
    // The reply gives a remaining lifetime, which is turned into a point on the clock: 3000
    // seconds left at clock 500 give 3500.
    ValidUntil = StrToIntT(GetJSONProp(info, "expires_in")) + Now();
    return true;
}

// Gets a new access token and keeps the refresh token as it is. The relay needs only the refresh
// token, while Google's endpoint also wants the client's identifier and secret. An unreadable
// reply sets ValidUntil to 0, so the next check tries again.
bool TRGoogleDrive::RefreshAccess() {
    if (FToken_Refresh.trimmed().isEmpty())
        return false;
    const QByteArray reply = FApp.ClientId.isEmpty()
                                 ? PostForm(TRCloudEndpoint::Vendor, "/api/googledrive/token.php",
                                            FormText({{"refresh_token", FToken_Refresh}}))
                                 : PostForm(TRCloudEndpoint::GoogleAccounts, "/o/oauth2/token",
                                            FormText({{"refresh_token", FToken_Refresh},
                                                      {"client_id", FApp.ClientId},
                                                      {"client_secret", FApp.Secret},
                                                      {"grant_type", "refresh_token"}}));
    try {
        const QJsonObject object = ParseJSONObject(reply);
        const QString access = GetJSONProp(object, "access_token");
        if (access.isEmpty())
            return false;
        FToken_Access = access;
        if (object.contains("expires_in"))
            ValidUntil = StrToIntT(GetJSONProp(object, "expires_in")) + Now();
        return true;
    } catch (const std::exception&) {
        ValidUntil = 0;
        return false;
    }
}

void TRGoogleDrive::DoAuth() {
    TRCloudStorage::DoAuth();
    // Has to come before the address is built, because it sets the FCallBackURL used in
    // redirect_uri. An empty result means AuthFailed has already reported the failure.
    const QString pkce = StartSignIn();
    if (pkce.isEmpty())
        return;
    if (FApp.ClientId.isEmpty()) {
        FAuthURL = CloudBaseAddress(TRCloudEndpoint::Vendor) + "/api/googledrive/auth.php?" + pkce;
        return;
    }
    FAuthURL = CloudBaseAddress(TRCloudEndpoint::GoogleAccounts) +
               "/o/oauth2/v2/auth?scope=" + ScopeParamText("+", true) +
               "&redirect_uri=" + URLEncode(FCallBackURL) +
               "&response_type=code&client_id=" + FApp.ClientId + "&" + pkce;
}

QByteArray TRGoogleDrive::VendorStatusPage(const QString& status) const {
    return (CloudBaseAddress(TRCloudEndpoint::Vendor) + "/uploadtogoogledrive?status=" + status)
        .toUtf8();
}

// Runs while the browser waits for its answer, so the status page it is sent to can show how the
// exchange ended. Without a code, AuthFailed closes the form and raises the token event itself;
// the other path does both once, after the exchange.
platform::net::LoopbackAnswer TRGoogleDrive::TakeRedirect(const QUrlQuery& query) {
    ErrorMessage.clear();
    FToken_Auth = query.queryItemValue("code", QUrl::FullyDecoded);
    if (FToken_Auth.isEmpty()) {
        AuthFailed();
        return {302, VendorStatusPage("access_denied"), true};
    }
    // Raised when the code is already in FToken_Auth but not yet exchanged.
    if (OnCommandGet)
        OnCommandGet(this);
    ExchangeCode();
    CloseAuthForm();
    DoReceivedAccessToken();
    return {302, VendorStatusPage(FAuthorized ? "authorized" : "error"), true};
}

// Chooses relay or Google by the same test as DoAuth, so the code is redeemed on the side that
// asked for it. The redirect address and verifier have to be those of this sign-in, or the
// endpoint refuses the code.
void TRGoogleDrive::ExchangeCode() {
    const QByteArray reply = FApp.ClientId.isEmpty()
                                 ? PostForm(TRCloudEndpoint::Vendor, "/api/googledrive/token.php",
                                            FormText({{"code", FToken_Auth},
                                                      {"redirect_uri", FCallBackURL},
                                                      {"code_verifier", CodeVerifier()}}))
                                 : PostForm(TRCloudEndpoint::GoogleOAuth, "/token",
                                            FormText({{"code", FToken_Auth},
                                                      {"client_id", FApp.ClientId},
                                                      {"client_secret", FApp.Secret},
                                                      {"redirect_uri", FCallBackURL},
                                                      {"grant_type", "authorization_code"},
                                                      {"code_verifier", CodeVerifier()}}));
    FAuthorized = false;
    ValidUntil = 0;
    QJsonObject object;
    try {
        object = ParseJSONObject(reply);
    } catch (const std::exception&) {
    }
    FToken_Access = GetJSONProp(object, "access_token");
    FToken_Refresh = GetJSONProp(object, "refresh_token");
    // ValidUntil holds the bare lifetime until the test below has passed, and only then becomes a
    // clock time: 3600 at clock 1000 gives 4600. Sign-in counts as done only with both tokens and
    // a positive lifetime; an unreadable reply leaves the object empty and so fails here.
    ValidUntil = StrToIntT(GetJSONProp(object, "expires_in"));
    if (!FToken_Access.isEmpty() && !FToken_Refresh.isEmpty() && ValidUntil > 0) {
        FAuthorized = true;
        ValidUntil += Now();
    } else {
        ErrorMessage = Unsuccessful;
    }
}

// Without a reply the former name and quota stay as they were.
void TRGoogleDrive::GetAccountInfo() {
    const QJsonObject about =
        GetObject(CloudBaseAddress(TRCloudEndpoint::GoogleApi) + "/drive/v2/about");
    if (about.isEmpty())
        return;
    UserName = GetJSONProp(about, "name");
    bool totalOk = false;
    bool usedOk = false;
    // Quota ends up as the space still free: a total of 15000 with 4000 used gives 11000. If
    // either figure is missing or not a number, Quota is left alone.
    const qint64 total = GetJSONProp(about, "quotaBytesTotal").toLongLong(&totalOk);
    const qint64 used = GetJSONProp(about, "quotaBytesUsedAggregate").toLongLong(&usedOk);
    // Both held to 0 and above, so the difference cannot overflow whatever the server says.
    if (totalOk && usedOk)
        Quota = std::max<qint64>(total, 0) - std::max<qint64>(used, 0);
}

// Appends one flat row per file and needs RootFolderID to be set already, since ParentRoot comes
// from comparing with it.
void TRGoogleDrive::ReadListing(const QJsonObject& reply, TRGoogleDriveItems& list) const {
    for (const QJsonValue& value : reply.value("files").toArray()) {
        const QJsonObject file = value.toObject();
        TRGoogleDriveItem* item = list.Add();
        item->ID = GetJSONProp(file, "id");
        item->FileName = GetJSONProp(file, "name");
        item->MimeType = GetJSONProp(file, "mimeType");
        item->Link = GetJSONProp(file, "webViewLink");
        item->DownloadURL = GetJSONProp(file, "webContentLink");
        item->ItemType = item->IsFolder() ? TRCloudItemType::ciFolder : TRCloudItemType::ciFile;
        const QJsonArray parents = file.value("parents").toArray();
        if (!parents.isEmpty()) {
            // Only the first parent counts, so an item has one place in the tree.
            item->ParentID = parents.first().toString();
            item->ParentRoot = item->ParentID == RootFolderID;
        }
    }
}

void TRGoogleDrive::GetDriveInfo() {
    GDrive()->Clear();
    // Comes before the listing, because ReadListing marks the top-level items by this ID.
    RootFolderID = FindRootFolder();
    // Leaves out what lies directly in the drive's own root, including the application's folder,
    // which FindRootFolder looks up separately.
    const QString query = FAPIBase + "?q=" + URLEncode("trashed=false and not 'root' in parents") +
                          "&fields=" + URLEncode("nextPageToken," + ListFields) +
                          "&orderBy=name&pageSize=1000";
    TRGoogleDriveItems list;
    QString pageToken;
    // 2500 items take three pages of up to 1000. A failed request gives an empty object without a
    // page token, so the loop ends with what has been read; MaxListPages bounds it if the server
    // keeps sending tokens.
    for (int page = 0; page < MaxListPages; ++page) {
        const QJsonObject reply =
            GetObject(pageToken.isEmpty() ? query : query + "&pageToken=" + URLEncode(pageToken));
        ReadListing(reply, list);
        pageToken = GetJSONProp(reply, "nextPageToken");
        if (pageToken.isEmpty())
            break;
    }
    // Built only after the last page, as a child may be listed before its parent or on another
    // page.
    BuildFolderTree(list);
}

// Depth first in list order, as the listing names the parents: each folder's children are
// found through an index of the listing by parent, and the walk keeps its own stack, so that
// any number of items in any depth is placed in linear time without deep recursion.
void TRGoogleDrive::BuildFolderTree(TRGoogleDriveItems& list) {
    // With rows 0 (ID a, in the root folder), 1 and 2 (both with parent a), children[a] is {1, 2}.
    // The index must not change after this loop, because the stack below keeps pointers to its
    // vectors.
    QHash<QString, std::vector<int>> children;
    for (int i = 0; i < list.Count(); ++i)
        children[list.Items(i)->ParentID].push_back(i);
    struct Open {
        TRGoogleDriveItem* folder;
        const std::vector<int>* children;
        std::size_t next = 0;
    };
    std::vector<Open> stack;
    // Opens a placed copy for the walk only if it is a folder with listed children; files and
    // empty folders need no stack entry.
    const auto descend = [&](TRGoogleDriveItem& copy) {
        const auto found = children.constFind(copy.ID);
        if (copy.IsFolder() && found != children.constEnd())
            stack.push_back({&copy, &*found});
    };
    // Starts only from items directly in the root folder, so rows that cannot be reached from
    // there do not enter the tree. In the example above, row 0 is placed and opened, then rows 1
    // and 2 go into its folder and the entry is popped.
    for (int i = 0; i < list.Count(); ++i) {
        TRGoogleDriveItem& item = *list.Items(i);
        if (!item.ParentRoot || item.InTree)
            continue;
        descend(PlaceTreeCopy(*GDrive(), item));
        while (!stack.empty()) {
            // This reference is good only until descend pushes, which may move the vector's
            // storage. That is why next is advanced and the folder read before the push, and top
            // is fetched anew on each round.
            Open& top = stack.back();
            if (top.next == top.children->size()) {
                stack.pop_back();
                continue;
            }
            TRGoogleDriveItem& child = *list.Items((*top.children)[top.next++]);
            if (child.InTree)
                continue;
            descend(PlaceTreeCopy(*static_cast<TRGoogleDriveItems*>(top.folder->Folder()), child));
        }
    }
}

void TRGoogleDrive::TakeRootLinks(const QJsonObject& folder) {
    RootShLink = ShareLinkOf(GetJSONProp(folder, "webViewLink"));
    RootDlLink = GetJSONProp(folder, "webContentLink");
    RootMediaLink = MediaLinkOf(RootDlLink);
}

// Returns the ID of the first folder named RootFolderName in the drive's root, or creates one when
// the reply holds none. The result is empty if the creation gives no ID.
QString TRGoogleDrive::FindRootFolder() {
    const QJsonObject reply = GetObject(
        FAPIBase + "?q=" +
        URLEncode("trashed=false and 'root' in parents and mimeType = '" + FolderMimeType + "'") +
        "&fields=" + URLEncode(ListFields));
    for (const QJsonValue& value : reply.value("files").toArray()) {
        const QJsonObject folder = value.toObject();
        if (GetJSONProp(folder, "name") == RootFolderName) {
            TakeRootLinks(folder);
            return GetJSONProp(folder, "id");
        }
    }
    const QByteArray body = TROrderedJson()
                                .Add("name", RootFolderName)
                                .Add("mimeType", FolderMimeType)
                                .Add("description", QString())
                                .Text();
    QByteArray response;
    HttpsPost(ExtractServer(FAPIBase), RemoveServer(FAPIBase), BearerHeaders(true), body, response);
    const QString id = GetJSONProp(CutJSONObject(response), "id");
    if (!id.isEmpty()) {
        // A temporary item that only lends its ID to GetLinks, which writes straight into the
        // three root link fields. A folder that already existed takes its links from the listing
        // instead.
        TRGoogleDriveItem folder;
        folder.ID = id;
        GetLinks(&folder, RootDlLink, RootShLink, RootMediaLink);
    }
    return id;
}

// Creates the folder on the server and adds an item for it to the top list of Drive, whatever its
// parent. folderParent has to be a folder ID, as Drive names parents by ID. Without an ID in the
// reply nothing is added and the reply text becomes ErrorMessage.
TRGoogleDriveItem* TRGoogleDrive::CreateFolderEx(const QString& folderParent,
                                                 const QString& folderName) {
    CheckTokenValidAndRefressAccess();
    const QByteArray body = TROrderedJson()
                                .Add("name", folderName)
                                .Add("mimeType", FolderMimeType)
                                .Add("parents", QStringList{folderParent})
                                .Text();
    QByteArray response;
    HttpsPost(ExtractServer(FAPIBase), RemoveServer(FAPIBase), BearerHeaders(true), body, response);
    const QJsonObject reply = CutJSONObject(response);
    if (GetJSONProp(reply, "id").isEmpty()) {
        ErrorMessage = QString::fromUtf8(response);
        return nullptr;
    }
    TRGoogleDriveItem* item = GDrive()->Add();
    item->ItemType = TRCloudItemType::ciFolder;
    item->ID = GetJSONProp(reply, "id");
    item->FileName = GetJSONProp(reply, "name");
    item->MimeType = GetJSONProp(reply, "mimeType");
    item->SetFolder(std::make_unique<TRGoogleDriveItems>(item));
    QString download, share, media;
    // Called for its effect on the item: it fills Link and DownloadURL and opens the folder to
    // anyone with read access. The three local texts are dropped. If sharing fails, the item is
    // still returned, with the reason in ErrorMessage.
    GetLinks(item, download, share, media);
    return item;
}

bool TRGoogleDrive::Rename(TRCloudItem* item, const QString& newName) {
    auto* drive = dynamic_cast<TRGoogleDriveItem*>(item);
    if (!drive)
        return false;
    CheckTokenValidAndRefressAccess();
    QByteArray response;
    HttpsUpdate("PATCH", ExtractServer(FAPIBase), RemoveServer(FAPIBase) + drive->ID,
                BearerHeaders(true), TROrderedJson().Add("name", newName).Text(), response);
    const QString id = GetJSONProp(CutJSONObject(response), "id");
    // The status code is not looked at: success means that the reply names the same item, which an
    // error reply does not do.
    if (!id.isEmpty() && id == drive->ID)
        return true;
    ErrorMessage = QString::fromUtf8(response);
    return false;
}

// Removes the item on the server only; the object passed in stays in its list.
bool TRGoogleDrive::Delete(TRCloudItem* item) {
    auto* drive = dynamic_cast<TRGoogleDriveItem*>(item);
    if (!drive)
        return false;
    CheckTokenValidAndRefressAccess();
    QByteArray response;
    const int status = HttpsDelete(ExtractServer(FAPIBase), RemoveServer(FAPIBase) + drive->ID,
                                   BearerHeaders(false), {}, response);
    // Drive answers a deletion with 204 and no body. Status 0 means no answer came, so the text of
    // the connection failure stands in for the empty body.
    if (status == 204)
        return true;
    ErrorMessage = status == 0 ? LastFailure() : QString::fromUtf8(response).trimmed();
    return false;
}

// Shares the item as well as reading its links: a reader permission for "anyone" is posted first,
// so calling this makes the item public. The outputs are cleared before anything can fail, and
// stay empty for an item of another class or when the permission reply gives an error text.
void TRGoogleDrive::GetLinks(TRCloudItem* item, QString& downloadLink, QString& shareLink,
                             QString& mediaLink) {
    auto* drive = dynamic_cast<TRGoogleDriveItem*>(item);
    CheckTokenValidAndRefressAccess();
    downloadLink.clear();
    shareLink.clear();
    mediaLink.clear();
    ErrorMessage.clear();
    if (!drive)
        return;
    const QByteArray body = TROrderedJson()
                                .Add("kind", "drive#permission")
                                .Add("role", "reader")
                                .Add("type", "anyone")
                                .Text();
    QByteArray response;
    HttpsPost(ExtractServer(FAPIBase), RemoveServer(FAPIBase) + drive->ID + "/permissions",
              BearerHeaders(true), body, response);
    ErrorMessage = GetJSONProp(CutJSONObject(response), "error");
    if (!ErrorMessage.isEmpty())
        return;
    // Read after the permission is set, and kept in the item too. The share and media links are
    // derived from these two by text replacement.
    const QJsonObject links =
        GetObject(FAPIBase + drive->ID + "?fields=" + URLEncode("webViewLink,webContentLink"));
    drive->Link = GetJSONProp(links, "webViewLink");
    drive->DownloadURL = GetJSONProp(links, "webContentLink");
    shareLink = ShareLinkOf(drive->Link);
    downloadLink = drive->DownloadURL;
    mediaLink = MediaLinkOf(downloadLink);
}

// Sends the metadata and the file in one multipart request and ignores tags and category.
// folderName goes into "parents", so it has to hold a folder ID.
TRCloudItem* TRGoogleDrive::UploadExY(const QString& folderName, const QString& fileName,
                                      const QString& title, const QString& description,
                                      const QString&, const QString&) {
    CheckTokenValidAndRefressAccess();
    // HttpsPut takes its headers as one text, so the token is written out here instead of coming
    // from BearerHeaders.
    const QString headers =
        "Host: " + ExtractServer(FAPIBase) + "\r\nAuthorization: Bearer " + FToken_Access + "\r\n";
    TROrderedJson metadata;
    metadata.Add("kind", "drive#file").Add("name", title).Add("mimeType", GetMimeType(fileName));
    if (!description.isEmpty())
        metadata.Add("description", description);
    metadata.Add("parents", QStringList{folderName});
    const QFileInfo file(fileName);
    const QByteArray response = HttpsPut(CloudBaseAddress(TRCloudEndpoint::GoogleApi) +
                                             "/upload/drive/v3/files?uploadType=multipart",
                                         file.path(), file.fileName(), headers,
                                         metadata.Text() + "\r\n", THTTPCommand::hcPostMultiPart);
    ErrorMessage.clear();
    // An empty reply also covers a missing local file, for which nothing is sent.
    if (response.isEmpty())
        return nullptr;
    const QString id = GetJSONProp(QByteArray(response).replace('\n', ""), "id");
    if (id.isEmpty()) {
        ErrorMessage = QString::fromUtf8(response);
        return nullptr;
    }
    // The new item carries only its ID; name, type and links stay at their defaults until a
    // listing or GetLinks supplies them.
    TRGoogleDriveItem* item = GDrive()->Add();
    item->ID = id;
    return item;
}
