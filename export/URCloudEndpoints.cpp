/*
 * Resolves each service role to a base address and decides whether a URL belongs to one of those
 * services. A lookup takes a run-time replacement first, then the vendor helper for the vendor
 * role, or the environment variable and built-in address for the others. Replacements sit in one
 * map behind a mutex. The URL check compares origins with the addresses in force at the time of
 * the call, so it follows replacements.
 */
#include "export/URCloudEndpoints.h"

#include "core/URServerMessages.h"
#include "export/URCloudHelpers.h"

#include <QUrl>
#include <map>
#include <mutex>

namespace {

struct Role {
    const char* variable;
    const char* address;
};

Role roleOf(TRCloudEndpoint role) {
    switch (role) {
    case TRCloudEndpoint::GoogleApi:
        return {"TAVRIN_GOOGLE_API_URL", "https://www.googleapis.com"};
    case TRCloudEndpoint::GoogleAccounts:
        return {"TAVRIN_GOOGLE_ACCOUNTS_URL", "https://accounts.google.com"};
    case TRCloudEndpoint::GoogleOAuth:
        return {"TAVRIN_GOOGLE_OAUTH_URL", "https://oauth2.googleapis.com"};
    case TRCloudEndpoint::TextToSpeech:
        return {"TAVRIN_TEXT_TO_SPEECH_URL", "https://texttospeech.googleapis.com"};
    case TRCloudEndpoint::YoutubeUpload:
        return {"TAVRIN_YOUTUBE_UPLOAD_URL", "https://www.googleapis.com"};
    case TRCloudEndpoint::Vendor:
        break;
    }
    // CloudBaseAddress returns before it gets here for Vendor, so the null address is not used as
    // a fallback.
    return {"TAVRIN_VENDOR_URL", nullptr};
}

std::mutex mutex;
std::map<TRCloudEndpoint, QString> replaced;

QString withoutTrailingSlashes(QString address) {
    while (address.endsWith('/'))
        address.chop(1);
    return address;
}

} // namespace

QString CloudBaseAddress(TRCloudEndpoint role) {
    {
        // The inner block releases the lock before the environment or the vendor helper is asked.
        std::lock_guard lock(mutex);
        const auto found = replaced.find(role);
        if (found != replaced.end())
            return found->second;
    }
    if (role == TRCloudEndpoint::Vendor)
        return VendorBaseAddress();
    const Role known = roleOf(role);
    return withoutTrailingSlashes(qEnvironmentVariable(known.variable, known.address));
}

void SetCloudBaseAddress(TRCloudEndpoint role, const QString& address) {
    std::lock_guard lock(mutex);
    if (address.isEmpty())
        replaced.erase(role);
    else
        replaced[role] = withoutTrailingSlashes(address);
}

QString CloudServer(TRCloudEndpoint role) {
    return ExtractServer(CloudBaseAddress(role));
}

namespace {

// Scheme, host and port as one comparable text; empty for anything but a plain https address.
QString httpsOrigin(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare("https", Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty() || !url.userInfo().isEmpty())
        return {};
    return url.host().toLower() + ':' + QString::number(url.port(443));
}

} // namespace

bool IsCloudServiceAddress(const QString& url) {
    const QString origin = httpsOrigin(url);
    if (origin.isEmpty())
        return false;
    // A role set to a plain http address has an empty origin and matches nothing, as origin is not
    // empty here.
    for (const TRCloudEndpoint role :
         {TRCloudEndpoint::GoogleApi, TRCloudEndpoint::GoogleAccounts, TRCloudEndpoint::GoogleOAuth,
          TRCloudEndpoint::TextToSpeech, TRCloudEndpoint::YoutubeUpload, TRCloudEndpoint::Vendor})
        if (httpsOrigin(CloudBaseAddress(role)) == origin)
            return true;
    return false;
}
