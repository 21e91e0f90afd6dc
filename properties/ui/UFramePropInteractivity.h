#pragma once
// The inspector frame of an object's click area ("Interactivity"): the mouse event, the
// pointer over the area and what the click does.

#include "properties/ui/UFramePropAction.h"

class TFramePropInteractivity : public TFramePropAction {
    Q_OBJECT
public:
    explicit TFramePropInteractivity(QWidget* parent = nullptr);

    QComboBox* EventCombo() const { return FEvent; }
    QComboBox* CursorCombo() const { return FCursor; }

protected:
    void LoadOthers() override;
    void SaveOthers() override;

private:
    QComboBox* FEvent;
    QComboBox* FCursor;
};
