#include "objects/URPropKeystroke.h"

TRPropKeystroke::TRPropKeystroke() : TRPropBase(ptKeystroke, false, true, true) {}

void TRPropKeystroke::EaseTo(float /*pos*/, const TRPropBase* to, TRPropBase* destination) const {
    auto* result = dynamic_cast<TRPropKeystroke*>(destination);
    if (to && result)
        result->FStyle = FStyle;
}

void TRPropKeystroke::VisitFields(TRPropFields& fields) {
    // Pasting a badge's look onto another keystroke keeps the keys it shows.
    if (!fields.Pasting()) {
        auto modifiers = static_cast<std::int32_t>(FKeys.fsModifiers);
        auto key = static_cast<std::int32_t>(FKeys.vk);
        fields.IntIn("KeysM", modifiers, 0, 15);
        fields.IntIn("KeysK", key, 0, 255);
        FKeys.fsModifiers = static_cast<std::uint32_t>(modifiers);
        FKeys.vk = static_cast<std::uint32_t>(key);
    }
    fields.Text("Style", FStyle);
    fields.Bool("SoundEffect", FSoundEffect);
    fields.FloatIn("SoundVolume", FSoundVolume, 0, 200);
}
