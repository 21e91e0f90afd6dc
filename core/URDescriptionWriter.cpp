#include "core/URDescriptionWriter.h"

#include "core/URProject.h"
#include "core/URXmlOut.h"
#include "core/URXmlValues.h"

TRDescriptionWriter::TRDescriptionWriter(const TRProject& project, QIODevice& device)
    : FProject(project), FWriter(&device) {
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
        FPlaces.emplace(object.UniqueID(), FWriter.device()->pos());
        object.WriteXml(*FOut);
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
