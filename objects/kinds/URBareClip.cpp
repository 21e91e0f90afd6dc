#include "objects/kinds/URBareClip.h"

#include "core/URProject.h"
#include "core/URPropTransition.h"
#include "graphics/URPropFlipOpacity.h"
#include "objects/URPropMask.h"
#include "objects/URPropPlacement.h"
#include "objects/kinds/URAudio.h"
#include "objects/kinds/URVideo.h"

namespace {

bool OnTimeline(const TRObject& object, std::int32_t time) {
    return object.TimeStart() <= time && time <= object.TimeEnd();
}

// The program's sound kinds draw nothing on the scene.
bool SoundOnly(const TRObject& object) {
    return dynamic_cast<const TRAudio*>(&object) != nullptr;
}

// The placement puts the clip's picture exactly over the frame, untouched.
bool PlacedAsIs(const TRPropPlacement& placement, QSizeF frame) {
    return !placement.HasRotations() && placement.FOpacity == 1 &&
           placement.FPosition == QPointF(0, 0) && placement.GetScaledSize() == frame;
}

bool TransitionRunning(const TRPropTransition* group, std::int32_t elapsed) {
    return group && group->Checked() && group->FDuration > 0 && elapsed < group->FDuration;
}

// Whether the group `type` of `clip` leaves every pixel of the clip's picture as it is. A
// group this does not know changes pixels whenever it is switched on.
bool LeavesPixels(TRPropertyType type, const TRPropBase& group, QSizeF frame) {
    switch (type) {
    case ptName:
    case ptAudio:
    case ptAudioV:
    case ptMediaSpeed:
    case ptInteractivity:
    case ptHTMLMarker:
        return true; // sound, timing and the web page's data
    case ptTextPath:
    case ptTextAnimation:
        return true; // the text's layout: no text shows unless the text group is on
    case ptShadow:
    case ptReflection:
        return true; // drawn under the picture, which covers the frame opaquely
    case ptTrIn:
    case ptTrOut:
        return true; // checked by BareClipAt with the clip's times
    case ptPlacement: {
        const auto* placement = dynamic_cast<const TRPropPlacement*>(&group);
        return placement && PlacedAsIs(*placement, frame);
    }
    case ptFlipOpacity: {
        const auto* media = dynamic_cast<const TRPropFlipOpacity*>(&group);
        return media && !media->FFlipH && !media->FFlipV && media->FOpacity == 1 &&
               media->ScaleProcAnimation == 0;
    }
    case ptMask: {
        const auto* mask = dynamic_cast<const TRPropMask*>(&group);
        return !group.Checked() || (mask && mask->IsPlainRectangle());
    }
    default:
        return !group.Checked();
    }
}

bool ShownAsIs(TRVideo& clip, QSizeF frame) {
    const std::int32_t time = clip.TimePosition();
    if (!clip.Visibility() || TransitionRunning(clip.TrIn(), time - clip.TimeStart()) ||
        TransitionRunning(clip.TrOut(), clip.TimeEnd() - time) || clip.CursorReader ||
        !clip.Reader() || QSizeF(clip.Reader()->GetWidth(), clip.Reader()->GetHeight()) != frame)
        return false;
    for (int type = ptBase + 1; type < ptEnd; ++type) {
        const TRPropBase* group = clip.GetProperty(TRPropertyType(type));
        if (group && !LeavesPixels(TRPropertyType(type), *group, frame))
            return false;
    }
    return true;
}

} // namespace

TRVideo* BareClipAt(TRProject& project) {
    if (const TRPropBase* bar = project.GetProperty(ptProgressBar); bar && bar->Checked())
        return nullptr;
    const std::int32_t time = project.TimePosition();
    TRVideo* clip = nullptr;
    for (const auto& object : project.Objects()) {
        if (SoundOnly(*object) || !OnTimeline(*object, time))
            continue;
        if (clip || object->ObjectType() != otVideo)
            return nullptr;
        clip = dynamic_cast<TRVideo*>(object.get());
        if (!clip)
            return nullptr;
    }
    std::int32_t width = 0, height = 0;
    project.GetProjectSize(width, height);
    return clip && ShownAsIs(*clip, QSizeF(width, height)) ? clip : nullptr;
}
