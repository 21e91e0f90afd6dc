// Any bytes as what the browser sent the sign-in listener so far. A complete request's target is
// the second word of a "GET" first line and starts with "/", within the head's size limit; the
// Google clients' redirect handler then answers it without finishing a sign-in that was never
// started.
#include "export/URCloudGoogle.h"
#include "platform/net/LoopbackListener.h"

#include <cstdint>
#include <cstdlib>

namespace {

class UnstartedSignIn : public TRGoogleStorage {
protected:
    platform::net::LoopbackAnswer TakeRedirect(const QUrlQuery&) override {
        return {200, {}, true};
    }
};

void require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray head(reinterpret_cast<const char*>(data), qsizetype(size));
    const platform::net::LoopbackRequest request = platform::net::ParseLoopbackRequest(head);
    if (request.state != platform::net::LoopbackRequest::State::Complete)
        return 0;
    const QByteArray& target = request.target;
    require(head.indexOf("\r\n\r\n") + 4 <= platform::net::LoopbackHeadLimit);
    require(target.startsWith('/') && !target.contains(' ') && !target.contains("\r\n"));
    require(head.startsWith("GET " + target + ' '));
    static UnstartedSignIn client;
    const platform::net::LoopbackAnswer answer = client.HandleAuthRedirect(target);
    require(!answer.finished && (answer.status == 400 || answer.status == 404));
    return 0;
}
