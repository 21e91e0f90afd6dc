/*
 * Takes addresses apart, percent-encodes text, reads JSON members and converts dates.
 * ExtractServer and RemoveServer both build on withoutUserInfo; the percent encoders share
 * percentEncoded and differ in the units they feed it and the characters they keep. Unreadable
 * input usually yields an empty text, a zero or an invalid date, while ParseJSONObject throws.
 */
#include "export/URCloudHelpers.h"

#include "core/URUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace {

bool isUrlSafe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// Everything up to and including "://", found without regard to case.
QString withoutScheme(const QString& url) {
    const qsizetype scheme = url.indexOf("://", 0, Qt::CaseInsensitive);
    return scheme < 0 ? url : url.mid(scheme + 3);
}

// The address without its scheme and without a "user@" before the host.
QString withoutUserInfo(const QString& url) {
    const QString rest = withoutScheme(url);
    const qsizetype at = rest.indexOf('@');
    const qsizetype slash = rest.indexOf('/');
    // An "@" counts only before the first slash: "user@host/p" loses "user@", while "host/a@b"
    // keeps its path whole.
    return at >= 0 && (slash < 0 || at < slash) ? rest.mid(at + 1) : rest;
}

QString jsonText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? "true" : "false";
    case QJsonValue::Double: {
        // Whole numbers within 64 bits are written as integers; larger ones cannot be cast.
        const double number = value.toDouble();
        // The upper bound is strict because 2^63 is one more than the largest qint64, while -2^63
        // still fits. So 3.0 gives "3", and 0.1 gives "0.10000000000000001" from its 17 digits.
        const bool whole = number >= -0x1p63 && number < 0x1p63 && number == std::trunc(number);
        return whole ? QString::number(qint64(number)) : QString::number(number, 'g', 17);
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // Null and undefined end here, so a missing member reads as an empty text.
    default:
        return {};
    }
}

// Each unit kept when it is URL-safe or one of `alsoKept`, else "%" and its number in
// hexadecimal (at least two digits).
template <class Units>
QString percentEncoded(const Units& units, const char* alsoKept, bool upper = true) {
    QString encoded;
    for (const auto unit : units) {
        // Where char is signed, byte 0xC3 would be -61 and print as a huge number; the unsigned
        // type keeps it 195, or "C3".
        const auto code = std::make_unsigned_t<decltype(unit)>(unit);
        const char c = code < 128 ? char(code) : '\0';
        // The zero test must precede strchr, which also finds the terminating zero of `alsoKept`;
        // without it, every unit from 128 up would count as kept.
        if (c != '\0' && (isUrlSafe(c) || std::strchr(alsoKept, c))) {
            encoded += QLatin1Char(c);
            continue;
        }
        // The width is a minimum: a line feed gives "0a", while the UTF-16 unit 0x0416 keeps its
        // three digits, "416".
        const QString hex = QString::number(uint(code), 16).rightJustified(2, '0');
        encoded += '%' + (upper ? hex.toUpper() : hex);
    }
    return encoded;
}

} // namespace

QString ExtractServer(const QString& url) {
    const QString rest = withoutUserInfo(url);
    // Without a slash indexOf gives -1, and left(-1) returns the whole text, which is then the
    // host.
    return rest.left(rest.indexOf('/'));
}

QString RemoveServer(const QString& url) {
    const QString rest = withoutUserInfo(url);
    const qsizetype slash = rest.indexOf('/');
    return slash < 0 ? rest : rest.mid(slash);
}

QString URLEncode(const QString& text) {
    return percentEncoded(text.toUtf8(), "");
}

QString URLEncodeRFC3986(const QString& text) {
    return URLEncode(text);
}

QString SpaceEncode(const QString& text) {
    return QString(text).replace(' ', "%20");
}

// Works on UTF-16 units instead of UTF-8 bytes: U+00E9 gives "%E9" here but "%C3%A9" from
// URLEncode.
QString URLEncodeTilde(const QString& text) {
    return percentEncoded(QList<char16_t>(text.utf16(), text.utf16() + text.size()), "~");
}

QByteArray HTTPEncode(const QByteArray& text) {
    // Replacing afterwards is unambiguous: a "%" in the input has already become "%25" and a "+"
    // has become "%2b", so "%20" can only stem from a space.
    return percentEncoded(text, "", false).replace("%20", "+").toLatin1();
}

QString ExtractJSONText(const QString& text) {
    QString result = text;
    const qsizetype open = result.indexOf('{');
    if (open > 0)
        result = result.mid(open);
    // Searching from the end keeps nested objects whole, so `x{"a":{}}y` gives `{"a":{}}`. With no
    // "}" after the first character, only that character is returned.
    for (qsizetype i = result.size() - 1; i >= 1; --i)
        if (result[i] == '}')
            return result.left(i + 1);
    return result.left(1);
}

QString GetJSONProp(const QJsonObject& object, const QString& id) {
    return jsonText(object.value(id));
}

QJsonValue GetJSONValue(const QJsonObject& object, const QString& id) {
    return object.value(id);
}

QString GetJSONProp(const QByteArray& json, const QString& id) {
    // Each byte becomes one character before parsing, so a two-byte UTF-8 letter comes back as two
    // characters.
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromLatin1(json).toUtf8());
    return document.isObject() ? GetJSONProp(document.object(), id) : QString();
}

QJsonObject ParseJSONObject(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // An array, an empty body and malformed JSON all throw here, so callers have to be ready for
    // the exception.
    if (!document.isObject())
        throw std::runtime_error("The reply is not a JSON object.");
    return document.object();
}

QString GetMimeType(const QString& fileName) {
    static const QMimeDatabase database;
    // Only the name is matched, so the file need not exist or be readable.
    const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QStringLiteral("application/octet-stream") : type.name();
}

int StrToIntT(const QString& text) {
    // A number outside the int range also gives 0, as "3000000000" does.
    return text.trimmed().toInt();
}

quint64 StrToInt64T(const QString& text) {
    return text.trimmed().toULongLong();
}

QString DateTimeToIso(const QDateTime& time) {
    return QString::number(time.date().year()) + TwoDigits(time.date().month()) +
           TwoDigits(time.date().day()) + "T" + TwoDigits(time.time().hour()) +
           TwoDigits(time.time().minute()) + TwoDigits(time.time().second());
}

QString DateTimeToWL(const QDateTime& time) {
    // The offset is the one in force at that moment, so daylight saving counts. The sign is
    // written apart from the digits: -18000 seconds give -5, then "-" and "05".
    const int offsetHours = time.toLocalTime().offsetFromUtc() / 3600;
    return time.toString("yyyy-MM-ddThh:mm:ss") + (offsetHours < 0 ? "-" : "+") +
           TwoDigits(std::abs(offsetHours)) + ":00";
}

QString DateToWL(const QDate& date) {
    return date.toString("yyyy-MM-dd") + "T00:00:00Z";
}

QDateTime IsoToDateTime(const QString& text) {
    // Positions count from 1, so field(12, 2) reads the hour "14" of "2024-03-05T14:30:00Z".
    // Separators and zone are not looked at. Digits beyond the end read as 0, so a bare date gives
    // midnight.
    const auto field = [&text](int position, int length) {
        return text.mid(position - 1, length).toInt();
    };
    return QDateTime(QDate(field(1, 4), field(6, 2), field(9, 2)),
                     QTime(field(12, 2), field(15, 2), field(18, 2)));
}

QDate IsoToDate(const QString& text) {
    return IsoToDateTime(text).date();
}

QDateTime LongDateStrToDateTime(const QString& text) {
    static const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList parts = text.split(' ');
    // "Mar" has index 2 and gives 3; an unknown name has index -1, is raised to 0 and reads as
    // January. The parts must be separated by single spaces, since a double one shifts the later
    // positions.
    const int month = std::max<int>(0, int(months.indexOf(parts.value(1)))) + 1;
    const QStringList clock = parts.value(3).split(':');
    return QDateTime(QDate(parts.value(4).toInt(), month, parts.value(2).toInt()),
                     QTime(clock.value(0).toInt(), clock.value(1).toInt(), clock.value(2).toInt()));
}

QString GetDocumentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString IncludeTrailingSlash(const QString& path) {
    // An empty path stays empty, since adding a slash would turn it into the root.
    return path.isEmpty() || path.endsWith('/') ? path : path + '/';
}
