#pragma once
// A progress form whose user cancelled before the work began: every poll sees the cancel.

#include "core/URFormHooks.h"

class CancelingProgress final : public TRProgressReporter {
public:
    void SetProgress(int) override {}
    bool IsCanceled() const override { return true; }
};
