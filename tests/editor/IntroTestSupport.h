#pragma once
// Project packages written byte by byte as their format describes them: "QMB01", the Int32
// duration, then entries of Int64 name length, UTF-8 name, Int64 size and bytes, little-endian.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <utility>

inline void PutLittleEndian(QByteArray& bytes, qint64 value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// A package whose first entry is `firstEntry`, followed by a project.xml.
inline bool WriteTestPackage(const QString& path, qint32 durationMs, const QString& firstEntry,
                             const QByteArray& firstBytes) {
    QByteArray bytes("QMB01");
    PutLittleEndian(bytes, durationMs, 4);
    for (const auto& [name, data] :
         {std::pair{firstEntry.toUtf8(), firstBytes},
          std::pair{QByteArray("project.xml"), QByteArray("<Project/>")}}) {
        PutLittleEndian(bytes, name.size(), 8);
        bytes.append(name);
        PutLittleEndian(bytes, data.size(), 8);
        bytes.append(data);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A 16:9 JPEG of one colour.
inline QByteArray SolidJpeg(const QColor& color) {
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}
