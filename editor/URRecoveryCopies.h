#pragma once
// Keeps every open project's recovery copy (project.xml in its folder) close behind the user's
// edits: once the changes an undo history records come to rest for a moment, the copy is written
// again, so a crash loses at most those seconds. The copy is written on the UI thread between
// events, never while a drag is in progress, and always as a new file renamed over the old one
// (TRProject::AutoSave), so a crash during the write keeps the previous copy.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class TRProject;

class TRRecoveryCopies : public QObject {
public:
    using TProjects = std::function<std::vector<TRProject*>()>;
    using TBusy = std::function<bool()>;
    // `projects` lists the open projects; while `busy` answers true (a drag, an export) the
    // copy waits another `delayMs`.
    TRRecoveryCopies(TProjects projects, TBusy busy, int delayMs = DefaultDelayMs);

    // How long the edits must rest before the copy is written.
    static constexpr int DefaultDelayMs = 2000;

    // Notes the projects' changes; a new one (re)starts the wait. Call it whenever the event loop
    // is about to wait.
    void Check();
    // Writes now every copy behind its project; false when one could not be written.
    bool WritePending();
    bool Pending() const { return FTimer.isActive(); }

private:
    void Timeout();

    struct TState {
        std::uint64_t Seen = 0;
        std::uint64_t Written = 0;
    };
    TProjects FProjects;
    TBusy FBusy;
    QTimer FTimer;
    std::map<const TRProject*, TState> FStates;
};
