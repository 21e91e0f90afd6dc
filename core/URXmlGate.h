#pragma once
// The bytes of a description on their way to the XML reader, looked over first for what the
// reader would spend more than linear time on: a start tag of many attributes (the reader
// compares each with every earlier one), a document type (whose declared default attributes it
// compares with each start tag's) and an encoding in which the marks of a tag cannot be told by
// their code. Text past the first such place is withheld, so the reader stops there with an
// error; Refusal() says why.

#include <QIODevice>
#include <QString>
#include <cstdint>

class TRXmlGate : public QIODevice {
public:
    // Opens for reading over `source`, which is already open and read from where it stands.
    TRXmlGate(QIODevice& source, int maxAttributes);

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;
    // Empty while everything read has passed, else a sentence saying what was refused.
    const QString& Refusal() const { return FRefusal; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class TState {
        Text,
        Open,        // after "<"
        Bang,        // after "<!"
        Tag,         // in a start tag, outside its values
        Value,       // in a start tag's quoted value
        Skip,        // in an end tag, a comment, a section or an instruction, up to FCloser
        Declaration, // in the XML declaration, up to "?>"
    };

    // Counts whether a byte of the text may pass: false from the byte on which the text is
    // refused.
    bool Pass(std::uint8_t byte);
    // Takes the text's code unit width and byte order from its first bytes (a byte-order mark,
    // or "<" next to zero bytes).
    void TakeUnitForm();
    void Step(char32_t unit);
    void StepBang(char32_t unit);
    // Whether the unit completes FCloser.
    bool Closes(char32_t unit);
    void Skip(const char* closer, TState state = TState::Skip);
    // The encoding the declaration names must be one whose tag marks are the units' own.
    void CheckEncoding();
    void Refuse(const QString& why);

    QIODevice& FSource;
    const int FMaxAttributes;
    QString FRefusal;
    TState FState = TState::Text;
    // The first bytes, until the code unit form is known.
    QByteArray FHead;
    int FUnitBytes = 0; // 0 until known
    bool FBigEndian = false;
    char32_t FUnit = 0;
    int FUnitFill = 0;
    int FAttributes = 0; // of the start tag being read
    char32_t FQuote = 0;
    // The text that ends what is skipped, and how much of it has been seen.
    const char* FCloser = ">";
    int FCloserSeen = 0;
    // What follows "<!" so far, to tell a comment, a section and a document type apart.
    QByteArray FBang;
    // The XML declaration's text, to find the encoding it names.
    QByteArray FDeclaration;
};
