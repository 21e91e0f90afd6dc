#include "core/URDescriptionWriter.h"

#include "core/URProject.h"
#include "core/URXmlOut.h"
#include "core/URXmlValues.h"

#include <cstring>
#include <utility>

// Writes through to a device and hashes the bytes of one element at a time: those from the
// first "<" written after Begin to End.
class TRSpanTee : public QIODevice {
public:
    explicit TRSpanTee(QIODevice& target) : FTarget(target), FAt(target.pos()) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    void Begin() {
        FWaiting = true;
        FInside = false;
    }
    // The element's bytes since Begin; an offset of -1 when none was written.
    TRXmlSpan End() {
        const bool inside = std::exchange(FInside, false);
        FWaiting = false;
        return inside ? TRXmlSpan{FFrom, FAt - FFrom, FHash.Value()} : TRXmlSpan{};
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (FTarget.write(data, size) != size)
            return -1;
        qint64 from = 0;
        if (FWaiting) {
            const void* tag = std::memchr(data, '<', std::size_t(size));
            from = tag ? static_cast<const char*>(tag) - data : size;
            if (tag) {
                FWaiting = false;
                FInside = true;
                FFrom = FAt + from;
                FHash = TRByteHash();
            }
        }
        if (FInside)
            FHash.Add(data + from, size - from);
        FAt += size;
        return size;
    }

private:
    QIODevice& FTarget;
    qint64 FAt = 0;
    bool FWaiting = false;
    bool FInside = false;
    qint64 FFrom = 0;
    TRByteHash FHash;
};

TRDescriptionWriter::TRDescriptionWriter(const TRProject& project, QIODevice& device)
    : FProject(project), FTee(std::make_unique<TRSpanTee>(device)), FWriter(FTee.get()) {
    const QChar decimal = SystemDecimalSeparator();
    XmlStartWriting(FWriter);
    FOut = std::make_unique<TRXmlStreamOut>(FWriter, decimal);
    FOut->Start(QStringLiteral("Project"));
    FOut->Attribute(QLatin1String("Decimal"), QString(decimal));
    WriteProjectHead(FProject, *FOut);
    FOut->Start(QStringLiteral("Objects"));
}

TRDescriptionWriter::~TRDescriptionWriter() = default;

bool TRDescriptionWriter::Continue(const QDeadlineTimer& deadline) {
    if (!FOut)
        return true;
    const auto& objects = FProject.Objects();
    FPlaces.reserve(objects.size());
    while (FNext < objects.size()) {
        const TRObject& object = *objects[FNext++];
        FTee->Begin();
        object.WriteXml(*FOut);
        if (const TRXmlSpan span = FTee->End(); span.Offset >= 0)
            FPlaces.emplace(object.UniqueID(), span);
        if (FNext < objects.size() && deadline.hasExpired())
            return false;
    }
    // The end follows the last object at once: closing the elements is no piece of its own.
    Finish();
    return true;
}

void TRDescriptionWriter::Finish() {
    FOut->End();
    FOut->End();
    FOut.reset();
    FWriter.writeEndDocument();
}
