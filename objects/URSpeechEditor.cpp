/*
 * Keeps one program-wide pointer to the speech editor, without owning it.
 */
#include "objects/URSpeechEditor.h"

namespace {

TRSpeechEditor* Installed = nullptr;

} // namespace

TRSpeechEditor* InstalledSpeechEditor() {
    return Installed;
}

void InstallSpeechEditor(TRSpeechEditor* editor) {
    Installed = editor;
}
