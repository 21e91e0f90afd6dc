#pragma once
// Keeps every open project's recovery copy (project.xml in its folder) close behind the user's
// edits: once the changes an undo history records come to rest for a moment, the copy is written
// again, so a crash loses at most those seconds. The copy's text is built on the UI thread in
// short pieces between events, never while a drag is in progress, and is given up when the
// project changes before it is whole, so that every copy is the project of one moment; another
// thread writes the pieces into a new file as they come and renames it over the old one, so a
// crash during the write keeps the previous copy. The UI thread never waits for that thread. A copy
// that cannot be written is tried again until it is, and the user is told once the tries keep
// failing.

#include "editor/URCopyWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TRDescriptionWriter;
class TRProject;

// The name of the editor's strip that shows the notice of copies that keep failing.
inline const QString RecoveryNoticeName = QStringLiteral("lblRecoveryNotice");

class TRRecoveryCopies : public QObject {
public:
    using TProjects = std::function<std::vector<TRProject*>()>;
    using TBusy = std::function<bool()>;
    // Given the text to show while copies keep failing, and an empty text once every copy is
    // written again.
    using TNotice = std::function<void(const QString&)>;
    // `projects` lists the open projects; while `busy` answers true (a drag, an export) the
    // copy waits another `delayMs`, which is also the wait before a failed copy is tried again;
    // `notice` is told of copies that keep failing.
    TRRecoveryCopies(TProjects projects, TBusy busy, int delayMs = DefaultDelayMs,
                     TNotice notice = {});
    ~TRRecoveryCopies() override;

    // How long the edits must rest before the copy is written.
    static constexpr int DefaultDelayMs = 2000;
    // The longest the UI thread builds a copy's text at one time.
    static constexpr int SliceMs = 5;
    // Failed tries in a row after which the user is told.
    static constexpr int FailuresBeforeNotice = 3;

    // Notes the projects' changes; a new one (re)starts the wait. Call it whenever the event loop
    // is about to wait.
    void Check();
    // Whether a copy behind its project is still to be written.
    bool Pending() const;

private:
    struct TState {
        std::uint64_t Id = 0; // tells a project apart from a later one at the same address
        std::uint64_t Seen = 0;
        std::uint64_t Written = 0;
        int Failures = 0;
        QString Error;     // why the last try failed
        bool Wait = false; // failed: tried again after the delay
    };
    // The copy whose text is being built: the piece not yet handed over, which goes into the
    // copy's new file on the writing thread, so that the copy's text is never held whole.
    struct TBuild {
        TRProject* Project = nullptr;
        std::uint64_t Id = 0;
        std::uint64_t Changes = 0;
        QByteArray Text;
        QBuffer Device{&Text};
        std::unique_ptr<TRDescriptionWriter> Writer;
        std::shared_ptr<TRCopyWriter::TCopy> Copy;
        // The text is whole: only its last piece and the renaming are still to be handed over.
        bool Whole = false;
        ~TBuild();
    };

    void Timeout();
    // Starts the copy of the next project behind its changes, when none is under way.
    void StartNext();
    // Builds the next piece of the copy's text, or gives the copy up when its project changed.
    void NextSlice();
    void Build();
    // Has the writing thread put the copy in place of the old one, with the last piece; false
    // while it cannot be handed over.
    bool Finish();
    // Gives the copy up: its new file goes, the old copy stays.
    void Abandon();
    void Written(std::uint64_t id, std::uint64_t changes, const QString& error);
    TState* StateOf(std::uint64_t id);
    void Notify();

    TProjects FProjects;
    TBusy FBusy;
    TNotice FNotice;
    QTimer FTimer;
    QTimer FSlice;
    std::map<const TRProject*, TState> FStates;
    std::uint64_t FNextId = 1;
    std::unique_ptr<TBuild> FBuild;
    std::atomic<bool> FWriting{false};
    QString FShown;
    // Last: finishes the write under way before the rest goes.
    TRCopyWriter FWriter;
};
