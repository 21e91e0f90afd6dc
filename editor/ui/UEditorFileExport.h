#pragma once
// The names the Export Frame command gives its picture.

#include <QString>
#include <cstdint>

// The proposed name: the project's name, a blank and the playhead in the editor's time format
// with every ':' and '.' turned into '-' ("Demo 1-02-03-10").
QString FrameExportName(const QString& projectName, std::int32_t playHead);
// The file written for the picture-dialog filter `filterIndex` (1 BMP, 2 PNG, 3 GIF, 4 JPEG,
// 5 TIFF, 6 HEIF, 7 WebP, any other BMP): the name as chosen when its extension is the filter's
// in any letter case, else the name with the filter's extension added.
QString FrameExportFile(const QString& fileName, int filterIndex);
