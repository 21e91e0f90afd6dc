#pragma once
// The inspector frame of a video action: what the exported HTML player does when playback
// reaches the action's middle. The timeline colours clips by their action.

#include "properties/ui/UFramePropAction.h"

class TFramePropVideoAction : public TFramePropAction {
    Q_OBJECT
public:
    explicit TFramePropVideoAction(QWidget* parent = nullptr);

    void Init() override;

protected:
    void LoadOthers() override;
    void SaveOthers() override;
};
