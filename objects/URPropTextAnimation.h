#pragma once
// How the letters or lines of a text enter or leave: eight kinds in three families. The custom
// kinds scale, fade, spin and move each letter (or each line); the reveal kinds show a growing or
// shrinking part of the letter; the slide kinds move the letter inside its own box.

#include "core/URPropBase.h"
#include "graphics/URTextAnimator.h"

#include <array>

// The kinds in the order the frame lists them.
inline constexpr std::array<const char*, 8> TextAnimationKinds = {
    "Custom In", "Reveal",    "Slide In",       "Custom Out",
    "Wipe",      "Slide Out", "Line Custom In", "Line Custom Out"};

class TRPropTextAnimation : public TRPropBase, public TRTextAnimator {
public:
    TRPropTextAnimation();

    QString FName = QStringLiteral("Custom In");
    std::int32_t FDuration = 500;
    std::int32_t FEase = 15;
    std::int32_t FInterval = 50;
    std::int32_t FDirection = 1;
    std::int32_t FOutline = 2;
    std::int32_t FMoveDirection = 0;
    float FScale = 1;
    bool FFade = false;
    bool FSpin = false;

    // False for the kinds that make letters leave; any other name, known or not, enters.
    bool IsTransitionIn() const;
    // The kinds that start all letters of a line together.
    bool IsLineKind() const;

    // Between two keyframes the earlier keyframe's animation holds until the next begins.
    void EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const override;
    void VisitFields(TRPropFields& fields) override;
    bool AnimationTiming(TRTextAnimationTiming& timing) const override;
    void ComputeParams(float pos, float x, float y, float width, float height, float projW,
                       float projH, TRTextAnimationFrame& frame) const override;

private:
    // The custom kinds: rotate, then scale about the anchor, then move (progress t, 1 at rest).
    void ComputeCustom(float t, float x, float y, float width, float height, float projW,
                       float projH, TRTextAnimationFrame& frame) const;
    // Reveal and Wipe: the letter cut to a part of its box growing with t.
    void ComputeReveal(float t, TRTextAnimationFrame& frame) const;
    // The slides: the letter moved by (1 - t) of its size and cut to its own box.
    void ComputeSlide(float t, TRTextAnimationFrame& frame) const;
    // The direction code as the in kinds read it: the out kinds swap left with right and up with
    // down, so a button names the direction of travel for both.
    std::int32_t InDirection(std::int32_t code) const;
};
