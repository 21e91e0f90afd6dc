// The road a user takes through the editor, on the real window with the mouse and the keys: a new
// blank 1280 x 720 project, a red picture imported and a text added through the object bar, both
// dragged on the canvas, the picture's clip trimmed by its edge on the timeline, undone and redone,
// played to the end, saved, closed and opened again from the recent projects. Then the program
// itself opens the saved file and, when the session ends, writes the very description it read.
#include "core/UPackFiles.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UREditorDialogs.h"
#include "editor/ui/URScene.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropPlacement.h"
#include "objects/kinds/URKindsRegistry.h"
#include "objects/kinds/URMediaHooks.h"
#include "platform/render/Bitmap.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/objects/SceneTestContext.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ProgramEnvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The dialogs of the road: the New Blank form and the Save As dialog, answered as a user would.
class RoadDialogs : public TREditorDialogs {
public:
    bool NewBlankProject(QWidget*, QString& name, int& width, int& height) override {
        name = "Road";
        width = 1280;
        height = 720;
        return true;
    }
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return SaveAs; }
    bool Progress(const QString&, const std::function<void()>& work) override {
        work();
        return false;
    }
    QString SaveAs;
};

// The picture the media file dialog answers with.
QString& PictureFile() {
    static QString file;
    return file;
}

bool IsRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The first "project.xml" below `folder`, empty when there is none yet.
QString FindDescription(const QString& folder) {
    QDirIterator it(folder, {"project.xml"}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

class EditorMainRoad : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        picture_ = dir_.filePath("red.png");
        QImage red(320, 180, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(picture_));
        PictureFile() = picture_;
        InstallMediaFileChooser([](const QString&) { return PictureFile(); });
        dialogs_.SaveAs = dir_.filePath("road.qmb");
        InstallEditorDialogs(&dialogs_);
        context_ = std::make_unique<SceneTestContext>();
        editor_ = std::make_unique<TEditor>();
        editor_->resize(1320, 780);
        ASSERT_TRUE(ShowActive(*editor_));
    }
    void TearDown() override {
        editor_.reset();
        context_.reset();
        InstallEditorDialogs(nullptr);
        InstallMediaFileChooser(nullptr);
    }

    void Activate() { EXPECT_TRUE(KeepActive(*editor_)); }
    // A key as the user presses it: the commands' states are those of the idle pass before.
    void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
        Activate();
        editor_->UpdateActions();
        QTest::keyClick(editor_.get(), Qt::Key(key), modifiers);
        editor_->UpdateActions();
    }
    void Click(const char* button) {
        auto* b = editor_->findChild<QAbstractButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        editor_->UpdateActions();
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
        editor_->UpdateActions();
    }
    // A left-button drag in steps, as a hand moves.
    static void Drag(QWidget* widget, QPoint from, QPoint to) {
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            // QTest's moves carry no buttons; a hand's move holds the left one down.
            const QPointF at = from + (to - from) * step / 4;
            QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(widget, &move);
        }
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
    }

    // The canvas's picture of the project as its last paint left it.
    QImage Canvas() {
        editor_->Scene->repaint();
        return editor_->Scene->TargetProject()->image();
    }
    // An object's centre in canvas pixels.
    QPoint OnCanvas(TRObject& object) {
        editor_->Scene->repaint();
        const auto p = editor_->Scene->ViewMatrix().transformPoint(
            {float(Placement(object).FPosition.x()), float(Placement(object).FPosition.y())});
        return QPointF(p.x, p.y).toPoint();
    }
    static TRPropPlacement& Placement(TRObject& object) {
        return *object.Get<TRPropPlacement>(ptPlacement, true);
    }
    // The timeline's pixel of a time and the middle of a track, as its last paint laid it out.
    QPoint OnTimeline(std::int32_t time, std::int32_t track) {
        const QPoint at = TimelinePoint(editor_->Timeline, time, track);
        EXPECT_EQ(editor_->Timeline.TrackAt(at.y()), track);
        return at;
    }
    TRProject* Project() { return editor_->ActiveProject; }

    QTemporaryDir dir_;
    SettingsTestScope settings_{dir_};
    QString picture_;
    RoadDialogs dialogs_;
    std::unique_ptr<SceneTestContext> context_;
    std::unique_ptr<TEditor> editor_;
};

TEST_F(EditorMainRoad, FromANewProjectToTheReopenedFile) {
    // New Blank, 1280 x 720.
    Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(Project(), nullptr);
    std::int32_t width = 0, height = 0;
    Project()->GetProjectSize(width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);

    // The red picture lands centred; nothing red lies beside it.
    Click("btnImage");
    ASSERT_EQ(Project()->Objects().size(), 1u);
    TRObject& picture = *Project()->Objects().front();
    EXPECT_EQ(picture.ObjectType(), otImage);
    const float scale = editor_->Scene->GetDesignScale();
    QImage canvas = Canvas();
    const QPoint centre = OnCanvas(picture);
    EXPECT_TRUE(IsRed(canvas.pixel(centre)));
    EXPECT_FALSE(IsRed(canvas.pixel(centre + QPoint(int(180 * scale), 0))));

    // A text on top of it, on the next track.
    Click("btnText");
    ASSERT_EQ(Project()->Objects().size(), 2u);
    TRObject& text = *Project()->Objects().back();
    EXPECT_EQ(text.ObjectType(), otText);
    EXPECT_NE(text.Track(), picture.Track());

    // The text up by 150 pixels, then the picture right and down: each its own undo step.
    const QPointF textBefore = Placement(text).FPosition;
    Drag(editor_->Scene, OnCanvas(text), OnCanvas(text) - QPoint(0, 150));
    EXPECT_NEAR(Placement(text).FPosition.y(), textBefore.y() - 150 / scale, 8);
    const QPointF pictureBefore = Placement(picture).FPosition;
    EXPECT_EQ(OnCanvas(picture), centre) << "the picture stayed";
    Drag(editor_->Scene, centre, centre + QPoint(200, 100));
    EXPECT_NEAR(Placement(picture).FPosition.x(), pictureBefore.x() + 200 / scale, 8);
    EXPECT_NEAR(Placement(picture).FPosition.y(), pictureBefore.y() + 100 / scale, 8);
    canvas = Canvas();
    EXPECT_TRUE(IsRed(canvas.pixel(OnCanvas(picture))));
    EXPECT_FALSE(IsRed(canvas.pixel(centre - QPoint(int(170 * scale), 0))))
        << "the picture left its first place";

    // The picture's clip shortened by its right edge to 3 s.
    const std::int32_t fullEnd = picture.TimeEnd();
    ASSERT_GT(fullEnd, 3500);
    // The edge lies half a pixel right of its time's pixel; the grab is just outside it.
    const QPoint edge = OnTimeline(fullEnd, picture.Track()) + QPoint(2, 0);
    Drag(&editor_->Timeline, edge, OnTimeline(3000, picture.Track()));
    EXPECT_NEAR(picture.TimeEnd(), 3000, 34);
    const std::int32_t trimmedEnd = picture.TimeEnd();
    ASSERT_LT(trimmedEnd, fullEnd);

    // Undo and Redo by their keys, one step each.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Project()->Objects().front()->TimeEnd(), fullEnd);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Project()->Objects().front()->TimeEnd(), trimmedEnd);

    // Played from the start to the end.
    editor_->SetPlayHead(0);
    Key(Qt::Key_Space);
    EXPECT_TRUE(editor_->Player->Running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor_->Player->Running(); }, 30000));
    EXPECT_EQ(editor_->GetPlayHead(), Project()->TimeEnd());

    // Saved, closed and opened again from the recent projects.
    const auto layout = [this] {
        QStringList objects;
        for (const auto& object : Project()->Objects())
            objects << QString("%1 %2..%3 t%4 (%5, %6)")
                           .arg(int(object->ObjectType()))
                           .arg(object->TimeStart())
                           .arg(object->TimeEnd())
                           .arg(object->Track())
                           .arg(Placement(*object).FPosition.x())
                           .arg(Placement(*object).FPosition.y());
        return objects;
    };
    const QStringList saved = layout();
    editor_->Action("actSaveAs")->trigger();
    ASSERT_TRUE(QFile::exists(dialogs_.SaveAs));
    Key(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(Project(), nullptr);
    editor_->UpdateRecentProjects();
    ASSERT_FALSE(editor_->RecentMenu()->actions().isEmpty());
    editor_->RecentMenu()->actions().front()->trigger();
    ASSERT_NE(Project(), nullptr);
    EXPECT_EQ(layout(), saved);
    // The picture ends before the project: back to the start, where it shows.
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(editor_->GetPlayHead(), 0);
    EXPECT_TRUE(IsRed(Canvas().pixel(OnCanvas(*Project()->Objects().front()))));
    KeepInGallery(editor_->grab().toImage(), "editor_main_road.png");

    // The program itself opens the file named on its command line into a folder of its own; the
    // end of the session, with nothing unsaved, leaves no folder for the next start to recover.
    const QString unpacked = dir_.filePath("unpacked");
    TPackFiles package(nullptr);
    ASSERT_TRUE(package.Extract(dialogs_.SaveAs, unpacked)) << package.LastError().toStdString();
    const QString savedDescription = ReadFile(unpacked + "/project.xml");
    ASSERT_FALSE(savedDescription.isEmpty());

    const QString home = dir_.filePath("program");
    QProcess program;
    program.setProcessEnvironment(OwnProgramEnvironment(home));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(TAVRIN_PROGRAM, {dialogs_.SaveAs});
    ASSERT_TRUE(program.waitForStarted(10000));
    QString description;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            description = FindDescription(home + "/cache");
            return !description.isEmpty() || program.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_FALSE(description.isEmpty()) << "the program never opened the file";
    // The open ends with the window showing the project; give it that moment.
    QTest::qWait(2000);
    EXPECT_EQ(ReadFile(description), savedDescription);
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    const QString folder = QFileInfo(description).absolutePath();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing unsaved, nothing to recover";
    const EnvironmentScope config("XDG_CONFIG_HOME", QFile::encodeName(home + "/config"));
    TSettingsRecord settings;
    ASSERT_TRUE(LoadSettings(settings));
    EXPECT_TRUE(settings.LastStep.text().startsWith("EndSession:"))
        << settings.LastStep.text().toStdString();
}

} // namespace
