// The XML gate and the XML reader read a description's declaration alike: whatever the gate lets
// through, the reader reads from the gate's UTF-8 exactly what it reads from the bytes
// themselves, so that what the gate counted is what the reader reads; a declaration the two
// could read apart is refused.

#include "EncodedText.h"
#include "core/URXmlGate.h"
#include "core/URXmlStream.h"
#include "core/URXmlValues.h"

#include <QBuffer>
#include <QDomDocument>
#include <QDomElement>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using encoded::Form;

// Everything the reader reads from the device, token by token, up to its end or its error;
// the encoding the declaration names is left out (the gate hands the reader UTF-8).
QStringList Transcript(QIODevice& device) {
    QXmlStreamReader reader(&device);
    QStringList tokens;
    while (!reader.atEnd()) {
        reader.readNext();
        QString token = reader.tokenString();
        if (reader.isStartDocument()) {
            token += " " + reader.documentVersion().toString() +
                     (reader.isStandaloneDocument() ? " standalone" : "");
        } else if (reader.isStartElement()) {
            token += " " + reader.qualifiedName().toString();
            QStringList attributes;
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                attributes << attribute.qualifiedName().toString() + "=" +
                                  attribute.value().toString();
            attributes.sort();
            token += " " + attributes.join(' ');
        } else if (reader.isEndElement()) {
            token += " " + reader.qualifiedName().toString();
        } else if (reader.isCharacters() || reader.isComment()) {
            token += " " + reader.text().toString();
        } else if (reader.isProcessingInstruction()) {
            token += " " + reader.processingInstructionTarget().toString() + " " +
                     reader.processingInstructionData().toString();
        }
        tokens << token;
    }
    if (reader.hasError())
        tokens << QStringLiteral("error at %1: %2")
                      .arg(reader.characterOffset())
                      .arg(reader.errorString());
    return tokens;
}

QStringList ReadAsIs(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return Transcript(buffer);
}

// What the reader reads through the gate, and the gate's refusal.
std::pair<QStringList, QString> ReadThroughTheGate(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TRXmlGate gate(buffer, MaxElementAttributes);
    QStringList tokens = Transcript(gate);
    return {tokens, gate.Refusal()};
}

const QString GateBody = QStringLiteral("<Project a='1' b=\"2\">t\u00E9\U0001F600<!-- c --><?pi d?>"
                                        "<Objects/></Project>");

QByteArray Text(const QString& declaration, encoded::Encoding encoding) {
    return encoded::Bytes(declaration + GateBody, encoding);
}

const QString Malformed =
    "The description's XML declaration is not well-formed: it must name the version, then at "
    "most the encoding and whether the text stands alone, each once.";

const QString StartsOtherwise = "The description does not start as an XML text starts.";

QString NamesAnother(const QString& name) {
    return "The description's XML declaration names an encoding its bytes are not in (" + name +
           ").";
}

// Each row is a description the gate refuses with the reason given, or one it lets through and
// the reader reads through it as it reads the bytes themselves (an error of the reader's
// included). The rows the gate refuses are those the reader could read otherwise than the gate.
TEST(XmlGateTest, TheGateAndTheReaderReadEachDeclarationAlike) {
    const encoded::Encoding utf8{Form::Utf8}, utf8Marked{Form::Utf8, false, true},
        latin1{Form::Latin1}, le{Form::Utf16, false}, be{Form::Utf16, true},
        leMarked{Form::Utf16, false, true}, beMarked{Form::Utf16, true, true},
        utf32Marked{Form::Utf32, false, true}, utf32Be{Form::Utf32, true};
    const struct {
        const char* name;
        QByteArray bytes;
        QString refusal; // empty: let through
    } rows[] = {
        {"no declaration", Text("", utf8), ""},
        {"no declaration, UTF-16 with a mark", Text("", leMarked), ""},
        {"version only", Text(R"(<?xml version="1.0"?>)", utf8), ""},
        {"single quotes", Text("<?xml version='1.0' encoding='UTF-8'?>", utf8), ""},
        {"mixed quotes", Text(R"(<?xml version='1.0' encoding="utf-8" standalone='no'?>)", utf8),
         ""},
        {"odd blanks",
         Text("<?xml\tversion =\r\n'1.0'\n encoding\t=\t\"UTF-8\"  standalone = \"yes\" \r\n?>",
              utf8),
         ""},
        {"standalone without an encoding", Text(R"(<?xml version="1.0" standalone="yes"?>)", utf8),
         ""},
        {"UTF-8 with a mark", Text(R"(<?xml version="1.0" encoding="UTF-8"?>)", utf8Marked), ""},
        {"Latin-1", Text(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)", latin1), ""},
        {"UTF-16 with a mark", Text(R"(<?xml version="1.0" encoding="UTF-16"?>)", leMarked), ""},
        {"UTF-16BE with a mark", Text(R"(<?xml version="1.0" encoding="UTF-16BE"?>)", beMarked),
         ""},
        {"UTF-16LE without a mark", Text(R"(<?xml version="1.0" encoding="UTF-16LE"?>)", le), ""},
        {"UTF-32 with a mark", Text(R"(<?xml version="1.0" encoding="UTF-32"?>)", utf32Marked), ""},
        {"UTF-32BE without a mark", Text(R"(<?xml version="1.0" encoding="UTF-32BE"?>)", utf32Be),
         ""},
        // A declaration that is not first is no declaration: the reader refuses it where it
        // stands, through the gate as without it.
        {"a blank first", Text(R"( <?xml version="1.0" encoding="UTF-16LE"?>)", utf8), ""},
        {"a comment first, UTF-16",
         Text(R"(<!-- c --><?xml version="1.0" encoding="UTF-8"?>)", leMarked), ""},
        {"in capitals", Text(R"(<?XML version="1.0" encoding="UTF-16"?>)", utf8), ""},
        {"no blank after the name", Text(R"(<?xml?>)", utf8), ""},
        // The reader honours every encoding named, each in turn, and decodes by the last.
        {"the encoding twice, the rest in the second",
         Text(R"(<?xml version="1.0" encoding="UTF-8" encoding="UTF-16LE"?>)", utf8) +
             encoded::Bytes(GateBody, le),
         Malformed},
        {"the encoding twice, with a mark",
         encoded::Bytes(R"(<?xml version="1.0" encoding="UTF-16" encoding="UTF-16BE"?>)",
                        leMarked) +
             encoded::Bytes(GateBody, be),
         Malformed},
        {"the encoding twice, the same",
         Text(R"(<?xml version="1.0" encoding="UTF-8" encoding="UTF-8"?>)", utf8), Malformed},
        {"the version twice", Text(R"(<?xml version="1.0" version="1.0"?>)", utf8), Malformed},
        {"standalone twice",
         Text(R"(<?xml version="1.0" standalone="yes" standalone="no"?>)", utf8), Malformed},
        {"standalone before the encoding",
         Text(R"(<?xml version="1.0" standalone="yes" encoding="UTF-8"?>)", utf8), Malformed},
        {"the encoding before the version", Text(R"(<?xml encoding="UTF-8" version="1.0"?>)", utf8),
         Malformed},
        {"no version", Text(R"(<?xml encoding="UTF-8"?>)", utf8), Malformed},
        {"an unknown name", Text(R"(<?xml version="1.0" charset="UTF-16"?>)", utf8), Malformed},
        {"a prefixed name", Text(R"(<?xml version="1.0" xml:encoding="UTF-16"?>)", utf8),
         Malformed},
        {"no blank between names", Text(R"(<?xml version="1.0"encoding="UTF-8"?>)", utf8),
         Malformed},
        {"quotes that differ", Text(R"(<?xml version="1.0' encoding="UTF-8"?>)", utf8), Malformed},
        {"a value unquoted", Text(R"(<?xml version=1.0?>)", utf8), Malformed},
        {"standalone neither yes nor no", Text(R"(<?xml version="1.0" standalone="maybe"?>)", utf8),
         Malformed},
        {"an encoding name with a blank", Text(R"(<?xml version="1.0" encoding=" UTF-8"?>)", utf8),
         Malformed},
        {"version 1.1", Text(R"(<?xml version="1.1"?>)", utf8),
         "The description is in XML version 1.1; Tavrin reads version 1.0."},
        {"version 2.0", Text(R"(<?xml version="2.0"?>)", utf8), Malformed},
        // The mark and the declaration disagree.
        {"UTF-16 mark, UTF-8 named", Text(R"(<?xml version="1.0" encoding="UTF-8"?>)", leMarked),
         NamesAnother("UTF-8")},
        {"UTF-16LE mark, UTF-16BE named",
         Text(R"(<?xml version="1.0" encoding="UTF-16BE"?>)", leMarked), NamesAnother("UTF-16BE")},
        {"UTF-8 mark, Latin-1 named",
         Text(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)", utf8Marked),
         NamesAnother("ISO-8859-1")},
        {"UTF-8 mark, UTF-16 named", Text(R"(<?xml version="1.0" encoding="UTF-16"?>)", utf8Marked),
         NamesAnother("UTF-16")},
        {"UTF-32 mark, UTF-16 named",
         Text(R"(<?xml version="1.0" encoding="UTF-16"?>)", utf32Marked), NamesAnother("UTF-16")},
        // The reader takes the form of what the gate hands it from its first bytes: a second
        // mark, or a "<" beside a zero byte, there would make it read another text.
        {"two marks, then a declaration the reader would take",
         Text(QChar(0xFEFF) + QString(R"(<?xml version="1.0" encoding="UTF-16LE"?>)"), utf8Marked),
         StartsOtherwise},
        {"two UTF-16 marks",
         Text(QChar(0xFEFF) + QString(R"(<?xml version="1.0" encoding="UTF-16"?>)"), leMarked),
         StartsOtherwise},
        {"a UTF-8 mark, then UTF-16 without one",
         QByteArray("\xEF\xBB\xBF") + encoded::Bytes(GateBody, le), StartsOtherwise},
        {"a UTF-8 mark, then a UTF-16 mark",
         QByteArray("\xEF\xBB\xBF") + encoded::Bytes(GateBody, beMarked), StartsOtherwise},
        {"a zero after the first <", encoded::Bytes("<" + QString(QChar(0)) + GateBody, be),
         StartsOtherwise},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [gated, refusal] = ReadThroughTheGate(row.bytes);
        EXPECT_EQ(refusal.toStdString(), row.refusal.toStdString());
        if (row.refusal.isEmpty()) {
            EXPECT_EQ(gated.join('\n').toStdString(), ReadAsIs(row.bytes).join('\n').toStdString());
        }
    }
}

// What the program writes, and what its earlier versions wrote (a document's bytes, with no
// declaration), reads through the gate as the reader reads it.
TEST(XmlGateTest, DescriptionsTheProgramWritesReadThroughTheGateAsTheyAre) {
    QByteArray written;
    {
        QXmlStreamWriter writer(&written);
        XmlStartWriting(writer);
        writer.writeStartElement("Project");
        writer.writeAttribute("Name", QStringLiteral("t\u00E9\U0001F600"));
        writer.writeEmptyElement("Objects");
        writer.writeEndDocument();
    }
    QDomDocument document = XmlNewDocument("Project", '.');
    document.documentElement().appendChild(document.createElement("Objects"));
    for (const QByteArray& bytes : {written, XmlDocumentBytes(document), document.toByteArray(2)}) {
        SCOPED_TRACE(bytes.toStdString());
        const auto [gated, refusal] = ReadThroughTheGate(bytes);
        EXPECT_EQ(refusal.toStdString(), "");
        EXPECT_EQ(gated.join('\n').toStdString(), ReadAsIs(bytes).join('\n').toStdString());
        EXPECT_FALSE(gated.last().startsWith("error"));
    }
}

} // namespace
