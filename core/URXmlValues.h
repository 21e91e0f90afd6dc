#pragma once
// Typed attribute and element values of the project description and its copies.
//
// Every value is text. Integers are decimal, Booleans "true"/"false", and numbers with a
// fraction use the decimal separator that the "Decimal" attribute of the document's root names
// ("." when it has none). Reading never touches the process locale: the recorded separator is
// turned into "." and the text is parsed with the C conventions. A reader takes a value only
// when it is present and converts cleanly; otherwise the target keeps its value, so damaged
// text leaves the default in place instead of failing the whole load.

#include "core/URXmlTree.h"

#include <QDomElement>
#include <QString>
#include <QXmlStreamWriter>
#include <cstdint>
#include <functional>

class TRXmlOut;

// The separator recorded by the root of the node's document, "." when there is none.
QChar XmlDecimalSeparator(const QDomNode& node);
// The separator of the user's number format when it is one character, else ".".
QChar SystemDecimalSeparator();

// General decimal notation with up to 15 significant digits and the given separator.
QString FloatToText(double value, QChar separator);
// False (value untouched) for text that is not a finite number. The float readers below also
// refuse numbers beyond the float range.
bool TextToFloat(QStringView text, QChar separator, double& value);
bool TextToInt(QStringView text, std::int32_t& value);
// "true"/"false" in any case, or an integer where anything but 0 is true.
bool TextToBool(QStringView text, bool& value);

QDomElement XmlAppendChild(QDomNode parent, const QString& name);

bool XmlReadInt(const TRXmlNode& element, QAnyStringView name, std::int32_t& value);
bool XmlReadBool(const TRXmlNode& element, QAnyStringView name, bool& value);
bool XmlReadFloat(const TRXmlNode& element, QAnyStringView name, float& value);
bool XmlReadText(const TRXmlNode& element, QAnyStringView name, QString& value);

// Child elements that carry one value as their text.
bool XmlReadFloatElement(const TRXmlNode& parent, QAnyStringView name, float& value);
bool XmlReadBoolElement(const TRXmlNode& parent, QAnyStringView name, bool& value);

// A document with the root element `rootName`, created with indented output in mind. With a
// `decimal`, the root records it as the separator of the numbers written under it.
QDomDocument XmlNewDocument(const QString& rootName, QChar decimal = QChar());
// The document as indented UTF-8 text with the elements in their order and the attributes of each
// element sorted by name: the same document always gives the same bytes.
QByteArray XmlDocumentBytes(const QDomDocument& document);
// A writer in the layout of XmlDocumentBytes that has written the XML declaration, for a
// description written one element at a time.
void XmlStartWriting(QXmlStreamWriter& writer);
// What `write` writes, as text and parsed again: the copy holds exactly what was written.
TRXmlTree XmlWrittenCopy(const std::function<void(TRXmlOut&)>& write);
