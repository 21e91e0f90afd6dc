/*
 * Converts attribute and element text to typed values and back, and writes documents in one fixed
 * layout. The XmlRead functions fetch the text from a node, pass it to a converter and touch the
 * target only on success, so a caller can preset a default. Fractional numbers take their
 * separator from the tree the node belongs to. Both functions that produce XML bytes begin with
 * XmlStartWriting and so share its layout.
 */
#include "core/URXmlValues.h"

#include "core/URXmlOut.h"

#include <QLocale>
#include <QXmlStreamWriter>
#include <cmath>
#include <limits>
#include <map>

QChar XmlDecimalSeparator(const QDomNode& node) {
    const QString decimal = (node.isDocument() ? node.toDocument() : node.ownerDocument())
                                .documentElement()
                                .attribute(QStringLiteral("Decimal"));
    return decimal.size() == 1 ? decimal.at(0) : QChar('.');
}

QChar SystemDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    // The separator is handled as a single QChar, so a longer decimal point cannot be used.
    return point.size() == 1 ? point.at(0) : QChar('.');
}

QString FloatToText(double value, QChar separator) {
    // QString::number ignores the locale, so "." is the character to replace: 1234.5 with ","
    // gives "1234,5". Fifteen digits keep 0.1 as "0.1"; a double that needs more digits is
    // rounded.
    QString text = QString::number(value, 'g', 15);
    if (separator != QChar('.'))
        text.replace(QChar('.'), separator);
    return text;
}

bool TextToFloat(QStringView text, QChar separator, double& value) {
    bool ok = false;
    double parsed = 0;
    if (separator == QChar('.')) {
        parsed = QLocale::c().toDouble(text.trimmed(), &ok);
    } else {
        QString plain = text.trimmed().toString();
        // With "," as separator "2,5" becomes "2.5". A text that already uses "." passes unchanged
        // and parses too.
        plain.replace(separator, QChar('.'));
        parsed = QLocale::c().toDouble(plain, &ok);
    }
    // Words such as "inf" and "nan" can convert with ok set, hence the second test.
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool TextToInt(QStringView text, std::int32_t& value) {
    bool ok = false;
    // Decimal only; text such as "1.5" or "2147483648", one past the largest value, leaves ok
    // false and the target untouched.
    const int parsed = text.trimmed().toInt(&ok);
    if (ok)
        value = parsed;
    return ok;
}

bool TextToBool(QStringView text, bool& value) {
    const QStringView word = text.trimmed();
    if (word.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (word.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    // Neither word matched, so "2" and "-1" give true, "0" gives false, and "yes" is refused.
    std::int32_t number = 0;
    if (!TextToInt(word, number))
        return false;
    value = number != 0;
    return true;
}

namespace {

QDomDocument OwnerDocument(const QDomNode& node) {
    return node.isDocument() ? node.toDocument() : node.ownerDocument();
}

} // namespace

// The new element is created by the document that owns the parent. The returned handle shares the
// node in that document, so attributes set through it appear there.
QDomElement XmlAppendChild(QDomNode parent, const QString& name) {
    QDomElement child = OwnerDocument(parent).createElement(name);
    parent.appendChild(child);
    return child;
}

bool XmlReadInt(const TRXmlNode& element, QAnyStringView name, std::int32_t& value) {
    const std::optional<QStringView> text = element.Attribute(name);
    // The text is dereferenced only when present; a missing attribute and one that does not
    // convert both give false.
    return text && TextToInt(*text, value);
}

bool XmlReadBool(const TRXmlNode& element, QAnyStringView name, bool& value) {
    const std::optional<QStringView> text = element.Attribute(name);
    return text && TextToBool(*text, value);
}

namespace {

// A number beyond the float range is damage like any other: it would turn into infinity.
bool TextToSingle(QStringView text, QChar separator, float& value) {
    // The range is checked on the double before the cast: "1e39" is a valid double but exceeds the
    // largest float, about 3.4e38.
    double parsed = 0;
    if (!TextToFloat(text, separator, parsed) ||
        std::fabs(parsed) > double(std::numeric_limits<float>::max()))
        return false;
    value = static_cast<float>(parsed);
    return true;
}

} // namespace

bool XmlReadFloat(const TRXmlNode& element, QAnyStringView name, float& value) {
    const std::optional<QStringView> text = element.Attribute(name);
    return text && TextToSingle(*text, element.Decimal(), value);
}

bool XmlReadText(const TRXmlNode& element, QAnyStringView name, QString& value) {
    const std::optional<QStringView> text = element.Attribute(name);
    // Only absence is refused: an attribute with an empty value replaces the target with empty
    // text.
    if (!text)
        return false;
    value = text->toString();
    return true;
}

bool XmlReadFloatElement(const TRXmlNode& parent, QAnyStringView name, float& value) {
    // Only the first child of that name counts; if its text does not convert, a later one is not
    // tried.
    const TRXmlNode child = parent.FirstChild(name);
    return !child.IsNull() && TextToSingle(child.Text(), parent.Decimal(), value);
}

bool XmlReadBoolElement(const TRXmlNode& parent, QAnyStringView name, bool& value) {
    const TRXmlNode child = parent.FirstChild(name);
    return !child.IsNull() && TextToBool(child.Text(), value);
}

QDomDocument XmlNewDocument(const QString& rootName, QChar decimal) {
    QDomDocument document;
    QDomElement root = document.createElement(rootName);
    // The null default character leaves the attribute out, and readers then assume ".".
    if (!decimal.isNull())
        root.setAttribute(QStringLiteral("Decimal"), QString(decimal));
    document.appendChild(root);
    return document;
}

TRXmlTree XmlWrittenCopy(const std::function<void(TRXmlOut&)>& write) {
    QByteArray bytes;
    {
        QXmlStreamWriter writer(&bytes);
        XmlStartWriting(writer);
        // "." is also what Parse assumes when the root records no separator.
        TRXmlStreamOut out(writer, QChar('.'));
        write(out);
    }
    TRXmlTree tree;
    tree.Parse(bytes);
    return tree;
}

void XmlStartWriting(QXmlStreamWriter& writer) {
    // The line breaks and two-space indents this adds between elements are whitespace-only runs,
    // which TRXmlTree::Parse leaves out again.
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument();
}

namespace {

void XmlWriteStartElement(QXmlStreamWriter& writer, const QDomElement& element) {
    writer.writeStartElement(element.nodeName());
    // The document keeps attributes in a hash: sorting them gives one order on every run.
    const QDomNamedNodeMap attributes = element.attributes();
    // The map orders names by code unit, as TRXmlTree::Open does, so attributes written here need
    // no sorting when read back.
    std::map<QString, QString> sorted;
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomNode attribute = attributes.item(i);
        sorted.emplace(attribute.nodeName(), attribute.nodeValue());
    }
    for (const auto& [name, value] : sorted)
        writer.writeAttribute(name, value);
}

void XmlWriteElement(QXmlStreamWriter& writer, const QDomNode& node) {
    // CDATA is written as ordinary escaped text, so its content is kept but not its section form.
    if (node.isText() || node.isCDATASection()) {
        writer.writeCharacters(node.nodeValue());
        return;
    }
    // Comments and processing instructions are left out.
    if (!node.isElement())
        return;
    XmlWriteStartElement(writer, node.toElement());
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        XmlWriteElement(writer, child);
    writer.writeEndElement();
}

} // namespace

QByteArray XmlDocumentBytes(const QDomDocument& document) {
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    XmlStartWriting(writer);
    // Writing starts at the root element, so nodes beside it in the document are not written.
    XmlWriteElement(writer, document.documentElement());
    writer.writeEndDocument();
    return bytes;
}
