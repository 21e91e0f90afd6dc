#pragma once
// Writing an element of the project description: to a stream, where each element is written
// once as it is made, or into a document, for the few callers that want one. Both give the
// same bytes: the attributes of each element are written sorted by name, a name set twice
// keeps its last value, and numbers use the separator the writer was made with.

#include <QChar>
#include <QDomElement>
#include <QString>
#include <QXmlStreamWriter>
#include <cstdint>
#include <utility>
#include <vector>

class TRXmlOut {
public:
    explicit TRXmlOut(QChar decimal) : FDecimal(decimal) {}
    virtual ~TRXmlOut() = default;
    TRXmlOut(const TRXmlOut&) = delete;
    TRXmlOut& operator=(const TRXmlOut&) = delete;

    // Opens a child of the element open last (a top element when none is open).
    virtual void Start(const QString& name) = 0;
    virtual void End() = 0;
    // An attribute of the element open last; attribute names are plain ASCII.
    virtual void Attribute(QLatin1String name, const QString& value) = 0;
    // Text inside the element open last.
    virtual void Characters(const QString& text) = 0;

    QChar Decimal() const { return FDecimal; }
    void Int(QLatin1String name, std::int32_t value);
    void Bool(QLatin1String name, bool value);
    void Float(QLatin1String name, double value);
    // Child elements that carry one value as their text.
    void FloatElement(const QString& name, double value);
    void BoolElement(const QString& name, bool value);

private:
    QChar FDecimal;
};

// Writes to a stream writer in the description's layout.
class TRXmlStreamOut final : public TRXmlOut {
public:
    TRXmlStreamOut(QXmlStreamWriter& writer, QChar decimal) : TRXmlOut(decimal), FWriter(writer) {}
    ~TRXmlStreamOut() override { WriteAttributes(); }

    void Start(const QString& name) override;
    void End() override;
    void Attribute(QLatin1String name, const QString& value) override;
    void Characters(const QString& text) override;

private:
    // The attributes of the element started last, held until its first child, text or end.
    void WriteAttributes();

    QXmlStreamWriter& FWriter;
    std::vector<std::pair<QLatin1String, QString>> FAttributes;
};

// Builds elements under a document node; the decimal separator is the one its document's root
// records.
class TRXmlDomOut final : public TRXmlOut {
public:
    explicit TRXmlDomOut(QDomNode parent);

    void Start(const QString& name) override;
    void End() override;
    void Attribute(QLatin1String name, const QString& value) override;
    void Characters(const QString& text) override;
    // The first element started under the parent.
    QDomElement Top() const { return FTop; }

private:
    QDomNode FOpen;
    QDomElement FTop;
};
