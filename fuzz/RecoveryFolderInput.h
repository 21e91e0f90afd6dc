// Fuzz input as a recovery folder: the files a killed recording and its recovery copy leave.
//
// An input that starts with FolderMagic holds entries, each a byte choosing the file's name
// (its value modulo the count of FolderFiles), a little-endian 32-bit size and that many bytes
// (fewer when the input ends first); a later entry of a name replaces an earlier one. Any other
// input is the folder's project.xml alone.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fuzz {

inline const QByteArray FolderMagic = QByteArrayLiteral("TAVRIN RECOVERY FOLDER\n");
inline constexpr std::array<const char*, 4> FolderFiles = {"project.xml", "screen.tvf",
                                                           "screen.tcf", "screen.tcf.part"};

// The input that makes these files (index into FolderFiles, bytes).
inline QByteArray FolderInput(const std::vector<std::pair<std::uint8_t, QByteArray>>& files) {
    QByteArray input = FolderMagic;
    for (const auto& [name, bytes] : files) {
        input.append(char(name));
        char size[4];
        qToLittleEndian(std::uint32_t(bytes.size()), size);
        input.append(size, 4).append(bytes);
    }
    return input;
}

// Writes the files the input holds into `folder` (which ends with "/"); false when one cannot
// be written.
inline bool WriteFolder(const std::uint8_t* data, std::size_t size, const QString& folder) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(folder + QLatin1String(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    };
    if (!input.startsWith(FolderMagic))
        return write(FolderFiles[0], input);
    for (qsizetype at = FolderMagic.size(); at + 5 <= input.size();) {
        const char* name = FolderFiles[std::uint8_t(input[at]) % FolderFiles.size()];
        const qsizetype length = qsizetype(
            std::min<std::uint32_t>(qFromLittleEndian<std::uint32_t>(input.constData() + at + 1),
                                    std::uint32_t(input.size() - at - 5)));
        if (!write(name, input.mid(at + 5, length)))
            return false;
        at += 5 + length;
    }
    return true;
}

} // namespace fuzz
