#include "core/URPropTransition.h"

#include "core/UREasing.h"
#include "core/URObject.h"
#include "core/URSettings.h"

const std::array<TRTransitionKind, 21> TransitionKinds = {{
    {"Zoom In", true, false, false},
    {"Zoom Out", false, true, false},
    {"Custom", true, true, false},
    {"Custom In", false, false, true},
    {"Custom Out", false, false, true},
    {"Circle Open", true, true, true},
    {"Circle Close", true, true, true},
    {"Rectangle Open", true, true, true},
    {"Rectangle Close", true, true, true},
    {"Reveal", true, false, true},
    {"Wipe", false, true, false},
    {"Slide", true, true, true},
    {"Flip", true, true, true},
    {"Radial Blur", true, true, true},
    {"Spin Blur", true, true, true},
    {"Pixelate", true, true, true},
    {"Dissolve", true, true, true},
    {"Genie", true, true, true},
    {"Swirl", true, true, true},
    {"Magnify", true, true, true},
    {"Fisheye Lens", true, true, true},
}};

TRPropTransition::TRPropTransition(TRPropertyType type) : TRPropBase(type) {
    FChecked = true;
    FDuration = SettingsRecord.DefaultTransitionDuration;
    // A settings record without a usable default leaves transitions off.
    if (FDuration < 100) {
        FChecked = false;
        FDuration = 500;
    }
}

void TRPropTransition::VisitFields(TRPropFields& fields) {
    fields.IntIn("TType", FType, 0, 3);
    fields.Text("Name", FName);
    fields.IntIn("Duration", FDuration, 0, MaxStoredTimeMs);
    fields.IntIn("Ease", FEase, INT32_MIN, INT32_MAX); // outside the table: Linear
    fields.FloatIn("CenterX", FCenterX, -1, 1);
    fields.FloatIn("CenterY", FCenterY, -1, 1);
    fields.FloatIn("BorderSize", FBorderSize, 0, 100);
    fields.IntIn("BorderType", FBorderType, 0, 2);
    fields.Bool("Background", FIncludeBack);
    fields.Color("Color", FColor);
    fields.IntIn("Direction", FDirection, 0, 5);
    fields.IntIn("MoveDirection", FMoveDirection, 0, 5);
    fields.FloatIn("Scale", FScale, 0, 5);
    fields.Bool("Fade", FFade);
    fields.Bool("Spin", FSpin);
}

TRPropTransitionObj::TRPropTransitionObj() : TRPropTransition(ptTransitionObj) {
    FName = QStringLiteral("Custom In");
    FUseCheckBox = false;
    FExpanded = true;
}
