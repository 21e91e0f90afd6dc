/*
 * Maps the property types of object groups to functions that create their inspector frames.
 * RegisterObjectGroupFrames passes one creator per type and builds no widget itself; a frame comes
 * into being when its creator is called with a parent. A new group needs both its header here and
 * a registration line.
 */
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

// F must derive from TFramePropBase and be constructible from a parent widget; otherwise the
// instantiation does not compile.
template <class F> TFramePropBase* MakeObjectFrame(QWidget* parent) {
    return new F(parent);
}

} // namespace

void RegisterObjectGroupFrames() {
    // Both audio types share one frame class, and each still gets its own registration.
    for (TRPropertyType type : {ptAudio, ptAudioV})
        RegisterPropertyFrame(type, MakeObjectFrame<TFramePropAudio>);
    RegisterPropertyFrame(ptCaption, MakeObjectFrame<TFramePropCaption>);
    RegisterPropertyFrame(ptClosedCaptioning, MakeObjectFrame<TFramePropClosedCaptioning>);
    RegisterPropertyFrame(ptInteractivity, MakeObjectFrame<TFramePropInteractivity>);
    RegisterPropertyFrame(ptVideoAction, MakeObjectFrame<TFramePropVideoAction>);
    RegisterPropertyFrame(ptKeystroke, MakeObjectFrame<TFramePropKeystroke>);
    RegisterPropertyFrame(ptAudioTTS, MakeObjectFrame<TFramePropAudioTTS>);
    RegisterPropertyFrame(ptMultiSelect, MakeObjectFrame<TFramePropMultiSelect>);
    // No include above bears this class's name; its declaration comes in through one of those
    // headers.
    RegisterPropertyFrame(ptHTMLMarker, MakeObjectFrame<TFramePropHTMLMarker>);
    RegisterPropertyFrame(ptCursor, MakeObjectFrame<TFramePropCursor>);
    RegisterPropertyFrame(ptZoomSource, MakeObjectFrame<TFramePropZoomSource>);
    RegisterPropertyFrame(ptSketch, MakeObjectFrame<TFramePropSketch>);
    RegisterPropertyFrame(ptProgressBar, MakeObjectFrame<TFramePropProgressBar>);
    RegisterPropertyFrame(ptDrawing, MakeObjectFrame<TFramePropDrawing>);
}
