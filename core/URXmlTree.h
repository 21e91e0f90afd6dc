#pragma once
// A read-only element tree of the project description, built straight from the XML stream.
//
// An element, its attributes and its text are kept as ranges of one character buffer, so a
// tree reused for element after element allocates nothing once it has grown to the largest;
// attributes are found by binary search over each element's sorted list. A node is a handle
// into its tree and is valid while the tree holds the same content.

#include <QAnyStringView>
#include <QByteArray>
#include <QDomElement>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>
#include <optional>
#include <vector>

class TRXmlTree;

class TRXmlNode {
public:
    TRXmlNode() = default;

    bool IsNull() const { return FTree == nullptr; }
    QStringView Name() const;
    // The attribute's value; none when the element has no such attribute.
    std::optional<QStringView> Attribute(QAnyStringView name) const;
    bool HasAttribute(QAnyStringView name) const { return Attribute(name).has_value(); }
    // The element's attributes in name order: 0..AttributeCount()-1.
    int AttributeCount() const;
    QStringView AttributeName(int index) const;
    QStringView AttributeValue(int index) const;
    // The element's own text, whitespace-only runs left out.
    QStringView Text() const;
    // The first child element, or the first one of that name; null when there is none.
    TRXmlNode FirstChild() const;
    TRXmlNode FirstChild(QAnyStringView name) const;
    TRXmlNode NextSibling() const;
    // The separator of the numbers under the document's root ("Decimal"), "." when none.
    QChar Decimal() const;

private:
    friend class TRXmlTree;
    TRXmlNode(const TRXmlTree* tree, int index) : FTree(tree), FIndex(index) {}

    const TRXmlTree* FTree = nullptr;
    int FIndex = -1;
};

class TRXmlTree {
public:
    // Empties the tree, keeping its buffers; numbers under it use `decimal`.
    void Clear(QChar decimal);
    // Adds an element under the element open last (the root when the tree is empty) and
    // opens it.
    void Open(QStringView name, const QXmlStreamAttributes& attributes);
    void Close();
    // Adds text to the element open last.
    void AddText(QStringView text);

    // The first element added; null while the tree is empty.
    TRXmlNode Root() const { return FElements.empty() ? TRXmlNode() : TRXmlNode(this, 0); }
    QChar Decimal() const { return FDecimal; }

    // Replaces the tree with the whole document in `bytes`, numbers read with the separator its
    // root records; false (the tree holding what was read) when it is not well-formed.
    bool Parse(const QByteArray& bytes);
    // The tree of a document element, for elements made with the document classes.
    static TRXmlTree FromDom(const QDomElement& element);

private:
    friend class TRXmlNode;
    struct TRRange {
        qsizetype Offset = 0;
        qsizetype Size = 0;
    };
    struct TRAttribute {
        TRRange Name;
        TRRange Value;
    };
    struct TRElement {
        TRRange Name;
        TRRange Text;
        int FirstAttribute = 0;
        int AttributeCount = 0;
        int Parent = -1;
        int FirstChild = -1;
        int LastChild = -1;
        int Next = -1;
    };

    TRRange Store(QStringView text);
    QStringView View(TRRange range) const {
        return QStringView(FChars).mid(range.Offset, range.Size);
    }
    void AddDomElement(const QDomElement& element);

    QString FChars;
    std::vector<TRAttribute> FAttributes;
    std::vector<TRElement> FElements;
    int FOpen = -1;
    QChar FDecimal = QChar('.');
};
