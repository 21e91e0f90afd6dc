#include "objects/URPropTextPath.h"

#include "objects/URColorStops.h"

#include <cfloat>

TRPropTextPath::TRPropTextPath() : TRPropBase(ptTextPath, false, true, false) {}

void TRPropTextPath::VisitFields(TRPropFields& fields) {
    // Taken as read: the text routine bounds what it lays out (a kind outside the table runs
    // on a line).
    fields.FloatIn("Offset", FOffset, -FLT_MAX, FLT_MAX);
    fields.IntIn("PathType", FPathType, INT32_MIN, INT32_MAX);
    fields.FloatIn("Adjust", FAdjust, -FLT_MAX, FLT_MAX);
    fields.FloatIn("MLeft", FMLeft, -FLT_MAX, FLT_MAX);
    fields.FloatIn("MTop", FMTop, -FLT_MAX, FLT_MAX);
    fields.FloatIn("MRight", FMRight, -FLT_MAX, FLT_MAX);
    fields.FloatIn("MBottom", FMBottom, -FLT_MAX, FLT_MAX);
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
