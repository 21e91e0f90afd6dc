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
    do {
        if (FNext == objects.size()) {
            Finish();
            return true;
        }
        objects[FNext++]->WriteXml(*FOut);
    } while (!deadline.hasExpired());
    return false;
}

void TRDescriptionWriter::Finish() {
    FOut->End();
    FOut->End();
    FOut.reset();
    FWriter.writeEndDocument();
}
