// The close of the first session ever sends the usage to the vendor while the waiting form says
// so. The server here answers only when the test lets it: meanwhile the form must be on the
// screen with its line painted, and the windows must keep painting.
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/ui/URWaiting.h"
#include "editor/ui/UEditor.h"
#include "platform/system/Clock.h"
#include "tests/editor/xvfb/EditorShotWindow.h"
#include "tests/platform/net/LocalHttpServer.h"

#include <QEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWindow>
#include <gtest/gtest.h>
#include <utility>

namespace {

const QString ClosingLine = "Closing the application...";

// Counts the paints of the waiting form's line while it reads `ClosingLine`.
class LinePaints : public QObject {
public:
    explicit LinePaints(QLabel& line) : FLine(line) { line.installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &FLine && event->type() == QEvent::Paint && FLine.text() == ClosingLine)
            ++Count;
        return false;
    }

private:
    QLabel& FLine;
};

// The form's information line: the label that is neither its picture nor its "Please wait".
QLabel* InfoLine(const TRWaiting& waiting) {
    for (QLabel* label : waiting.findChildren<QLabel*>())
        if (label->pixmap().isNull() && label->text() != "Please wait")
            return label;
    return nullptr;
}

class FirstSessionClose : public testing::Test {
protected:
    void SetUp() override {
        SetVendorBaseAddress(Server.base());
        SettingsRecord.MinutesUsed = 7;
        SettingsRecord.RecordedSeconds[0] = 30;
        SettingsRecord.RecordedSeconds[1] = 125;
        SettingsRecord.RecordedSeconds[2] = 0;
        SettingsRecord.SessionStartTick = platform::system::tickCount();
        ASSERT_TRUE(Window.Show());
    }
    void TearDown() override {
        Server.release();
        SetVendorBaseAddress(FSavedBase);
        FirstInstance = FSavedFirstInstance;
    }

    QString FSavedBase = VendorBaseAddress();
    bool FSavedFirstInstance = std::exchange(FirstInstance, true);

public:
    LocalHttpServer Server{{{"/cfu/cfu.php", HttpRoute{.body = "ok", .held = true}}}};
    TRWaiting Waiting;
    EditorShotWindow Window;
};

TEST_F(FirstSessionClose, TheWaitingFormIsOnTheScreenWhileTheUsageGoes) {
    SettingsRecord.SessionCount = 0;
    QLabel* line = InfoLine(Waiting);
    ASSERT_NE(line, nullptr);
    LinePaints paints(*line);
    struct {
        bool Seen = false, Visible = false, Exposed = false;
        int PaintsBefore = 0;
        QString Line;
    } during;
    // Looks while the server holds the request: the form as it stands, then one more paint of
    // its line asked for and waited for, before the server answers.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (Server.requests().empty())
            return;
        if (!std::exchange(during.Seen, true)) {
            during.Visible = Waiting.isVisible();
            during.Exposed = Waiting.windowHandle() && Waiting.windowHandle()->isExposed();
            during.Line = Waiting.info();
            during.PaintsBefore = paints.Count;
            line->update();
            return;
        }
        if (paints.Count > during.PaintsBefore)
            Server.release();
    });
    look.start(5);
    EXPECT_TRUE(Window.Editor.close());
    look.stop();

    ASSERT_TRUE(during.Seen) << "the request went before the windows could paint";
    EXPECT_TRUE(during.Visible);
    EXPECT_TRUE(during.Exposed);
    EXPECT_EQ(during.Line, ClosingLine);
    EXPECT_GT(during.PaintsBefore, 0) << "the line was painted once it was set";
    EXPECT_GT(paints.Count, during.PaintsBefore) << "and painted again while the request ran";
    EXPECT_FALSE(Waiting.isVisible());
    EXPECT_FALSE(Window.Editor.isVisible());
    EXPECT_EQ(SettingsRecord.SessionCount, 1);

    const std::vector<QByteArray> requests = Server.requests();
    ASSERT_EQ(requests.size(), 1U);
    const QByteArray target = requests.front().split(' ').value(1);
    const QString status = QUrlQuery(QString::fromLatin1(target.mid(target.indexOf('?') + 1)))
                               .queryItemValue("status", QUrl::FullyDecoded);
    EXPECT_TRUE(status.startsWith("_7_30s_2_0s")) << status.toStdString();
}

TEST_F(FirstSessionClose, ALaterSessionClosesWithoutAMessage) {
    SettingsRecord.SessionCount = 3;
    EXPECT_TRUE(Window.Editor.close());
    EXPECT_EQ(SettingsRecord.SessionCount, 4);
    EXPECT_TRUE(Server.requests().empty());
    EXPECT_FALSE(Waiting.isVisible());
}

} // namespace
