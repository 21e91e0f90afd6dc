#pragma once
// Writes a project's description (project.xml) into a device piece by piece: the root and the
// project's own parts first, then its objects a few at a time, so that a caller on the UI
// thread can write a large project between events. Whole or in pieces, the bytes are those of
// TRProject::ProjectDocument with the system's decimal separator, as every save writes them.

#include "core/URUndo.h"

#include <QDeadlineTimer>
#include <QString>
#include <QXmlStreamWriter>
#include <cstddef>
#include <memory>

class QIODevice;
class TRProject;
class TRXmlOut;
class TRXmlStreamOut;
class TRSpanTee;

class TRDescriptionWriter {
public:
    // Writes the start of the description at once; the project must not change until the
    // description is whole.
    TRDescriptionWriter(const TRProject& project, QIODevice& device);
    ~TRDescriptionWriter();
    TRDescriptionWriter(const TRDescriptionWriter&) = delete;
    TRDescriptionWriter& operator=(const TRDescriptionWriter&) = delete;

    // Writes objects until `deadline` has passed (at least one each call); true once the
    // description is whole, which it is in the call that writes the last object.
    bool Continue(const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    bool HasError() const { return FWriter.hasError(); }
    // The bytes of the element of each object written so far in the device: where its "<"
    // stands, its length and their hash.
    const TRDescribedPlaces& Places() const { return FPlaces; }

    // The file name of the description in a project's folder.
    static QString FileName() { return QStringLiteral("project.xml"); }

private:
    void Finish();

    const TRProject& FProject;
    // Between the writer and the device: notes the bytes of each object's element as they pass.
    std::unique_ptr<TRSpanTee> FTee;
    QXmlStreamWriter FWriter;
    std::unique_ptr<TRXmlStreamOut> FOut;
    std::size_t FNext = 0;
    TRDescribedPlaces FPlaces;
};

// The root's attributes, the project's own object element and its export and interface options:
// the "Project" element before its "Objects", written into the element open last.
void WriteProjectHead(const TRProject& project, TRXmlOut& out);
