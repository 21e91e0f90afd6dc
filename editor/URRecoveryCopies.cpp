#include "editor/URRecoveryCopies.h"

#include "core/URDescriptionWriter.h"
#include "core/URProject.h"

#include <QDeadlineTimer>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <utility>

// Used on the writing thread only, but for the flag the UI thread sets.
struct TRRecoveryCopies::TFile {
    std::unique_ptr<QSaveFile> File;
    QString Error;
    std::atomic<bool> Abandoned{false};
};

TRRecoveryCopies::TBuild::~TBuild() = default;

TRRecoveryCopies::TRRecoveryCopies(TProjects projects, TBusy busy, int delayMs, TNotice notice)
    : FProjects(std::move(projects)), FBusy(std::move(busy)), FNotice(std::move(notice)) {
    FTimer.setSingleShot(true);
    FTimer.setInterval(delayMs);
    connect(&FTimer, &QTimer::timeout, this, &TRRecoveryCopies::Timeout);
    FSlice.setSingleShot(true);
    FSlice.setInterval(0);
    connect(&FSlice, &QTimer::timeout, this, &TRRecoveryCopies::NextSlice);
    // One copy is written at a time, in the order the UI thread built them.
    FWriter.setMaxThreadCount(1);
}

TRRecoveryCopies::~TRRecoveryCopies() {
    if (FBuild)
        Abandon();
    FWriter.waitForDone();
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
        FBuild->File = std::make_shared<TFile>();
        const QString folder = project->TempFolder;
        FWriter.start([file = FBuild->File, folder] {
            if (folder.isEmpty()) {
                file->Error = QStringLiteral("the project has no folder");
                return;
            }
            file->File = std::make_unique<QSaveFile>(folder + TRDescriptionWriter::FileName());
            if (!file->File->open(QIODevice::WriteOnly))
                file->Error = file->File->errorString();
        });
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
    const bool whole = FBuild->Writer->Continue(QDeadlineTimer(SliceMs));
    Hand();
    if (whole)
        Finish();
    else
        FSlice.start();
}

void TRRecoveryCopies::Hand() {
    const QByteArray piece = std::exchange(FBuild->Text, {});
    FBuild->Device.seek(0);
    FWriter.start([file = FBuild->File, piece] {
        if (file->Error.isEmpty() && !file->Abandoned && file->File->write(piece) != piece.size())
            file->Error = file->File->errorString();
    });
}

void TRRecoveryCopies::Finish() {
    FWriting = true;
    const std::unique_ptr<TBuild> build = std::move(FBuild);
    FWriter.start([this, file = build->File, id = build->Id, changes = build->Changes] {
        if (file->Error.isEmpty() && !file->File->commit())
            file->Error = file->File->errorString();
        file->File.reset();
        const QString error = file->Error;
        if (error.isEmpty())
            FWriting = false;
        QMetaObject::invokeMethod(
            this, [this, id, changes, error] { Written(id, changes, error); },
            Qt::QueuedConnection);
    });
}

void TRRecoveryCopies::Abandon() {
    FBuild->File->Abandoned = true;
    FWriter.start([file = FBuild->File] { file->File.reset(); });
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
            failing += QStringLiteral("The recovery copy of \"%1\" could not be written (%2).")
                           .arg(project->ObjectName(), state.Error);
    QString text;
    if (!failing.isEmpty())
        text = failing.join(' ') + QStringLiteral(" Tavrin keeps trying; save the project to be "
                                                  "sure the latest changes are kept.");
    if (text == FShown)
        return;
    FShown = text;
    if (FNotice)
        FNotice(text);
}
