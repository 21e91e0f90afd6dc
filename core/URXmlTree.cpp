/*
 * Builds an element tree from an XML stream or a DOM element and answers the queries of the
 * handles that point into it. Open, AddText and Close must follow document order: FOpen is the
 * index of the innermost open element, and Open links each new element below it. Names, values and
 * text share one buffer and are kept as offset and size, elements refer to each other by index,
 * and so both stay right when the storage moves. A view handed out earlier does not survive that.
 */
#include "core/URXmlTree.h"

#include <QDomNamedNodeMap>
#include <QXmlStreamReader>
#include <algorithm>

// ---- TRXmlNode ----

QStringView TRXmlNode::Name() const {
    return FTree ? FTree->View(FTree->FElements[FIndex].Name) : QStringView();
}

// The binary search relies on the name order that Open establishes. A null handle and a missing
// name both give none, while an attribute with empty text gives an empty view.
std::optional<QStringView> TRXmlNode::Attribute(QAnyStringView name) const {
    if (!FTree)
        return std::nullopt;
    const TRXmlTree::TRElement& element = FTree->FElements[FIndex];
    const auto first = FTree->FAttributes.begin() + element.FirstAttribute;
    const auto last = first + element.AttributeCount;
    const auto found =
        std::lower_bound(first, last, name, [this](const TRXmlTree::TRAttribute& a, auto n) {
            return QAnyStringView::compare(FTree->View(a.Name), n) < 0;
        });
    // The search stops at the first name not below the wanted one, which may be another: "b" among
    // "a" and "c" stops at "c".
    if (found == last || QAnyStringView::compare(FTree->View(found->Name), name) != 0)
        return std::nullopt;
    return FTree->View(found->Value);
}

int TRXmlNode::AttributeCount() const {
    return FTree ? FTree->FElements[FIndex].AttributeCount : 0;
}

QStringView TRXmlNode::AttributeName(int index) const {
    // The index counts from the element's own first attribute in a list shared by the whole tree.
    // It is not checked, nor is the handle: the node must not be null.
    return FTree->View(FTree->FAttributes[FTree->FElements[FIndex].FirstAttribute + index].Name);
}

QStringView TRXmlNode::AttributeValue(int index) const {
    return FTree->View(FTree->FAttributes[FTree->FElements[FIndex].FirstAttribute + index].Value);
}

QStringView TRXmlNode::Text() const {
    return FTree ? FTree->View(FTree->FElements[FIndex].Text) : QStringView();
}

TRXmlNode TRXmlNode::FirstChild() const {
    const int child = FTree ? FTree->FElements[FIndex].FirstChild : -1;
    return child < 0 ? TRXmlNode() : TRXmlNode(FTree, child);
}

TRXmlNode TRXmlNode::FirstChild(QAnyStringView name) const {
    TRXmlNode child = FirstChild();
    // A linear walk; past the last sibling NextSibling gives a null handle, which is also the
    // answer when no name matches.
    while (!child.IsNull() && QAnyStringView::compare(child.Name(), name) != 0)
        child = child.NextSibling();
    return child;
}

TRXmlNode TRXmlNode::NextSibling() const {
    const int next = FTree ? FTree->FElements[FIndex].Next : -1;
    return next < 0 ? TRXmlNode() : TRXmlNode(FTree, next);
}

QChar TRXmlNode::Decimal() const {
    return FTree ? FTree->FDecimal : QChar('.');
}

// ---- TRXmlTree ----

void TRXmlTree::Clear(QChar decimal) {
    FChars.resize(0); // clear() would let the buffer go
    FAttributes.clear();
    FElements.clear();
    FOpen = -1;
    FDecimal = decimal;
}

TRXmlTree::TRRange TRXmlTree::Store(QStringView text) {
    const TRRange range{FChars.size(), text.size()};
    FChars.append(text);
    return range;
}

void TRXmlTree::Open(QStringView name, const QXmlStreamAttributes& attributes) {
    TRElement element;
    element.Name = Store(name);
    element.Parent = FOpen;
    // The attributes of one element lie together at the end of the list: after elements with 2 and
    // 3 attributes, the next run starts at 5.
    element.FirstAttribute = static_cast<int>(FAttributes.size());
    element.AttributeCount = static_cast<int>(attributes.size());
    for (const QXmlStreamAttribute& attribute : attributes)
        FAttributes.push_back({Store(attribute.qualifiedName()), Store(attribute.value())});
    // Descriptions are written with sorted attributes; others are sorted here once.
    const auto first = FAttributes.begin() + element.FirstAttribute;
    const auto byName = [this](const TRAttribute& a, const TRAttribute& b) {
        return View(a.Name) < View(b.Name);
    };
    if (!std::is_sorted(first, FAttributes.end(), byName))
        std::sort(first, FAttributes.end(), byName);
    const int index = static_cast<int>(FElements.size());
    // With nothing open the element gets no parent and no links.
    if (FOpen >= 0) {
        TRElement& parent = FElements[FOpen];
        // LastChild saves a walk over the siblings. With children 1 and 2 under root 0, opening 3
        // sets the Next of 2 and the LastChild of 0 to 3.
        if (parent.LastChild >= 0)
            FElements[parent.LastChild].Next = index;
        else
            parent.FirstChild = index;
        parent.LastChild = index;
    }
    // Pushed after the linking, since growth may move the elements and would invalidate the parent
    // reference used above.
    FElements.push_back(element);
    FOpen = index;
}

void TRXmlTree::Close() {
    if (FOpen >= 0)
        FOpen = FElements[FOpen].Parent;
}

void TRXmlTree::AddText(QStringView text) {
    if (FOpen < 0)
        return;
    // Old text is copied to a string before it is stored again, because its view reads the very
    // buffer that grows.
    TRRange& own = FElements[FOpen].Text;
    // Text split by a child element is joined: moved to the end of the buffer first.
    if (own.Size > 0 && own.Offset + own.Size != FChars.size())
        own = Store(View(own).toString());
    // The element's earlier text now ends the buffer, so one range covers both. With "ab" at 10
    // and the buffer grown to 17, "ab" moves to 17, "c" lands at 19, and the range is 17 with size
    // 3.
    const TRRange added = Store(text);
    own = {own.Size > 0 ? own.Offset : added.Offset, own.Size + added.Size};
}

void TRXmlTree::AddDomElement(const QDomElement& element) {
    QXmlStreamAttributes attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes.append(map.item(i).nodeName(), map.item(i).nodeValue());
    Open(element.tagName(), attributes);
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            AddDomElement(child.toElement());
        else if (child.isText() || child.isCDATASection())
            AddText(child.nodeValue());
    }
    Close();
}

namespace {

QChar DecimalOf(QStringView decimal) {
    return decimal.size() == 1 ? decimal.at(0) : QChar('.');
}

} // namespace

bool TRXmlTree::Parse(const QByteArray& bytes) {
    Clear(QChar('.'));
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Only the root finds the tree empty, so this test must come before Open.
            if (FElements.empty())
                FDecimal = DecimalOf(reader.attributes().value(QLatin1String("Decimal")));
            Open(reader.name(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            Close();
            break;
        case QXmlStreamReader::Characters:
            // Drops the indentation between elements, which would otherwise become text of the
            // parent.
            if (!reader.isWhitespace())
                AddText(reader.text());
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

TRXmlTree TRXmlTree::FromDom(const QDomElement& element) {
    TRXmlTree tree;
    const QDomElement root = element.ownerDocument().documentElement();
    // The separator is recorded on the document's root, which may lie far above the element
    // copied.
    tree.Clear(DecimalOf(root.attribute(QStringLiteral("Decimal"))));
    if (!element.isNull())
        tree.AddDomElement(element);
    return tree;
}
