#pragma once
// Text written into bytes by the encoding rules themselves, so that tests of the description
// reader never take its own decoding on trust: UTF-8, ISO-8859-1 (code points below 256), and
// UTF-16 and UTF-32 in either byte order, each with or without a byte-order mark.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace encoded {

enum class Form { Utf8, Latin1, Utf16, Utf32 };

struct Encoding {
    Form form = Form::Utf8;
    bool bigEndian = false;
    bool mark = false;
};

inline void Unit(QByteArray& out, char32_t unit, int width, bool bigEndian) {
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (bigEndian ? width - 1 - i : i);
        out += char((unit >> shift) & 0xFF);
    }
}

inline QByteArray Bytes(const QString& text, Encoding encoding) {
    QByteArray out;
    if (encoding.mark)
        switch (encoding.form) {
        case Form::Utf8:
            out += "\xEF\xBB\xBF";
            break;
        case Form::Utf16:
            Unit(out, 0xFEFF, 2, encoding.bigEndian);
            break;
        case Form::Utf32:
            Unit(out, 0xFEFF, 4, encoding.bigEndian);
            break;
        case Form::Latin1:
            break;
        }
    for (const char32_t code : text.toUcs4()) {
        switch (encoding.form) {
        case Form::Utf8:
            if (code < 0x80) {
                out += char(code);
            } else if (code < 0x800) {
                out += char(0xC0 | (code >> 6));
                out += char(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                out += char(0xE0 | (code >> 12));
                out += char(0x80 | ((code >> 6) & 0x3F));
                out += char(0x80 | (code & 0x3F));
            } else {
                out += char(0xF0 | (code >> 18));
                out += char(0x80 | ((code >> 12) & 0x3F));
                out += char(0x80 | ((code >> 6) & 0x3F));
                out += char(0x80 | (code & 0x3F));
            }
            break;
        case Form::Latin1:
            out += char(code < 0x100 ? code : '?');
            break;
        case Form::Utf16:
            if (code >= 0x10000) {
                Unit(out, 0xD800 + ((code - 0x10000) >> 10), 2, encoding.bigEndian);
                Unit(out, 0xDC00 + ((code - 0x10000) & 0x3FF), 2, encoding.bigEndian);
            } else {
                Unit(out, code, 2, encoding.bigEndian);
            }
            break;
        case Form::Utf32:
            Unit(out, code, 4, encoding.bigEndian);
            break;
        }
    }
    return out;
}

} // namespace encoded
