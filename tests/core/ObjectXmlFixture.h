#pragma once
// The tests of the object element and the project description: each case in a scratch home of
// its own, with the engine's kinds of objects registered.

#include "CoreTestEnvironment.h"
#include "core/URProject.h"
#include "core/URTempFolders.h"
#include "objects/URObjectsRegistry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <memory>

class ObjectXmlTest : public CoreTestEnvironment {
protected:
    void SetUp() override {
        CoreTestEnvironment::SetUp();
        TempRoot = path("tmp/QMBTemp/");
        RegisterEngineKinds();
    }
    void TearDown() override { TempRoot.clear(); }

    // Opens the text as the description of a recovery folder.
    QString Open(const QByteArray& xml, std::unique_ptr<TRProject>& project) {
        const QString folder = path(QStringLiteral("case%1/").arg(++cases_));
        QDir().mkpath(folder);
        QFile file(folder + "project.xml");
        file.open(QIODevice::WriteOnly);
        file.write(xml);
        file.close();
        project = std::make_unique<TRProject>();
        return project->OpenFromFile(folder);
    }

    int cases_ = 0;
};
