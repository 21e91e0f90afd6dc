#include "core/URXmlGate.h"

#include <QRegularExpression>
#include <utility>

namespace {

// The XML declaration the program writes is some forty characters long.
constexpr qsizetype MaxDeclarationUnits = 256;

bool IsBlank(char32_t unit) {
    return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
}

// Encodings in which every byte below 0x80 stands for its ASCII character: the tag marks found
// in the bytes are the reader's.
bool ByteTransparent(const QString& name) {
    static const QRegularExpression known(
        QStringLiteral("^(utf-?8|us-ascii|ascii|latin-?1|iso-8859-\\d+|windows-125\\d)$"),
        QRegularExpression::CaseInsensitiveOption);
    return known.match(name).hasMatch();
}

} // namespace

TRXmlGate::TRXmlGate(QIODevice& source, int maxAttributes)
    : FSource(source), FMaxAttributes(maxAttributes) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool TRXmlGate::atEnd() const {
    return !FRefusal.isEmpty() || (QIODevice::atEnd() && FSource.atEnd());
}

qint64 TRXmlGate::bytesAvailable() const {
    return FRefusal.isEmpty() ? QIODevice::bytesAvailable() + FSource.bytesAvailable() : 0;
}

qint64 TRXmlGate::readData(char* data, qint64 maxSize) {
    if (!FRefusal.isEmpty())
        return 0;
    const qint64 read = FSource.read(data, maxSize);
    for (qint64 i = 0; i < read; ++i)
        if (!Pass(std::uint8_t(data[i])))
            return i;
    return read;
}

bool TRXmlGate::Pass(std::uint8_t byte) {
    if (FUnitBytes == 0) {
        FHead.append(char(byte));
        if (FHead.size() < 4)
            return true;
        TakeUnitForm();
        for (const char head : std::exchange(FHead, {}))
            Pass(std::uint8_t(head));
        return FRefusal.isEmpty();
    }
    FUnit = FBigEndian ? (FUnit << 8) | byte : FUnit | (char32_t(byte) << (8 * FUnitFill));
    if (++FUnitFill == FUnitBytes) {
        Step(std::exchange(FUnit, 0));
        FUnitFill = 0;
    }
    return FRefusal.isEmpty();
}

void TRXmlGate::TakeUnitForm() {
    const auto starts = [this](const char* bytes, int count) {
        return FHead.startsWith(QByteArray::fromRawData(bytes, count));
    };
    FUnitBytes = 1;
    if (starts("\0\0\xFE\xFF", 4) || starts("\0\0\0<", 4)) {
        FUnitBytes = 4;
        FBigEndian = true;
    } else if (starts("\xFF\xFE\0\0", 4) || starts("<\0\0\0", 4)) {
        FUnitBytes = 4;
    } else if (starts("\xFE\xFF", 2) || starts("\0<", 2)) {
        FUnitBytes = 2;
        FBigEndian = true;
    } else if (starts("\xFF\xFE", 2) || starts("<\0", 2)) {
        FUnitBytes = 2;
    }
}

void TRXmlGate::Skip(const char* closer, TState state) {
    FState = state;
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

void TRXmlGate::Step(char32_t unit) {
    switch (FState) {
    case TState::Text:
        if (unit == '<')
            FState = TState::Open;
        break;
    case TState::Open:
        if (unit == '!') {
            FState = TState::Bang;
        } else if (unit == '?') {
            FDeclaration.clear();
            Skip("?>", TState::Declaration);
        } else if (unit == '/') {
            Skip(">");
        } else {
            FAttributes = 0;
            FState = unit == '>' ? TState::Text : TState::Tag;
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
        }
        break;
    case TState::Value:
        if (unit == FQuote)
            FState = TState::Tag;
        break;
    case TState::Skip:
        if (Closes(unit))
            FState = TState::Text;
        break;
    case TState::Declaration:
        if (FDeclaration.size() < MaxDeclarationUnits)
            FDeclaration.append(unit < 0x80 ? char(unit) : '?');
        if (Closes(unit)) {
            FState = TState::Text;
            CheckEncoding();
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

void TRXmlGate::CheckEncoding() {
    if (!FDeclaration.startsWith("xml") || FDeclaration.size() < 4 ||
        !IsBlank(char32_t(FDeclaration.at(3))))
        return; // an instruction of another target
    if (FDeclaration.size() >= MaxDeclarationUnits) {
        Refuse(QStringLiteral("The description's XML declaration is longer than any Tavrin "
                              "writes."));
        return;
    }
    static const QRegularExpression named(
        QStringLiteral("\\sencoding\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    const QRegularExpressionMatch match = named.match(QString::fromLatin1(FDeclaration));
    if (!match.hasMatch())
        return;
    const QString name = match.captured(1) + match.captured(2);
    const bool fits = FUnitBytes == 1 ? ByteTransparent(name)
                                      : name.startsWith(FUnitBytes == 2 ? QLatin1String("utf-16")
                                                                        : QLatin1String("utf-32"),
                                                        Qt::CaseInsensitive);
    if (!fits)
        Refuse(QStringLiteral("The description is in an encoding Tavrin does not read (%1).")
                   .arg(name));
}

void TRXmlGate::Refuse(const QString& why) {
    if (FRefusal.isEmpty())
        FRefusal = why;
}
