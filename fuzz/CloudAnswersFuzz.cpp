// Any bytes as the body of a cloud service's answer, read by every reader of such answers: the
// generic JSON helpers, the Drive listing and the folder tree built from it, the YouTube folder
// reply and the speech synthesis reply. A tree never holds an item twice nor more items than
// were listed, and audio comes only from a JSON object.
#include "export/URCloudGoogleDrive.h"
#include "export/URCloudGoogleTTS.h"
#include "export/URCloudHelpers.h"
#include "export/URCloudYoutube.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

QJsonObject parsedOrEmpty(const QByteArray& body) {
    try {
        return ParseJSONObject(body);
    } catch (const std::runtime_error&) {
        return {};
    }
}

int treeSize(const TRCloudItems& items) {
    int size = items.Count();
    for (int i = 0; i < items.Count(); ++i)
        if (const TRCloudItems* folder = items.Items(i)->Folder())
            size += treeSize(*folder);
    return size;
}

void readDriveListing(const QJsonObject& reply) {
    TRGoogleDrive drive;
    drive.RootFolderID = GetJSONProp(reply, "rootId");
    TRGoogleDriveItems list;
    drive.ReadListing(reply, list);
    drive.ReadListing(reply, list); // a second page naming the same items
    drive.BuildFolderTree(list);
    require(treeSize(*drive.GDrive()) <= list.Count());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonObject cut = CutJSONObject(body);
    const QJsonObject whole = parsedOrEmpty(body);
    GetJSONProp(body, "id");
    StrToIntT(GetJSONProp(whole, "expires_in"));
    StrToInt64T(GetJSONProp(whole, "quotaBytesTotal"));
    readDriveListing(whole);

    TRYoutubeItem folder;
    ReadYoutubeFolder(cut, folder);

    const TRGoogleSpeechAnswer speech = ReadGoogleSpeechAnswer(body);
    require(speech.IsObject || !speech.HasAudio);
    return 0;
}
