#pragma once
// The inspector frame of a zoom area's source: zoom, the source centre across and down in
// percent of half the canvas, and the source's rotation.

#include "properties/ui/UFramePropRows.h"

class TFramePropZoomSource : public TFramePropRows {
    Q_OBJECT
public:
    explicit TFramePropZoomSource(QWidget* parent = nullptr);

    // Shows the centre again after the source was dragged on the canvas: only the two centre
    // editors change, jumping to their values.
    void UpdateProperties(TRObject* object, TRPropBase* property);
};
