// Fuzz input as a project description, opened as the program opens a project.xml.
#pragma once
#include "core/URProject.h"
#include "objects/URObjectsRegistry.h"

#include <QDomDocument>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace fuzz {

// The project the bytes describe; none when they are not XML with a "Project" root or the
// project reads as damaged.
inline std::unique_ptr<TRProject> OpenProjectXml(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (RegisterEngineKinds(), true);
    (void)registered;
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return nullptr;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QStringLiteral("Project"))
        return nullptr;
    auto project = std::make_unique<TRProject>();
    try {
        project->OpenFromXML(root);
    } catch (const TRDamagedProject&) {
        return nullptr;
    }
    return project;
}

} // namespace fuzz
