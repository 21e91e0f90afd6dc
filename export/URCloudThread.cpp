/*
 * Runs cloud commands one at a time on a worker thread and reports the results as posted messages.
 * Post puts a command in a queue guarded by a mutex, run takes it out, and Execute calls the
 * selected client. The client's callbacks run back into this object, which turns them into
 * notifications for the parent. A connection error sets a flag that is not cleared again and
 * silences PostToParent from then on. The client makers are a separate, program-wide setting with
 * its own mutex.
 */
#include "export/URCloudThread.h"

#include "platform/system/Clock.h"

#include <cmath>
#include <exception>
#include <new>

namespace {

std::mutex makersMutex;
TRCloudClientMakers installedMakers;

std::unique_ptr<TRCloudStorage>
make(const std::function<std::unique_ptr<TRCloudStorage>()>& maker) {
    return maker ? maker() : nullptr;
}

// The whole seconds an upload still needs at the rate so far: none in its first 4 s.
std::int64_t secondsRemaining(qint64 position, qint64 total, std::uint32_t elapsedMs) {
    // The position test also prevents a division by zero below.
    if (elapsedMs <= 4000 || position == 0)
        return 0;
    const double elapsed = elapsedMs;
    // Total time is estimated in proportion to the bytes sent: 25 of 100 bytes after 10000 ms
    // gives 40000 ms in all, less the 10000 already spent, so 30 s.
    return std::llround((double(total) * elapsed / double(position) - elapsed) / 1000.0);
}

} // namespace

void SetCloudClientMakers(const TRCloudClientMakers& makers) {
    std::lock_guard lock(makersMutex);
    installedMakers = makers;
}

TRCloudClientMakers CloudClientMakers() {
    std::lock_guard lock(makersMutex);
    return installedMakers;
}

// The clients are made and given their callbacks before start(), so the thread finds them
// complete. Since finished leads to deleteLater, the object must be created with new, and a
// pointer kept after the thread has ended may dangle.
TRCloudThread::TRCloudThread(QObject* parent, const TRCloudClientMakers& makers,
                             TickCount tickCount)
    : FGoogleTTS(make(makers.textToSpeech)), FYoutube(make(makers.youtube)),
      FGoogleDrive(make(makers.googleDrive)), FParentHandle(parent),
      FTickCount(tickCount ? std::move(tickCount) : TickCount(platform::system::tickCount)) {
    Configure(FGoogleTTS.get(), "GoogleTTS");
    Configure(FYoutube.get(), "Youtube");
    Configure(FGoogleDrive.get(), "GoogleDrive");
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

TRCloudThread::~TRCloudThread() {
    // The members must outlive run(), so this blocks until it returns. An idle worker returns only
    // after Terminate or CT_QUIT, so one of them has to come before deletion.
    wait();
}

void TRCloudThread::Configure(TRCloudStorage* client, const QString& section) {
    // A missing maker leaves its client null, which is allowed.
    if (!client)
        return;
    client->App() = TRCloudApp{};
    client->SetLogging(false);
    client->PersistTokens() = {TPersistLocation::plRegistry, section, "Software\\Tavrin"};
    client->OnReceivedAccessToken = [this](TRCloudBase*) { StorageTokenReceived(); };
    client->OnUploadProgress = [this](TRCloudBase*, const QString&, qint64 position, qint64 total,
                                      bool& userCancel) {
        StorageUploadProgress(position, total, userCancel);
    };
    client->OnConnectionError = [this](TRCloudBase*, const QString&) { StorageConnectionError(); };
    client->OnCommandGet = [this](TRCloudBase*) { PostToParent(CN_AUTHCODE); };
}

void TRCloudThread::SetStorageType(int type) {
    // Selecting a client that was not made stores null, and run() then drops commands without an
    // answer.
    FStorageType = type;
    if (type == StorageGoogleDrive)
        FStorage = FGoogleDrive.get();
    else if (type == StorageTextToSpeech)
        FStorage = FGoogleTTS.get();
    else if (type == StorageYoutube)
        FStorage = FYoutube.get();
}

void TRCloudThread::Post(int command, std::int64_t wParam, std::int64_t lParam) {
    Queue({command, wParam, lParam, nullptr});
}

void TRCloudThread::PostRefreshDrive(QObject* receiver) {
    Queue({CT_REFRESHDRIVE, 0, 0, receiver});
}

void TRCloudThread::Terminate() {
    requestInterruption();
    FQueueReady.notify_all();
}

void TRCloudThread::Queue(Command command) {
    {
        std::lock_guard lock(FQueueMutex);
        FQueue.push_back(std::move(command));
    }
    FQueueReady.notify_all();
}

TRCloudThread::Command TRCloudThread::Take() {
    std::unique_lock lock(FQueueMutex);
    // The condition is tested again after each wake-up, so a spurious one does no harm. An empty
    // queue past this point means interruption, which is returned as CT_QUIT.
    FQueueReady.wait(lock, [this] { return !FQueue.empty() || isInterruptionRequested(); });
    if (FQueue.empty())
        return {CT_QUIT, 0, 0, nullptr};
    Command command = FQueue.front();
    FQueue.pop_front();
    return command;
}

void TRCloudThread::run() {
    for (;;) {
        const Command command = Take();
        // Leaving here abandons whatever is still queued.
        if (isInterruptionRequested() || command.message == CT_QUIT)
            break;
        if (FStorageType > 0 && FStorage)
            ExecuteGuarded(command);
        if (isInterruptionRequested())
            break;
        msleep(50);
    }
    // Posted directly, because PostToParent stays silent after an interruption or a connection
    // error and the parent must still learn of the end.
    platform::system::postMessage(FParentHandle.data(), CN_THREADENDED);
}

// Whatever a service answers, nothing thrown ends the thread: it becomes the connection error
// the window is told about.
void TRCloudThread::ExecuteGuarded(const Command& command) {
    // bad_alloc has to be caught before std::exception, its base class, or its own message would
    // not be used.
    try {
        Execute(command);
    } catch (const std::bad_alloc&) {
        FStorage.load()->DoConnectionError(QStringLiteral("Not enough memory for the reply."));
    } catch (const std::exception& error) {
        FStorage.load()->DoConnectionError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        FStorage.load()->DoConnectionError(QStringLiteral("The request failed."));
    }
}

void TRCloudThread::Execute(const Command& command) {
    switch (command.message) {
    case CT_CHECKLOGIN:
        CheckLogin();
        break;
    case CT_AUTHORIZE:
        FStorage.load()->DoAuth();
        // This only announces the sign-in page. The outcome comes later through
        // StorageTokenReceived, as CN_AUTHORIZED or CN_AUTHFAILED.
        PostToParent(CN_AUTHPAGE);
        break;
    case CT_GETACCOUNT:
        FStorage.load()->GetAccountInfo();
        FStorage.load()->GetDriveInfo();
        PostToParent(CN_ACCOUNTREADY);
        break;
    case CT_UPLOAD:
        Upload();
        break;
    case CT_LOGOUT:
        FStorage.load()->LogOut();
        PostToParent(CN_LOGGEDOUT);
        break;
    case CT_REFRESHDRIVE:
        FStorage.load()->GetDriveInfo();
        platform::system::postMessage(command.receiver.data(), CN_DRIVEREFRESHED);
        break;
    case CT_TTSCONVERT:
        ConvertText();
        break;
    default:
        break;
    }
}

void TRCloudThread::CheckLogin() {
    FStorage.load()->LoadTokens();
    bool ok = FStorage.load()->TestTokens();
    // A refresh is tried only when the stored tokens fail the test, and the user is asked to sign
    // in only when both fail.
    if (!ok)
        ok = FStorage.load()->RefreshAccess();
    PostToParent(ok ? CN_LOGGEDIN : CN_NEEDLOGIN);
}

void TRCloudThread::Upload() {
    // Set before the upload starts, since the progress callback measures elapsed time from it.
    FTimestamp = FTickCount();
    TRCloudItem* item = FStorage.load()->UploadExY(Folder, FileName, ResourceName,
                                                   ResourceDescription, Tags, Category);
    if (FConnectionError)
        return;
    // Tested before the null item, so that a cancelled upload is not reported as a failed one.
    if (FUserCancel) {
        PostToParent(CN_UPLOADCANCELLED);
        return;
    }
    if (!item) {
        PostToParent(CN_UPLOADFAILED);
        return;
    }
    PostToParent(CN_UPLOADED);
    QString download, share, media;
    FStorage.load()->GetLinks(item, download, share, media);
    if (FConnectionError)
        return;
    // The links are stored before CN_UPLOADDONE is posted; CN_UPLOADED comes earlier, when they
    // are not yet set.
    FDownloadLink = download;
    FShareLink = share;
    FMediaLink = media;
    PostToParent(CN_UPLOADDONE);
}

void TRCloudThread::ConvertText() {
    FTimestamp = FTickCount();
    if (FStorage.load()->Convert(gfilename, gtext, glang, gvoice, grate, gvolume)) {
        PostToParent(CN_TTSDONE);
        return;
    }
    ErrorMessage = FStorage.load()->ErrorMessage;
    PostToParent(CN_TTSERROR);
}

void TRCloudThread::PostToParent(int message, std::int64_t wParam, std::int64_t lParam) {
    if (isInterruptionRequested() || FConnectionError)
        return;
    platform::system::postMessage(FParentHandle.data(), message, wParam, lParam);
}

void TRCloudThread::StorageTokenReceived() {
    if (FConnectionError)
        return;
    if (FStorage && FStorage.load()->Authorized()) {
        // The tokens are saved before the parent hears of the success.
        FStorage.load()->SaveTokens();
        PostToParent(CN_AUTHORIZED);
    } else {
        PostToParent(CN_AUTHFAILED);
    }
}

void TRCloudThread::StorageUploadProgress(qint64 position, qint64 total, bool& userCancel) {
    userCancel = FUserCancel;
    const std::int64_t percent = total <= 0 ? 0 : position * 100 / total;
    // Unsigned subtraction stays right when the tick counter wraps: from 4294967000 to 704 gives
    // 1000 ms.
    const std::uint32_t elapsed = FTickCount() - FTimestamp;
    PostToParent(CN_PROGRESS, percent, secondsRemaining(position, total, elapsed));
}

void TRCloudThread::StorageConnectionError() {
    // With the flag set, PostToParent would refuse this message, so it is posted directly.
    FConnectionError = true;
    platform::system::postMessage(FParentHandle.data(), CN_CONNECTIONERROR);
}
