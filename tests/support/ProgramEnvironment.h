#pragma once
// The environment of a program a test starts (the program itself or a probe built from its
// parts): settings, cache and runtime folders of its own under a folder of the test's. Its
// single-instance and recorder locks live in the runtime folder, so it meets neither a Tavrin the
// same user runs nor a program another test starts; it still reaches the sound server the test
// uses, whose socket is in the runtime folder it leaves.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>

inline QProcessEnvironment
OwnProgramEnvironment(const QString& folder,
                      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) {
    const QString runtime = folder + "/run";
    QDir().mkpath(folder + "/config");
    QDir().mkpath(folder + "/cache");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString sound = environment.value("XDG_RUNTIME_DIR") + "/pulse/native";
    if (!environment.contains("PULSE_SERVER") && environment.contains("XDG_RUNTIME_DIR") &&
        QFileInfo::exists(sound))
        environment.insert("PULSE_SERVER", "unix:" + sound);
    environment.insert("XDG_CONFIG_HOME", folder + "/config");
    environment.insert("XDG_CACHE_HOME", folder + "/cache");
    environment.insert("XDG_RUNTIME_DIR", runtime);
    return environment;
}
