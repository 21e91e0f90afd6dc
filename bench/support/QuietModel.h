#pragma once
// The project model as the benchmarks use it: settings are never written and server messages
// are answered with nothing, so a run measures the work and leaves the user's files alone.

#include "core/URServerMessages.h"
#include "core/URSettings.h"

#include <QString>

inline void QuietModelServices() {
    SetSettingsSaveEnabled(false);
    SetServerMessageSink([](const QString&, bool) { return QString(); });
}
