/*
 * Does the HTTP, token and folder work that cloud services have in common, and gives plain default
 * answers for the operations of a service. Each request is built as an HttpRequest, has its header
 * lines filtered by address and goes through platform::net::send with the settings from Options.
 * Failures worth telling end in DoConnectionError, which records the text and calls the handler if
 * one is set. Tokens and the folder are kept in the store that FPersistTokens describes, so it
 * must be set before they are loaded or saved. The storage class at the end adds a list of items
 * made on first use.
 */
#include "export/URCloudBase.h"

#include "export/URCloudEndpoints.h"
#include "export/URCloudHelpers.h"
#include "export/URCloudOAuth.h"
#include "platform/system/Clock.h"
#include "platform/system/SaveFile.h"

#include <QBuffer>
#include <QFile>

using platform::net::HttpBody;
using platform::net::HttpFailure;
using platform::net::HttpReply;
using platform::net::HttpRequest;

namespace {

const char* const UserAgent = "Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101";
// The multipart Content-Type header and the delimiters in the body must both use this text, or the
// receiver cannot find the parts.
const char* const Boundary = "TavrinBoundary";
const QString TooLargeReply = QStringLiteral("The reply of the service is too large.");

bool isCredential(const QByteArray& line) {
    // Header names ignore case, so the part before the colon is trimmed and lower-cased:
    // "Authorization: Bearer abc" is compared as "authorization".
    const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
    return name == "authorization" || name == "x-goog-api-key";
}

// The header lines that may go to `url`: credentials only to the services' own https hosts,
// so an address a server hands back (a download link, a redirect) never receives a token.
QList<QByteArray> linesFor(const QString& url, QList<QByteArray> lines) {
    if (!IsCloudServiceAddress(url))
        lines.removeIf(isCredential);
    return lines;
}

// One line per header, whether or not its value carries its own line end. Line breaks are
// taken out of a value, so no value can start a header of its own.
QList<QByteArray> headerLines(const QString& url, const TCoreCloudHeaders& headers) {
    QList<QByteArray> lines;
    for (const TCoreCloudHeader& header : headers) {
        QString value = header.value;
        // A value of "a\r\nX: b" goes out as "aX: b", on a single line.
        value.remove('\r').remove('\n');
        lines.append((header.header + ": " + value).toUtf8());
    }
    return linesFor(url, lines);
}

QString failureText(const char* call, const HttpReply& reply) {
    return QString("%1 Error %2 Description %3")
        .arg(call)
        .arg(reply.errorCode)
        .arg(TRCloudBase::HttpError(reply.errorCode));
}

// The name of the call whose failure the reply's failure corresponds to.
const char* failedCall(HttpFailure failure) {
    // Null stands for a failure with no call to name, such as Cancelled; ReportFailure then stays
    // silent.
    switch (failure) {
    case HttpFailure::Start:
        return "InternetOpen";
    case HttpFailure::Address:
        return "HttpOpenRequest";
    case HttpFailure::Send:
        return "HttpSendRequest";
    case HttpFailure::Receive:
        return "InternetQueryDataAvailable";
    default:
        return nullptr;
    }
}

bool isCommand(THTTPCommand command, std::initializer_list<THTTPCommand> among) {
    return std::find(among.begin(), among.end(), command) != among.end();
}

// Header lines of an octet-stream POST: the caller's, without the three it replaces.
QList<QByteArray> octetStreamHeaders(const QString& customheaders) {
    QList<QByteArray> lines;
    for (const QByteArray& line : HeaderLines(customheaders)) {
        // Compared in lower case so that the caller's spelling does not matter. A line that
        // slipped through would leave the request with two headers of the same name.
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        if (name != "content-length" && name != "content-type" &&
            name != "content-transfer-encoding")
            lines.append(line);
    }
    lines.append("Content-Type: application/octet-stream");
    lines.append("Content-Transfer-Encoding: binary");
    return lines;
}

// The request of an upload without its file: method, headers and the body around the file.
HttpRequest uploadRequest(const QString& url, const QString& customheaders,
                          const QByteArray& customdata, THTTPCommand command) {
    using enum THTTPCommand;
    const bool multipart = isCommand(command, {hcPostMultiPart, hcPutMultiPart});
    HttpRequest request;
    // The two post commands become POST, and any other command becomes PUT.
    request.method = isCommand(command, {hcPost, hcPostMultiPart}) ? "POST" : "PUT";
    const QString resource = RemoveServer(url);
    // The address is put together anew, so the scheme is https whatever the caller wrote. A
    // resource that does not begin with a slash is replaced by the root.
    request.url = "https://" + ExtractServer(url) + (resource.startsWith('/') ? resource : "/");
    // The filter judges the address actually used, not the caller's text. Only hcPost has its
    // content headers replaced; the other commands send the caller's lines.
    request.headers = linesFor(request.url, command == hcPost ? octetStreamHeaders(customheaders)
                                                              : HeaderLines(customheaders));
    if (multipart)
        request.headers.append(QByteArray("Content-Type: multipart/related; boundary=") + Boundary);
    // For multipart these are "--TavrinBoundary" with a line end, and "--TavrinBoundary--" with a
    // line end on both sides. The two extra dashes mark the end of the whole body. Both are empty
    // for the other commands.
    const QByteArray b1 = multipart ? QByteArray("--") + Boundary + "\r\n" : QByteArray();
    const QByteArray b2 = multipart ? QByteArray("\r\n--") + Boundary + "--\r\n" : QByteArray();
    // The middle member is the file's place, which HttpsPut fills in with the path.
    HttpBody body{b1, {}, b2};
    if (isCommand(command, {hcPostMultiPart, hcPutMultiPart, hcPutNoHeader}) &&
        !customdata.isEmpty())
        body.head += "Content-Type: application/json; charset=UTF-8\r\n\r\n" + customdata + "\r\n" +
                     b1 + "Content-Type: application/octet-stream\r\n\r\n";
    request.body = body;
    return request;
}

QString joinedPath(const QString& dir, const QString& name) {
    // "out" and "out/" both give "out/a.mp4" for the name "a.mp4". An empty directory gives the
    // bare name, since a leading slash would point to the root.
    if (dir.isEmpty())
        return name;
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

} // namespace

void AddCloudHeader(TCoreCloudHeaders& headers, const QString& name, const QString& value) {
    headers.push_back({name, value});
}

QList<QByteArray> HeaderLines(const QString& headerText) {
    QList<QByteArray> lines;
    // Skipping empty parts means that a line end at the close of the text adds no blank header
    // line.
    for (const QString& line : headerText.split("\r\n", Qt::SkipEmptyParts))
        lines.append(line.toUtf8());
    return lines;
}

TRCloudBase::TRCloudBase() : FLogFileName("TRCloudBase.LOG"), FAgent(UserAgent) {}

TRCloudBase::~TRCloudBase() = default;

// Tokens.

QString TRCloudBase::TokensAsString() const {
    // The position alone tells the tokens apart, so this order must match SetTokensAsString. An
    // access token "a" and a refresh token "r" with the rest empty join to "a&&&&r". A token must
    // not contain '&', as that would shift the ones after it.
    return ScrambleToken(QStringList{FToken_Access, FToken_Auth, FToken_Access_Secret,
                                     FToken_Auth_Secret, FToken_Refresh}
                             .join('&'),
                         TokenStartKey);
}

void TRCloudBase::SetTokensAsString(const QString& text) {
    const QStringList parts = UnscrambleToken(text, TokenStartKey).split('&');
    // value() gives an empty string for a missing part, so a short text clears the remaining
    // tokens instead of failing. All five are overwritten in any case.
    FToken_Access = parts.value(0);
    FToken_Auth = parts.value(1);
    FToken_Access_Secret = parts.value(2);
    FToken_Auth_Secret = parts.value(3);
    FToken_Refresh = parts.value(4);
}

void TRCloudBase::LoadTokens() {
    const TRTokenStore store(FPersistTokens);
    // With no usable store the tokens in memory stay as they are.
    if (!store.Usable())
        return;
    // Only the access and refresh tokens are stored; the other three keep their present values.
    // The entry names and the key must match SaveTokens.
    FToken_Access = UnscrambleToken(store.Read("ACCESS_TOKEN"), TokenStartKey);
    FToken_Refresh = UnscrambleToken(store.Read("REFRESH_TOKEN"), TokenStartKey);
    // The application key is stored only in the registry, so other locations must leave FApp.Key
    // alone. SaveTokens tests the same condition.
    if (FPersistTokens.Location == TPersistLocation::plRegistry)
        FApp.Key = UnscrambleToken(store.Read("KEY"), TokenStartKey);
}

bool TRCloudBase::SaveTokens() {
    const TRTokenStore store(FPersistTokens);
    bool saved = store.Write("ACCESS_TOKEN", ScrambleToken(FToken_Access, TokenStartKey));
    // The write stands before "&& saved" so that it still runs after an earlier one failed; the
    // other way round, the short circuit would skip it. The result is true only if every write
    // succeeded.
    saved = store.Write("REFRESH_TOKEN", ScrambleToken(FToken_Refresh, TokenStartKey)) && saved;
    if (FPersistTokens.Location == TPersistLocation::plRegistry)
        saved = store.Write("KEY", ScrambleToken(FApp.Key, TokenStartKey)) && saved;
    return saved;
}

bool TRCloudBase::ClearTokens() {
    FToken_Access.clear();
    FToken_Auth.clear();
    FToken_Access_Secret.clear();
    FToken_Auth_Secret.clear();
    FToken_Refresh.clear();
    // Writes the emptied tokens over the stored ones; otherwise the next LoadTokens would bring
    // the old ones back. The result tells whether that write succeeded.
    return SaveTokens();
}

void TRCloudBase::LoadFolder() {
    const TRTokenStore store(FPersistTokens);
    if (!store.Usable())
        return;
    const QString folder = store.Read("FOLDER");
    // An empty entry falls back to "My Drive", whereas an unusable store, handled above, leaves
    // FFolder unchanged.
    FFolder = folder.isEmpty() ? QStringLiteral("My Drive") : folder;
}

bool TRCloudBase::SaveFolder() {
    return TRTokenStore(FPersistTokens).Write("FOLDER", FFolder);
}

// Operations of a service.

void TRCloudBase::DoReceivedAccessToken() {
    if (OnReceivedAccessToken)
        OnReceivedAccessToken(this);
}

void TRCloudBase::DoDownloadProgress(const QString& fileName, qint64 position, qint64 total,
                                     bool& userCancel) {
    if (OnDownloadProgress)
        OnDownloadProgress(this, fileName, position, total, userCancel);
}

// The handler may set userCancel, which HttpsPut turns into a stop of the upload. Without a
// handler the flag keeps the caller's value.
void TRCloudBase::DoUploadProgress(const QString& fileName, qint64 position, qint64 total,
                                   bool& userCancel) {
    if (OnUploadProgress)
        OnUploadProgress(this, fileName, position, total, userCancel);
}

bool TRCloudBase::TestTokens() {
    return false;
}

void TRCloudBase::LogOut() {
    ClearTokens();
    SaveTokens();
}

bool TRCloudBase::RefreshAccess() {
    return false;
}

void TRCloudBase::DoAuth() {
    FAuthorized = false;
}

// The default uploads nothing, so callers must be ready for null.
TRCloudItem* TRCloudBase::UploadEx(const QString&, const QString&, const QString&, const QString&) {
    return nullptr;
}

TRCloudItem* TRCloudBase::UploadExY(const QString&, const QString&, const QString&, const QString&,
                                    const QString&, const QString&) {
    return nullptr;
}

bool TRCloudBase::Convert(const QString&, const QString&, const QString&, const QString&,
                          const QString&, const QString&) {
    return false;
}

// The three strings stay as the caller passed them, so they have to be emptied beforehand if old
// text would mislead.
void TRCloudBase::GetLinks(TRCloudItem*, QString&, QString&, QString&) {}

// Requests.

platform::net::HttpOptions TRCloudBase::Options(qint64 maxBodyBytes) const {
    // Works on a copy, so the agent and limit of one request do not stick to FHttpOptions. Answers
    // collected in memory are requested with MaxAnswerBytes, downloads into a file or a caller's
    // stream with 0.
    platform::net::HttpOptions options = FHttpOptions;
    options.userAgent = FAgent;
    options.maxBodyBytes = maxBodyBytes;
    return options;
}

void TRCloudBase::ReportFailure(const HttpReply& reply) {
    // Looks only at the kind of failure, not at the HTTP status, which SendWithBody returns for
    // its caller to judge. TooLarge is tested first because it has a text of its own and no call
    // name.
    if (reply.failure == HttpFailure::TooLarge)
        DoConnectionError(TooLargeReply);
    else if (const char* call = failedCall(reply.failure))
        DoConnectionError(failureText(call, reply));
}

int TRCloudBase::SendWithBody(const QByteArray& method, bool http10, const QString& serverName,
                              const QString& resource, const TCoreCloudHeaders& headers,
                              const QByteArray* postData, QByteArray& response) {
    HttpRequest request;
    request.method = method;
    request.http10 = http10;
    request.url = "https://" + serverName + resource;
    request.headers = headerLines(request.url, headers);
    // A null pointer sends no body at all, while an empty array still sets one. HttpsDelete relies
    // on the difference.
    if (postData)
        request.body = HttpBody{*postData, {}, {}};
    const HttpReply reply = platform::net::send(request, response, Options(MaxAnswerBytes));
    ReportFailure(reply);
    return reply.status;
}

int TRCloudBase::HttpsPost(const QString& serverName, const QString& resource,
                           const TCoreCloudHeaders& headers, const QByteArray& postData,
                           QByteArray& response) {
    return SendWithBody("POST", true, serverName, resource, headers, &postData, response);
}

int TRCloudBase::HttpsUpdate(const QString& method, const QString& serverName,
                             const QString& resource, const TCoreCloudHeaders& headers,
                             const QByteArray& postData, QByteArray& response) {
    // An empty method means PUT; any other text is sent as the verb just as given.
    const QByteArray verb = method.isEmpty() ? QByteArray("PUT") : method.toUtf8();
    return SendWithBody(verb, true, serverName, resource, headers, &postData, response);
}

int TRCloudBase::HttpsDelete(const QString& serverName, const QString& resource,
                             const TCoreCloudHeaders& headers, const QByteArray&,
                             QByteArray& response) {
    // The body argument is ignored: a delete goes out without one.
    return SendWithBody("DELETE", false, serverName, resource, headers, nullptr, response);
}

HttpReply TRCloudBase::Get(const QString& url, const TCoreCloudHeaders& headers,
                           const std::function<void(const char*, qsizetype)>& sink, qint64 size,
                           bool reportProgress, qint64 maxBodyBytes) {
    HttpRequest request;
    request.url = url;
    request.headers = headerLines(url, headers);
    request.headers.append("Cache-Control: no-cache");
    const HttpReply reply = platform::net::send(
        request,
        [&](const char* data, qsizetype count, const HttpReply& soFar) {
            // Each piece goes to the sink before progress is reported, so a handler hears only of
            // bytes already passed on. Pieces are not kept here, which lets a large download run
            // without filling memory.
            sink(data, count);
            bool cancel = false; // told, not consulted
            if (reportProgress)
                DoDownloadProgress(url, soFar.received, size, cancel);
            return true;
        },
        Options(maxBodyBytes));
    // The two failures with texts of their own are tested first, because the last branch takes
    // whatever else did not complete.
    if (reply.failure == HttpFailure::Start)
        DoConnectionError("Unable to initialize Wininet");
    else if (reply.failure == HttpFailure::TooLarge)
        DoConnectionError(TooLargeReply);
    else if (!reply.completed())
        DoConnectionError(QString("Cannot open URL %1").arg(url));
    return reply;
}

QByteArray TRCloudBase::HttpsGet(const QString& url) {
    return HttpsGet(url, TCoreCloudHeaders{});
}

QByteArray TRCloudBase::HttpsGet(const QString& url, const TCoreCloudHeaders& headers) {
    QByteArray body;
    const HttpReply reply = Get(
        url, headers, [&body](const char* data, qsizetype count) { body.append(data, count); }, 0,
        false, MaxAnswerBytes);
    // A reply over the limit is dropped whole, so its beginning is not taken for a full answer.
    // After other failures the bytes received so far are returned.
    return reply.failure == HttpFailure::TooLarge ? QByteArray() : body;
}

QByteArray TRCloudBase::HttpsGet(const QString& url, const QString& fileName, qint64 size) {
    // The body goes into the file and the returned array is empty in every case; a caller that
    // needs the outcome uses HttpsGetFile.
    HttpsGetFile(url, {}, fileName, size);
    return {};
}

bool TRCloudBase::HttpsGetFile(const QString& url, const TCoreCloudHeaders& headers,
                               const QString& fileName, qint64 size) {
    // Streamed into the file, which replaces the old one only once the whole reply is in.
    platform::system::SaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    bool written = true;
    const HttpReply reply = Get(
        url, headers,
        [&](const char* data, qsizetype count) {
            // Once a write falls short, written stays false and nothing more is written, so the
            // file cannot gain a gap. The sink has no way to stop Get, which reads on to the end
            // of the reply.
            written = written && file.write(data, count) == count;
        },
        size, true, 0);
    // Both the reply and every write must have succeeded; otherwise the new content is discarded
    // and the old file remains. When they have, the result is still that of commit, which can fail
    // too.
    if (!reply.succeeded() || !written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray TRCloudBase::HttpsGet(const QString& url, QIODevice& stream, qint64 size) {
    GetInto(url, stream, size, 0);
    return {};
}

void TRCloudBase::GetInto(const QString& url, QIODevice& stream, qint64 size, qint64 maxBodyBytes) {
    // The stream must already be open for writing. Progress is reported for GetJSONObject as well,
    // with a total of 0.
    Get(
        url, {}, [&stream](const char* data, qsizetype count) { stream.write(data, count); }, size,
        true, maxBodyBytes);
}

QByteArray TRCloudBase::HttpsPut(const QString& url, const QString& tgtdir, const QString& tgtfn,
                                 const QString& customheaders, const QByteArray& customdata,
                                 THTTPCommand httpCommand) {
    // An empty file name means an upload of customdata alone, and the empty path skips the check
    // below. A named file that does not exist ends the call before anything is sent.
    const QString path = tgtfn.isEmpty() ? QString() : joinedPath(tgtdir, tgtfn);
    if (!path.isEmpty() && !QFile::exists(path))
        return {};
    HttpRequest request = uploadRequest(url, customheaders, customdata, httpCommand);
    request.body->file = path;
    // Capturing path by reference works because send returns before this function does. The
    // callback answers whether to go on, so a handler that sets cancel to true makes it return
    // false.
    request.progress = [this, &path](qint64 sent, qint64 total) {
        bool cancel = false;
        DoUploadProgress(path, sent, total, cancel);
        return !cancel;
    };
    QByteArray response;
    const HttpReply reply = platform::net::send(request, response, Options(MaxAnswerBytes));
    // A cancelled upload is the user's own choice, so it is neither reported nor noted in
    // FLastError. It has to be tested before the general failure below.
    if (reply.failure == HttpFailure::Cancelled)
        return {};
    if (!reply.completed()) {
        FLastError = reply.errorCode;
        ReportFailure(reply);
        return {};
    }
    return response;
}

QJsonObject TRCloudBase::GetJSONObject(const QString& url) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    GetInto(url, buffer, 0, MaxAnswerBytes);
    // The buffer is parsed whatever the outcome of the request, so after a failure ParseJSONObject
    // gets only what had arrived, possibly nothing.
    return ParseJSONObject(buffer.data());
}

QString TRCloudBase::GetJSONValue(const QString& url, const QString& id) {
    return GetJSONProp(GetJSONObject(url), id);
}

QString TRCloudBase::ScopeParamText(const QString& delimiter, bool encode) const {
    // A copy, so encoding leaves FScopes untouched. Each scope is encoded before the join and the
    // delimiter is not, so the caller must pass a delimiter that already suits the address.
    QStringList scopes = FScopes;
    if (encode)
        for (QString& scope : scopes)
            scope = URLEncode(scope);
    return scopes.join(delimiter);
}

QString TRCloudBase::HttpError(int errorCode) {
    return platform::net::errorText(errorCode);
}

void TRCloudBase::CloseAuthForm() {}

void TRCloudBase::DoConnectionError(const QString& text) {
    // Kept before the handler runs, so the text can be read from inside the handler and also when
    // none is set.
    FLastFailure = text;
    if (OnConnectionError)
        OnConnectionError(this, text);
}

// OAuth 1.0.

void TRCloudBase::AddOAuthRequestParams(const QString& appKey, const QString& accessToken,
                                        QString& ts, QString& nonce) {
    ts = GenerateTimeStamp();
    nonce = GenerateNonce(platform::system::tickCount());
    // Replaces the whole list, so a request's own parameters must be added after this call. The
    // time stamp and nonce go back through the references, letting the caller use the same values
    // as the list.
    FRequestParams = OAuthRequestParams(appKey, accessToken, ts, nonce);
}

void TRCloudBase::AddOAuthRequestParams(const QString& appKey, const QString& accessToken) {
    QString ts;
    QString nonce;
    AddOAuthRequestParams(appKey, accessToken, ts, nonce);
}

void TRCloudBase::RemoveOAuthRequestParams() {
    // Counts on the first six entries being those of AddOAuthRequestParams: from a list of eight,
    // the last two remain. A second call could take away the request's own parameters; a list
    // shorter than six is left alone.
    if (FRequestParams.size() >= 6)
        FRequestParams.remove(0, 6);
}

QString TRCloudBase::RequestParamText() const {
    return FRequestParams.join('&');
}

QString TRCloudBase::SignURL(const QString& url) const {
    // Parameters x=1 and y=2 turn "/a" into "/a?x=1&y=2", so the address must not have a query
    // already. No signature is worked out here.
    return FRequestParams.isEmpty() ? url : url + "?" + FRequestParams.join('&');
}

QString TRCloudBase::GetOAuthSigBase(const QString& url, const QString&,
                                     const QString& method) const {
    // The parameters enter the base text as RequestParamText joins them, so they must be complete
    // and in their final order by now. The unnamed second argument has no effect.
    return GenerateSignatureBase(url, {}, method, {}, {}, {}, RequestParamText());
}

// Storage.

TRCloudStorage::TRCloudStorage() = default;

// Creates the list on the first call and returns the same one afterwards. The storage owns it, so
// callers must not delete it or keep the pointer beyond the storage's life.
TRCloudItems* TRCloudStorage::Drive() {
    if (!FDrive)
        FDrive = CreateItems();
    return FDrive.get();
}

std::unique_ptr<TRCloudItems> TRCloudStorage::CreateItems() {
    return std::make_unique<TRCloudItems>();
}

void TRCloudStorage::GetAccountInfo() {}

void TRCloudStorage::GetDriveInfo() {
    // Going through Drive() creates the list if none exists yet; afterwards it is empty, and
    // pointers to its former items should not be used.
    Drive()->Clear();
}

// The default creates nothing and answers null, which callers have to check for.
TRCloudItem* TRCloudStorage::CreateFolder(TRCloudItem*, const QString&) {
    return nullptr;
}

bool TRCloudStorage::Delete(TRCloudItem*) {
    return false;
}

bool TRCloudStorage::Delete(const QString&) {
    return true;
}

bool TRCloudStorage::Download(TRCloudItem*, const QString&) {
    return false;
}

bool TRCloudStorage::Download(const QString&, const QString&) {
    return true;
}
