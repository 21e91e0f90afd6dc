#include "objects/URPropClosedCaptioning.h"

TRPropClosedCaptioning::TRPropClosedCaptioning()
    : TRPropBase(ptClosedCaptioning, true, true, false) {}

void TRPropClosedCaptioning::VisitFields(TRPropFields& fields) {
    fields.Text("FontName", FFontName);
    fields.Color("FontColor", FFontColor);
    fields.FloatIn("FontSize", FFontSize, MinFontSize, MaxFontSize);
    fields.Color("OutlineColor", FOutlineColor);
    fields.FloatIn("OutlineSize", FOutlineSize, 0, MaxOutlineSize);
    fields.Color("BackColor", FBackColor);
    fields.FloatIn("BackOpacity", FBackOpacity, 0, MaxOpacity);
    fields.Color("WindowColor", FWindowColor);
    fields.FloatIn("WindowOpacity", FWindowOpacity, 0, MaxOpacity);
    fields.Enum("AlignmentH", FAlignmentH, std::uint8_t{255});
}
