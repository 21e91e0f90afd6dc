/*
 * Ties each object type to a function that builds its class, so that objects can be created from a
 * TRObjectType value alone.
 */
#include "objects/kinds/URKindsRegistry.h"

#include "core/URProject.h"
#include "objects/kinds/URAudio.h"
#include "objects/kinds/URAudioTTS.h"
#include "objects/kinds/URBlur.h"
#include "objects/kinds/URCaption.h"
#include "objects/kinds/URImage.h"
#include "objects/kinds/URKeystroke.h"
#include "objects/kinds/URScreenRecorder.h"
#include "objects/kinds/URShape.h"
#include "objects/kinds/URSketch.h"
#include "objects/kinds/URVideo.h"
#include "objects/kinds/URVideoAction.h"
#include "objects/kinds/URZoomArea.h"

namespace {

// Each instantiation is a plain function with the same signature, whatever the class. The compiler
// therefore cannot notice a type paired with the wrong class in the list below.
template <class Kind> std::unique_ptr<TRObject> Create(TRProject* project, TRObjectType type) {
    return std::make_unique<Kind>(project, type);
}

} // namespace

void RegisterDrawableKinds() {
    RegisterObjectKind(otImage, Create<TRImage>);
    RegisterObjectKind(otShape, Create<TRShape>);
    RegisterObjectKind(otText, Create<TRText>);
    RegisterObjectKind(otSketch, Create<TRSketch>);
    RegisterObjectKind(otKeystroke, Create<TRKeystroke>);
    RegisterObjectKind(otBlur, Create<TRBlur>);
    RegisterObjectKind(otZoomArea, Create<TRZoomArea>);
    RegisterObjectKind(otVideoAction, Create<TRVideoAction>);
    RegisterObjectKind(otAudio, Create<TRAudio>);
    RegisterObjectKind(otCaption, Create<TRCaption>);
    RegisterObjectKind(otAudioTTS, Create<TRAudioTTS>);
    RegisterObjectKind(otVideo, Create<TRVideo>);
    RegisterObjectKind(otScreenRecorder, Create<TRScreenRecorder>);
    // This one is a hook set by assignment, not a creator: it gives code that knows just the
    // variable access to LoadRecordedTracks.
    RecordedTracksLoader = LoadRecordedTracks;
}
