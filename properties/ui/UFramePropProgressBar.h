#pragma once
// The inspector frame of the project's progress bar: the bar's kind, its brush, thickness and
// opacity, switched on and off by the header's check box.

#include "properties/ui/UFramePropStroke.h"

class TFramePropProgressBar : public TFramePropStroke {
    Q_OBJECT
public:
    explicit TFramePropProgressBar(QWidget* parent = nullptr);

    void Init() override;

protected:
    void LoadOthers() override;
    void SaveOthers() override;
};
