/*
 * Holds the one starter function shared by the whole program; starting a recording calls it, or
 * gives null without one.
 */
#include "editor/ui/URVoiceOver.h"

namespace {

TRVoiceOverStarter& Starter() {
    static TRVoiceOverStarter starter;
    return starter;
}

} // namespace

void InstallVoiceOverStarter(TRVoiceOverStarter starter) {
    Starter() = std::move(starter);
}

std::unique_ptr<TRVoiceOverRecorder> StartVoiceOverRecorder(const QString& fileName) {
    return Starter() ? Starter()(fileName) : nullptr;
}
