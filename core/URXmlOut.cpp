/*
 * Turns numbers and flags into text and writes elements through Start, Attribute, Characters and
 * End, which a stream writer and a document writer each fill in. The stream writer holds
 * attributes back until the next Start, Characters or End, or its own destruction; the document
 * writer sets them at once on the open node. Start and End must pair, since neither writer checks
 * the nesting.
 */
#include "core/URXmlOut.h"

#include "core/URXmlValues.h"

#include <QDomDocument>
#include <algorithm>
#include <string_view>

// ---- TRXmlOut ----

void TRXmlOut::Int(QLatin1String name, std::int32_t value) {
    Attribute(name, QString::number(value));
}

void TRXmlOut::Bool(QLatin1String name, bool value) {
    Attribute(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void TRXmlOut::Float(QLatin1String name, double value) {
    Attribute(name, FloatToText(value, FDecimal));
}

void TRXmlOut::FloatElement(const QString& name, double value) {
    Start(name);
    Characters(FloatToText(value, FDecimal));
    End();
}

void TRXmlOut::BoolElement(const QString& name, bool value) {
    Start(name);
    Characters(value ? QStringLiteral("true") : QStringLiteral("false"));
    End();
}

// ---- TRXmlStreamOut ----

void TRXmlStreamOut::WriteAttributes() {
    if (FAttributes.empty())
        return;
    // Sorted by name with the value set last kept, as a document writes them. The names are
    // ASCII: their bytes sort as their text does.
    const auto name = [](const auto& attribute) {
        return std::string_view(attribute.first.data(), std::size_t(attribute.first.size()));
    };
    // Stable, so equal names stay in the order they were set and the last of a run is the newest:
    // b=1, a=2, b=3 sorts to a=2, b=1, b=3 and writes a=2, b=3.
    std::stable_sort(FAttributes.begin(), FAttributes.end(),
                     [&](const auto& a, const auto& b) { return name(a) < name(b); });
    for (auto it = FAttributes.begin(); it != FAttributes.end(); ++it)
        if (std::next(it) == FAttributes.end() || name(*std::next(it)) != name(*it))
            FWriter.writeAttribute(QString(it->first), it->second);
    FAttributes.clear();
}

void TRXmlStreamOut::Start(const QString& name) {
    // The held attributes belong to the parent and must go out before the child's start tag.
    WriteAttributes();
    FWriter.writeStartElement(name);
}

void TRXmlStreamOut::End() {
    WriteAttributes();
    FWriter.writeEndElement();
}

// The name is kept as a view, so its characters must outlive the call until the attributes are
// written.
void TRXmlStreamOut::Attribute(QLatin1String name, const QString& value) {
    FAttributes.emplace_back(name, value);
}

void TRXmlStreamOut::Characters(const QString& text) {
    WriteAttributes();
    FWriter.writeCharacters(text);
}

// ---- TRXmlDomOut ----

TRXmlDomOut::TRXmlDomOut(QDomNode parent)
    : TRXmlOut(XmlDecimalSeparator(parent)), FOpen(std::move(parent)) {}

void TRXmlDomOut::Start(const QString& name) {
    QDomElement element = XmlAppendChild(FOpen, name);
    // Later siblings under the same parent leave the first one as the top.
    if (FTop.isNull())
        FTop = element;
    FOpen = element;
}

void TRXmlDomOut::End() {
    FOpen = FOpen.parentNode();
}

void TRXmlDomOut::Attribute(QLatin1String name, const QString& value) {
    FOpen.toElement().setAttribute(QString(name), value);
}

void TRXmlDomOut::Characters(const QString& text) {
    FOpen.appendChild(FOpen.ownerDocument().createTextNode(text));
}
