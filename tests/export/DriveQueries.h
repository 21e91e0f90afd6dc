#pragma once
// The Drive listing requests as the client sends them: the program's root folder among the
// folders in the drive's root, and one page of everything else.

#include <QByteArray>

inline const QByteArray DriveRootQuery =
    "/drive/v3/files/?q=trashed%3Dfalse%20and%20%27root%27%20in%20parents%20and%20mimeType%20%3D%20"
    "%27application%2Fvnd.google-apps.folder%27&fields=files%28id%2Cname%2CmimeType%2Cparents%2C"
    "webViewLink%2CwebContentLink%29";
inline const QByteArray DriveListQuery =
    "/drive/v3/files/?q=trashed%3Dfalse%20and%20not%20%27root%27%20in%20parents&fields="
    "nextPageToken%2Cfiles%28id%2Cname%2CmimeType%2Cparents%2CwebViewLink%2CwebContentLink%29"
    "&orderBy=name&pageSize=1000";
