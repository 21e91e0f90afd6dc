#include "objects/URPropTextPath.h"

#include "objects/URColorStops.h"

TRPropTextPath::TRPropTextPath() : TRPropBase(ptTextPath, false, true, false) {}

void TRPropTextPath::VisitFields(TRPropFields& fields) {
    fields.FloatIn("Offset", FOffset, -1, 1);
    fields.IntIn("PathType", FPathType, 0, 5);
    fields.FloatIn("Adjust", FAdjust, -0.5f, 0.5f);
    fields.FloatIn("MLeft", FMLeft, -200, 200);
    fields.FloatIn("MTop", FMTop, -200, 200);
    fields.FloatIn("MRight", FMRight, -200, 200);
    fields.FloatIn("MBottom", FMBottom, -200, 200);
}

void TRPropTextPath::EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const {
    const auto* target = dynamic_cast<const TRPropTextPath*>(to);
    auto* result = dynamic_cast<TRPropTextPath*>(destination);
    if (!target || !result)
        return;
    result->FPathType = FPathType;
    result->FOffset = EaseFloat(FOffset, target->FOffset, pos);
    result->FAdjust = EaseFloat(FAdjust, target->FAdjust, pos);
    result->FMLeft = EaseFloat(FMLeft, target->FMLeft, pos);
    result->FMTop = EaseFloat(FMTop, target->FMTop, pos);
    result->FMRight = EaseFloat(FMRight, target->FMRight, pos);
    result->FMBottom = EaseFloat(FMBottom, target->FMBottom, pos);
}
