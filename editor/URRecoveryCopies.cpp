#include "editor/URRecoveryCopies.h"

#include "core/URProject.h"

TRRecoveryCopies::TRRecoveryCopies(TProjects projects, TBusy busy, int delayMs)
    : FProjects(std::move(projects)), FBusy(std::move(busy)) {
    FTimer.setSingleShot(true);
    FTimer.setInterval(delayMs);
    connect(&FTimer, &QTimer::timeout, this, &TRRecoveryCopies::Timeout);
}

void TRRecoveryCopies::Check() {
    std::map<const TRProject*, TState> states;
    bool changed = false;
    for (TRProject* project : FProjects()) {
        const std::uint64_t changes = project->History().Changes();
        const auto known = FStates.find(project);
        // What a project holds when it comes is already in its folder (opened, recovered or
        // written by its first activation).
        TState state = known == FStates.end() ? TState{changes, changes} : known->second;
        if (state.Seen != changes) {
            state.Seen = changes;
            changed = true;
        }
        states.emplace(project, state);
    }
    FStates = std::move(states);
    if (changed)
        FTimer.start();
}

bool TRRecoveryCopies::WritePending() {
    bool written = true;
    for (TRProject* project : FProjects()) {
        const auto state = FStates.find(project);
        if (state == FStates.end() || state->second.Written == state->second.Seen)
            continue;
        if (project->AutoSave())
            state->second.Written = state->second.Seen;
        else
            written = false;
    }
    return written;
}

void TRRecoveryCopies::Timeout() {
    if (FBusy && FBusy()) {
        FTimer.start();
        return;
    }
    WritePending();
}
