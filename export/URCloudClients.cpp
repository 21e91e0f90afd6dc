/*
 * Puts the Drive, YouTube and speech client factories into a copy of the current maker set, so its
 * other makers are kept.
 */
#include "export/URCloudClients.h"

#include "export/URCloudGoogleTTS.h"
#include "export/URCloudThread.h"
#include "export/URCloudYoutube.h"

void InstallGoogleCloudClients() {
    TRCloudClientMakers makers = CloudClientMakers();
    makers.googleDrive = [] { return std::make_unique<TRGoogleDrive>(); };
    makers.youtube = [] { return std::make_unique<TRYoutube>(); };
    makers.textToSpeech = [] { return std::make_unique<TRGoogleTTS>(); };
    SetCloudClientMakers(makers);
}
