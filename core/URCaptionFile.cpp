#include "core/URCaptionFile.h"

#include "core/URObject.h"
#include "core/URUtils.h"
#include "platform/system/BoundedRead.h"
#include "platform/system/SaveFile.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

constexpr char CrLf[] = "\r\n";

// Blanks and control characters off both ends.
QString trimmedLine(const QString& line) {
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && line[first] <= QChar(' '))
        ++first;
    while (last > first && line[last - 1] <= QChar(' '))
        --last;
    return line.mid(first, last - first);
}

// Milliseconds of "h:mm:ss,zzz"; nothing for any other text or a time past the stored limit.
std::optional<std::int32_t> parseTime(const QString& text) {
    static const QRegularExpression format(
        QStringLiteral("^(\\d{1,6}):(\\d{2}):(\\d{2}),(\\d{3})$"));
    const QRegularExpressionMatch match = format.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 minutes = match.captured(2).toLongLong();
    const qint64 seconds = match.captured(3).toLongLong();
    if (minutes >= 60 || seconds >= 60)
        return std::nullopt;
    const qint64 total = ((match.captured(1).toLongLong() * 60 + minutes) * 60 + seconds) * 1000 +
                         match.captured(4).toLongLong();
    if (total > MaxStoredTimeMs)
        return std::nullopt;
    return std::int32_t(total);
}

// "start --> end": anything after the end time (positions, styles) is ignored.
bool parseTimeLine(const QString& line, TRCaptionRecord& caption) {
    const QString text = trimmedLine(line);
    const qsizetype arrow = text.indexOf(QStringLiteral("-->"));
    if (arrow < 0)
        return false;
    const QString rest = trimmedLine(text.mid(arrow + 3));
    qsizetype endLength = 0;
    while (endLength < rest.size() && rest[endLength] > QChar(' '))
        ++endLength;
    const auto start = parseTime(trimmedLine(text.left(arrow)));
    const auto end = parseTime(rest.left(endLength));
    if (!start || !end)
        return false;
    caption.TimeStart = *start;
    caption.TimeEnd = *end;
    return true;
}

// The 8-bit code page of old files: Latin-1 but for the printable characters in 0x80..0x9F.
QString fromWindows1252(const QByteArray& bytes) {
    static constexpr char16_t High[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = QChar(byte >= 0x80 && byte < 0xA0 ? High[byte - 0x80] : char16_t(byte));
    }
    return text;
}

QString decodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(bytes.mid(2));
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : text;
}

// Lines ended by CR LF, LF or CR; a break at the very end starts no further line.
QStringList splitLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The text lines of a caption: an empty line would end the caption early, so only an empty
// caption writes one.
QStringList captionLines(const QString& caption) {
    QStringList lines;
    for (const QString& line : splitLines(caption))
        if (!trimmedLine(line).isEmpty())
            lines << line;
    return lines.isEmpty() ? QStringList{QString()} : lines;
}

// An index line: a whole number of any size and sign.
bool isIndex(const QString& line) {
    const qsizetype first = line.startsWith('-') || line.startsWith('+') ? 1 : 0;
    return line.size() > first &&
           std::all_of(line.begin() + first, line.end(), [](QChar c) { return c.isDigit(); });
}

class TRSubRipParser {
public:
    explicit TRSubRipParser(const QStringList& lines) : lines_(lines) {}

    // Each entry is an optional index line, the time line and its text lines up to a blank line
    // or the end of the file. An entry that the end of the file cuts off before its time line
    // or its first text line is incomplete and ignored without an error.
    TRSubRipRead Parse() {
        TRSubRipRead result;
        while (true) {
            // Blank lines between entries are skipped, so that the blank line after an empty
            // caption's text is not taken for the next index line.
            skipBlankLines();
            if (i_ == lines_.size())
                return result;
            const QString first = trimmedLine(lines_[i_]);
            if (!first.contains(QLatin1String("-->"))) {
                if (!isIndex(first))
                    return failed(result);
                if (++i_ == lines_.size())
                    return result;
            }
            TRCaptionRecord caption;
            if (!parseTimeLine(lines_[i_], caption))
                return failed(result);
            const qsizetype timeLine = ++i_;
            std::optional<QString> text = readText();
            if (!text)
                return result;
            caption.Caption = std::move(*text);
            mendInverted(caption, timeLine, result.Notes);
            result.Captions.push_back(std::move(caption));
        }
    }

private:
    TRSubRipRead& failed(TRSubRipRead& result) const {
        result.ErrorLine = int(i_ + 1);
        return result;
    }

    void skipBlankLines() {
        while (i_ < lines_.size() && trimmedLine(lines_[i_]).isEmpty())
            ++i_;
    }

    // The lines up to the next empty one or the end of the file, joined with CR LF; nothing
    // when the file ends before any text line.
    std::optional<QString> readText() {
        QStringList text;
        while (i_ < lines_.size()) {
            const QString line = trimmedLine(lines_[i_++]);
            if (line.isEmpty())
                return text.join(QLatin1String(CrLf));
            text << line;
        }
        if (text.isEmpty())
            return std::nullopt;
        return text.join(QLatin1String(CrLf));
    }

    // A cue that ends before it starts is read the right way round, and said so.
    static void mendInverted(TRCaptionRecord& caption, qsizetype timeLine, TRImportNotes& notes) {
        if (caption.TimeEnd >= caption.TimeStart)
            return;
        std::swap(caption.TimeStart, caption.TimeEnd);
        notes.Add(QStringLiteral("The caption at line %1 ends before it starts; its times were "
                                 "swapped.")
                      .arg(timeLine));
    }

    const QStringList& lines_;
    qsizetype i_ = 0;
};

} // namespace

void TRImportNotes::Add(const QString& note) {
    if (Shown.size() < MaxShown)
        Shown << note;
    else
        ++Unshown;
}

TRImportNotes& TRImportNotes::operator+=(const TRImportNotes& notes) {
    for (const QString& note : notes.Shown)
        Add(note);
    Unshown += notes.Unshown;
    return *this;
}

QStringList TRImportNotes::Lines() const {
    if (Unshown == 0)
        return Shown;
    return Shown + QStringList{QStringLiteral("And %1 more.").arg(Unshown)};
}

void SortCaptionsByStart(TRCaptionRecords& captions) {
    std::stable_sort(captions.begin(), captions.end(),
                     [](const TRCaptionRecord& a, const TRCaptionRecord& b) {
                         return a.TimeStart < b.TimeStart;
                     });
}

QString FormatSubRipTime(std::int32_t milliseconds) {
    const qint64 time = std::max<qint64>(milliseconds, 0);
    return TwoDigits(time / 3600000) + ":" + TwoDigits(time / 60000 % 60) + ":" +
           TwoDigits(time / 1000 % 60) + "," + QString::number(time % 1000).rightJustified(3, '0');
}

QByteArray WriteSubRip(TRCaptionRecords captions) {
    SortCaptionsByStart(captions);
    QString text;
    int number = 0;
    for (const TRCaptionRecord& caption : captions) {
        text += QString::number(++number) + CrLf;
        text += FormatSubRipTime(caption.TimeStart) + " --> " + FormatSubRipTime(caption.TimeEnd) +
                CrLf;
        for (const QString& line : captionLines(caption.Caption))
            text += line + CrLf;
        text += CrLf;
    }
    return "\xEF\xBB\xBF" + text.toUtf8();
}

TRSubRipRead ReadSubRip(const QByteArray& bytes) {
    const QStringList lines = splitLines(decodeText(bytes));
    return TRSubRipParser(lines).Parse();
}

void SaveSubRipFile(const QString& fileName, const TRCaptionRecords& captions) {
    platform::system::SaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(WriteSubRip(captions)) < 0 || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()).toStdString());
}

TRSubRipRead LoadSubRipFile(const QString& fileName) {
    QString why;
    const std::optional<QByteArray> bytes =
        platform::system::readRegularFile(fileName, MaxSubRipFileBytes, &why);
    if (!bytes)
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(fileName, why).toStdString());
    return ReadSubRip(*bytes);
}

QString SubRipImportError(const QString& fileName, int line) {
    return "Cannot import " + fileName + " file.\rParse error at line " + QString::number(line) +
           ".";
}
