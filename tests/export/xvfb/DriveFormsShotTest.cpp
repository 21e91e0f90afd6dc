// The Drive upload wizard's seven pages and the two cloud item dialogs in the dark style on the
// X server. The pages are reached through the real flow against the fake Drive; the still ones
// are compared with golden images that were looked at; the busy page and the prompts are
// checked by their pixels.
#include "core/ui/URStyle.h"
#include "export/ui/URCloudItem.h"
#include "export/ui/URCloudItemLinks.h"
#include "platform/system/Messages.h"
#include "tests/export/DriveWizardFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/StyleScope.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

using namespace drivewizard;

namespace {

QString Golden() {
    return QString::fromUtf8(kTestsSourceDir) + "/export/golden";
}

// The window's own colour above and, on a form with buttons, the bottom bar's below.
void ExpectDarkForm(const QImage& image, const char* name, bool bar = true) {
    EXPECT_EQ(image.pixel(4, 4) & 0xFFFFFF, TRStyleColors::Window) << name;
    const QRgb bottom = image.pixel(4, image.height() - 4) & 0xFFFFFF;
    EXPECT_EQ(bottom, bar ? 0x1A1F26u : TRStyleColors::Window) << name;
}

QImage Shot(QWidget& widget) {
    QApplication::processEvents();
    return RenderWidget(widget, 1.0);
}

class DriveFormsShot : public DriveWizardFixture {
protected:
    void SetUp() override {
        style_ = std::make_unique<StyleScope>();
        DriveWizardFixture::SetUp();
        wizard_->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    void TearDown() override {
        DriveWizardFixture::TearDown();
        style_.reset();
    }

    // A still page is compared with its golden image; the busy one is only kept.
    void Page(const char* name, bool still = true) {
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        const QImage image = Shot(*wizard_);
        ExpectDarkForm(image, name, still);
        if (still)
            ExpectGolden(image, Golden(), QString("drive_%1.png").arg(name));
        else
            KeepInGallery(image, QString("drive_%1.png").arg(name));
    }

    std::unique_ptr<StyleScope> style_;
};

TEST_F(DriveFormsShot, EveryPage) {
    RouteDrive();
    RouteRelay(true);
    SettingsRecord.GoogleDriveFolder.setText("F2");
    wizard_->Start(file_);
    wizard_->edDescription->setPlainText("Our summer holiday, first cut.");
    wizard_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard_.get()));
    Page("start");

    wizard_->btnBrowse->click();
    EXPECT_EQ(wizard_->pages->currentWidget(), wizard_->pageMessage);
    Page("message", false);
    ASSERT_TRUE(WaitForPage(wizard_->pageAuthorize));
    Page("authorize");

    wizard_->btnAuthorize->click();
    ASSERT_TRUE(WaitForPage(wizard_->pageSelectFolder));
    Page("select_folder");

    // The upload page as a progress report leaves it.
    wizard_->pages->setCurrentWidget(wizard_->pageUpload);
    platform::system::postMessage(wizard_.get(), CN_PROGRESS, 42, 75);
    QCoreApplication::sendPostedEvents(wizard_.get());
    Page("upload");

    wizard_->pages->setCurrentWidget(wizard_->pageSelectFolder);
    wizard_->btnUpload->click();
    ASSERT_TRUE(WaitForPage(wizard_->pageFinal));
    Page("final");

    platform::system::postMessage(wizard_.get(), CN_CONNECTIONERROR);
    QCoreApplication::sendPostedEvents(wizard_.get());
    Page("error");
}

// The rows of `area` in `image` that hold a pixel of the text's colour, counted as runs: the
// lines of text drawn there.
int InkLines(const QImage& image, const QRect& area) {
    int lines = 0;
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool ink = false;
        for (int x = area.left(); x <= area.right() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) > 0x80;
        lines += ink && !inLine;
        inLine = ink;
    }
    return lines;
}

// A description longer than the box is wide wraps onto the lines below, and no sideways scroll
// bar is drawn under it: the box's bottom rows, inside its frame and left of the upright bar,
// show the box's own colour only.
TEST_F(DriveFormsShot, ALongDescriptionWrapsWithoutASidewaysScrollBar) {
    wizard_->Start(file_);
    wizard_->edDescription->setPlainText(
        "Our summer holiday, first cut: three days by the sea with the whole family, the boat "
        "trip to the island and the long evening on the beach.");
    wizard_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard_.get()));
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    const QImage image = Shot(*wizard_);
    QPlainTextEdit& box = *wizard_->edDescription;
    const QRect frame(box.mapTo(wizard_.get(), QPoint()), box.size());
    const int textRight = box.verticalScrollBar()->mapTo(wizard_.get(), QPoint()).x() - 1;
    EXPECT_GE(InkLines(image, QRect(QPoint(frame.left() + 1, frame.top() + 1),
                                    QPoint(textRight, frame.bottom() - 1))),
              2);
    // Clear of the frame's rounded corners, where a sideways bar would be drawn.
    constexpr QRgb BoxColour = 0x181D24;
    constexpr int Corner = 3;
    for (int y = frame.bottom() - 12; y <= frame.bottom() - Corner; ++y)
        for (int x = frame.left() + Corner; x < textRight - Corner; ++x)
            ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, BoxColour) << x << ',' << y;
}

TEST(CloudDialogsShot, PromptAndLinks) {
    StyleScope style;
    TRCloudItemForm prompt;
    prompt.setAttribute(Qt::WA_ShowWithoutActivating);
    QImage newFolder, rename;
    QTimer::singleShot(0, &prompt, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&prompt));
        prompt.edit->clearFocus();
        newFolder = Shot(prompt);
        prompt.btnClose->click();
    });
    prompt.ExecuteNewFolder();
    QTimer::singleShot(0, &prompt, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&prompt));
        prompt.edit->clearFocus();
        rename = Shot(prompt);
        prompt.btnClose->click();
    });
    prompt.ExecuteRename("Summer holiday.mp4");
    // Shown inside their modal loop, the prompts may or may not take the activation from the
    // window system; they are checked by their pixels.
    ExpectDarkForm(newFolder, "new folder");
    ExpectDarkForm(rename, "rename");
    KeepInGallery(newFolder, "cloud_new_folder.png");
    KeepInGallery(rename, "cloud_rename.png");

    TRCloudItemLinksForm links;
    links.setAttribute(Qt::WA_ShowWithoutActivating);
    links.SetLinks("https://drive.example/uc?id=1a2b3c&export=download",
                   "https://drive.example/file/d/1a2b3c/view?usp=sharing",
                   "https://drive.example/uc?id=1a2b3c&export=view");
    links.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&links));
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    const QImage all = Shot(links);
    ExpectDarkForm(all, "links");
    ExpectGolden(all, Golden(), "cloud_links.png");
    links.SetLinks("", "https://drive.example/drive/folders/9z8y", "");
    ExpectGolden(Shot(links), Golden(), "cloud_links_share_only.png");
}

} // namespace
