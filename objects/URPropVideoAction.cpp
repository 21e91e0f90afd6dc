#include "objects/URPropVideoAction.h"

TRPropVideoAction::TRPropVideoAction() : TRPropBase(ptVideoAction, false, true, true) {}

void TRPropVideoAction::VisitFields(TRPropFields& fields) {
    fields.IntIn("Action", FAction, 0, 3);
    fields.Text("URL", FURL);
    fields.IntIn("Window", FWindow, 0, 2);
    FMarker.Visit(fields);
}
