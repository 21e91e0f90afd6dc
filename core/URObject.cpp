/*
 * Holds a timeline object: its time span, media range, keyframes and whole-object groups, with
 * their storage, clipboard and painting helpers. Keyframe times count from the object's start, and
 * keyframe 0 stays at 0. SetTimePosition caches the current keyframe and whether the next one is
 * being animated into; GetProperty then returns either the stored group or an eased mix, and the
 * painting code reads its values through it. After keyframes or times change, SetTimePosition has
 * to run again to refresh that cache. Reading restores the time rules before the media are opened.
 */
#include "core/URObject.h"

#include "core/UREasing.h"
#include "core/URProject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URPropTransition.h"
#include "core/URSettings.h"
#include "core/URTimelineClip.h"
#include "core/URUtils.h"
#include "core/URXmlOut.h"
#include "core/URXmlStream.h"
#include "core/URXmlValues.h"
#include "platform/render/ContextState.h"

#include <QFileInfo>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Numbers the objects in the order they are created in this process. It is separate from
// FObjectId, which comes from the project or from the stored element.
std::int32_t CreationCounter = 1;

constexpr int AnimationFramesPerSecond = 30;

const QString KeyframesElement = QStringLiteral("Transformations");
const QString TransitionsElement = QStringLiteral("Transitions");
const QString AudioElement = QStringLiteral("Audio");
const QString MediaSpeedElement = QStringLiteral("MediaSpeed");

// A media, cursor or audio name read from a file must name a file of the project's folder:
// anything else could make the package collect files from outside it.
void ReadFileName(const TRXmlNode& element, QLatin1String attribute, QString& name) {
    // Read into a local first, so a missing attribute or a rejected name leaves the caller's value
    // unchanged. An empty value is accepted and clears the name.
    QString value;
    if (!XmlReadText(element, attribute, value))
        return;
    if (!value.isEmpty() && !IsPlainFileName(value))
        throw TRDamagedProject("\"" + std::string(attribute.data(), attribute.size()) +
                               "\" is not a plain file name: " + value.toStdString());
    name = value;
}

// Loads `group` from the first "Property" child of `container`, whatever its type.
void ReadFirstGroup(const TRXmlNode& container, TRPropBase* group) {
    // The group's own stored type is not compared here, so the container alone decides which group
    // receives the values. Without a group or a child, nothing is changed.
    const TRXmlNode child = container.FirstChild();
    if (group && !child.IsNull())
        group->ReadXml(child, false);
}

} // namespace

// The colon is refused because it can introduce a drive on Windows, as in "C:a.png". Dots inside a
// name are fine: "a..b.png" passes, while ".." alone does not. An empty name is not a plain name
// either, so callers that allow one have to test for it first.
bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QChar('/')) && !name.contains(QChar('\\')) &&
           !name.contains(QChar(':')) && name != QStringLiteral("..") &&
           name != QStringLiteral(".");
}

// Rounds an animation's duration down to whole frames, in milliseconds. With 50 ms, 50 * 30 / 1000
// gives 1 frame, and 1 * 1000 / 30 gives 33 ms; 500 ms is exactly 15 frames and stays 500. The
// product is taken in 64 bits so that a long duration cannot overflow it.
std::int32_t AnimationWindow(std::int32_t animateDuration) {
    const std::int64_t frames = std::int64_t{animateDuration} * AnimationFramesPerSecond / 1000;
    return static_cast<std::int32_t>(frames * 1000 / AnimationFramesPerSecond);
}

TRObject::TRObject(TRProject* project, TRObjectType objectType)
    : FObjectType(objectType), FProject(project), FUniqueID(CreationCounter++) {
    const bool inProject = project && objectType != otProject;
    if (inProject)
        FObjectId = project->GetNextId(objectType);
    // The first keyframe is forced to time 0, so it can be added before the time span is set.
    AddNewTransformation(0);
    const std::int32_t start = inProject ? project->TimePosition() : 0;
    FTimeStart = start;
    // The default duration is in seconds, the span in milliseconds: a setting of 5 gives 5000.
    FTimeEnd = start + SettingsRecord.DefaultObjectDuration * 1000;
    // The track is looked up for the object's span, so both ends have to be set before this call.
    if (inProject)
        FTrack = project->GetNextTrack(FTimeStart, FTimeEnd);
    FTimePosition = start;
    FTrIn = std::make_unique<TRPropTransitionIn>();
    FTrOut = std::make_unique<TRPropTransitionOut>();
    FAudioV = CreatePropertyGroup(ptAudioV);
    FMediaSpeed = std::make_unique<TRPropMediaSpeed>();
}

TRObject::~TRObject() = default;

// Builds the groups that belong to this object's type. All keyframes and the eased cache get their
// lists here, so the same group type can be looked up in each of them when values are copied or
// eased.
std::unique_ptr<TRPropList> TRObject::NewPropertyList() const {
    auto list = std::make_unique<TRPropList>();
    list->CreateObjectProperties(ObjectPropertyGroups[FObjectType], FObjectType);
    return list;
}

// FCanAddAnimation decides whether CanAddTransformation can succeed, and without FHasPlacement the
// object neither counts as visible in the scene nor gets a multi-selection outline.
void TRObject::SetFlags(bool hasPlacement, bool canResizeTimeline, bool canAddAnimation,
                        bool canSplit) {
    FHasPlacement = hasPlacement;
    FCanResizeTimeline = canResizeTimeline;
    FCanAddAnimation = canAddAnimation;
    FCanSplit = canSplit;
}

// ---- time span ----

void TRObject::SetTimeEnd(std::int32_t value) {
    FTimeEnd = SnapToFrame(value);
}

// Moves only the start and leaves the end where it is. Keyframes after the first are rewritten so
// that they keep their place on the timeline: when the start goes from 1000 to 2000, a keyframe at
// 3000 becomes 1000 + 3000 - 2000 = 2000, which is still 4000 on the timeline.
void TRObject::SetTimeStart(std::int32_t startTime) {
    if (startTime == FTimeStart)
        return;
    const std::int32_t old = FTimeStart;
    FTimeStart = SnapToFrame(startTime);
    // Uses the start from before the change, as FTimeStart already holds the new one. Each result
    // is snapped again because keyframes also lie on frames.
    for (std::size_t i = 1; i < FTransformations.size(); ++i)
        FTransformations[i].Time = SnapToFrame(old + FTransformations[i].Time - startTime);
}

// Moves the object and then has the project work out its end again. ShiftTime alone leaves the
// project's end as it was, so a caller using it directly has to see to that.
void TRObject::OffsetTime(std::int32_t value) {
    ShiftTime(value);
    if (FProject)
        FProject->UpdateTimeEnd();
}

// Moves both ends by the same amount; keyframes need no change because their times are relative to
// the start.
void TRObject::ShiftTime(std::int32_t value) {
    FTimeStart = SnapToFrame(FTimeStart + value);
    FTimeEnd = SnapToFrame(FTimeEnd + value);
    // A move past 0 stops at 0 and keeps the length. Shifting 1000..3000 by -1500 gives
    // -500..1500, and subtracting the negative start turns that into 0..2000. The end has to be
    // corrected first, while the start still holds the overshoot.
    if (FTimeStart < 0) {
        FTimeEnd = SnapToFrame(FTimeEnd - FTimeStart);
        FTimeStart = 0;
    }
}

// Makes room for a clip of the given length below the largest storable time, moving the start
// earlier if needed. It returns the length after limiting; the end is left for the caller to set
// from it.
std::int32_t TRObject::HoldStartFor(std::int64_t length) {
    const std::int32_t held = HeldStoredTime(length);
    const std::int32_t latest = MaxStoredTimeMs - held;
    if (FTimeStart > latest) {
        // The last frame at or before the latest start (0 or later): when the nearest frame
        // lies after it, by at most half a frame, the one before is the nearest to a time 17 ms
        // earlier, which is never before 0 as the nearest frame of 0 .. 16 ms is 0 itself.
        FTimeStart = SnapToFrame(latest);
        if (FTimeStart > latest)
            FTimeStart = SnapToFrame(latest - 17);
    }
    return held;
}

// The length of the used part of the media after the speed is applied, which is not necessarily
// the object's length on the timeline.
std::int32_t TRObject::MediaDuration() const {
    return FMediaSpeed->ScaleDuration(FMediaEnd - FMediaStart);
}

bool TRObject::CanUseSpeed() const {
    return FObjectType == otVideo || FObjectType == otScreenRecorder || FObjectType == otAudio ||
           FObjectType == otAudioTTS;
}

// ---- keyframes ----

std::int32_t TRObject::KeyframeAt(std::int32_t rel) const {
    // Each keyframe holds from its own time up to, but not including, the next one. With keyframes
    // at 0, 1000 and 3000, 999 gives index 0, 1000 gives 1, and 3000 or later gives 2. Of several
    // keyframes with the same time, the last one wins, since the span between equal times is
    // empty.
    const auto count = static_cast<std::int32_t>(FTransformations.size());
    for (std::int32_t i = 1; i < count; ++i)
        if (FTransformations[i - 1].Time <= rel && rel < FTransformations[i].Time)
            return i - 1;
    // Reached before the first keyframe, after the last one, or with no keyframes at all. The last
    // case also yields 0, so callers check for an empty list before they index it.
    return rel < 0 ? 0 : std::max(count - 1, 0);
}

// An animation occupies the time just before its target keyframe. With the next keyframe at 3000
// and a duration of 500, it runs from 2500 up to 2999; at 3000 KeyframeAt already returns the
// target itself, and the animation is over.
bool TRObject::InAnimationAt(std::int32_t time) const {
    const std::int32_t rel = std::max(time - FTimeStart, 0);
    const auto next = static_cast<std::size_t>(KeyframeAt(rel)) + 1;
    return next < FTransformations.size() &&
           rel >= FTransformations[next].Time -
                      AnimationWindow(FTransformations[next].AnimateDuration);
}

// The cached index and animation flag belong together: AnimationPosition, GetProperty and the ease
// methods read both and do not work them out again. A position before the start counts as the
// start.
void TRObject::SetTimePosition(std::int32_t value) {
    FTimePosition = value;
    FTransformationsIndex = KeyframeAt(std::max(value - FTimeStart, 0));
    FInAnimation = InAnimationAt(value);
}

TRPropBase* TRObject::GetCursorPropertyAtTime(std::int32_t time) const {
    if (FTransformations.empty())
        return nullptr;
    // The time is compared with keyframe times directly, so it counts from the object's start. The
    // stored group is returned without easing.
    return FTransformations[KeyframeAt(time)].Properties->GetProperty(ptCursor);
}

// Gives the eased progress towards the next keyframe, or nothing outside an animation, which
// GetProperty takes as the sign to return the stored group.
std::optional<float> TRObject::AnimationPosition() const {
    const auto next = static_cast<std::size_t>(std::max(FTransformationsIndex, 0)) + 1;
    if (!FInAnimation || next >= FTransformations.size())
        return std::nullopt;
    const TRTransformation& target = FTransformations[next];
    const std::int32_t duration = target.AnimateDuration;
    // With the start at 1000, the target at 3000, a duration of 500 and the position at 3750, this
    // is (3750 - 1000 - 3000 + 500) / 500 = 0.5. The full duration is used although the window is
    // cut to whole frames, so a 50 ms animation begins at (50 - 33) / 50 = 0.34. A zero duration
    // stays at 0 and is never divided by.
    float pos = 0;
    if (duration != 0)
        pos = static_cast<float>(
            double(std::int64_t{FTimePosition} - FTimeStart - target.Time + duration) / duration);
    return static_cast<float>(Ease(pos, target.Ease, 0.0, 1.0));
}

// Outside an animation the result is the keyframe's own group, so changes made to it are kept.
// Within one it is usually the eased copy, which the next call for the same type overwrites. Pass
// forShowProperties to reach the stored group in both cases.
TRPropBase* TRObject::GetProperty(TRPropertyType type, bool forShowProperties) {
    if (FTransformations.empty())
        return nullptr;
    const auto last = static_cast<std::int32_t>(FTransformations.size()) - 1;
    // Keyframes may have been removed or read anew since the index was set, so it is brought back
    // into range and stored before AnimationPosition uses it.
    FTransformationsIndex = std::clamp(FTransformationsIndex, 0, last);
    const std::int32_t index = FTransformationsIndex;
    TRPropBase* cur = FTransformations[index].Properties->GetProperty(type);
    const std::optional<float> eased = AnimationPosition();
    // Drawings are not eased: the current keyframe's group applies until the next keyframe is
    // reached.
    if (!eased || forShowProperties || type == ptDrawing)
        return cur;
    // This index exists, because AnimationPosition gives a value only when there is a keyframe
    // after the current one.
    TRPropBase* next = FTransformations[index + 1].Properties->GetProperty(type);
    // The eased groups are made on the first animation that needs them: an object that is
    // never painted in an animation keeps none.
    if (!m_animation_prop)
        m_animation_prop = NewPropertyList();
    TRPropBase* dst = m_animation_prop->GetProperty(type);
    // When one side lacks the group there is nothing to ease between, so the stored group is
    // returned, which may be null.
    if (!cur || !next || !dst)
        return cur;
    // A group without a check box reports itself checked whatever is stored.
    const bool inForce = cur->Checked() || next->Checked();
    // Set on every call, since the shared copy still carries the state of the previous one. A
    // group checked in just one of the two keyframes stays in force for the whole animation.
    dst->SetChecked(inForce);
    if (inForce)
        cur->EaseTo(*eased, next, dst);
    return dst;
}

// Inserts a keyframe that starts with the values of the one before it, so adding it does not by
// itself change how the object looks at that time. The cached index and animation flag are not
// updated here.
void TRObject::AddNewTransformation(std::int32_t time) {
    const auto n = static_cast<std::int32_t>(FTransformations.size());
    // In 64 bits: a damaged element read before its times are sanitized can span the whole
    // integer range.
    auto at = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        time, 0, std::max<std::int64_t>(std::int64_t{FTimeEnd} - FTimeStart, 0)));
    std::int32_t index = n;
    if (n == 0) {
        at = 0;
    } else if (n > 1) {
        // Keyframe 0 never moves; an equal time goes after the existing keyframe.
        index = 1;
        // Searches from the back for the last keyframe at or before the new time. With 0, 1000 and
        // 3000, a new 1000 is inserted at index 2 and a new 500 at index 1, so the list stays
        // sorted.
        for (std::int32_t j = n - 1; j >= 1; --j)
            if (at >= FTransformations[j].Time) {
                index = j + 1;
                break;
            }
    }
    TRTransformation keyframe;
    keyframe.Time = at;
    keyframe.AnimateDuration = SettingsRecord.DefaultAnimationDuration;
    keyframe.Ease = ecLinear;
    keyframe.Properties = NewPropertyList();
    // Index 0 occurs only for an empty list, where there is nothing to copy and the groups keep
    // their initial values.
    if (index > 0)
        keyframe.Properties->CopyFrom(FTransformations[index - 1].Properties.get());
    FTransformations.insert(FTransformations.begin() + index, std::move(keyframe));
}

bool TRObject::CanAddTransformation() const {
    if (!FCanAddAnimation || FInAnimation || FTransformations.empty())
        return false;
    const std::int32_t index = std::clamp(FTransformationsIndex, 0,
                                          static_cast<std::int32_t>(FTransformations.size()) - 1);
    // Leaves room for the new keyframe's animation after the current keyframe. With a default
    // duration of 500 ms, the position has to be at least 533 ms past it.
    return double(FTimePosition - FTimeStart - FTransformations[index].Time) >=
           double(SettingsRecord.DefaultAnimationDuration) + 33;
}

namespace {

// True when a keyframe follows the current one and is being animated into. For two keyframes only
// index 0 passes, as 0 + 2 <= 2 while 1 + 2 is too large.
bool AnimatingInto(bool inAnimation, std::int32_t index, std::size_t count) {
    return inAnimation && index >= 0 && index + 2 <= static_cast<std::int32_t>(count);
}

} // namespace

void TRObject::DeleteCurrentTransformation() {
    if (!AnimatingInto(FInAnimation, FTransformationsIndex, FTransformations.size()))
        return;
    // Removes the target of the running animation, not the keyframe it starts from. The target's
    // index is at least 1, so keyframe 0 cannot be removed this way.
    FTransformations.erase(FTransformations.begin() + FTransformationsIndex + 1);
    // The erased keyframe was the one the cached flag referred to, so the index and flag are
    // worked out again at the same position.
    SetTimePosition(FTimePosition);
}

void TRObject::ClearTransformations() {
    // Leaves the object without keyframes for the moment. CurrentTransformation and SanitizeTimes
    // need at least one, so a new one has to be added before they are used.
    FTransformations.clear();
}

std::int32_t TRObject::GetCurrentTransformationEase() const {
    if (!AnimatingInto(FInAnimation, FTransformationsIndex, FTransformations.size()))
        return 0;
    // The ease is stored with the keyframe an animation leads to, hence the index after the
    // current one.
    return FTransformations[FTransformationsIndex + 1].Ease;
}

void TRObject::SetCurrentTransformationEase(std::int32_t ease) {
    if (AnimatingInto(FInAnimation, FTransformationsIndex, FTransformations.size()))
        FTransformations[FTransformationsIndex + 1].Ease = ease;
}

std::int32_t TRObject::GetCurrentTransfTimeStart() const {
    if (FTransformations.empty())
        return FTimeStart;
    const std::int32_t index = std::clamp(FTransformationsIndex, 0,
                                          static_cast<std::int32_t>(FTransformations.size()) - 1);
    // An absolute timeline time, unlike the first and last animation times below, which count from
    // the object's start.
    return FTimeStart + FTransformations[index].Time;
}

std::int32_t TRObject::GetFirstTransfStartTime() const {
    if (FTransformations.size() < 2)
        return 0;
    // The time at which the first animation begins. Keyframe 0 has nothing before it to animate
    // from, so the first animation belongs to keyframe 1.
    return FTransformations[1].Time - FTransformations[1].AnimateDuration;
}

std::int32_t TRObject::GetLastTransfEndTime() const {
    return FTransformations.empty() ? 0 : FTransformations.back().Time;
}

// Describes the still part of the current keyframe, from its time to the start of the next
// animation. For an object starting at 1000 with keyframes at 0 and 3000 and a duration of 500,
// that is 1000 to 3500. The last keyframe holds until the object's end.
QString TRObject::GetCurrentIndexTimeSpan() const {
    const std::int32_t start = GetCurrentTransfTimeStart();
    const auto next = static_cast<std::size_t>(std::max(FTransformationsIndex, 0)) + 1;
    const std::int32_t end =
        next >= FTransformations.size()
            ? FTimeEnd
            : FTimeStart + FTransformations[next].Time - FTransformations[next].AnimateDuration;
    return FormatTimeFrames(start) + QStringLiteral(" - ") + FormatTimeFrames(end);
}

// ---- media and files ----

bool TRObject::LoadMedia(const QString&, std::int32_t&, std::int32_t&, const QString&) {
    return true;
}

QString TRObject::SaveToFile(const QString&) {
    return QString();
}

QString TRObject::OpenFromFile(const QString&) {
    return QString();
}

// ---- XML ----

void TRObject::WriteXml(TRXmlOut& out) const {
    out.Start(QStringLiteral("Object"));
    // The attributes have to come before the first child element, because a stream writer cannot
    // go back to a start tag once its content has begun.
    out.Int(QLatin1String("Version"), 1);
    out.Int(QLatin1String("Type"), FObjectType);
    out.Int(QLatin1String("Id"), FObjectId);
    out.Attribute(QLatin1String("Name"), FObjectName);
    out.Bool(QLatin1String("Marker"), FMarker);
    out.Bool(QLatin1String("Visibility"), FVisibility);
    out.Int(QLatin1String("TimeStart"), FTimeStart);
    out.Int(QLatin1String("TimeEnd"), FTimeEnd);
    out.Int(QLatin1String("Track"), FTrack);
    out.Attribute(QLatin1String("MediaName"), FMediaName);
    out.Int(QLatin1String("MediaOffset"), FMediaOffset);
    out.Int(QLatin1String("MediaStart"), FMediaStart);
    out.Int(QLatin1String("MediaEnd"), FMediaEnd);
    out.Attribute(QLatin1String("CursorName"), FCursorName);
    out.Attribute(QLatin1String("AudioName"), FAudioName);
    out.Start(TransitionsElement);
    FTrIn->WriteXml(out);
    FTrOut->WriteXml(out);
    out.End();
    // The element is written even when there is no volume group; the reader then finds no child in
    // it and leaves its group alone.
    out.Start(AudioElement);
    if (FAudioV)
        FAudioV->WriteXml(out);
    out.End();
    out.Start(MediaSpeedElement);
    FMediaSpeed->WriteXml(out);
    out.End();
    out.Start(KeyframesElement);
    for (const TRTransformation& keyframe : FTransformations) {
        out.Start(QStringLiteral("Transformation"));
        out.Int(QLatin1String("Time"), keyframe.Time);
        out.Int(QLatin1String("Duration"), keyframe.AnimateDuration);
        out.Int(QLatin1String("Ease"), keyframe.Ease);
        keyframe.Properties->WriteXml(out);
        out.End();
    }
    out.End();
    out.End();
}

// This and SaveToXML differ only in the output they pass on, so a change to the stored format
// belongs in the WriteXml they share.
void TRObject::WriteXml(QXmlStreamWriter& writer, QChar decimal) const {
    TRXmlStreamOut out(writer, decimal);
    WriteXml(out);
}

QDomElement TRObject::SaveToXML(QDomNode parent) const {
    TRXmlDomOut out(std::move(parent));
    WriteXml(out);
    return out.Top();
}

// The values are taken as stored, and a missing attribute leaves the field as it was. The times
// may be out of range or in the wrong order until SanitizeTimes has run.
void TRObject::ReadAttributes(const TRXmlNode& element) {
    // The type is fixed by the class the factory made for the element's "Type": a different
    // value here would leave keyframes built for another kind.
    XmlReadInt(element, QLatin1String("Id"), FObjectId);
    XmlReadText(element, QLatin1String("Name"), FObjectName);
    XmlReadBool(element, QLatin1String("Marker"), FMarker);
    XmlReadBool(element, QLatin1String("Visibility"), FVisibility);
    XmlReadInt(element, QLatin1String("TimeStart"), FTimeStart);
    XmlReadInt(element, QLatin1String("TimeEnd"), FTimeEnd);
    XmlReadInt(element, QLatin1String("Track"), FTrack);
    ReadFileName(element, QLatin1String("MediaName"), FMediaName);
    XmlReadInt(element, QLatin1String("MediaOffset"), FMediaOffset);
    XmlReadInt(element, QLatin1String("MediaStart"), FMediaStart);
    XmlReadInt(element, QLatin1String("MediaEnd"), FMediaEnd);
    ReadFileName(element, QLatin1String("CursorName"), FCursorName);
    ReadFileName(element, QLatin1String("AudioName"), FAudioName);
}

void TRObject::ReadObjectGroups(const TRXmlNode& element) {
    const TRXmlNode transitions = element.FirstChild(TransitionsElement);
    // The two transitions are told apart by their stored type, so their order does not matter. A
    // child without a type, or with another one, is skipped.
    for (TRXmlNode child = transitions.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        std::int32_t type = 0;
        if (!XmlReadInt(child, QLatin1String("Type"), type))
            continue;
        if (type == ptTrIn)
            FTrIn->ReadXml(child, false);
        else if (type == ptTrOut)
            FTrOut->ReadXml(child, false);
    }
    ReadFirstGroup(element.FirstChild(AudioElement), FAudioV.get());
    ReadFirstGroup(element.FirstChild(MediaSpeedElement), FMediaSpeed.get());
}

// Changes no member, so the same code can serve the streamed read, before the object's attributes
// are known, and the ordinary one. The times are still unchecked here.
TRTransformation TRObject::ReadKeyframe(const TRXmlNode& item) const {
    TRTransformation keyframe;
    XmlReadInt(item, QLatin1String("Time"), keyframe.Time);
    XmlReadInt(item, QLatin1String("Duration"), keyframe.AnimateDuration);
    XmlReadInt(item, QLatin1String("Ease"), keyframe.Ease);
    keyframe.Properties = NewPropertyList();
    keyframe.Properties->ReadXml(item);
    return keyframe;
}

void TRObject::ReadTransformations(const TRXmlNode& transformations) {
    // Appends to the keyframes already present, so ReadXml has to clear or replace the list first.
    for (TRXmlNode child = transformations.FirstChild(); !child.IsNull();
         child = child.NextSibling())
        FTransformations.push_back(ReadKeyframe(child));
}

// Prepares for keyframes that arrive one at a time while the file is read. They are converted
// straight away and kept aside, and the next ReadXml takes them over; if that call is not going to
// follow, CancelStreamedRead discards them.
TRTakeRules TRObject::BeginStreamedRead(std::size_t maxElements) {
    FStreamedKeyframes.clear();
    FStreamedRead = true;
    return {
        {TransitionsElement, AudioElement, MediaSpeedElement, KeyframesElement},
        KeyframesElement,
        {PropertyElement},
        [this](const TRXmlNode& keyframe) { FStreamedKeyframes.push_back(ReadKeyframe(keyframe)); },
        maxElements};
}

void TRObject::CancelStreamedRead() {
    FStreamedRead = false;
    // Swapping with an empty temporary also releases the memory, which clear() would keep
    // allocated.
    TRTransformations().swap(FStreamedKeyframes);
}

// Damaged files must not break the keyframe and time invariants that every reader relies on:
// keyframes sorted with the first at 0, no negative durations, a clip that starts at or after 0
// and ends after it starts, a track that exists. Times are kept far enough from the integer
// limits that sums of a few of them (start plus keyframe, end plus a minimum) cannot overflow.
void TRObject::SanitizeTimes() {
    for (TRTransformation& keyframe : FTransformations) {
        keyframe.Time = HeldStoredTime(keyframe.Time);
        keyframe.AnimateDuration = HeldStoredTime(keyframe.AnimateDuration);
    }
    // Sorting has to follow the limiting of the times, which can change their order. It is stable
    // so that keyframes with equal times keep their stored order, on which KeyframeAt's choice of
    // the last one depends.
    std::stable_sort(
        FTransformations.begin(), FTransformations.end(),
        [](const TRTransformation& a, const TRTransformation& b) { return a.Time < b.Time; });
    // Needs at least one keyframe, which ReadXml ensures. A file whose earliest keyframe is at 200
    // gets it moved to 0, while the others stay where they are.
    FTransformations.front().Time = 0;
    FTimeStart = HeldStoredTime(FTimeStart);
    FTimeEnd = HeldStoredTime(FTimeEnd);
    // An empty or reversed span gets the minimum length: with 5000..3000, the end becomes 5000
    // plus that minimum.
    if (FTimeEnd <= FTimeStart)
        FTimeEnd = FTimeStart + GetMinDuration();
    FTrack = std::max(FTrack, 0);
    FMediaOffset = HeldStoredTime(FMediaOffset);
    FMediaStart = HeldStoredTime(FMediaStart);
    // The media start is the lower bound here and therefore has to be limited first. An end before
    // it becomes equal to it, so the range can be empty but not negative.
    FMediaEnd = std::clamp(FMediaEnd, FMediaStart, MaxStoredTimeMs);
}

void TRObject::OpenFromXML(const QDomElement& element) {
    const TRXmlTree tree = TRXmlTree::FromDom(element);
    ReadXml(tree.Root());
}

// Replaces the object's stored state with the element's. A null element changes nothing, and
// keyframes waiting from a streamed read are then still kept.
void TRObject::ReadXml(const TRXmlNode& element) {
    if (element.IsNull())
        return;
    // Both the flag and the waiting list are reset as they are taken, before a damaged file name
    // can throw, so a later read does not pick up old keyframes.
    if (std::exchange(FStreamedRead, false))
        FTransformations = std::exchange(FStreamedKeyframes, {});
    else
        ClearTransformations();
    ReadAttributes(element);
    ReadObjectGroups(element);
    // The eased copies were made from the previous keyframes; GetProperty builds new ones when an
    // animation needs them.
    m_animation_prop.reset();
    ReadTransformations(element.FirstChild(KeyframesElement));
    // The other methods expect at least one keyframe, so an element without any gets a default
    // one. This has to come before SanitizeTimes, which accesses the first.
    if (FTransformations.empty())
        AddNewTransformation(0);
    SanitizeTimes();
    // The media are opened whether or not keyframes were stored: an element without them still
    // names its files, and a failure is kept for the caller to report.
    FMediaOpened = OpenMedia();
}

QStringList TRObject::MissingMediaFiles(const QString& folder) const {
    QStringList missing;
    // The folder and name are simply joined, so the folder has to end with a separator. A file
    // used under more than one of the names is reported once.
    for (const QString* name : {&FMediaName, &FCursorName, &FAudioName})
        if (!name->isEmpty() && !missing.contains(*name) && !QFileInfo::exists(folder + *name))
            missing.append(*name);
    return missing;
}

// ---- properties clipboard ----

TRTransformation& TRObject::CurrentTransformation() {
    const auto last = static_cast<std::int32_t>(FTransformations.size()) - 1;
    // The index is brought into range without being stored. There has to be at least one keyframe.
    return FTransformations.at(std::clamp(FTransformationsIndex, 0, last));
}

const TRTransformation& TRObject::CurrentTransformation() const {
    return const_cast<TRObject*>(this)->CurrentTransformation();
}

namespace {

template <class T> void CopyGroupInto(std::shared_ptr<T>& copy, const TRPropBase& source) {
    if (!copy)
        copy = std::make_shared<T>();
    copy->CopyFrom(source);
}

void CopyVolumeInto(std::shared_ptr<TRPropBase>& copy, const TRPropBase* source) {
    // The group is created even when the source object has no volume, because pasting requires
    // every clipboard group to be present.
    if (!copy)
        copy = CreatePropertyGroup(ptAudioV);
    if (source)
        copy->CopyFrom(*source);
}

void PasteGroup(TRPropBase* target, const TRPropBase& copy, const TRPropertiesChecked& props) {
    // The target's own type selects the entry in props, so only groups the caller has ticked are
    // overwritten. An object without the group is skipped.
    if (target && props[target->PropType()])
        target->CopyFrom(copy);
}

} // namespace

void TRObject::CopyCurrentPropertiesToClipBoard() const {
    TRPropertiesClipboard& clipboard = PropertiesClipboard;
    // A new list is filled for each copy and only then put on the clipboard, so a list obtained
    // from it earlier is not altered. The other groups are reused and overwritten in place.
    std::shared_ptr<TRPropList> list = NewPropertyList();
    list->CopyFrom(CurrentTransformation().Properties.get());
    clipboard.PropList = std::move(list);
    CopyGroupInto(clipboard.TrIn, *FTrIn);
    CopyGroupInto(clipboard.TrOut, *FTrOut);
    CopyVolumeInto(clipboard.AudioV, FAudioV.get());
    CopyGroupInto(clipboard.MediaSpeed, *FMediaSpeed);
    clipboard.MarkerFlag = FMarker ? 1 : 0;
}

void TRObject::PastePropertiesFromClipboard(const TRPropertiesChecked& props) {
    const TRPropertiesClipboard& clipboard = PropertiesClipboard;
    // Nothing is pasted until a copy has filled the clipboard, so the groups can be dereferenced
    // below without further checks.
    if (!clipboard.PropList || !clipboard.TrIn || !clipboard.TrOut || !clipboard.AudioV ||
        !clipboard.MediaSpeed)
        return;
    // The property list goes into the current keyframe only; the transitions, volume, speed and
    // marker apply to the whole object.
    CurrentTransformation().Properties->PasteFrom(clipboard.PropList.get(), props);
    PasteGroup(FTrIn.get(), *clipboard.TrIn, props);
    PasteGroup(FTrOut.get(), *clipboard.TrOut, props);
    PasteGroup(FAudioV.get(), *clipboard.AudioV, props);
    PasteGroup(FMediaSpeed.get(), *clipboard.MediaSpeed, props);
    if (props[ptHTMLMarker])
        FMarker = clipboard.MarkerFlag != 0;
    LastIndexShowProperties = -1;
}

// ---- scene painting ----

std::function<void(TRObject&, const platform::render::RectF&)> ObjectTextPainter;
TRTransitionDrawFn TransitionDrawHook = nullptr;

namespace {

using namespace platform::render;

// The outline colours of a multi-selected object: a solid line under white dashes, or one
// red line for a locked or animating object.
const QColor OutlineFront(0, 120, 215);
const QColor OutlineDashes(255, 255, 255);
const QColor OutlineLocked(232, 17, 35);

std::shared_ptr<StrokeStyle> DashedOutlineStyle() {
    StrokeStyleProperties props;
    props.startCap = CapStyle::Flat;
    props.endCap = CapStyle::Flat;
    props.dashCap = CapStyle::Square;
    props.lineJoin = LineJoin::Miter;
    props.miterLimit = 10;
    props.dashStyle = DashStyle::Custom;
    return StrokeStyle::create(props, {5, 5});
}

GeometryPtr PolygonGeometry(const TRTransformedPoints& points) {
    // The corners are elements 1 to 4; element 0 is not part of the outline.
    QPainterPath path(points[1]);
    for (int i = 2; i <= 4; ++i)
        path.lineTo(points[i]);
    path.closeSubpath();
    return Geometry::fromPath(path);
}

// The outline of the placement grown by `delta`, relative to its position.
GeometryPtr OutlineGeometry(const TRPlacementSource& placement, float delta) {
    // A rotated placement needs its four turned corners, while an upright one can use a plain
    // rectangle grown on each side.
    if (placement.Rotated())
        return PolygonGeometry(placement.TransformedPoints(delta));
    return Geometry::rectangle(
        ToRectF(placement.BoundsRect().adjusted(-delta, -delta, delta, delta)));
}

// A bitmap of `size` that can be drawn into, kept while its size stays.
bool EnsureBitmap(BitmapPtr& bitmap, SizeU size) {
    // Returns false when the existing bitmap fits and keeps its content. True means that it was
    // replaced, so anything drawn before is gone and has to be painted again.
    if (bitmap && bitmap->pixelSize() == size)
        return false;
    bitmap = Bitmap::create(
        size, BitmapProperties{AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    return true;
}

std::uint32_t BitmapSide(double scaled, float border) {
    // Adds the border on both sides: 200.7 with a border of 4 gives 208. Content smaller than one
    // unit counts as 1, so 0.5 with the same border gives 9 and a side is never 0.
    return std::uint32_t(scaled >= 1 ? std::trunc(scaled + 2 * border)
                                     : std::trunc(2 * border + 1));
}

} // namespace

void TRObject::PaintOnScene(bool, bool) {}

bool TRObject::IsVisibleInScene() const {
    // Both ends are included, so of two objects where one starts exactly when the other ends, both
    // are visible at that moment.
    return FTimeStart <= FTimePosition && FTimePosition <= FTimeEnd && FHasPlacement && FVisibility;
}

// How far the painted object reaches beyond its placement. The border group takes precedence; a
// sketch adds half its line thickness, because a stroke is centred on its path.
float TRObject::GetDeltaBorder() {
    if (auto* border = dynamic_cast<TRBorderSource*>(GetProperty(ptBackgroundBorder)))
        return border->DeltaBorder();
    if (auto* sketch = dynamic_cast<TRStrokeSource*>(GetProperty(ptSketch)))
        return sketch->Thickness() / 2;
    return 0;
}

TRTransformedPoints TRObject::GetTransformedPoints() {
    const float delta = GetDeltaBorder();
    auto* placement = dynamic_cast<TRPlacementSource*>(GetProperty(ptPlacement));
    if (!placement)
        return {};
    TRTransformedPoints points = placement->TransformedPoints(delta);
    // The placement gives its points relative to its own position, so they are moved to scene
    // coordinates here.
    for (QPointF& p : points)
        p += placement->Position();
    return points;
}

TRHitScene TRObject::TestHitOnScene(int x, int y, const Matrix3x2* matrix) {
    // A hidden object stays clickable, so that it can be selected and shown again.
    if (FTimePosition < FTimeStart || FTimePosition > FTimeEnd)
        return hsNone;
    const float delta = GetDeltaBorder();
    auto* placement = dynamic_cast<TRPlacementSource*>(GetProperty(ptPlacement));
    if (!placement)
        return hsNone;
    // The border's extent is included, so a click on the border also hits the object.
    return placement->HitsOutline(x, y, matrix, delta) ? hsObject : hsNone;
}

bool TRObject::PaintMultiSelectOnScene() {
    DeviceContext* dc = SceneContext();
    // The project's selected object is left out even when it belongs to the multi-selection, and
    // so is an object outside its time span. False tells the caller that nothing was drawn.
    if (!dc || !FMultiSelect || FTimePosition < FTimeStart || FTimePosition > FTimeEnd ||
        !FHasPlacement || !FProject || FProject->SelectedObject == this)
        return false;
    auto* placement = dynamic_cast<TRPlacementSource*>(GetProperty(ptPlacement));
    if (!placement)
        return false;
    const float designScale =
        FProject->InterfaceOptions.DesignScale > 0 ? FProject->InterfaceOptions.DesignScale : 1.0f;
    const float delta = GetDeltaBorder() + 5 / designScale;
    const GeometryPtr outline = OutlineGeometry(*placement, delta);
    const float width = 2 / designScale;
    const Matrix3x2 saved = dc->transform();
    const QPointF at = placement->Position();
    // The outline is relative to the placement's position, so the origin is moved there on top of
    // the current transform, which is put back after drawing.
    dc->setTransform(Matrix3x2::translation(float(at.x()), float(at.y())) * saved);
    if (placement->Locked() || FInAnimation) {
        dc->drawGeometry(*outline, *SolidBrush(OutlineLocked, 1), width);
    } else {
        dc->drawGeometry(*outline, *SolidBrush(OutlineFront, 1), width);
        // The style does not depend on the object or the zoom, so it is created once and shared by
        // all objects.
        static const std::shared_ptr<StrokeStyle> dashes = DashedOutlineStyle();
        dc->drawGeometry(*outline, *SolidBrush(OutlineDashes, 1), width, dashes.get());
    }
    dc->setTransform(saved);
    return true;
}

void TRObject::PaintMouseOverRectangle(const Brush& brush, float strokeWidth) {
    DeviceContext* dc = SceneContext();
    auto* placement = dynamic_cast<TRPlacementSource*>(GetProperty(ptPlacement));
    if (!dc || !placement || (FProject && FProject->SelectedObject == this))
        return;
    // A hidden object's outline takes the timeline's zoom-source colour: it marks a place, not
    // something drawn.
    const TRTimelineControl* control = TimelineControl();
    const Brush& outline = !FVisibility && control && control->m_brush_zoomsource
                               ? *control->m_brush_zoomsource
                               : brush;
    // The outline is relative to the placement's position and no transform is set here, so the
    // caller has to have moved the origin there already.
    dc->drawGeometry(*OutlineGeometry(*placement, GetDeltaBorder() + 2), outline, strokeWidth);
}

// Prepares the bitmaps at the placement's size plus the border on each side and returns the border
// size, which is the offset of the content inside them. Without a placement the content counts as
// 100 by 100, so a border of 4 gives 108 by 108.
float TRObject::CreateBitmaps(bool mediaBitmap) {
    auto* border = dynamic_cast<TRBorderSource*>(GetProperty(ptBackgroundBorder));
    const float bs = border ? border->BorderSize() : 0.0f;
    SizeU size{std::uint32_t(std::trunc(2 * bs + 100)), std::uint32_t(std::trunc(2 * bs + 100))};
    if (auto* placement = dynamic_cast<TRPlacementSource*>(GetProperty(ptPlacement))) {
        const QRectF r = placement->BoundsRect();
        size = {BitmapSide(r.width(), bs), BitmapSide(r.height(), bs)};
    }
    const bool recreated = EnsureBitmap(FBitmap, size);
    // Without a border the extra bitmap is dropped, and UpdateBitmapBorder then has nothing to
    // draw into and returns at once.
    if (!FBitmap || bs == 0)
        FBitmapBorder.reset();
    else if (recreated || !FBitmapBorder)
        EnsureBitmap(FBitmapBorder, size);
    if (mediaBitmap)
        EnsureBitmap(FMediaBitmap, size);
    return bs;
}

// Draws the border into its bitmap. It leaves the context's target and transform changed, so the
// caller has to restore them, as CreateAndUpdateBitmapBorder does with its guard.
void TRObject::UpdateBitmapBorder(const QRectF& rect, TRPropBase* shape) {
    DeviceContext* dc = SceneContext();
    TRPropBase* group = GetProperty(ptBackgroundBorder);
    // One property group supplies the border's size, its brush and its stroke through three
    // interfaces; if one of them is missing, the bitmap is left untouched.
    auto* border = dynamic_cast<TRBorderSource*>(group);
    auto* brush = dynamic_cast<TRBrushSource*>(group);
    auto* stroke = dynamic_cast<TRStrokeSource*>(group);
    const float bs = border ? border->BorderSize() : 0.0f;
    if (!dc || !border || !brush || !stroke || !FBitmapBorder || bs == 0)
        return;
    dc->setTarget(FBitmapBorder);
    dc->beginDraw();
    // Shifts the drawing by the border size, so that the part of the border left of and above the
    // rectangle still falls inside the bitmap.
    dc->setTransform(Matrix3x2::translation(bs, bs));
    dc->clear(ColorF{0, 0, 0, 0});
    const float inflate = border->Inflate();
    const QRectF r = rect.adjusted(-inflate, -inflate, inflate, inflate);
    auto* outline = dynamic_cast<TRShapeSource*>(shape);
    // The border follows the object's shape when there is one and it is checked. Otherwise, or
    // when the shape gives no geometry, it falls back to the rectangle.
    GeometryPtr geometry = outline && shape->Checked() ? outline->GetGeometry(r, -1) : nullptr;
    if (!geometry)
        geometry = Geometry::rectangle(ToRectF(r));
    const auto style = border->GetStrokeStyle();
    // A border of a style without a brush (media library, erase background) draws nothing.
    if (const BrushPtr paint = brush->Brush(float(rect.right()), float(rect.bottom()), false))
        dc->drawGeometry(*geometry, *paint, stroke->Thickness(), style.get());
    dc->endDraw();
}

void TRObject::CreateAndUpdateBitmapBorder() {
    // Dropped before the checks, so that an object that has lost its border or placement does not
    // keep an outdated one. It also means that the bitmap is always created anew here.
    FBitmapBorder.reset();
    DeviceContext* dc = SceneContext();
    auto* border = dynamic_cast<TRBorderSource*>(GetProperty(ptBackgroundBorder));
    auto* placement = dynamic_cast<TRPlacementSource*>(GetProperty(ptPlacement));
    const float bs = border ? border->BorderSize() : 0.0f;
    if (!dc || bs == 0 || !placement)
        return;
    const QSizeF scaled = placement->BoundsRect().size();
    EnsureBitmap(FBitmapBorder, SizeU{std::uint32_t(std::trunc(scaled.width() + 2 * bs)),
                                      std::uint32_t(std::trunc(scaled.height() + 2 * bs))});
    if (!FBitmapBorder)
        return;
    const ContextStateGuard guard(*dc);
    // The rectangle starts at 0, 0 because the bitmap holds only this object; UpdateBitmapBorder
    // adds the offset for the border itself.
    UpdateBitmapBorder(QRectF(QPointF(0, 0), scaled), GetProperty(ptShape));
}

void TRObject::PaintText(const RectF& layoutRect) {
    if (ObjectTextPainter)
        ObjectTextPainter(*this, layoutRect);
}

// Starts from the unchanged image, which stays the result when no transition is running or no hook
// is installed. The progress rises from 0 to 1 for both directions, so the hook needs the type to
// tell them apart.
TRTransitionStep TRObject::ApplyTransitionInOut(const TRTransitionInput& input) {
    TRTransitionStep step;
    step.Output = input.Image;
    const auto run = [&](const TRPropTransition& group, TRPropertyType type, double elapsed) {
        if (TransitionDrawHook)
            TransitionDrawHook(group, type, float(elapsed / group.FDuration), input, step);
    };
    // The opening transition takes precedence where the two overlap in a short object. With a
    // start of 1000 and a duration of 500, position 1250 gives 250 / 500 = 0.5. The check for a
    // positive duration also keeps the division valid.
    if (FTrIn && FTrIn->Checked() && FTrIn->FDuration > 0 &&
        FTimePosition < FTimeStart + FTrIn->FDuration) {
        run(*FTrIn, ptTrIn, double(FTimePosition) - FTimeStart);
    } else if (FTrOut && FTrOut->Checked() && FTrOut->FDuration > 0 &&
               FTimePosition > FTimeEnd - FTrOut->FDuration) {
        // Counts from the moment the closing transition begins: with an end of 5000 and a duration
        // of 500, position 4750 gives 4750 - 4500 = 250, again 0.5.
        run(*FTrOut, ptTrOut, double(FTimePosition) - (double(FTimeEnd) - FTrOut->FDuration));
    }
    return step;
}

QString TRObject::GetText() const {
    // The look-up only reads the keyframes (and refreshes the interpolated cache).
    TRPropBase* group = const_cast<TRObject*>(this)->GetProperty(ptText);
    const auto* text = dynamic_cast<const TRTextSource*>(group);
    return text && group->Checked() ? text->Text() : QString();
}

QString TRObject::ExpandTimeVariables(const QString& text) const {
    // Both times are held at 0 or above, so a position outside the object's span does not show a
    // negative time.
    const std::int32_t elapsed = std::max(0, FTimePosition - FTimeStart);
    const std::int32_t remaining = std::max(0, FTimeEnd - FTimePosition);
    QString result = text;
    // The closing bracket is part of each variable, so the short "<$te>" does not match inside
    // "<$tems>" and the order of the replacements does not matter.
    result.replace(QLatin1String("<$te>"), FormatTimeMS(elapsed));
    result.replace(QLatin1String("<$tems>"), FormatTimeMillis(elapsed));
    result.replace(QLatin1String("<$teh>"), FormatTimeHMS(elapsed));
    result.replace(QLatin1String("<$tr>"), FormatTimeMS(remaining));
    result.replace(QLatin1String("<$trms>"), FormatTimeMillis(remaining));
    result.replace(QLatin1String("<$trh>"), FormatTimeHMS(remaining));
    return result;
}

namespace {

// Reads the stored position of one keyframe without easing. It returns false and leaves the output
// alone when the keyframe does not exist or has no placement.
bool KeyframePosition(const TRTransformations& keyframes, std::int64_t index, QPointF& position) {
    if (index < 0 || index >= std::int64_t(keyframes.size()))
        return false;
    const auto* placement =
        keyframes[std::size_t(index)].Properties->Get<TRPlacementSource>(ptPlacement);
    if (!placement)
        return false;
    position = placement->Position();
    return true;
}

} // namespace

bool TRObject::GetPreviousPosition(QPointF& position) const {
    // The index is widened to 64 bits before the step, so it cannot overflow. At the first
    // keyframe it becomes -1, which is reported as no position.
    return KeyframePosition(FTransformations, std::int64_t(FTransformationsIndex) - 1, position);
}

bool TRObject::GetNextPosition(QPointF& position) const {
    return KeyframePosition(FTransformations, std::int64_t(FTransformationsIndex) + 1, position);
}
