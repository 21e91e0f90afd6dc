/*
 * Brings a sound file into the project's folder, opens it through the clip's audio track and sets
 * the clip's times from its duration. The loading methods differ in how the file arrives (copied,
 * renamed, moved or already there), but each stores the name in FMediaName and then calls
 * OpenMedia, which reads that name. Times are set only after a successful open, because the
 * duration comes from the open reader. UpdateMedia also undoes its steps when the new sound does
 * not open.
 */
#include "objects/kinds/URAudio.h"

#include "core/URFormHooks.h"
#include "core/URProject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URPropTransition.h"
#include "core/URTempFolders.h"
#include "media/UAudioReader.h"
#include "objects/URPropAudio.h"
#include "objects/kinds/URMediaHooks.h"
#include "platform/system/OpenFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

using platform::system::OpenFolder;

namespace {

// Compares the folders that contain the two files, not the files. The comparison is by path text
// and does not resolve symbolic links, so one folder reached by two routes counts as two.
bool SameFolder(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absolutePath()) ==
           QDir::cleanPath(QFileInfo(b).absolutePath());
}

// Why a new speech could not be moved from one folder into the other (`error`: the move's
// errno).
QString MoveFailure(const OpenFolder& from, const OpenFolder& into, int error) {
    // The folders are tested before the error number, which says something about the move only
    // when both of them were open.
    if (!into.isOpen())
        return QStringLiteral("it is gone or no longer the project's own");
    if (!from.isOpen())
        return QStringLiteral("the speech's folder cannot be opened");
    return QString::fromLocal8Bit(std::strerror(error));
}

// The editor's own words for a speech it could not make, then what went wrong.
void ShowSpeechNotTaken(const QString& why) {
    ShowMediaError(QStringLiteral("The speech could not be made.\r") + why);
}

} // namespace

bool ReadableSound(const QString& path) {
    TAudioReader reader;
    return reader.OpenFile(path, 0, 0, FirstAudioStream) && reader.SetFormat(44100, 2, 16);
}

// Labels and patterns alternate, separated by "|". The first entry repeats the patterns of all the
// others, so a new extension belongs in its own entry and in both halves of the first.
QString AudioFileFilter() {
    return QStringLiteral(
        "All "
        "(*.wav;*.mp3;*.avi;*.asf;*.wma;*.wmv;*.m4a;*.m4v;*.mov;*.mp4;*.3g2;*.3gp;*.3gp2;*.3gpp;*."
        "mkv;*.webm)|*.wav;*.mp3;*.avi;*.asf;*.wma;*.wmv;*.m4a;*.m4v;*.mov;*.mp4;*.3g2;*.3gp;*."
        "3gp2;*.3gpp;*.mkv;*.webm|Wave File (*.wav)|*.wav|MP3 File (*.mp3)|*.mp3|AVI File "
        "(*.avi)|*.avi|Advanced Streaming Format (*.asf;*.wma;*.wmv)|*.asf;*.wma;*.wmv|MPEG-4 "
        "(*.m4a;*.m4v;*.mov;*.mp4)|*.m4a;*.m4v;*.mov;*.mp4|3GP "
        "(*.3g2;*.3gp;*.3gp2;*.3gpp)|*.3g2;*.3gp;*.3gp2;*.3gpp|Matroska Media Container "
        "(*.mkv)|*.mkv|WebM Media Container (*.webm)|*.webm");
}

// The track gets a function that looks up the volume group when called, not a pointer fetched
// while the clip is still being built.
TRAudio::TRAudio(TRProject* project, TRObjectType type)
    : TRObject(project, type), FAudioTrack(*this, [this] { return Get<TRPropAudio>(ptAudio); }) {
    FObjectName = QStringLiteral("Audio ") + QString::number(FObjectId);
    FMediaName.clear();
    FTrIn->SetChecked(false);
    FTrOut->SetChecked(false);
    SetFlags(false, true, false, FCanSplit);
}

TRAudio::~TRAudio() {
    CloseAndFreeMedia();
}

// The old sound is closed before anything is checked, so a False result leaves the clip with no
// sound open. Callers that want the earlier sound back must restore FMediaName and call this
// again, as UpdateMedia does.
bool TRAudio::OpenMedia() {
    CloseAndFreeMedia();
    if (!FProject || FProject->TempFolder.isEmpty() || FMediaName.isEmpty())
        return false;
    // The two parts are simply joined, so TempFolder has to end with a separator.
    const QString path = FProject->TempFolder + FMediaName;
    if (!QFileInfo(path).isFile())
        return false;
    // An exception while opening is turned into False, so callers have a single kind of failure to
    // handle.
    try {
        return FAudioTrack.Open(path);
    } catch (...) {
        CloseAndFreeMedia();
        return false;
    }
}

void TRAudio::SpanWholeMedia() {
    if (!FAudioTrack.Reader())
        return;
    const std::int32_t duration = HoldStartFor(FAudioTrack.Reader()->Duration());
    // The sum is made in 64 bits: a start of 2000000000 plus 200000000 would overflow 32 bits
    // before HeldStoredTime could deal with it.
    FTimeEnd = HeldStoredTime(std::int64_t(FTimeStart) + duration);
    FMediaStart = 0;
    FMediaEnd = duration;
}

// Works in three stages: move the file in, open it, then set the times. A failure in either of the
// first two returns before a time is touched.
bool TRAudio::UpdateMedia(const QString& fileName) {
    if (fileName.trimmed().isEmpty() || !FProject || FProject->TempFolder.isEmpty())
        return false;
    const QString previous = FMediaName;
    QByteArray given;
    const OpenFolder from = OpenFolder::holding(fileName, given);
    const OpenFolder into = OpenTempFolder(FProject->TempFolder);
    const QString name = ProjectMediaName(FObjectId, QFileInfo(fileName).fileName());
    if (!from.moveEntry(given, into, QFile::encodeName(name))) {
        // Saved at once, because the calls that build the message could overwrite errno.
        const int error = errno;
        ShowSpeechNotTaken(
            QStringLiteral("Cannot move %1 into the project's folder (%2).")
                .arg(QFileInfo(fileName).fileName(), MoveFailure(from, into, error)));
        return false;
    }
    FMediaName = name;
    if (!OpenMedia() || !FAudioTrack.Reader()) {
        // Undoes the steps in turn: the file goes back under its given name, then the clip's
        // former name is restored and its sound reopened.
        into.moveEntry(QFile::encodeName(name), from, given);
        FMediaName = previous;
        OpenMedia();
        ShowSpeechNotTaken(QStringLiteral("Cannot open ") + QFileInfo(fileName).fileName() +
                           QStringLiteral(" file."));
        return false;
    }
    // The two lengths differ on purpose. The media end stays in the sound's own time, while the
    // timeline length is scaled by the speed: if 10000 scales to 5000, the clip lasts 5000 and
    // FMediaEnd is 10000.
    const std::int32_t duration = HeldStoredTime(FAudioTrack.Reader()->Duration());
    const std::int32_t length = HoldStartFor(FMediaSpeed->ScaleDuration(duration));
    FTimeEnd = HeldStoredTime(std::int64_t(FTimeStart) + length);
    FMediaEnd = duration;
    FProject->UpdateTimeEnd();
    return true;
}

bool TRAudio::LoadMedia(const QString& fileName, std::int32_t&, std::int32_t&, const QString&) {
    if (fileName.isEmpty()) {
        const QString chosen = ChooseMediaFile(AudioFileFilter());
        // An empty choice returns False with no message, since nothing was picked.
        return !chosen.isEmpty() && LoadChosenFile(chosen);
    }
    if (!FProject || FProject->TempFolder.isEmpty())
        return false;
    const QString mediaName =
        ProjectMediaName(FObjectId, FilterFileNameChars(QFileInfo(fileName).fileName()));
    const QString target = FProject->TempFolder + mediaName;
    if (SameFolder(fileName, target)) {
        // A recorded track stays where and as it is unless it can be opened and its new name
        // is noted as a take's.
        if (!ReadableSound(fileName) || !NoteTakenTrackNames(FProject->TempFolder, {mediaName}))
            return false;
        // Renaming comes last, after the file has proved readable and the name has been noted, so
        // a failure in those steps leaves the recording under its old name.
        if (!OpenTempFolder(FProject->TempFolder)
                 .renameEntry(QFile::encodeName(QFileInfo(fileName).fileName()),
                              QFile::encodeName(mediaName)))
            return false;
    } else if (!CopyIntoTempFolder(fileName, FProject->TempFolder, mediaName)) {
        return false;
    }
    // Set only once the file lies in the folder, so a failed copy or rename leaves the clip's
    // former name in place.
    FMediaName = mediaName;
    const bool result = OpenMedia();
    if (result)
        SpanWholeMedia();
    return result;
}

bool TRAudio::LoadChosenFile(const QString& fileName) {
    TRWaitingReporter* waiting = InstalledWaiting();
    if (waiting)
        waiting->Show();
    // Failures up to the Close call are collected in this flag instead of returning early, so a
    // waiting window that was shown is also closed, and closed before the error message appears.
    bool result = false;
    if (FProject && !FProject->TempFolder.isEmpty()) {
        FMediaName =
            ProjectMediaName(FObjectId, FilterFileNameChars(QFileInfo(fileName).fileName()));
        result = CopyIntoTempFolder(fileName, FProject->TempFolder, FMediaName) && OpenMedia();
        if (result && EnsurePropertiesPageHook)
            EnsurePropertiesPageHook(FObjectType);
    }
    if (waiting)
        waiting->Close();
    if (result)
        SpanWholeMedia();
    else
        ShowMediaError(QStringLiteral("Cannot open ") + QFileInfo(fileName).fileName() +
                       QStringLiteral(" file."));
    return result;
}

bool TRAudio::LoadMediaEx(const QString& fileName) {
    if (fileName.isEmpty())
        return false;
    // Any folder in the argument is dropped: "x/a.wav" opens "a.wav" from the project's folder.
    FMediaName = QFileInfo(fileName).fileName();
    const bool result = OpenMedia();
    if (result)
        SpanWholeMedia();
    return result;
}
