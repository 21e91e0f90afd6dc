#include "core/URXmlGate.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace {

// The XML declaration the program writes is some forty characters long.
constexpr qsizetype MaxDeclarationUnits = 256;
// The most bytes taken from the source at once.
constexpr qint64 MostRead = qint64(32) << 10;
// The start tags kept for TagOffset: many more than one read can hold, so that those the reader
// has yet to step to are never let go.
constexpr std::size_t MostTags = std::size_t(1) << 17;
constexpr char32_t Replacement = 0xFFFD;

bool IsBlank(char32_t unit) {
    return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
}

bool Starts(const QByteArray& bytes, const char* prefix, int count) {
    return bytes.startsWith(QByteArray::fromRawData(prefix, count));
}

// The form the first bytes show (a byte-order mark, or "<" beside zero bytes) and how many
// bytes of mark they start with.
qsizetype TakeForm(const QByteArray& head, TRXmlEncoding& encoding) {
    using F = TRXmlEncoding::TForm;
    struct TMark {
        const char* Bytes;
        int Count;
        F Form;
        bool BigEndian;
        qsizetype Mark;
    };
    static constexpr TMark marks[] = {
        {"\xEF\xBB\xBF", 3, F::Utf8, false, 3},  {"\0\0\xFE\xFF", 4, F::Utf32, true, 4},
        {"\xFF\xFE\0\0", 4, F::Utf32, false, 4}, {"\0\0\0<", 4, F::Utf32, true, 0},
        {"<\0\0\0", 4, F::Utf32, false, 0},      {"\xFE\xFF", 2, F::Utf16, true, 2},
        {"\xFF\xFE", 2, F::Utf16, false, 2},     {"\0<", 2, F::Utf16, true, 0},
        {"<\0", 2, F::Utf16, false, 0},
    };
    for (const TMark& mark : marks)
        if (Starts(head, mark.Bytes, mark.Count)) {
            encoding = {mark.Form, mark.BigEndian};
            return mark.Mark;
        }
    encoding = {};
    return 0;
}

std::uint32_t UnitAt(const char* bytes, int width, bool bigEndian) {
    std::uint32_t unit = 0;
    for (int i = 0; i < width; ++i) {
        const auto byte =
            std::uint32_t(static_cast<unsigned char>(bytes[bigEndian ? i : width - 1 - i]));
        unit = (unit << 8) | byte;
    }
    return unit;
}

void AppendUtf8(QByteArray& out, char32_t code) {
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

// The names of the encodings the gate decodes, by the form of their bytes.
TRXmlEncoding::TForm FormNamed(const QString& name, bool& known) {
    using F = TRXmlEncoding::TForm;
    static const struct {
        const char* Name;
        F Form;
    } names[] = {{"utf-8", F::Utf8},     {"utf8", F::Utf8},      {"iso-8859-1", F::Latin1},
                 {"latin1", F::Latin1},  {"latin-1", F::Latin1}, {"us-ascii", F::Latin1},
                 {"ascii", F::Latin1},   {"utf-16", F::Utf16},   {"utf-16le", F::Utf16},
                 {"utf-16be", F::Utf16}, {"utf-32", F::Utf32},   {"utf-32le", F::Utf32},
                 {"utf-32be", F::Utf32}};
    for (const auto& named : names)
        if (name.compare(QLatin1String(named.Name), Qt::CaseInsensitive) == 0) {
            known = true;
            return named.Form;
        }
    known = false;
    return F::Utf8;
}

// The encoding a declaration names, when it agrees with the form of the first bytes (and the
// mark they start with): nothing when it names another.
std::optional<TRXmlEncoding> Agreed(const QString& name, TRXmlEncoding form, bool marked) {
    using F = TRXmlEncoding::TForm;
    bool known = false;
    const F named = FormNamed(name, known);
    const QString order = name.right(2).toLower();
    const bool orderAgrees = !(order == QLatin1String("le") && form.BigEndian) &&
                             !(order == QLatin1String("be") && !form.BigEndian);
    if (!known)
        return std::nullopt;
    if (form.Form == F::Utf8 && named == F::Latin1 && !marked)
        return TRXmlEncoding{F::Latin1, false};
    if (named == form.Form && orderAgrees)
        return form;
    return std::nullopt;
}

// Whether the text from `at` starts as an XML text does: with "<" or a blank, not followed by a
// zero. The reader takes the encoding of the UTF-8 the gate hands it from its first bytes, as of
// any text: a byte-order mark there (a text that starts with two) would be dropped unseen, and a
// mark or a zero byte beside the "<" would make it decode the rest in another form.
bool StartsAsXml(const QByteArray& head, qsizetype at, TRXmlEncoding encoding) {
    const int width = encoding.UnitBytes();
    if (at + width > head.size())
        return true;
    const std::uint32_t first = UnitAt(head.constData() + at, width, encoding.BigEndian);
    if (first != '<' && !IsBlank(first))
        return false;
    return at + 2 * width > head.size() ||
           UnitAt(head.constData() + at + width, width, encoding.BigEndian) != 0;
}

// The pseudo-attributes of an XML declaration; a name not declared is empty.
struct TXmlDeclaration {
    QString Version;
    QString Encoding;
    QString Standalone;
};

// Reads a declaration as XML 1.0 writes it: the version, then at most the encoding, then at most
// whether the text stands alone, each once and in that order, between "<?xml" and "?>"; nothing
// when the text is not such a declaration. The reader takes more (it honours every encoding a
// declaration names, each in turn, and decodes by the last), so a text it could read otherwise
// than the gate is refused here.
std::optional<TXmlDeclaration> ReadDeclaration(const QString& text) {
    const auto pseudo = [](const char* name, const char* value) {
        return QStringLiteral("(?:[ \\t\\r\\n]+%1[ \\t\\r\\n]*=[ \\t\\r\\n]*(?:\"(%2)\"|'(%2)'))")
            .arg(QLatin1String(name), QLatin1String(value));
    };
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("<\\?xml%1%2?%3?[ \\t\\r\\n]*\\?>")
            .arg(pseudo("version", "1\\.[0-9]+"), pseudo("encoding", "[A-Za-z][A-Za-z0-9._-]*"),
                 pseudo("standalone", "yes|no"))));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return TXmlDeclaration{match.captured(1) + match.captured(2),
                           match.captured(3) + match.captured(4),
                           match.captured(5) + match.captured(6)};
}

// The declaration the reader reads in place of one of `units` characters: the same but for the
// encoding, which is the gate's business alone (it hands the reader UTF-8), and as long, so that
// the reader's character offsets stay those of the text.
QByteArray OwnDeclaration(const TXmlDeclaration& declared, qsizetype units) {
    QByteArray own = "<?xml version=\"" + declared.Version.toLatin1() + '"';
    if (!declared.Standalone.isEmpty())
        own += " standalone=\"" + declared.Standalone.toLatin1() + '"';
    own += QByteArray(units - own.size() - 2, ' ');
    return own + "?>";
}

} // namespace

int TRXmlEncoding::UnitBytes() const {
    switch (Form) {
    case TForm::Utf16:
        return 2;
    case TForm::Utf32:
        return 4;
    default:
        return 1;
    }
}

TRXmlGate::TRXmlGate(QIODevice& source, int maxAttributes, std::optional<TRXmlEncoding> known)
    : FSource(source), FMaxAttributes(maxAttributes), FKnown(known) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool TRXmlGate::atEnd() const {
    return FOutAt >= FOut.size() &&
           (!FRefusal.isEmpty() || (FBegun && QIODevice::atEnd() && FSource.atEnd()));
}

qint64 TRXmlGate::bytesAvailable() const {
    const qint64 decoded = FOut.size() - FOutAt;
    if (!FRefusal.isEmpty())
        return decoded;
    return decoded + QIODevice::bytesAvailable() + FSource.bytesAvailable();
}

void TRXmlGate::Begin() {
    FBegun = true;
    if (FKnown) {
        FEncoding = *FKnown;
        return;
    }
    // Enough for a byte-order mark and the longest declaration taken.
    constexpr qint64 HeadBytes = 8 + 4 * MaxDeclarationUnits;
    QByteArray head;
    while (head.size() < HeadBytes) {
        const QByteArray more = FSource.read(HeadBytes - head.size());
        if (more.isEmpty())
            break;
        head.append(more);
    }
    const qsizetype mark = TakeForm(head, FEncoding);
    FOffset = mark;
    // The declaration's units, below 0x80 as they are.
    const int width = FEncoding.UnitBytes();
    QString declaration;
    bool closed = false;
    bool plain = true;
    for (qsizetype at = mark;
         at + width <= head.size() && !closed && declaration.size() <= MaxDeclarationUnits;
         at += width) {
        const std::uint32_t unit = UnitAt(head.constData() + at, width, FEncoding.BigEndian);
        plain = plain && unit < 0x80;
        declaration.append(QChar(unit < 0x80 ? char16_t(unit) : u'?'));
        closed = declaration.endsWith(QLatin1String("?>"));
        if (declaration.size() == 6 && !(declaration.startsWith(QLatin1String("<?xml")) &&
                                         IsBlank(declaration.back().unicode())))
            break;
    }
    const bool declared = declaration.size() > 5 &&
                          declaration.startsWith(QLatin1String("<?xml")) &&
                          IsBlank(declaration.at(5).unicode());
    if (declared && !closed)
        Refuse(QStringLiteral("The description's XML declaration is longer than any Tavrin "
                              "writes."));
    else if (declared && !plain)
        Refuse(QStringLiteral("The description's XML declaration holds characters Tavrin never "
                              "writes there."));
    else if (declared)
        TakeDeclaration(declaration, mark > 0);
    if (!StartsAsXml(head, mark, FEncoding))
        Refuse(QStringLiteral("The description does not start as an XML text starts."));
    if (!FRefusal.isEmpty())
        return;
    if (FEncoding.Form == TRXmlEncoding::TForm::Utf8) {
        const qint64 passed = PassUtf8(head.constData() + mark, head.size() - mark);
        FOut.append(head.constData() + mark, qsizetype(passed));
        FOut.replace(0, FDeclaration.size(), FDeclaration);
    } else {
        Decode(head.constData() + mark, head.size() - mark);
    }
}

void TRXmlGate::TakeDeclaration(const QString& text, bool marked) {
    const std::optional<TXmlDeclaration> declared = ReadDeclaration(text);
    if (!declared) {
        Refuse(QStringLiteral("The description's XML declaration is not well-formed: it must name "
                              "the version, then at most the encoding and whether the text "
                              "stands alone, each once."));
        return;
    }
    if (declared->Version != QLatin1String("1.0")) {
        Refuse(QStringLiteral("The description is in XML version %1; Tavrin reads version 1.0.")
                   .arg(declared->Version));
        return;
    }
    if (!declared->Encoding.isEmpty()) {
        const std::optional<TRXmlEncoding> agreed = Agreed(declared->Encoding, FEncoding, marked);
        bool known = false;
        FormNamed(declared->Encoding, known);
        if (!agreed && known) {
            Refuse(QStringLiteral("The description's XML declaration names an encoding its bytes "
                                  "are not in (%1).")
                       .arg(declared->Encoding));
            return;
        }
        if (!agreed) {
            Refuse(QStringLiteral("The description is in an encoding Tavrin does not read (%1).")
                       .arg(declared->Encoding));
            return;
        }
        FEncoding = *agreed;
    }
    FDeclaration = OwnDeclaration(*declared, text.size());
}

qint64 TRXmlGate::readData(char* data, qint64 maxSize) {
    if (!FBegun)
        Begin();
    for (;;) {
        if (FOutAt < FOut.size()) {
            const qint64 count = std::min<qint64>(maxSize, FOut.size() - FOutAt);
            std::memcpy(data, FOut.constData() + FOutAt, std::size_t(count));
            FOutAt += qsizetype(count);
            if (FOutAt == FOut.size()) {
                FOut.clear();
                FOutAt = 0;
            }
            return count;
        }
        if (!FRefusal.isEmpty())
            return 0;
        if (FEncoding.Form == TRXmlEncoding::TForm::Utf8) {
            const qint64 read = FSource.read(data, std::min(maxSize, MostRead));
            return read <= 0 ? read : PassUtf8(data, read);
        }
        char buffer[MostRead / 2];
        const qint64 read = FSource.read(buffer, sizeof buffer);
        if (read <= 0) {
            // A high surrogate the text ends with stands for nothing.
            if (read == 0 && FHighSurrogate != 0) {
                FHighSurrogate = 0;
                Emit(Replacement, 1, 2);
                continue;
            }
            return read;
        }
        Decode(buffer, read);
    }
}

qint64 TRXmlGate::PassUtf8(const char* data, qint64 size) {
    FPiece = data;
    FPieceOffset = FOffset;
    // The characters before FOffset + counted; a UTF-16 unit for each byte that starts a
    // sequence, two for a sequence of four bytes.
    qint64 counted = 0;
    const auto countTo = [&](qint64 to) {
        qint64 characters = 0;
        for (qint64 i = counted; i < to; ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            characters += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
        }
        FCharacters += characters;
        counted = to;
    };
    qint64 i = 0;
    while (i < size) {
        if (FState == TState::Text || FState == TState::Value) {
            const char mark = FState == TState::Text ? '<' : char(FQuote);
            const void* found = std::memchr(data + i, mark, std::size_t(size - i));
            if (!found) {
                i = size;
                break;
            }
            const qint64 at = static_cast<const char*>(found) - data;
            if (FState == TState::Text) {
                countTo(at);
                FOpen = {FCharacters, FOffset + at};
                FState = TState::Open;
                OpenTag(FOffset + at);
            } else {
                FState = TState::Tag;
            }
            i = at + 1;
            continue;
        }
        // In a start tag only the quotes, "=" and ">" change anything.
        if (FState == TState::Tag)
            while (i < size && data[i] != '"' && data[i] != '\'' && data[i] != '=' &&
                   data[i] != '>')
                ++i;
        if (i == size)
            break;
        if (i > 0)
            FPrevious = static_cast<unsigned char>(data[i - 1]);
        FUnitEnd = FOffset + i + 1;
        Step(static_cast<unsigned char>(data[i]));
        if (!FRefusal.isEmpty())
            break;
        ++i;
    }
    countTo(i);
    HashTo(FOffset + i);
    if (i > 0)
        FPrevious = static_cast<unsigned char>(data[i - 1]);
    FOffset += i;
    return i;
}

bool TRXmlGate::Emit(char32_t code, int units, int bytes) {
    FUnitEnd = FOffset + bytes;
    Step(code);
    FPrevious = code;
    if (!FRefusal.isEmpty())
        return false;
    if (FCharacters < FDeclaration.size())
        FOut.append(FDeclaration.at(qsizetype(FCharacters)));
    else
        AppendUtf8(FOut, code);
    FCharacters += units;
    FOffset += bytes;
    return true;
}

bool TRXmlGate::Decode(const char* data, qint64 size) {
    FPartial.append(data, qsizetype(size));
    // The bytes of a high surrogate waiting for its pair were counted in no offset yet.
    FPiece = FPartial.constData();
    FPieceOffset = FOffset + (FHighSurrogate != 0 ? 2 : 0);
    const int width = FEncoding.UnitBytes();
    qsizetype at = 0;
    bool going = true;
    for (; going && at + width <= FPartial.size(); at += width) {
        const std::uint32_t unit = UnitAt(FPartial.constData() + at, width, FEncoding.BigEndian);
        switch (FEncoding.Form) {
        case TRXmlEncoding::TForm::Utf16:
            if (FHighSurrogate != 0 && unit >= 0xDC00 && unit < 0xE000) {
                const char32_t code =
                    0x10000 + ((char32_t(FHighSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
                FHighSurrogate = 0;
                going = Emit(code, 2, 4);
                break;
            }
            if (FHighSurrogate != 0) {
                FHighSurrogate = 0;
                if (!Emit(Replacement, 1, 2)) {
                    going = false;
                    break;
                }
            }
            if (unit >= 0xD800 && unit < 0xDC00)
                FHighSurrogate = char16_t(unit);
            else
                going = Emit(unit >= 0xDC00 && unit < 0xE000 ? Replacement : unit, 1, 2);
            break;
        case TRXmlEncoding::TForm::Utf32:
            if (unit > 0x10FFFF || (unit >= 0xD800 && unit < 0xE000))
                going = Emit(Replacement, 1, 4);
            else
                going = Emit(unit, unit > 0xFFFF ? 2 : 1, 4);
            break;
        default:
            going = Emit(unit, 1, 1);
            break;
        }
    }
    HashTo(FPieceOffset + at);
    FPartial.remove(0, at);
    return going;
}

void TRXmlGate::Skip(const char* closer) {
    FState = TState::Skip;
    FEndTag = false;
    FCloser = closer;
    FCloserSeen = 0;
}

// The closers are a run of one mark and ">": a longer run ("--->") still closes.
bool TRXmlGate::Closes(char32_t unit) {
    if (unit == char32_t(FCloser[FCloserSeen]))
        return FCloser[++FCloserSeen] == '\0';
    if (unit != char32_t(FCloser[0]))
        FCloserSeen = 0;
    else if (FCloserSeen == 0)
        FCloserSeen = 1;
    return false;
}

void TRXmlGate::NoteTag() {
    FTags.push_back(FOpen);
    if (FTags.size() > MostTags)
        FTags.pop_front();
}

void TRXmlGate::OpenTag(qint64 offset) {
    if (FSpanDepth == 0 || FDepth + 1 != FSpanDepth)
        return;
    FSpanOpen = true;
    FSpanFrom = offset;
    FHashedTo = offset;
    FHash = TRByteHash();
}

void TRXmlGate::CloseElement(qint64 end) {
    if (!FSpanOpen || FDepth + 1 != FSpanDepth)
        return;
    HashTo(end);
    FSpanOpen = false;
    FSpans.push_back({FSpanFrom, end - FSpanFrom, FHash.Value()});
    if (FSpans.size() > MostTags)
        FSpans.pop_front();
}

void TRXmlGate::HashTo(qint64 end) {
    if (!FSpanOpen || end <= FHashedTo)
        return;
    FHash.Add(FPiece + (FHashedTo - FPieceOffset), end - FHashedTo);
    FHashedTo = end;
}

std::optional<TRXmlSpan> TRXmlGate::Span(qint64 offset) {
    while (!FSpans.empty() && FSpans.front().Offset < offset)
        FSpans.pop_front();
    if (!FSpans.empty() && FSpans.front().Offset == offset)
        return FSpans.front();
    return std::nullopt;
}

qint64 TRXmlGate::TagOffset(qint64 characters) {
    while (!FTags.empty() && FTags.front().Characters < characters - 1)
        FTags.pop_front();
    return !FTags.empty() && FTags.front().Characters <= characters ? FTags.front().Offset : -1;
}

void TRXmlGate::Step(char32_t unit) {
    switch (FState) {
    case TState::Text:
        if (unit == '<') {
            FOpen = {FCharacters, FOffset};
            FState = TState::Open;
            OpenTag(FOffset);
        }
        break;
    case TState::Open:
        // Only a start tag begins an element: a span begun at its "<" ends here otherwise.
        if (unit == '!' || unit == '?' || unit == '/') {
            if (FDepth + 1 == FSpanDepth)
                FSpanOpen = false;
        }
        if (unit == '!') {
            FState = TState::Bang;
        } else if (unit == '?') {
            Skip("?>");
        } else if (unit == '/') {
            Skip(">");
            FEndTag = true;
        } else {
            FAttributes = 0;
            NoteTag();
            FState = TState::Tag;
            if (unit == '>')
                Step(unit);
        }
        break;
    case TState::Bang:
        StepBang(unit);
        break;
    case TState::Tag:
        if (unit == '"' || unit == '\'') {
            FQuote = unit;
            FState = TState::Value;
        } else if (unit == '=' && ++FAttributes > FMaxAttributes) {
            Refuse(QStringLiteral("The description holds an element of more than %1 attributes, "
                                  "more than Tavrin writes.")
                       .arg(FMaxAttributes));
        } else if (unit == '>') {
            FState = TState::Text;
            // An empty element ends with its tag; any other holds what follows.
            if (FPrevious == '/')
                CloseElement(FUnitEnd);
            else
                ++FDepth;
        }
        break;
    case TState::Value:
        if (unit == FQuote)
            FState = TState::Tag;
        break;
    case TState::Skip:
        if (Closes(unit)) {
            FState = TState::Text;
            if (FEndTag) {
                FEndTag = false;
                FDepth = std::max(0, FDepth - 1);
                CloseElement(FUnitEnd);
            }
        }
        break;
    }
}

// "<!--" opens a comment, "<![" a section; anything else is a document type or its markup.
void TRXmlGate::StepBang(char32_t unit) {
    if (unit == '-')
        Skip("-->");
    else if (unit == '[')
        Skip("]]>");
    else
        Refuse(QStringLiteral("The description declares a document type, which Tavrin never "
                              "writes."));
}

void TRXmlGate::Refuse(const QString& why) {
    if (FRefusal.isEmpty())
        FRefusal = why;
}
