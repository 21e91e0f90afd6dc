/*
 * Runs TRCloudThread with scripted clients in place of real services and checks which
 * notifications reach its receiver, and in what order. A test posts commands to the worker, the
 * worker calls the client built by the maker for its storage type, and the results come back as
 * posted events that the test has to pump itself. The clock and the cancel flag are globals shared
 * by clients and tests, so they have to be reset before each worker that relies on them. A worker
 * deletes itself after CT_QUIT, which is why tests hold it through a QPointer.
 */
#include "export/URCloudThread.h"
#include "tests/export/CloudNotes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace {

// One progress report of a scripted upload at a given tick count, or a network failure.
struct Step {
    // Position and total are passed on to the progress report as they are; a connectionError step
    // ignores both.
    qint64 position = 0;
    qint64 total = 0;
    // The value `now` takes just before the step is reported.
    std::uint32_t tick = 0;
    bool connectionError = false;
};

// What a ScriptedClient answers. With the defaults the tokens are not valid and cannot be
// refreshed, an upload succeeds without reporting progress, and a conversion succeeds.
struct Script {
    bool tokensValid = false;
    bool refreshes = false;
    bool failOnTest = false;
    std::vector<Step> upload;
    // When false the upload returns null although nobody cancelled, which the worker has to report
    // as a failure.
    bool uploadStores = true;
    bool convertSucceeds = true;
};

// The tick count handed to the worker in the table test. The other tests pass no clock and do not
// depend on it.
std::atomic<std::uint32_t> now{0};
// Whether a client was told to cancel (the clients go with their worker).
std::atomic<bool> cancelSeen{false};

// A client that plays its script instead of talking to a service.
class ScriptedClient : public TRCloudStorage {
public:
    explicit ScriptedClient(Script script) : script_(std::move(script)) {}

    bool TestTokens() override {
        // The error is reported before the method returns, so the worker hears of it and gets a
        // token result as well.
        if (script_.failOnTest)
            DoConnectionError("HttpSendRequest Error 7 Description Couldn't connect to server");
        return script_.tokensValid;
    }
    bool RefreshAccess() override { return script_.refreshes; }
    void LogOut() override {}
    // Plays a whole sign-in in one call: after the base method it fires the callbacks directly, so
    // they all run before DoAuth returns.
    void DoAuth() override {
        TRCloudStorage::DoAuth();
        if (OnCommandGet)
            OnCommandGet(this);
        DoReceivedAccessToken();
    }
    // Plays the steps in order, then returns a stored item, or null after a cancel or when the
    // script stores nothing.
    TRCloudItem* UploadExY(const QString&, const QString& fileName, const QString&, const QString&,
                           const QString&, const QString&) override {
        for (const Step& step : script_.upload) {
            // The clock has to move before the report, because the worker reads it while handling
            // that report.
            now = step.tick;
            if (step.connectionError) {
                DoConnectionError("");
                // The upload goes on after the error, so a script can show that later reports no
                // longer reach the receiver.
                continue;
            }
            bool cancel = false;
            DoUploadProgress(fileName, step.position, step.total, cancel);
            // Once set, the flag stays set for the rest of the run, as the client itself is gone
            // by the time the test looks.
            cancelSeen = cancelSeen || cancel;
            if (cancel)
                return nullptr;
        }
        if (!script_.uploadStores)
            return nullptr;
        TRCloudItem* item = Drive()->Add();
        item->FileName = fileName;
        return item;
    }
    // Each link has its own prefix, so links that were swapped on the way to the worker's fields
    // would show.
    void GetLinks(TRCloudItem* item, QString& download, QString& share, QString& media) override {
        download = "dl:" + item->FileName;
        share = "sh:" + item->FileName;
        media = "md:" + item->FileName;
    }
    bool Convert(const QString&, const QString&, const QString&, const QString&, const QString&,
                 const QString&) override {
        // Set before returning, so the text is there when the worker turns a false result into
        // CN_TTSERROR.
        ErrorMessage = "quota exceeded";
        return script_.convertSucceeds;
    }

private:
    Script script_;
};

// One row of the table: the client's script, the worker's settings, the commands to post and the
// complete list of notifications they must cause.
struct Case {
    const char* name;
    Script script;
    int storageType;
    bool cancel;
    std::vector<int> commands;
    std::vector<Note> expected;
};

// This is 4096 below the point where 32 bits wrap, so Start + 1000 is still a large number and
// Start + 5000 is 904. Elapsed time comes out right only with unsigned 32-bit subtraction.
const std::uint32_t Start = 0xFFFFF000u; // the tick count wraps during the upload

} // namespace

TEST(CloudThread, CommandsAndTheirNotifications) {
    const Script plain;
    Script upload;
    // The first two steps have the same position and differ only in their tick, so the expected
    // change from 0 to 5 in the last field shows the clock at work.
    upload.upload = {{50, 100, Start + 1000}, {50, 100, Start + 5000}, {100, 100, Start + 9000}};
    Script cancelled;
    // The second step must never be played: the cancel answered to the first one makes UploadExY
    // return.
    cancelled.upload = {{25, 100, Start + 10}, {50, 100, Start + 20}};
    Script failing = plain;
    failing.uploadStores = false;
    Script broken;
    // The step after the error would report 20 %, but nothing except the end may follow
    // CN_CONNECTIONERROR, not even answers to the commands queued behind the upload.
    broken.upload = {{10, 100, Start + 10}, {0, 0, Start + 20, true}, {20, 100, Start + 30}};
    Script empty;
    // With a total of 0 there is nothing to divide by, so the percentage has to come out as 0.
    empty.upload = {{0, 0, Start + 10000}};
    Script refreshes;
    refreshes.refreshes = true;
    Script failedConversion;
    failedConversion.convertSucceeds = false;

    // The lists are compared in full, so an extra notification fails a row just as a missing one
    // does. A command posted after CT_QUIT, the number 1099, and a command sent while the storage
    // type is 0 each add nothing to the list.
    const Case cases[] = {
        {"a command before StorageType",
         plain,
         0,
         false,
         {CT_CHECKLOGIN, CT_QUIT},
         {{CN_THREADENDED}}},
        {"quit while idle", plain, 1, false, {CT_QUIT, CT_CHECKLOGIN}, {{CN_THREADENDED}}},
        {"login by refresh",
         refreshes,
         1,
         false,
         {CT_CHECKLOGIN, CT_QUIT},
         {{CN_LOGGEDIN}, {CN_THREADENDED}}},
        {"login needed",
         plain,
         1,
         false,
         {CT_CHECKLOGIN, CT_QUIT},
         {{CN_NEEDLOGIN}, {CN_THREADENDED}}},
        {"authorisation refused",
         plain,
         1,
         false,
         {CT_AUTHORIZE, CT_QUIT},
         {{CN_AUTHCODE}, {CN_AUTHFAILED}, {CN_AUTHPAGE}, {CN_THREADENDED}}},
        {"account and log-out",
         plain,
         1,
         false,
         {CT_GETACCOUNT, CT_LOGOUT, 1099, CT_QUIT},
         {{CN_ACCOUNTREADY}, {CN_LOGGEDOUT}, {CN_THREADENDED}}},
        {"upload done",
         upload,
         1,
         false,
         {CT_UPLOAD, CT_QUIT},
         {{CN_PROGRESS, 50, 0},
          {CN_PROGRESS, 50, 5},
          {CN_PROGRESS, 100, 0},
          {CN_UPLOADED},
          {CN_UPLOADDONE},
          {CN_THREADENDED}}},
        {"upload cancelled",
         cancelled,
         1,
         true,
         {CT_UPLOAD, CT_QUIT},
         {{CN_PROGRESS, 25, 0}, {CN_UPLOADCANCELLED}, {CN_THREADENDED}}},
        {"upload failed",
         failing,
         1,
         false,
         {CT_UPLOAD, CT_QUIT},
         {{CN_UPLOADFAILED}, {CN_THREADENDED}}},
        {"connection error, then silence",
         broken,
         1,
         false,
         {CT_UPLOAD, CT_CHECKLOGIN, CT_GETACCOUNT, CT_QUIT},
         {{CN_PROGRESS, 10, 0}, {CN_CONNECTIONERROR}, {CN_THREADENDED}}},
        {"Total 0 is 0 %",
         empty,
         1,
         false,
         {CT_UPLOAD, CT_QUIT},
         {{CN_PROGRESS, 0, 0}, {CN_UPLOADED}, {CN_UPLOADDONE}, {CN_THREADENDED}}},
        {"speech done",
         plain,
         4,
         false,
         {CT_TTSCONVERT, CT_QUIT},
         {{CN_TTSDONE}, {CN_THREADENDED}}},
        {"speech failed",
         failedConversion,
         4,
         false,
         {CT_TTSCONVERT, CT_QUIT},
         {{CN_TTSERROR}, {CN_THREADENDED}}},
    };
    for (const Case& c : cases) {
        Receiver receiver;
        TRCloudClientMakers makers;
        // The makers refer to c and are used while the worker lives, so the loop must not move on
        // before runToEnd has seen the worker go.
        makers.googleDrive = [&] { return std::make_unique<ScriptedClient>(c.script); };
        makers.textToSpeech = [&] { return std::make_unique<ScriptedClient>(c.script); };
        // The clock is set before the worker exists, so a leftover value from the previous row
        // cannot become its starting time.
        now = Start;
        cancelSeen = false;
        QPointer<TRCloudThread> worker =
            new TRCloudThread(&receiver, makers, [] { return now.load(); });
        // Type, file name and cancel flag are set before the first command is posted, since the
        // worker may act on a command at once.
        worker->SetStorageType(c.storageType);
        worker->FileName = "movie.mp4";
        worker->SetUserCancel(c.cancel);
        for (const int command : c.commands)
            worker->Post(command);
        runToEnd(worker, receiver.notes);
        EXPECT_EQ(receiver.notes, c.expected) << c.name;
        // The notification alone would not prove that the client was told to stop; the flag does.
        if (c.cancel) {
            EXPECT_TRUE(cancelSeen) << c.name;
        }
    }
}

TEST(CloudThread, ResultsAreSetBeforeTheirNotificationAndRefreshAnswersItsOwnReceiver) {
    Receiver receiver;
    Receiver tree;
    Script script;
    script.convertSucceeds = false;
    // Makes CT_CHECKLOGIN end in a connection error further down.
    script.failOnTest = true;
    TRCloudClientMakers makers;
    makers.googleDrive = [&] { return std::make_unique<ScriptedClient>(script); };
    makers.textToSpeech = makers.googleDrive;
    QPointer<TRCloudThread> worker = new TRCloudThread(&receiver, makers);
    worker->SetStorageType(StorageGoogleDrive);
    // The client is there as soon as the storage type is set, before any command, and already
    // knows where its tokens are kept.
    const TPersistTokens place = worker->Storage()->PersistTokens();
    EXPECT_EQ(place.Location, TPersistLocation::plRegistry);
    EXPECT_EQ(place.Section, "GoogleDrive");
    EXPECT_EQ(place.Key, "Software\\Tavrin");

    // The dialog reads the fields when their notification arrives, with the worker still idle.
    const auto waitFor = [&](int message) {
        QElapsedTimer clock;
        clock.start();
        while ((receiver.notes.empty() || receiver.notes.back().message != message) &&
               clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(receiver.notes.empty());
        ASSERT_EQ(receiver.notes.back().message, message);
    };
    worker->FileName = "a.mp4";
    worker->Post(CT_UPLOAD);
    waitFor(CN_UPLOADDONE);
    // The file name went through the client's GetLinks and back into the worker's fields, which
    // have to be filled before the notification is posted.
    EXPECT_EQ(worker->DownloadLink(), "dl:a.mp4");
    EXPECT_EQ(worker->ShareLink(), "sh:a.mp4");
    EXPECT_EQ(worker->MediaLink(), "md:a.mp4");

    worker->SetStorageType(StorageTextToSpeech);
    worker->Post(CT_TTSCONVERT);
    waitFor(CN_TTSERROR);
    EXPECT_EQ(worker->ErrorMessage, "quota exceeded");

    worker->SetStorageType(StorageGoogleDrive);
    worker->Post(CT_CHECKLOGIN);
    waitFor(CN_CONNECTIONERROR);
    // Posted after the connection error, yet the tree still gets its answer while the main
    // receiver hears nothing of it.
    worker->PostRefreshDrive(&tree);
    worker->Post(CT_QUIT);
    runToEnd(worker, receiver.notes);
    EXPECT_EQ(tree.notes, std::vector<Note>{{CN_DRIVEREFRESHED}});
    EXPECT_EQ(receiver.notes.size(), 5u); // uploaded, done, speech error, connection error, end
}

TEST(CloudThread, ADialogClosingWhileTheWorkerRunsHearsOnlyTheEnd) {
    Receiver receiver;
    TRCloudClientMakers makers;
    makers.googleDrive = [] { return std::make_unique<ScriptedClient>(Script{}); };
    QPointer<TRCloudThread> worker = new TRCloudThread(&receiver, makers);
    worker->SetStorageType(StorageGoogleDrive);
    // Cancel and Terminate come before the commands. CT_CHECKLOGIN would otherwise bring
    // CN_NEEDLOGIN with this script; now it must stay silent, while CT_QUIT still brings the end.
    worker->SetUserCancel(true);
    worker->Terminate();
    worker->Post(CT_CHECKLOGIN);
    worker->Post(CT_QUIT);
    runToEnd(worker, receiver.notes);
    EXPECT_EQ(receiver.notes, std::vector<Note>{{CN_THREADENDED}});
}

TEST(CloudThread, NotificationsToAReceiverThatIsGoneAreLost) {
    auto* receiver = new Receiver;
    TRCloudClientMakers makers;
    makers.googleDrive = [] { return std::make_unique<ScriptedClient>(Script{}); };
    QPointer<TRCloudThread> worker = new TRCloudThread(receiver, makers);
    // Deleted before the first command, so each notification the worker sends has no one to go to.
    delete receiver;
    worker->SetStorageType(StorageGoogleDrive);
    worker->Post(CT_CHECKLOGIN);
    worker->Post(CT_QUIT);
    // runToEnd waits for CN_THREADENDED, which cannot arrive here, so this loop watches only the
    // QPointer.
    QElapsedTimer clock;
    clock.start();
    while (worker && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents does not carry out deleteLater when called outside a running event loop,
        // so the deferred deletion has to be sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(worker) << "the worker ends and deletes itself";
}

namespace {

// A client whose service answers with more than memory holds, or with something that throws.
class ThrowingClient : public ScriptedClient {
public:
    explicit ThrowingClient(bool outOfMemory)
        : ScriptedClient(Script{}), outOfMemory_(outOfMemory) {}
    // CT_GETACCOUNT leads the worker here. The two exceptions have only std::exception in common,
    // so catching runtime errors alone would let bad_alloc through.
    void GetDriveInfo() override {
        if (outOfMemory_)
            throw std::bad_alloc();
        throw std::runtime_error("the answer makes no sense");
    }

private:
    bool outOfMemory_;
};

} // namespace

// Whatever a client throws stays in the worker: the window hears of a connection error, and the
// worker goes on to its end.
TEST(CloudThread, NothingThrownEscapesTheWorker) {
    for (const bool outOfMemory : {true, false}) {
        Receiver receiver;
        TRCloudClientMakers makers;
        makers.googleDrive = [outOfMemory] {
            return std::make_unique<ThrowingClient>(outOfMemory);
        };
        QPointer<TRCloudThread> worker = new TRCloudThread(&receiver, makers);
        worker->SetStorageType(StorageGoogleDrive);
        worker->Post(CT_GETACCOUNT);
        worker->Post(CT_QUIT);
        runToEnd(worker, receiver.notes);
        // No CN_ACCOUNTREADY may appear, and CT_QUIT is still obeyed after the exception.
        EXPECT_EQ(receiver.notes, (std::vector<Note>{{CN_CONNECTIONERROR}, {CN_THREADENDED}}))
            << outOfMemory;
    }
}
