/*
 * Builds the zoom source page from a table of editors, each tied to a field of the group. Apart
 * from that, UpdateProperties refreshes just the two centre editors, for a source moved outside
 * the inspector.
 */
#include "properties/ui/UFramePropZoomSource.h"

#include "core/ui/URGPEditEx.h"
#include "objects/URPropZoomSource.h"

namespace {

// Must stay above SourceRows, which copies it: objects in one source file are initialised in the
// order they are defined.
const QList<int> CenterSnaps = {-100, -50, -30, -20, -10, 0, 10, 20, 30, 50, 100};

const TREditorRow SourceRows[] = {
    {"edZoom",
     "Zoom",
     100,
     500,
     "%",
     200,
     5,
     {100, 125, 150, 200, 300, 400, 500},
     100,
     FieldOf<TRPropZoomSource, &TRPropZoomSource::FZoom>},
    {"edZoomCenterX", "Center X", -100, 100, "%", 0, 10, CenterSnaps, 100,
     FieldOf<TRPropZoomSource, &TRPropZoomSource::FCenterX>},
    {"edZoomCenterY", "Center Y", -100, 100, "%", 0, 10, CenterSnaps, 100,
     FieldOf<TRPropZoomSource, &TRPropZoomSource::FCenterY>},
    {"edRotation",
     "Rotation",
     -180,
     180,
     "º",
     0,
     5,
     {-180, -135, -90, -45, 0, 45, 90, 135, 180},
     1,
     FieldOf<TRPropZoomSource, &TRPropZoomSource::FRotation>},
};

} // namespace

TFramePropZoomSource::TFramePropZoomSource(QWidget* parent)
    : TFramePropRows(undoZoomSource, "TFramePropZoomSource", "panelZoomSource", "Source", parent) {
    for (const TREditorRow& row : SourceRows)
        AddEditor(row);
}

void TFramePropZoomSource::UpdateProperties(TRObject* object, TRPropBase* property) {
    // A null property or one of another type ends the call before the frame's current object and
    // property are replaced.
    const auto* source = dynamic_cast<TRPropZoomSource*>(property);
    if (!object || !source)
        return;
    FObject = object;
    FProperty = property;
    // The earlier flag is kept and put back at the end, so a call made during a load does not end
    // that load's state.
    const bool loading = SetLoading(true);
    const std::pair<const char*, float> centres[] = {{"edZoomCenterX", source->FCenterX},
                                                     {"edZoomCenterY", source->FCenterY}};
    for (const auto& [name, value] : centres) {
        // The names must match those in SourceRows.
        TRGPEditEx* editor = Editor(name);
        editor->SetAnimate(false);
        // Centres are stored as fractions, so 0.25 shows as 25.
        editor->SetValue(double(value) * 100);
        editor->SetAnimate(true);
    }
    SetLoading(loading);
}
