// The recorder tool bar on fake devices and recording engines: its menus (sources and docking), the
// page flow of a run, what it writes into the settings, and the stops by time limit and by full
// disk.

#include "FakeEngines.h"
#include "core/UREditorServices.h"
#include "core/URFormHooks.h"
#include "core/ui/URApplicationHint.h"
#include "core/ui/URMessageBox.h"
#include "platform/system/Clock.h"
#include "platform/system/NamedMutex.h"
#include "recorder/URRecordingRun.h"
#include "recorder/ui/URLinkLabel.h"
#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecordDrawer.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderIcons.h"
#include "recorder/ui/URRecorderSettings.h"
#include "recorder/ui/URRecorderWidgets.h"
#include "recorder/ui/URSettingsPages.h"
#include "recorder/ui/URVideoRecorderSettings.h"
#include "tests/support/SlowSettingsDisk.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>

namespace {

TWebCamFormat format(int fps, int w, int h, const TRGuid& subType, int stream = 0) {
    TWebCamFormat f;
    f.FPS = fps;
    f.Width = w;
    f.Height = h;
    f.SubType = subType;
    f.Stream = stream;
    return f;
}

QStringList captions(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QString("-") : a->text());
    return texts;
}

QAction* item(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

class RecorderToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = SettingsRecord;
        SetDefaultSettings(SettingsRecord);
        SettingsRecord.RecordingsFolders.Slots[1].setText(folder.path());
        recorder = std::make_unique<TRRecorder>();
        recorder->MutexName =
            QString("Tavrin_Recorder_Test_%1").arg(QCoreApplication::applicationPid());
        recorder->Devices.Cameras = [this] { return cameras; };
        recorder->Devices.CameraFormats = [this](const QString& name) {
            return name == "Cam B" ? formatsB : formatsA;
        };
        recorder->Devices.CameraAvailable = [](const QString&) { return true; };
        recorder->Devices.TestCamera = [](const QString&, const TWebCamFormat&) { return 0; };
        recorder->Devices.CameraSubTypes = [](const QString&) { return QString(); };
        recorder->Devices.AudioDevices = [this](int flow) { return flow == 1 ? mics : sinks; };
        recorder->Devices.HardwareH264 = [] { return false; };
        recorder->Devices.FreeKB = [this](const QString&) { return freeKB; };
        recorder->AskUser = [this](const QString& text, int, int) {
            messages << text;
            return answer;
        };
        recorder->SettleMs = 300;
        recorder->DirTempProject = folder.path();
        recorder->PopulateMicMenu();
        recorder->PopulateSCMenu();
    }
    void TearDown() override {
        recorder.reset();
        SettingsRecord = saved;
    }

    // Runs `steps` one after another inside the modal run, then returns Execute's result.
    bool run(bool video, std::vector<std::function<void()>> steps, const QString& name = {}) {
        auto queue = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
        // The chain holds itself weakly: it lives as long as this call, and a step still queued
        // after the run ends does nothing.
        auto next = std::make_shared<std::function<void(size_t)>>();
        const std::weak_ptr<std::function<void(size_t)>> chain = next;
        *next = [queue, chain](size_t i) {
            if (i >= queue->size())
                return;
            QTimer::singleShot(0, [queue, chain, i] {
                (*queue)[i]();
                if (const auto step = chain.lock())
                    (*step)(i + 1);
            });
        };
        (*next)(0);
        return recorder->Execute(video, screen, camera, mic, sound, name);
    }

    void touch(const QString& name) {
        QFile f(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    bool exists(const QString& name) const {
        return QFile::exists(QDir(folder.path()).filePath(name));
    }

    // A left button press or release at `at` in `button`, at the display's event time `time`.
    static void sendLeftMouse(QToolButton* button, QEvent::Type type, QPoint at, quint64 time) {
        QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(button, &event);
    }
    // A left click inside `button`.
    static void sendLeftClick(QToolButton* button, quint64 pressTime, quint64 releaseTime) {
        const QPoint inside = button->rect().center();
        sendLeftMouse(button, QEvent::MouseButtonPress, inside, pressTime);
        sendLeftMouse(button, QEvent::MouseButtonRelease, inside, releaseTime);
    }

    TSettingsRecord saved{};
    QTemporaryDir folder;
    InstalledFakeEngines engines;
    std::unique_ptr<TRRecorder> recorder;
    QStringList cameras{"Cam A", "Cam B"};
    TWebCamFormats formatsA{format(30, 1280, 720, MFVideoFormat_NV12),
                            format(30, 640, 480, MFVideoFormat_YUY2, 1),
                            format(15, 640, 360, MFVideoFormat_MJPG)};
    TWebCamFormats formatsB{format(30, 640, 480, MFVideoFormat_RGB24)};
    QStringList mics{"Mic 1", "Mic 2"};
    QStringList sinks{"Speakers"};
    std::optional<uint64_t> freeKB = uint64_t(1) << 40;
    int answer = TRMessageBox::IDOK;
    QStringList messages;
    bool screen = false, camera = false, mic = false, sound = false;
};

TEST_F(RecorderToolbarTest, CameraMenuListsFormatsAndChoosesTheFirst640WideOne) {
    recorder->PopulateCameraMenu();
    QMenu* menu = recorder->CameraMenu();
    EXPECT_EQ(captions(menu).mid(0, 2), (QStringList{"Cam A", "Cam B"}));
    QMenu* a = menu->actions()[0]->menu();
    EXPECT_EQ(captions(a), (QStringList{"30 fps, 1280 x 720, NV12", "30 fps, 640 x 480, YUY2,1",
                                        "15 fps, 640 x 360, MJPG", "-", "Advanced Settings"}));
    EXPECT_EQ(SettingsRecord.CameraName.text(), "Cam A");
    EXPECT_EQ(SettingsRecord.CameraWidth, 640);
    EXPECT_EQ(SettingsRecord.CameraStream, 1);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_FALSE(a->actions()[0]->isChecked());
    EXPECT_TRUE(a->actions()[1]->isChecked());
    EXPECT_FALSE(menu->actions()[1]->isChecked());
    // Project mode adds quality and preview.
    EXPECT_EQ(captions(menu).mid(2), (QStringList{"-", "Capture Quality", "Preview Camera"}));
}

TEST_F(RecorderToolbarTest, AStoredFormatThatIsGoneIsReplacedQuietly) {
    SettingsRecord.CameraName.setText("Cam A");
    SettingsRecord.CameraWidth = 320;
    recorder->PopulateCameraMenu();
    EXPECT_EQ(SettingsRecord.CameraWidth, 1280); // the first camera's first format
    EXPECT_TRUE(recorder->CameraMenu()->actions()[0]->menu()->actions()[0]->isChecked());
    EXPECT_FALSE(engines.factory.log.calls.contains("camera.Create"));
}

TEST_F(RecorderToolbarTest, NoCameraDisablesItsButtonAndItsHintSaysWhy) {
    cameras.clear();
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.RecordCamera = 1;
    QString hint;
    run(false, {[this] { recorder->OpenDevicesNow(); },
                [&] {
                    hint = recorder->CameraButton()->toolTip();
                    recorder->close();
                }});
    EXPECT_FALSE(recorder->CameraButton()->isEnabled());
    EXPECT_EQ(hint, "Record camera\nNo camera found");
    // A camera plugged in since: the hint is the plain one again.
    cameras = QStringList{"Cam A"};
    recorder->PopulateCameraMenu();
    EXPECT_TRUE(recorder->CameraButton()->isEnabled());
    EXPECT_EQ(recorder->CameraButton()->toolTip(), "Record camera");
}

TEST_F(RecorderToolbarTest, AudioMenusTickTheStoredDeviceOrStoreTheFirst) {
    EXPECT_EQ(captions(recorder->MicMenu()), (QStringList{"Mic 1", "Mic 2", "-", "Mute"}));
    EXPECT_EQ(SettingsRecord.MicDevice.text(), "Mic 1");
    EXPECT_FALSE(item(recorder->MicMenu(), "Mute")->isEnabled());
    EXPECT_EQ(captions(recorder->SoundMenu()), QStringList{"Speakers"});
    SettingsRecord.MicDevice.setText("Mic 2");
    recorder->PopulateMicMenu();
    EXPECT_TRUE(item(recorder->MicMenu(), "Mic 2")->isChecked());
    EXPECT_FALSE(item(recorder->MicMenu(), "Mic 1")->isChecked());
    sinks.clear();
    recorder->PopulateSCMenu();
    EXPECT_FALSE(recorder->SoundButton()->isEnabled());
}

// The tool bar lives as long as the program: a microphone or a playback device plugged in after
// it was built must be offered, and turned on as stored, in the next run.
TEST_F(RecorderToolbarTest, SoundDevicesPluggedInSinceStartUpAreOfferedInTheNextRun) {
    mics.clear();
    sinks.clear();
    recorder->PopulateMicMenu();
    recorder->PopulateSCMenu();
    ASSERT_FALSE(recorder->MicButton()->isEnabled());
    ASSERT_FALSE(recorder->SoundButton()->isEnabled());
    mics = QStringList{"USB Mic"};
    sinks = QStringList{"Speakers"};
    SettingsRecord.RecordMic = SettingsRecord.RecordSound = 1;
    bool micOn = false, soundOn = false;
    QStringList micItems;
    run(false,
        {[this] { recorder->OpenDevicesNow(); },
         [&] {
             micOn = recorder->MicButton()->isEnabled() && recorder->MicButton()->isChecked();
             soundOn = recorder->SoundButton()->isEnabled() && recorder->SoundButton()->isChecked();
             micItems = captions(recorder->MicMenu());
             recorder->close();
         }});
    EXPECT_TRUE(micOn);
    EXPECT_TRUE(soundOn);
    EXPECT_EQ(micItems, (QStringList{"USB Mic", "-", "Mute"}));
    EXPECT_EQ(SettingsRecord.MicDevice.text(), "USB Mic");
}

TEST_F(RecorderToolbarTest, ScreenMenuOffersAreasAndCaptureOptions) {
    SettingsRecord.RecentAreas[0] = {100, 50, 740, 530};
    recorder->PopulateScreenMenu();
    QMenu* menu = recorder->ScreenMenu();
    EXPECT_EQ(captions(menu),
              (QStringList{"Full Screen", "Presets", "Recent Areas", "-", "Capture Mode",
                           "Capture Rate", "Capture Quality", "Capture Method"}));
    QMenu* presets = menu->actions()[1]->menu();
    EXPECT_EQ(presets->actions().size(), 16);
    EXPECT_EQ(presets->actions()[4]->text(), "1920 x 1080  \t16:9\t  Full HD" + QString(10, ' '));
    EXPECT_EQ(captions(menu->actions()[2]->menu()), QStringList{"640 x 480   \t100,50"});
    QMenu* method = menu->actions()[7]->menu();
    EXPECT_EQ(captions(method), (QStringList{"Copy", "Shared memory (recommended)"}));
    EXPECT_TRUE(method->actions()[1]->isChecked());
    QMenu* rate = menu->actions()[5]->menu();
    Q_EMIT recorder->ScreenMenu()->triggered(rate->actions()[4]); // 24 fps
    EXPECT_EQ(SettingsRecord.CaptureRate, 24);
    EXPECT_TRUE(rate->actions()[4]->isChecked());
    EXPECT_FALSE(rate->actions()[6]->isChecked());
    // A preset ends full screen and sizes the frame.
    SettingsRecord.FullScreen = 1;
    Q_EMIT recorder->ScreenMenu()->triggered(presets->actions()[4]);
    EXPECT_EQ(SettingsRecord.FullScreen, 0);
    EXPECT_EQ(recorder->Frame()->GetCaptureRect().size(), QSize(1920, 1080));
    EXPECT_TRUE(recorder->ScreenButton()->isChecked());
}

TEST_F(RecorderToolbarTest, TheAlignmentMenuTicksAndStoresTheDockingSide) {
    QMenu* menu = recorder->AlignmentMenu();
    EXPECT_EQ(captions(menu), (QStringList{"None", "Auto", "-", "Top", "Bottom", "Left", "Right"}));
    const auto ticked = [menu] {
        QStringList on;
        for (QAction* a : menu->actions())
            if (a->isChecked())
                on << a->text();
        return on;
    };
    SettingsRecord.ToolbarAlignment = 3;
    QStringList atStart;
    run(false, {[&] {
                    atStart = ticked();
                    if (const QString folder = qEnvironmentVariable("TAVRIN_GALLERY_DIR");
                        !folder.isEmpty())
                        recorder->grab().save(folder + "/recorder_alignment_bottom.png");
                },
                [this] { QMetaObject::invokeMethod(recorder.get(), "reject"); }});
    EXPECT_EQ(atStart, QStringList{"Bottom"});
    Q_EMIT menu->triggered(item(menu, "Left"));
    EXPECT_EQ(SettingsRecord.ToolbarAlignment, 4);
    EXPECT_EQ(ticked(), QStringList{"Left"});
    EXPECT_FALSE(recorder->AlignmentButton()->icon().isNull());
}

TEST(RecorderAlignmentGlyph, TheBarShowsTheDockingSide) {
    // A 24-px glyph: the 7 x 7 outline at (8, 8), a bar 4 wide and 3 high.
    const QPoint inBar[] = {
        {13, 10}, // none: from the middle of the outline
        {10, 13}, // auto: inside along the bottom
        {9, 5},   // top: above the outline
        {9, 17},  // bottom: below it
        {4, 13},  // left: beside its lower part
        {17, 13}, // right
    };
    for (int alignment = 0; alignment < 6; ++alignment) {
        const QImage glyph = AlignmentGlyph(alignment, QSize(24, 24), Qt::white);
        EXPECT_EQ(glyph.pixel(8, 8), qRgb(255, 255, 255)) << "the outline's corner";
        EXPECT_EQ(glyph.pixel(14, 14), qRgb(255, 255, 255)) << "the opposite corner";
        for (int other = 0; other < 6; ++other)
            EXPECT_EQ(qAlpha(glyph.pixel(inBar[other])), other == alignment ? 255 : 0)
                << alignment << " probed at " << other;
    }
}

TEST_F(RecorderToolbarTest, ClosingInTheCountdownDeletesExactlyTheFilesTheRunWrote) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.RecordMic = 1;
    SettingsRecord.CountdownSeconds = 3;
    // An earlier recording's tracks in the folder are not this run's.
    for (const char* name : {"screen.tvf", "screen.tcf", "project.xml", "camera.tvf"})
        touch(name);
    const QStringList written{"screen.mp4", "camera.mp4", "mic.m4a", "sound.m4a"};
    QWidget* pageWhenClosed = nullptr;
    const bool ok =
        run(false, {[this] { recorder->OpenDevicesNow(); }, [this] { recorder->StartClicked(); },
                    [&] {
                        for (const QString& name : written)
                            touch(name);
                        pageWhenClosed = recorder->Pages()->currentWidget();
                        recorder->close();
                    }});
    EXPECT_FALSE(ok);
    EXPECT_EQ(pageWhenClosed, recorder->PageCountDown());
    for (const QString& gone : written)
        EXPECT_FALSE(exists(gone)) << gone.toStdString();
    for (const char* kept : {"screen.tvf", "screen.tcf", "project.xml", "camera.tvf"})
        EXPECT_TRUE(exists(kept)) << kept;
    EXPECT_FALSE(screen);
    EXPECT_TRUE(engines.factory.log.calls.contains("mic.Stop"));
    // Made during the countdown, never recorded.
    EXPECT_FALSE(engines.factory.log.calls.contains("screen.Recording true"));
    // The sources are stored also when the run is abandoned.
    EXPECT_EQ(SettingsRecord.RecordScreen, 1);
    EXPECT_EQ(SettingsRecord.RecordMic, 1);
}

// What the take's start waits for runs during the countdown, so that the take starts as it ends:
// the frame takes its recording look (its handles and size panel gone) and the engines are made
// and started idle, the compositor's encoder opening meanwhile; at the countdown's end they are
// only switched on, under the names of the REC.
TEST_F(RecorderToolbarTest, TheCountdownSetsUpTheTakeThatStartsAsItEnds) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.FullScreen = 0;
    SettingsRecord.CountdownSeconds = 3;
    FakeEngineLog& log = engines.factory.log;
    QStringList duringCountdown;
    bool panelShownInCountdown = true;
    QWidget* pageAtStart = nullptr;
    QString outputAtRec;
    // The run switches the engines on from a thread of its own.
    std::atomic<bool> switchedOn = false;
    log.switched = [&](const QString& engine, bool on) {
        if (engine == "screen" && on)
            switchedOn = true;
    };
    const bool ok =
        run(true, {[this] { recorder->OpenDevicesNow(); },
                   [&] {
                       recorder->StartClicked();
                       outputAtRec = QDir(folder.path()).filePath(recorder->Names.Recording);
                   },
                   [&] {
                       ASSERT_EQ(recorder->Pages()->currentWidget(), recorder->PageCountDown());
                       duringCountdown = log.snapshot();
                       panelShownInCountdown = recorder->Frame()->Panel()->isVisible();
                       ASSERT_TRUE(QTest::qWaitFor([&] { return switchedOn.load(); }, 30000));
                       (void)QTest::qWaitFor(
                           [&] {
                               pageAtStart = recorder->Pages()->currentWidget();
                               return pageAtStart == recorder->PageRecord();
                           },
                           30000);
                   },
                   [this] { recorder->StopButton()->click(); }});
    log.switched = nullptr;
    EXPECT_TRUE(ok);
    EXPECT_FALSE(panelShownInCountdown) << "the frame kept its handles into the countdown";
    for (const char* call : {"video.Create", "video.Start", "screen.Create", "screen.StartRecord"})
        EXPECT_TRUE(duringCountdown.contains(call)) << call << " only after the countdown";
    EXPECT_FALSE(duringCountdown.contains("screen.Recording true"));
    EXPECT_EQ(pageAtStart, recorder->PageRecord());
    EXPECT_EQ(log.calls.count("screen.Create"), 1);
    EXPECT_EQ(log.calls.count("video.Create"), 1);
    EXPECT_EQ(log.lastOptions.OutputFileName, outputAtRec);
}

// The take begins at the countdown's end by the run's clock, also while the tool bar's thread is
// held up then (a busy machine's late last tick): the engines are switched on from the run's own
// thread, every one with the countdown's end as its start time, and the tool bar follows once
// it runs again. The countdown runs from the start key's press, however late the thread saw it;
// a compositor still setting up then (its encoder opening on a busy machine) holds up nothing.
TEST_F(RecorderToolbarTest, TheTakeBeginsAtTheCountdownsEndWhileTheToolBarIsHeldUp) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.FullScreen = 0;
    SettingsRecord.CountdownSeconds = 3;
    constexpr int64_t RecAt = 1000000;
    struct Case {
        const char* name;
        std::optional<uint32_t> keyAgoMs; // how long before it was handled the key was pressed
        int64_t countdownEnd;
        bool compositorSettingUp = false; // until the tool bar's thread runs again
    };
    const Case cases[] = {
        {"the key handled as it was pressed", std::nullopt, RecAt + 3000},
        {"the key handled two seconds after its press", 2000, RecAt + 1000},
        {"the compositor still setting up", std::nullopt, RecAt + 3000, true},
    };
    FakeEngineLog& log = engines.factory.log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.calls.clear();
        std::atomic<int64_t> now = RecAt;
        std::mutex lock;
        std::condition_variable switchedOn;
        // The compositor is switched on last: the log is the run's thread's until then.
        bool allOn = false;
        log.switched = [&](const QString& engine, bool on) {
            if (engine != "video" || !on)
                return;
            const std::lock_guard held(lock);
            allOn = true;
            switchedOn.notify_all();
        };
        bool setUp = !c.compositorSettingUp;
        log.settingUp = [&] {
            std::unique_lock held(lock);
            switchedOn.wait_for(held, std::chrono::seconds(30), [&] { return setUp; });
        };
        bool onWhileHeld = false;
        QStringList startTimes;
        int64_t takeStart = -1;
        const bool ok =
            run(true, {[&] {
                           recorder->OpenDevicesNow();
                           recorder->Run()->NowMs = [&now] { return now.load(); };
                       },
                       [&] {
                           const std::optional<uint32_t> pressed =
                               c.keyAgoMs
                                   ? std::optional(platform::system::tickCount() - *c.keyAgoMs)
                                   : std::nullopt;
                           recorder->HotkeyPressed(0, pressed);
                       },
                       [&] {
                           ASSERT_EQ(recorder->Pages()->currentWidget(), recorder->PageCountDown());
                           // The countdown ends while this thread takes no event.
                           now = c.countdownEnd;
                           std::unique_lock held(lock);
                           onWhileHeld = switchedOn.wait_for(held, std::chrono::seconds(30),
                                                             [&] { return allOn; });
                           startTimes = log.of("StartTime");
                       },
                       [&] {
                           {
                               const std::lock_guard held(lock);
                               setUp = true;
                           }
                           switchedOn.notify_all();
                           if (!QTest::qWaitFor(
                                   [&] {
                                       return recorder->Pages()->currentWidget() ==
                                              recorder->PageRecord();
                                   },
                                   30000)) {
                               ADD_FAILURE() << "the countdown never ended";
                               recorder->close();
                               return;
                           }
                           takeStart = recorder->Run()->StartTime();
                           recorder->HotkeyPressed(0);
                       }});
        log.switched = nullptr;
        log.settingUp = nullptr;
        EXPECT_TRUE(ok);
        EXPECT_TRUE(onWhileHeld) << "the take waited for the tool bar's thread";
        const QString at = QString::number(c.countdownEnd);
        EXPECT_EQ(startTimes, (QStringList{"screen.StartTime " + at, "video.StartTime " + at}));
        EXPECT_EQ(takeStart, c.countdownEnd);
    }
}

// The capture frame is a window of its own: while the tool bar runs, dragging its lower right
// point must reach it and resize the area, as a user sets the area by hand before REC.
TEST_F(RecorderToolbarTest, TheFrameTakesTheMouseWhileTheToolBarRuns) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.FullScreen = 0;
    QSize before, after;
    run(true, {[this] { recorder->OpenDevicesNow(); },
               [&] {
                   TrecordWindow* frame = recorder->Frame();
                   before = frame->size();
                   const QPoint corner(frame->width() - 2, frame->height() - 2);
                   const QPoint target = corner - QPoint(40, 30);
                   // Through the window, as the window system delivers them: events sent to
                   // the widget itself would pass a modal block.
                   QWindow* window = frame->windowHandle();
                   QTest::mousePress(window, Qt::LeftButton, {}, corner);
                   QTest::mouseMove(window, target);
                   QTest::mouseRelease(window, Qt::LeftButton, {}, target);
                   after = frame->size();
                   recorder->close();
               }});
    ASSERT_TRUE(before.isValid());
    EXPECT_EQ(after, before - QSize(40, 30));
}

// A name the user typed that matches an older recording: closing the tool bar before the
// recording started deletes nothing of it, on the start page as in the countdown.
TEST_F(RecorderToolbarTest, AnAbandonedRunKeepsTheOlderFilesOfTheTypedName) {
    SettingsRecord.RecordScreen = 1;
    answer = TRMessageBox::IDYES; // replacing them is allowed; the run then stops short of it
    for (const int countdown : {0, 3}) {
        SCOPED_TRACE(countdown);
        SettingsRecord.CountdownSeconds = countdown;
        const QStringList older{"Talk.mp4", "Talk.m4a", "Talk.gif", "Talk.webp"};
        for (const QString& name : older)
            touch(name);
        run(true,
            {[this] { recorder->OpenDevicesNow(); },
             [this, countdown] {
                 if (countdown)
                     recorder->StartClicked();
                 recorder->close();
             }},
            "Talk");
        for (const QString& name : older) {
            QFile file(QDir(folder.path()).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_EQ(file.readAll(), "x");
        }
    }
}

// A video run whose output file exists asks before it replaces it; No leaves the tool bar on its
// start page with nothing recorded and the file as it was, Yes records.
TEST_F(RecorderToolbarTest, ARecordingOverAnExistingFileAsksFirst) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    const QByteArray older("an older recording\0\xff", 20);
    const QString path = QDir(folder.path()).filePath("Talk.mp4");
    for (const int reply : {int(TRMessageBox::IDNO), int(TRMessageBox::IDYES)}) {
        SCOPED_TRACE(reply);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(older);
        file.close();
        engines.factory.log.calls.clear();
        struct Asked {
            QString text;
            int buttons, icon;
        };
        std::vector<Asked> asked;
        recorder->AskUser = [&](const QString& text, int buttons, int icon) {
            asked.push_back({text, buttons, icon});
            return reply;
        };
        QWidget* page = nullptr;
        run(true,
            {[this] { recorder->OpenDevicesNow(); }, [this] { recorder->StartClicked(); },
             [&] {
                 page = recorder->Pages()->currentWidget();
                 if (page == recorder->PageStart())
                     recorder->close();
                 else
                     recorder->StopButton()->click();
             }},
            "Talk");
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked[0].text,
                  QDir::toNativeSeparators(path) + " already exists.\rDo you want to replace it?");
        EXPECT_EQ(asked[0].buttons, TRMessageBox::MB_YESNO);
        EXPECT_EQ(asked[0].icon, TRMessageBox::MB_ICONWARNING);
        if (reply == TRMessageBox::IDNO) {
            EXPECT_EQ(page, recorder->PageStart());
            EXPECT_FALSE(engines.factory.log.calls.contains("screen.Create"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), older);
            file.close();
        } else {
            EXPECT_EQ(page, recorder->PageRecord());
        }
    }
}

TEST(RecorderTargetFiles, TheOutputByFormatAndTheSeparateFilesThatAreOn) {
    TSettingsRecord s{};
    SetDefaultSettings(s);
    const TRRunNames names{"Talk", "Camera 1", "Voice 1", "Sound 1"};
    const struct {
        int format;
        bool screen, camera, mic, sound, cameraFile, micFile, soundFile;
        QStringList files;
    } cases[] = {
        {0, true, false, false, false, false, false, false, {"Talk.mp4"}},
        {6, true, false, false, false, false, false, false, {"Talk.gif"}},
        {7, false, true, false, false, false, false, false, {"Talk.webp"}},
        {2, false, false, true, true, false, false, false, {"Talk.m4a"}},
        {0, true, true, true, true, true, true, false, {"Talk.mp4", "Camera 1.mp4", "Voice 1.m4a"}},
        {0, true, false, false, true, true, true, true, {"Talk.mp4", "Sound 1.m4a"}},
    };
    for (const auto& c : cases) {
        s.OutputFormat = c.format;
        s.CameraFile = c.cameraFile;
        s.MicFile = c.micFile;
        s.SoundFile = c.soundFile;
        QStringList expected;
        for (const QString& name : c.files)
            expected << "/rec/" + name;
        EXPECT_EQ(RecorderTargetFiles(s, "/rec", names, c.screen, c.camera, c.mic, c.sound),
                  expected)
            << c.format << c.screen << c.camera << c.mic << c.sound;
    }
}

TEST_F(RecorderToolbarTest, ClosingWhileRecordingAndAnsweringNoResumesAfterAPause) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.RecordMic = 0;
    SettingsRecord.CountdownSeconds = 0;
    answer = TRMessageBox::IDNO;
    bool pausedAfterNo = false, resumedLater = false, stillOnRecordPage = false;
    const bool ok =
        run(false, {[this] { recorder->OpenDevicesNow(); }, [this] { recorder->StartClicked(); },
                    [&] {
                        recorder->close();
                        pausedAfterNo = recorder->Run()->Paused();
                        stillOnRecordPage =
                            recorder->Pages()->currentWidget() == recorder->PageRecord();
                        QTest::qWait(100);
                        const bool early = recorder->Run()->Paused();
                        QTest::qWait(400);
                        resumedLater = early && !recorder->Run()->Paused();
                    },
                    [this] { recorder->StopButton()->click(); }});
    EXPECT_TRUE(ok);
    EXPECT_TRUE(pausedAfterNo);
    EXPECT_TRUE(stillOnRecordPage);
    EXPECT_TRUE(resumedLater);
    EXPECT_EQ(messages, QStringList{"Are you sure want to delete this recording and quit?"});
    EXPECT_TRUE(screen);
    EXPECT_FALSE(mic);
    // The capture area was stored at the start.
    const QRect area = recorder->Frame()->GetCaptureRect();
    const TRRectI stored = SettingsRecord.RecentAreas[0];
    EXPECT_EQ(stored, (TRRectI{area.left(), area.top(), area.left() + area.width(),
                               area.top() + area.height()}));
    const FakeEngineLog& log = engines.factory.log;
    EXPECT_EQ(log.lastScreenFile, QDir(folder.path()).filePath("screen"));
}

TEST_F(RecorderToolbarTest, ClosingWhileRecordingAndAnsweringYesDropsTheRecording) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    answer = TRMessageBox::IDYES;
    recorder->SettleMs = 0;
    const bool ok = run(false, {[this] { recorder->OpenDevicesNow(); },
                                [this] {
                                    recorder->StartClicked();
                                    touch("screen.mp4");
                                    touch("screen.tcf");
                                },
                                [this] { recorder->close(); }});
    EXPECT_FALSE(ok);
    EXPECT_FALSE(exists("screen.mp4"));
    EXPECT_FALSE(exists("screen.tcf"));
}

// A recording thrown away removes its tracks from the take's own folder only: with a folder of
// the user's put at that folder's name meanwhile (the two traded places in one step), the user's
// files of the tracks' names stay as they were.
TEST_F(RecorderToolbarTest, ADroppedRecordingRemovesItsTracksOnlyFromItsOwnFolder) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    answer = TRMessageBox::IDYES;
    recorder->SettleMs = 0;
    QTemporaryDir users;
    ASSERT_TRUE(users.isValid());
    const QStringList tracks{"screen.mp4", "screen.tcf"};
    for (const QString& name : tracks) {
        QFile file(QDir(users.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's");
    }
    const auto trade = [&] {
        return ::renameat2(AT_FDCWD, QFile::encodeName(QDir::cleanPath(folder.path())).constData(),
                           AT_FDCWD, QFile::encodeName(users.path()).constData(),
                           RENAME_EXCHANGE) == 0;
    };
    bool traded = false;
    const bool ok = run(false, {[this] { recorder->OpenDevicesNow(); },
                                [&] {
                                    recorder->StartClicked();
                                    touch("screen.mp4");
                                    touch("screen.tcf");
                                    traded = trade();
                                },
                                [this] { recorder->close(); }});
    ASSERT_TRUE(traded);
    ASSERT_TRUE(trade());
    EXPECT_FALSE(ok);
    for (const QString& name : tracks) {
        EXPECT_FALSE(exists(name)) << name.toStdString();
        QFile file(QDir(users.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(file.readAll(), "the user's") << name.toStdString();
    }
}

// Any move by the user ends the automatic docking: a tool bar dragged aside during a pause stays
// there when the recording resumes; one dragged into the area, where the recording would show
// it, docks below the area again.
TEST_F(RecorderToolbarTest, ResumeDocksAgainOnlyAToolBarTheRecordingWouldShow) {
    TSettingsRecord& s = SettingsRecord;
    s.RecordScreen = 1;
    s.FullScreen = 0;
    s.CountdownSeconds = 0;
    s.ToolbarAlignment = taAuto;
    s.RecentAreas[0] = {200, 100, 600, 400};
    const QPoint docked(200, 400 + 5); // below the area, 5 px under its bottom edge
    const struct {
        const char* name;
        QPoint movedTo, resumedAt;
    } cases[] = {{"aside", {10, 450}, {10, 450}}, {"into the area", {250, 150}, docked}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPoint atRec, atResume;
        run(false, {[this] { recorder->OpenDevicesNow(); },
                    [&] {
                        recorder->StartClicked();
                        atRec = recorder->frameGeometry().topLeft();
                        recorder->PauseButton()->click();
                        recorder->move(c.movedTo);
                        recorder->PauseButton()->click();
                        atResume = recorder->frameGeometry().topLeft();
                    },
                    [this] { recorder->StopButton()->click(); }});
        EXPECT_EQ(atRec, docked);
        EXPECT_EQ(atResume, c.resumedAt);
    }
}

// An earlier recording's tracks in the project's folder: a run thrown away while recording tells
// the screen engine before it ends (so no finished track of the run takes an older one's name),
// then deletes only what it made or changed, the new unfinished cursor track among it; an earlier
// track the run left alone is kept.
TEST_F(RecorderToolbarTest, AnAbandonedRecordingKeepsTheEarlierTracksOfItsNames) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    answer = TRMessageBox::IDYES;
    recorder->SettleMs = 0;
    touch("screen.tcf");
    touch("screen.tvf");
    const bool ok = run(false, {[this] { recorder->OpenDevicesNow(); },
                                [this] {
                                    recorder->StartClicked();
                                    touch("screen.tcf.part");
                                    touch("screen.tvf");
                                    touch("screen.mp4");
                                },
                                [this] { recorder->close(); }});
    EXPECT_FALSE(ok);
    for (const char* written : {"screen.tcf.part", "screen.tvf", "screen.mp4"})
        EXPECT_FALSE(exists(written)) << written;
    EXPECT_TRUE(exists("screen.tcf"));
    const QStringList& calls = engines.factory.log.calls;
    ASSERT_TRUE(calls.contains("screen.Abandon"));
    EXPECT_LT(calls.indexOf("screen.Abandon"), calls.indexOf("screen.Terminate"));
}

TEST_F(RecorderToolbarTest, TheTimeLimitStopsTheRecording) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    SettingsRecord.UnlimitedTime = 0;
    SettingsRecord.TimeLimit = 600;
    SettingsRecord.CaptureMode = 1;
    const int before = SettingsRecord.RecordedSeconds[1];
    bool stoppedEarly = true;
    const bool ok =
        run(false, {[this] { recorder->OpenDevicesNow(); }, [this] { recorder->StartClicked(); },
                    [&] {
                        const int64_t start = recorder->Run()->StartTime();
                        recorder->Run()->NowMs = [start] { return start + 599400; };
                        recorder->TimerRecTick();
                        stoppedEarly = !recorder->isVisible();
                        recorder->Run()->NowMs = [start] { return start + 599600; };
                        recorder->TimerRecTick();
                    }});
    EXPECT_TRUE(ok);
    EXPECT_FALSE(stoppedEarly);
    EXPECT_EQ(SettingsRecord.RecordedSeconds[1], before + 600);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RecorderToolbarTest, AFullDiskStopsTheRecordingAndSaysSo) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    struct Case {
        std::optional<uint64_t> free;
        bool stops;
    };
    for (const Case c : {Case{20000u, true}, Case{std::nullopt, false}}) {
        freeKB = c.free;
        messages.clear();
        bool visibleAfterTick = false;
        const bool ok = run(false, {[this] { recorder->OpenDevicesNow(); },
                                    [this] { recorder->StartClicked(); },
                                    [&] {
                                        engines.factory.lastScreen->OnReceiveSize(10000);
                                        const int64_t start = recorder->Run()->StartTime();
                                        recorder->Run()->NowMs = [start] { return start + 10000; };
                                        recorder->TimerRecTick();
                                        visibleAfterTick = recorder->isVisible();
                                        if (visibleAfterTick)
                                            recorder->StopButton()->click();
                                    }});
        EXPECT_TRUE(ok);
        EXPECT_EQ(visibleAfterTick, !c.stops);
        EXPECT_EQ(messages.contains("There is not sufficient disk space to continue recording."),
                  c.stops);
        if (c.free) {
            EXPECT_EQ(recorder->SizeAlpha(), 200);
        }
    }
}

// Stop pressed by its key while a full-screen recording starts, as the tool bar leaves the
// screen: the stop waits for the recording to run, so that the screen engine records and is
// paused (the pause waits for its first picture of the screen) before it stops.
TEST_F(RecorderToolbarTest, AStopWhileTheRecordingStartsWaitsForTheFirstPicture) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.FullScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    const bool ok = run(false, {[this] { recorder->OpenDevicesNow(); },
                                [this] {
                                    // Within the start's settling time of 300 ms.
                                    QTimer::singleShot(50, [this] { recorder->HotkeyPressed(0); });
                                    recorder->StartClicked();
                                }});
    EXPECT_TRUE(ok);
    const QStringList& calls = engines.factory.log.calls;
    const qsizetype on = calls.indexOf("screen.Recording true"),
                    paused = calls.indexOf("screen.Recording false"),
                    stopped = calls.indexOf("screen.StopRecord");
    EXPECT_GE(on, 0) << calls.join(", ").toStdString();
    EXPECT_GT(paused, on) << calls.join(", ").toStdString();
    EXPECT_GT(stopped, paused) << calls.join(", ").toStdString();
}

TEST_F(RecorderToolbarTest, AVideoRunWhoseCompositorWroteNothingFails) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    engines.factory.log.videoWritesFile = false;
    const bool ok =
        run(true,
            {[this] { recorder->OpenDevicesNow(); }, [this] { recorder->StartClicked(); },
             [this] { recorder->StopButton()->click(); }},
            "Demo");
    EXPECT_FALSE(ok);
    EXPECT_EQ(recorder->filename_recording, "Demo");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The video recorder could not write the recording."));
}

TEST_F(RecorderToolbarTest, HotKeysStartPauseAndStopButDoNothingInTheCountdown) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 3;
    QWidget *afterStart = nullptr, *afterCountdownPress = nullptr;
    bool paused = false, pausedOnStart = false;
    const bool ok = run(false, {[this] { recorder->OpenDevicesNow(); },
                                [&] {
                                    recorder->HotkeyPressed(1); // pause on the start page
                                    pausedOnStart = recorder->PauseButton()->isChecked();
                                    recorder->HotkeyPressed(0);
                                    afterStart = recorder->Pages()->currentWidget();
                                    recorder->HotkeyPressed(0);
                                    afterCountdownPress = recorder->Pages()->currentWidget();
                                    SettingsRecord.CountdownSeconds = 0;
                                    recorder->close();
                                }});
    EXPECT_FALSE(ok);
    EXPECT_FALSE(pausedOnStart);
    EXPECT_EQ(afterStart, recorder->PageCountDown());
    EXPECT_EQ(afterCountdownPress, recorder->PageCountDown());

    const bool stopped =
        run(false, {[this] { recorder->OpenDevicesNow(); }, [this] { recorder->HotkeyPressed(0); },
                    [&] {
                        recorder->HotkeyPressed(1);
                        paused = recorder->Run()->Paused();
                        recorder->HotkeyPressed(1);
                    },
                    [this] { recorder->HotkeyPressed(0); }});
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(screen);
}

// The click on Stop is the user's handling of the recorder, not recorded content: the screen
// engine forgets the clicks from its press on (the display's time of the press) before the
// engines end. A stop by hot key has no click to forget, also after a press on Stop that left the
// button before its release.
TEST_F(RecorderToolbarTest, TheClickOnStopIsForgottenFromItsPress) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    const auto mouse = [this](QEvent::Type type, QPoint at, quint64 time) {
        sendLeftMouse(recorder->StopButton(), type, at, time);
    };
    struct Case {
        const char* name;
        std::function<void()> stop;
        QStringList forgotten;
    };
    const Case cases[] = {
        {"a click on Stop",
         [&] { sendLeftClick(recorder->StopButton(), 5000, 5090); },
         {"screen.ForgetClicksFrom 5000"}},
        {"a hot key after a press that left Stop",
         [&] {
             mouse(QEvent::MouseButtonPress, recorder->StopButton()->rect().center(), 7000);
             mouse(QEvent::MouseButtonRelease, QPoint(-20, -20), 7100);
             recorder->HotkeyPressed(0);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList& calls = engines.factory.log.calls;
        calls.clear();
        EXPECT_TRUE(run(false, {[this] { recorder->OpenDevicesNow(); },
                                [this] { recorder->StartClicked(); }, c.stop}));
        EXPECT_EQ(engines.factory.log.of("ForgetClicksFrom"), c.forgotten);
        if (!c.forgotten.isEmpty()) {
            EXPECT_LT(calls.indexOf(c.forgotten[0]), calls.indexOf("screen.Terminate"));
        }
    }
}

// A stop ends the recording at its moment, however long what it writes down takes: each
// breadcrumb is a settings write with a sync, which a busy disk can hold for seconds while the
// recording would run on. The moment is the press of the click or the key, however late the tool
// bar's thread came to it (a busy machine): what came after it is not the take's, and every
// engine hears that the end lies back. A press stamped by another clock (far ahead) is taken as
// now.
TEST_F(RecorderToolbarTest, TheRecordingEndsAtTheStopsPressHoweverLateItIsHandled) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    struct Case {
        const char* name;
        std::optional<int32_t> pressedAgoMs; // by the display's stamp, before the handling
        bool key;
    };
    const Case cases[] = {
        {"the Stop button, handled as pressed", std::nullopt, false},
        {"the stop key, handled as pressed", std::nullopt, true},
        {"the Stop button, handled late", 700, false},
        {"the stop key, handled late", 700, true},
        {"the stop key, stamped by another clock", -60000, true},
    };
    // The run's clock from the stop on, which every breadcrumb advances by a slow write's time.
    int64_t now = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engines.factory.log.calls.clear();
        int64_t stoppedAt = 0;
        uint32_t before = 0, after = 0;
        const auto stop = [&] {
            stoppedAt = now = recorder->Run()->StartTime() + 2000;
            recorder->Run()->NowMs = [&now] { return now; };
            recorder->Breadcrumb = [&now](const QString&) { now += 1500; };
            before = platform::system::tickCount();
            const std::optional<uint32_t> pressed =
                c.pressedAgoMs ? std::optional(before - uint32_t(*c.pressedAgoMs)) : std::nullopt;
            if (c.key)
                recorder->HotkeyPressed(0, pressed);
            else if (pressed)
                sendLeftClick(recorder->StopButton(), *pressed, *pressed + 50);
            else
                recorder->StopButton()->click();
            after = platform::system::tickCount();
        };
        EXPECT_TRUE(run(false, {[this] { recorder->OpenDevicesNow(); },
                                [this] { recorder->StartClicked(); }, stop}));
        const QStringList told = engines.factory.log.of("PauseTime");
        ASSERT_EQ(told.size(), 1) << told.join(", ").toStdString();
        const QStringList words = told[0].split(' ');
        const int64_t end = words.value(1).toLongLong();
        if (c.pressedAgoMs > 0) {
            // The press lies as long before the handling as the display's clock says, and that
            // clock moved on by at most after - before while the stop was handled.
            EXPECT_LE(end, stoppedAt - *c.pressedAgoMs);
            EXPECT_GE(end, stoppedAt - *c.pressedAgoMs - int64_t(after - before));
            EXPECT_EQ(words.value(2), "passed");
        } else {
            EXPECT_EQ(told[0].toStdString(), "screen.PauseTime " + std::to_string(stoppedAt));
        }
    }
}

// The start as the user meets it on a busy disk, where every breadcrumb's sync takes seconds:
// from the start key to the engines' switch-on nothing waits for a write, so the recording
// begins when the key or the countdown says, not seconds later.
TEST_F(RecorderToolbarTest, TheStartKeySwitchesTheEnginesOnWithoutWaitingForTheDisk) {
    using Clock = std::chrono::steady_clock;
    SettingsRecord.RecordScreen = 1;
    const SlowSettingsDisk disk;
    for (const int countdownSeconds : {0, 1}) {
        SCOPED_TRACE(countdownSeconds);
        SettingsRecord.CountdownSeconds = countdownSeconds;
        Clock::time_point pressed, switchedOn;
        // Once the engines record, the take is stopped.
        engines.factory.log.switched = [&](const QString& engine, bool on) {
            if (engine != "screen" || !on || switchedOn != Clock::time_point())
                return;
            switchedOn = Clock::now();
            QTimer::singleShot(0, recorder.get(), [this] { recorder->HotkeyPressed(0); });
        };
        EXPECT_TRUE(run(false, {[this] { recorder->OpenDevicesNow(); },
                                [&] {
                                    pressed = Clock::now();
                                    recorder->HotkeyPressed(0);
                                }}));
        engines.factory.log.switched = nullptr;
        ASSERT_NE(switchedOn, Clock::time_point()) << "the engines were never switched on";
        EXPECT_LT(switchedOn - pressed,
                  std::chrono::seconds(countdownSeconds) + SlowSettingsDisk::WriteTime);
    }
}

// The clicks on Pause and Resume are the user's handling of the recorder, not recorded content:
// the screen engine forgets each, from its press up to its release (the display's times), before
// the engines pause or record again, and nothing after it. A pause by hot key has no click to
// forget, also after a press on Pause that left the button before its release.
TEST_F(RecorderToolbarTest, TheClicksOnPauseAndResumeAreForgottenBeforeTheyAct) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    struct Case {
        const char* name;
        std::function<void()> pauseAndResume;
        QStringList screenCalls; // its forgetting and its switching, from the start to the stop
    };
    const Case cases[] = {
        {"clicks on Pause and Resume",
         [&] {
             sendLeftClick(recorder->PauseButton(), 5000, 5090);
             sendLeftClick(recorder->PauseButton(), 6000, 6080);
         },
         {"screen.Recording true", "screen.ForgetClick 5000 5090", "screen.Recording false",
          "screen.ForgetClick 6000 6080", "screen.Recording true", "screen.Recording false"}},
        {"hot keys after a press that left Pause",
         [&] {
             QToolButton* pause = recorder->PauseButton();
             sendLeftMouse(pause, QEvent::MouseButtonPress, pause->rect().center(), 7000);
             sendLeftMouse(pause, QEvent::MouseButtonRelease, QPoint(-20, -20), 7100);
             recorder->HotkeyPressed(1);
             recorder->HotkeyPressed(1);
         },
         {"screen.Recording true", "screen.Recording false", "screen.Recording true",
          "screen.Recording false"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engines.factory.log.calls.clear();
        EXPECT_TRUE(run(false, {[this] { recorder->OpenDevicesNow(); },
                                [this] { recorder->StartClicked(); }, c.pauseAndResume,
                                [this] { recorder->HotkeyPressed(0); }}));
        QStringList screenCalls;
        for (const QString& call : engines.factory.log.calls)
            if (call.startsWith("screen.Recording") || call.startsWith("screen.ForgetClick"))
                screenCalls << call;
        EXPECT_EQ(screenCalls, c.screenCalls);
    }
}

// Counts the events that would tell a window was made anew, moved, sized or activated.
class WindowChanges : public QObject {
public:
    explicit WindowChanges(QWidget& window) : FWindow(window) { window.installEventFilter(this); }
    ~WindowChanges() override { FWindow.removeEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Hide:
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            ++Count;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget& FWindow;
};

bool StaysOnTop(const QWidget& window) {
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
           (!window.windowHandle() ||
            window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

// When a run starts, the program's other windows that stay above the rest go back among the
// normal windows, where and as they are, and the tool bar alone stays above. A hidden one keeps
// its place above for when it shows.
TEST_F(RecorderToolbarTest, TheToolBarAloneStaysAboveWhileItRuns) {
    QWidget above(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    above.setGeometry(100, 120, 300, 200);
    above.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&above));
    const QRect where = above.geometry();
    QWidget hidden(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    recorder->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    ASSERT_TRUE(StaysOnTop(above));
    WindowChanges changes(above);
    bool aboveDuring = true, hiddenDuring = false, toolbarDuring = false;
    int changesDuring = -1;
    run(false, {[&] {
            aboveDuring = StaysOnTop(above);
            hiddenDuring = StaysOnTop(hidden);
            toolbarDuring = StaysOnTop(*recorder);
            changesDuring = changes.Count;
            recorder->close();
        }});
    EXPECT_FALSE(aboveDuring);
    EXPECT_TRUE(hiddenDuring);
    EXPECT_TRUE(toolbarDuring);
    EXPECT_EQ(changesDuring, 0);
    EXPECT_TRUE(above.isVisible());
    EXPECT_EQ(above.geometry(), where);
}

// The program's hints stay five seconds while the tool bar is up, three again afterwards.
TEST_F(RecorderToolbarTest, HintsStayLongerWhileTheToolBarIsUp) {
    TRApplicationHint hint;
    int during = 0;
    run(false, {[&] {
            during = hint.HideAfter();
            recorder->close();
        }});
    EXPECT_EQ(during, 5000);
    EXPECT_EQ(hint.HideAfter(), 3000);
}

TEST_F(RecorderToolbarTest, ASecondRunWhileOneHoldsTheMutexIsRefused) {
    platform::system::NamedMutex other(recorder->MutexName);
    ASSERT_TRUE(other.owned());
    EXPECT_FALSE(recorder->Execute(false, screen, camera, mic, sound));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The Screen Recorder is already running."));
}

TEST_F(RecorderToolbarTest, AFolderInTheVideoNameIsRefused) {
    EXPECT_FALSE(recorder->Execute(true, screen, camera, mic, sound, "../x"));
    EXPECT_EQ(messages.size(), 1);
}

} // namespace

namespace {

// The tool bar's Settings button opens the dialog of its mode; a confirmed dialog's values are
// copied (with the tables' fallbacks) and the sources follow them; the camera-fit key survives
// the screen recorder's dialog.
class ToolbarSettingsTest : public RecorderToolbarTest {
protected:
    void SetUp() override {
        RecorderToolbarTest::SetUp();
        screenDialog.Devices = recorder->Devices;
        videoDialog.Devices = recorder->Devices;
        for (TRHotkey& key : SettingsRecord.RecorderHotkeys)
            key.Enable = 0;
        SettingsRecord.RecorderHotkeys[3] = TRHotkey{2, 'F', 0, {}};
        SettingsRecord.RecordCamera = 0;
    }
    // Clicks Settings inside a run; `inside` acts in the dialog and closes it, `after` looks at
    // the tool bar once the dialog's values are applied.
    void settingsRun(
        bool video, const std::function<void()>& inside,
        const std::function<void()>& after = [] {}) {
        run(video, {[this] { recorder->OpenDevicesNow(); },
                    [this, inside] {
                        QTimer::singleShot(0, inside);
                        recorder->SettingsButton()->click();
                    },
                    after, [this] { recorder->close(); }});
    }
    TRRecorderSettings screenDialog;
    TRVideoRecorderSettings videoDialog;
};

TEST_F(ToolbarSettingsTest, TheScreenRecordersDialogIsCopiedAndTheSourcesFollow) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.RecordMic = 1;
    SettingsRecord.CaptureRate = 60;
    bool micOpenBefore = false, micOpenAfter = true, micDownAfter = true;
    settingsRun(
        false,
        [&] {
            micOpenBefore = recorder->Run()->MicOpen();
            EXPECT_TRUE(screenDialog.isVisible());
            EXPECT_FALSE(videoDialog.isVisible());
            EXPECT_EQ(screenDialog.windowTitle(), "Screen Recorder Settings");
            EXPECT_TRUE(screenDialog.audio->edMic->isChecked()); // the Voice button is down
            // The camera-fit key is not this dialog's: a change made meanwhile stays.
            SettingsRecord.RecorderHotkeys[3] = TRHotkey{2, 'G', 0, {}};
            screenDialog.audio->edMic->setChecked(false);
            screenDialog.cbCaptureRate->setCurrentIndex(-1);
            screenDialog.audio->cbSound->setCurrentIndex(-1);
            screenDialog.SaveButton()->click();
        },
        [&] {
            micOpenAfter = recorder->Run()->MicOpen();
            micDownAfter = recorder->MicButton()->isChecked();
        });
    EXPECT_TRUE(micOpenBefore);
    EXPECT_FALSE(micOpenAfter);
    EXPECT_FALSE(micDownAfter);
    EXPECT_EQ(SettingsRecord.CaptureRate, 30);
    EXPECT_EQ(SettingsRecord.RecorderHotkeys[3].vk, std::uint32_t('G'));
    EXPECT_EQ(SettingsRecord.RecorderHotkeys[3].fsModifiers, 2u);
}

TEST_F(ToolbarSettingsTest, TheVideoRecordersDialogInVideoMode) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.OutputFramePS = 50;
    bool shown = false;
    settingsRun(true, [&] {
        shown = videoDialog.isVisible() && !screenDialog.isVisible();
        EXPECT_EQ(videoDialog.windowTitle(), "Video Recorder Settings");
        videoDialog.output.cbFrameRate->setCurrentIndex(-1);
        videoDialog.camera.cbCameraScale->setCurrentIndex(3);
        videoDialog.SaveButton()->click();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(SettingsRecord.OutputFramePS, 25);
    // Without a ticked camera the overlay is not copied.
    EXPECT_EQ(SettingsRecord.CameraScale, 4);
}

} // namespace

namespace {

// The tool bar's companions: the webcam preview and the drawing tool bar, with the steps a stop
// leaves behind and the line the waiting form shows meanwhile.
class ToolbarWindowsTest : public RecorderToolbarTest, public TRWaitingReporter {
protected:
    void SetUp() override {
        RecorderToolbarTest::SetUp();
        recorder->Breadcrumb = [this](const QString& step) { steps << step; };
        InstallWaiting(this);
        TSettingsRecord& s = SettingsRecord;
        s.RecordScreen = s.RecordCamera = 1;
        s.RecordMic = s.RecordSound = 0;
        s.CountdownSeconds = 0;
        s.RecentAreas[0] = {200, 100, 600, 400};
    }
    void TearDown() override {
        InstallWaiting(nullptr);
        RecorderToolbarTest::TearDown();
    }
    void Show() override { infos << "(shown)"; }
    void UpdateInfo(const QString& info) override { infos << info; }
    void Close() override { infos << "(closed)"; }

    QStringList stepsFrom(const QString& prefix) const {
        QStringList found;
        for (const QString& step : steps)
            if (step.startsWith(prefix))
                found << step;
        return found;
    }

    TpreviewCamera preview;
    Tdrawerbuttons drawing;
    QStringList steps, infos;
};

// The preview shows with the open camera when the run records a video or the user keeps it on,
// goes with the Camera button and with the end of the run.
TEST_F(ToolbarWindowsTest, ThePreviewFollowsTheCameraThroughARun) {
    const struct {
        bool video;
        int keepPreview;
        bool shown;
    } cases[] = {{false, 0, false}, {false, 1, true}, {true, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "video " << c.video << ", kept " << c.keepPreview);
        SettingsRecord.RecordCamera = 1;
        SettingsRecord.CameraPreview = uint8_t(c.keepPreview);
        bool afterOpen = !c.shown, afterUp = true, afterDown = !c.shown, recording = !c.shown;
        const bool ok = run(c.video, {[&] {
                                          recorder->OpenDevicesNow();
                                          afterOpen = preview.isVisible();
                                          recorder->CameraButton()->click();
                                          afterUp = preview.isVisible();
                                          recorder->CameraButton()->click();
                                          afterDown = preview.isVisible();
                                      },
                                      [&] {
                                          recorder->StartClicked();
                                          recording = preview.isVisible();
                                      },
                                      [this] { recorder->StopButton()->click(); }});
        EXPECT_TRUE(ok);
        EXPECT_EQ(afterOpen, c.shown);
        EXPECT_FALSE(afterUp);
        EXPECT_EQ(afterDown, c.shown);
        EXPECT_EQ(recording, c.shown);
        EXPECT_FALSE(preview.isVisible());
    }
    // A camera that cannot be opened shows no preview.
    engines.factory.log.cameraResult = -1;
    bool shownWithoutCamera = true;
    run(true, {[&] {
                   recorder->OpenDevicesNow();
                   shownWithoutCamera = preview.isVisible();
               },
               [this] { recorder->close(); }});
    EXPECT_FALSE(shownWithoutCamera);
    EXPECT_FALSE(recorder->CameraButton()->isChecked());
}

// "Preview Camera" shows and hides the open camera's preview while the screen is recorded, keeps
// the choice, and its tick tells whether the preview shows.
TEST_F(ToolbarWindowsTest, ThePreviewCameraItemShowsAndHidesThePreview) {
    SettingsRecord.CameraPreview = 0;
    QList<bool> shown, kept, ticked;
    const auto note = [&] {
        shown << preview.isVisible();
        kept << (SettingsRecord.CameraPreview != 0);
        ticked << recorder->PreviewCameraItem()->isChecked();
    };
    run(false, {[&] {
                    recorder->OpenDevicesNow();
                    note();
                    recorder->PreviewCameraItem()->trigger();
                    note();
                    recorder->PreviewCameraItem()->trigger();
                    note();
                    // Without the screen the item changes nothing.
                    recorder->ScreenButton()->click();
                    recorder->PreviewCameraItem()->trigger();
                    note();
                },
                [this] { recorder->close(); }});
    EXPECT_EQ(shown, (QList<bool>{false, true, false, false}));
    EXPECT_EQ(kept, (QList<bool>{false, true, false, false}));
    EXPECT_EQ(ticked, (QList<bool>{false, true, false, false}));
}

// The preview and the drawing tool bar take their stored places (the drawing tool bar, without
// one, 5 pixels right of the frame), and a recording's start stores where they are.
TEST_F(ToolbarWindowsTest, ThePreviewAndTheDrawingToolBarKeepTheirPlaces) {
    SettingsRecord.CameraPreview = 1;
    SettingsRecord.PreviewCameraRect = {40, 60, 360, 300};
    const struct {
        TRRectI stored;
        QPoint at; // the frame's window is (199, 99) to (600, 400)
    } cases[] = {{{}, {199 + 402 + 5, 99}}, {{500, 20, 532, 488}, {500, 20}}};
    for (const auto& c : cases) {
        SettingsRecord.DrawerButtonsRect = c.stored;
        QPoint previewAt, drawingAt;
        run(false, {[&] {
                        previewAt = preview.pos();
                        drawingAt = drawing.pos();
                        recorder->OpenDevicesNow();
                    },
                    [this] {
                        recorder->StartClicked();
                        preview.move(50, 70);
                    },
                    [this] { recorder->StopButton()->click(); }});
        EXPECT_EQ(previewAt, QPoint(40, 60));
        EXPECT_EQ(drawingAt, c.at);
        const QRect d = drawing.frameGeometry();
        EXPECT_EQ(SettingsRecord.DrawerButtonsRect,
                  (TRRectI{d.left(), d.top(), d.left() + d.width(), d.top() + d.height()}));
        // Stored when the recording started, before the later move.
        const QRect p(QPoint(40, 60), preview.size());
        EXPECT_EQ(SettingsRecord.PreviewCameraRect,
                  (TRRectI{p.left(), p.top(), p.left() + p.width(), p.top() + p.height()}));
        SettingsRecord.PreviewCameraRect = {40, 60, 360, 300};
    }
}

// An area chosen from the screen menu while only the camera was on puts a video's camera overlay
// in its place in that area, where the preview no longer takes the mouse.
TEST_F(ToolbarWindowsTest, AnAreaFromTheScreenMenuPlacesAVideosCameraOverlay) {
    TSettingsRecord& s = SettingsRecord;
    s.RecordScreen = 0;
    s.CameraPosition = 2; // top-right
    s.CameraMarginX = 5;
    s.CameraMarginY = 7;
    s.CameraMask = 0;
    s.PreviewCameraRect = {40, 60, 360, 300};
    QRect before, after, area;
    bool clickThrough = false;
    run(true, {[&] {
                   recorder->OpenDevicesNow();
                   before = preview.geometry();
                   QMenu* presets = recorder->ScreenMenu()->actions()[1]->menu();
                   Q_EMIT recorder->ScreenMenu()->triggered(presets->actions()[0]);
                   after = preview.geometry();
                   area = recorder->Frame()->geometry();
                   clickThrough = preview.windowHandle() &&
                                  (preview.windowHandle()->flags() & Qt::WindowTransparentForInput);
               },
               [this] { recorder->close(); }});
    ASSERT_TRUE(recorder->ScreenButton()->isChecked());
    EXPECT_EQ(before.topLeft(), QPoint(40, 60)); // a camera alone keeps the user's place
    EXPECT_EQ(after.topLeft(),
              QPoint(area.left() + area.width() - after.width() - 5, area.top() + 7));
    EXPECT_TRUE(clickThrough);
}

// Drawing left on when a run ends does not come back by itself with the screen of the next run.
TEST_F(ToolbarWindowsTest, DrawingLeftOnEndsWithItsRun) {
    bool firstOn = false, secondOn = true, secondMode = true, secondBar = true;
    run(false, {[&] {
                    recorder->OpenDevicesNow();
                    recorder->DrawButton()->click();
                    firstOn = recorder->DrawButton()->isChecked();
                },
                [this] { recorder->close(); }});
    run(false, {[&] {
                    recorder->OpenDevicesNow();
                    secondOn = recorder->DrawButton()->isChecked();
                    secondMode = recorder->Frame()->DrawMode();
                    secondBar = drawing.isVisible();
                },
                [this] { recorder->close(); }});
    EXPECT_TRUE(firstOn);
    EXPECT_FALSE(secondOn);
    EXPECT_FALSE(secondMode);
    EXPECT_FALSE(secondBar);
}

// With only the camera, the tool bar docks beside the preview, the overlay of the recording.
TEST_F(ToolbarWindowsTest, ACameraOnlyRunDocksBesideThePreview) {
    SettingsRecord.RecordScreen = 0;
    SettingsRecord.CameraPreview = 1;
    SettingsRecord.PreviewCameraRect = {40, 60, 360, 300};
    SettingsRecord.RecorderRect = {100, 100, 700, 190}; // over the preview
    QRect previewBounds, toolbar;
    run(false, {[&] {
                    recorder->OpenDevicesNow();
                    previewBounds = preview.frameGeometry();
                    toolbar = recorder->frameGeometry();
                },
                [this] { recorder->close(); }});
    EXPECT_EQ(toolbar.topLeft(),
              QPoint(previewBounds.left(), previewBounds.top() + previewBounds.height() + 5));
}

// A stop notes each engine before it closes, with the caption and the recorded seconds, and
// the waiting form says which engine closes.
TEST_F(ToolbarWindowsTest, StoppingNotesEveryStepAndNamesTheClosingEngine) {
    TSettingsRecord& s = SettingsRecord;
    s.RecordMic = s.RecordSound = 1;
    QString caption;
    const bool ok = run(true, {[this] { recorder->OpenDevicesNow(); },
                               [&] {
                                   recorder->StartClicked();
                                   infos.clear();
                                   caption = recorder->windowTitle();
                                   recorder->StopButton()->click();
                               }});
    EXPECT_TRUE(ok);
    ASSERT_FALSE(caption.isEmpty());
    const QString c = caption, t = caption + "_0";
    EXPECT_EQ(stepsFrom("StopRecording_"),
              (QStringList{"StopRecording_Start:" + c, "StopRecording_Terminate:" + c,
                           "StopRecording_Screen:" + t, "StopRecording_Camera:" + t,
                           "StopRecording_Mic:" + t, "StopRecording_Sound:" + t,
                           "StopRecording_VideoRecorder:" + t, "StopRecording_Window:" + c,
                           "StopRecording_End:" + c}));
    EXPECT_EQ(infos, (QStringList{"(shown)", "Closing the screen recorder...",
                                  "Closing the camera recorder...", "Closing the voice recorder...",
                                  "Closing the sound recorder...", "Closing the video recorder...",
                                  "", "(closed)"}));
}

// The writing lights blink with the written sizes: up by 20 to 160, a turn, down by 20 to 0, a
// turn; the camera's only while its preview shows.
TEST_F(ToolbarWindowsTest, TheWritingLightsBlinkWithTheWrittenSizes) {
    TRBlinkLight light;
    QList<int> alphas;
    for (int i = 0; i < 20; ++i) {
        light.Blink();
        alphas << light.Alpha();
    }
    EXPECT_EQ(alphas, (QList<int>{20,  40,  60, 80, 100, 120, 140, 160, 160, 140,
                                  120, 100, 80, 60, 40,  20,  0,   0,   20,  40}));
    SettingsRecord.CameraPreview = 0;
    bool screenShown = false, cameraShown = true;
    int screenAlpha = 0, cameraAlpha = 0;
    run(false, {[this] { recorder->OpenDevicesNow(); },
                [&] {
                    recorder->StartClicked();
                    screenShown = recorder->ScreenWriting()->isVisibleTo(recorder->PageRecord());
                    cameraShown = recorder->CameraWriting()->isVisibleTo(recorder->PageRecord());
                    engines.factory.lastScreen->OnReceiveSize(10);
                    screenAlpha = recorder->ScreenWriting()->Alpha();
                    cameraAlpha = recorder->CameraWriting()->Alpha();
                    recorder->StopButton()->click();
                }});
    EXPECT_TRUE(screenShown);
    EXPECT_FALSE(cameraShown);
    EXPECT_EQ(screenAlpha, 20);
    EXPECT_EQ(cameraAlpha, 0);
}

} // namespace

namespace {

// What the tool bar tells the editor.
struct FolderServices : TREditorServices {
    TRProject* ActiveProject() const override { return nullptr; }
    void RepaintScene() override {}
    void ShowRecordingsFolder() override { shown << "recordings"; }
    void ShowImagesFolder() override { shown << "images"; }
    QStringList shown;
};

// A name and a folder confirmed in the video recorder's dialog during a run: the recording is
// written there under that name, and the editor's recordings and images lists show their
// folders.
TEST_F(ToolbarSettingsTest, ANameConfirmedDuringTheRunNamesTheRecordingAndShowsItsFolder) {
    FolderServices services;
    InstallEditorServices(&services);
    QTemporaryDir other;
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    run(true, {[this] { recorder->OpenDevicesNow(); },
               [&] {
                   QTimer::singleShot(0, [&] {
                       videoDialog.output.edFilename->setText("Renamed.mp4");
                       videoDialog.output.edFolder->SetPath(other.path());
                       videoDialog.SaveButton()->click();
                   });
                   recorder->SettingsButton()->click();
               },
               [this] { recorder->StartClicked(); }, [this] { recorder->StopButton()->click(); }});
    InstallEditorServices(nullptr);
    // The screenshot name is kept too, so the images list shows its folder again.
    EXPECT_EQ(services.shown, (QStringList{"recordings", "images"}));
    EXPECT_EQ(recorder->filename_recording, "Renamed");
    EXPECT_EQ(engines.factory.log.lastOptions.OutputFileName,
              QDir(other.path()).filePath("Renamed"));
}

// The files are named by the time the recording starts, not the time the tool bar opened; so
// are they after the settings dialog confirmed the name it proposed, which is no choice of the
// user's.
TEST_F(ToolbarSettingsTest, TheStampedNamesTakeTheTimeTheRecordingStarts) {
    SettingsRecord.RecordScreen = 1;
    SettingsRecord.CountdownSeconds = 0;
    for (const bool confirmed : {false, true}) {
        QDateTime opened, started, running;
        run(true, {[&] {
                       recorder->OpenDevicesNow();
                       opened = QDateTime::currentDateTime();
                   },
                   [&] {
                       if (!confirmed)
                           return;
                       QTimer::singleShot(0, [this] { videoDialog.SaveButton()->click(); });
                       recorder->SettingsButton()->click();
                   },
                   [&] {
                       // The clock passes the opening's millisecond, so the two names must differ.
                       while (QDateTime::currentDateTime() <= opened) {
                       }
                       started = QDateTime::currentDateTime();
                       recorder->StartClicked();
                       running = QDateTime::currentDateTime();
                   },
                   [this] { recorder->StopButton()->click(); }});
        QStringList stamps;
        for (QDateTime t = started; t <= running; t = t.addMSecs(1))
            stamps << RecorderTimeStamp(t);
        const QString stamp = recorder->Names.Camera.mid(QString("Camera ").size());
        EXPECT_TRUE(stamps.contains(stamp)) << confirmed << " " << stamp.toStdString();
        EXPECT_EQ(recorder->filename_recording, "Recording " + stamp) << confirmed;
        EXPECT_EQ(engines.factory.log.lastOptions.OutputFileName,
                  QDir(folder.path()).filePath("Recording " + stamp))
            << confirmed;
    }
}

} // namespace
