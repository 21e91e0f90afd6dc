#include "properties/ui/UFramesObjectGroups.h"

#include "properties/ui/UFramePropAudio.h"
#include "properties/ui/UFramePropAudioTTS.h"
#include "properties/ui/UFramePropCaption.h"
#include "properties/ui/UFramePropClosedCaptioning.h"
#include "properties/ui/UFramePropCursor.h"
#include "properties/ui/UFramePropDrawing.h"
#include "properties/ui/UFramePropInteractivity.h"
#include "properties/ui/UFramePropKeystroke.h"
#include "properties/ui/UFramePropMultiSelect.h"
#include "properties/ui/UFramePropProgressBar.h"
#include "properties/ui/UFramePropSketch.h"
#include "properties/ui/UFramePropVideoAction.h"
#include "properties/ui/UFramePropZoomSource.h"

namespace {

template <class F> TFramePropBase* MakeFrame(QWidget* parent) {
    return new F(parent);
}

} // namespace

void RegisterObjectGroupFrames() {
    for (TRPropertyType type : {ptAudio, ptAudioV})
        RegisterPropertyFrame(type, MakeFrame<TFramePropAudio>);
    RegisterPropertyFrame(ptCaption, MakeFrame<TFramePropCaption>);
    RegisterPropertyFrame(ptClosedCaptioning, MakeFrame<TFramePropClosedCaptioning>);
    RegisterPropertyFrame(ptInteractivity, MakeFrame<TFramePropInteractivity>);
    RegisterPropertyFrame(ptVideoAction, MakeFrame<TFramePropVideoAction>);
    RegisterPropertyFrame(ptKeystroke, MakeFrame<TFramePropKeystroke>);
    RegisterPropertyFrame(ptAudioTTS, MakeFrame<TFramePropAudioTTS>);
    RegisterPropertyFrame(ptMultiSelect, MakeFrame<TFramePropMultiSelect>);
    RegisterPropertyFrame(ptHTMLMarker, MakeFrame<TFramePropHTMLMarker>);
    RegisterPropertyFrame(ptCursor, MakeFrame<TFramePropCursor>);
    RegisterPropertyFrame(ptZoomSource, MakeFrame<TFramePropZoomSource>);
    RegisterPropertyFrame(ptSketch, MakeFrame<TFramePropSketch>);
    RegisterPropertyFrame(ptProgressBar, MakeFrame<TFramePropProgressBar>);
    RegisterPropertyFrame(ptDrawing, MakeFrame<TFramePropDrawing>);
}
