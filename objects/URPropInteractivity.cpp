#include "objects/URPropInteractivity.h"

TRPropInteractivity::TRPropInteractivity() : TRPropBase(ptInteractivity) {}

void TRPropInteractivity::VisitFields(TRPropFields& fields) {
    fields.IntIn("HandCursor", FHandCursor, 0, 1);
    fields.IntIn("Event", FEvent, 0, 2);
    fields.IntIn("Action", FAction, 0, 3);
    fields.Text("URL", FURL);
    fields.IntIn("Window", FWindow, 0, 2);
    FMarker.Visit(fields);
}
