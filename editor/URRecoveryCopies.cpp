#include "editor/URRecoveryCopies.h"

#include "core/URDescriptionWriter.h"
#include "core/URProject.h"
#include "core/URTempFolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace {

// The reason as a clause inside the sentence, whatever stop the text it comes from ends with.
QString ReasonClause(QString reason) {
    while (reason.endsWith('.'))
        reason.chop(1);
    return reason;
}

// What the user can do about a copy that keeps failing: a project with a folder saves its
// description into that same folder, so a save fails as the copy does until the folder is
// usable again; a project without one makes a new folder when it is saved.
QString FailedCopyNotice(const TRProject& project, const QString& error) {
    const QString failed = QStringLiteral(
        "The recovery copy of \"%1\" could not be written (%2); Tavrin keeps trying. ");
    if (project.TempFolder.isEmpty())
        return (failed +
                QStringLiteral("Save the project to give it a folder and keep the latest changes."))
            .arg(project.ObjectName(), ReasonClause(error));
    return (failed + QStringLiteral("The project cannot be saved either until its temporary folder "
                                    "%3 is back in place and writable."))
        .arg(project.ObjectName(), ReasonClause(error),
             QDir::toNativeSeparators(QDir::cleanPath(project.TempFolder)));
}

} // namespace

TRRecoveryCopies::TBuild::~TBuild() = default;

TRRecoveryCopies::TRRecoveryCopies(TProjects projects, TBusy busy, int delayMs, TNotice notice)
    : FProjects(std::move(projects)), FBusy(std::move(busy)), FNotice(std::move(notice)) {
    FTimer.setSingleShot(true);
    FTimer.setInterval(delayMs);
    connect(&FTimer, &QTimer::timeout, this, &TRRecoveryCopies::Timeout);
    FSlice.setSingleShot(true);
    FSlice.setInterval(0);
    connect(&FSlice, &QTimer::timeout, this, &TRRecoveryCopies::NextSlice);
}

TRRecoveryCopies::~TRRecoveryCopies() {
    if (FBuild)
        Abandon();
}

void TRRecoveryCopies::Check() {
    std::map<const TRProject*, TState> states;
    bool changed = false;
    for (TRProject* project : FProjects()) {
        const std::uint64_t changes = project->History().Changes();
        const auto known = FStates.find(project);
        // What a project holds when it comes is already in its folder (opened, recovered or
        // written by its first activation).
        TState state =
            known == FStates.end() ? TState{FNextId++, changes, changes} : std::move(known->second);
        if (state.Seen != changes) {
            state.Seen = changes;
            changed = true;
        }
        states.emplace(project, std::move(state));
    }
    const bool closed = FStates.size() != states.size();
    FStates = std::move(states);
    if (changed)
        FTimer.start();
    if (closed)
        Notify();
}

bool TRRecoveryCopies::Pending() const {
    return FTimer.isActive() || FBuild || FWriting;
}

void TRRecoveryCopies::Timeout() {
    if (FBusy && FBusy()) {
        FTimer.start();
        return;
    }
    for (auto& [project, state] : FStates)
        state.Wait = false;
    StartNext();
}

void TRRecoveryCopies::StartNext() {
    if (FBuild || FWriting)
        return;
    for (TRProject* project : FProjects()) {
        const auto state = FStates.find(project);
        if (state == FStates.end() || state->second.Written == state->second.Seen ||
            state->second.Wait)
            continue;
        FBuild = std::make_unique<TBuild>();
        FBuild->Project = project;
        FBuild->Id = state->second.Id;
        FBuild->Changes = project->History().Changes();
        FBuild->Device.open(QIODevice::WriteOnly);
        FBuild->Writer = std::make_unique<TRDescriptionWriter>(*project, FBuild->Device);
        const QString folder = project->TempFolder;
        // Into the very folder the project holds, as its saves, whatever stands at its name.
        FBuild->Copy =
            FWriter.Begin(folder.isEmpty() ? QString() : folder + TRDescriptionWriter::FileName(),
                          HeldTempFolderIdentity(folder));
        // The wait before asked whether the editor is busy: the first piece goes at once.
        Build();
        return;
    }
}

void TRRecoveryCopies::NextSlice() {
    const std::vector<TRProject*> open = FProjects();
    const bool gone = std::find(open.begin(), open.end(), FBuild->Project) == open.end() ||
                      FStates.find(FBuild->Project) == FStates.end() ||
                      FStates[FBuild->Project].Id != FBuild->Id;
    if (gone) {
        Abandon();
        StartNext();
        return;
    }
    // A whole text is the project of its moment whatever came since.
    if (FBuild->Whole) {
        Build();
        return;
    }
    // A change or a drag since the copy began: the text would mix two moments. The change
    // has restarted the wait; a drag waits its own.
    if ((FBusy && FBusy()) || FBuild->Project->History().Changes() != FBuild->Changes) {
        Abandon();
        if (!FTimer.isActive())
            FTimer.start();
        return;
    }
    Build();
}

void TRRecoveryCopies::Build() {
    if (!FBuild->Whole)
        FBuild->Whole = FBuild->Writer->Continue(QDeadlineTimer(SliceMs));
    if (FBuild->Whole && Finish())
        return;
    // A piece the writing thread cannot take yet goes with the next.
    if (!FBuild->Whole && FWriter.Hand(FBuild->Copy, FBuild->Text))
        FBuild->Device.seek(0);
    FSlice.start();
}

bool TRRecoveryCopies::Finish() {
    const auto done = [this, id = FBuild->Id, changes = FBuild->Changes](const QString& error) {
        if (error.isEmpty())
            FWriting = false;
        QMetaObject::invokeMethod(
            this, [this, id, changes, error] { Written(id, changes, error); },
            Qt::QueuedConnection);
    };
    FWriting = true;
    if (!FWriter.Hand(FBuild->Copy, FBuild->Text, done)) {
        FWriting = false;
        return false;
    }
    FBuild.reset();
    return true;
}

void TRRecoveryCopies::Abandon() {
    FWriter.Abandon(FBuild->Copy);
    FBuild.reset();
}

TRRecoveryCopies::TState* TRRecoveryCopies::StateOf(std::uint64_t id) {
    const auto found = std::find_if(FStates.begin(), FStates.end(),
                                    [id](const auto& entry) { return entry.second.Id == id; });
    return found == FStates.end() ? nullptr : &found->second;
}

void TRRecoveryCopies::Written(std::uint64_t id, std::uint64_t changes, const QString& error) {
    if (TState* state = StateOf(id)) {
        if (error.isEmpty()) {
            // The copy may hold changes the last Check did not see yet.
            state->Seen = std::max(state->Seen, changes);
            state->Written = changes;
            state->Failures = 0;
        } else {
            ++state->Failures;
            state->Error = error;
            state->Wait = true;
            FTimer.start();
        }
    }
    FWriting = false;
    Notify();
    StartNext();
}

void TRRecoveryCopies::Notify() {
    QStringList failing;
    for (const auto& [project, state] : FStates)
        if (state.Failures >= FailuresBeforeNotice)
            failing += FailedCopyNotice(*project, state.Error);
    const QString text = failing.join(' ');
    if (text == FShown)
        return;
    FShown = text;
    if (FNotice)
        FNotice(text);
}
