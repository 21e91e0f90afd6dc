/*
 * Drives the cloud name form and the links form the way a user would, by filling in fields and
 * clicking buttons while the form is open. The steps are queued before the modal call and run
 * inside it; what the form showed is recorded on the way and what it returned is compared
 * afterwards. The last test replaces the shared beep and address opener with recorders, so nothing
 * really opens, and clears both at its end.
 */
#include "core/ui/URStyle.h"
#include "export/ui/URCloudItem.h"
#include "export/ui/URCloudItemLinks.h"
#include "platform/system/Shell.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `execute` and, once the form shows, does what the user would.
template <class Run> auto WithUser(QDialog& form, const std::function<void()>& user, Run execute) {
    // The timer fires only when an event loop runs, so it has to be queued before `execute`
    // blocks; the steps then run inside the form's own loop. With the form as context, the timer
    // is dropped if the form is destroyed first.
    QTimer::singleShot(0, &form, [&form, user] {
        EXPECT_TRUE(form.isVisible());
        user();
    });
    // Returns only after the form has ended, so `user` must finish by closing it or the test hangs
    // here.
    return execute();
}

// sendEvent delivers the key straight to the form and returns after it is handled, so the form
// needs no keyboard focus.
void PressEscape(QWidget& form) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &escape);
}

} // namespace

TEST(CloudItemForm, NewFolderAsksForANameAndGivesItUntrimmed) {
    TRCloudItemForm form;
    EXPECT_EQ(form.windowTitle(), "Tavrin");
    EXPECT_EQ(form.size(), QSize(Scaled(500, &form), Scaled(170, &form)));
    QString shownText, shownName, shownAction;
    const QString name = WithUser(
        form,
        [&] {
            // The texts are read while the form is open and before the edit is overwritten two
            // lines below.
            shownText = form.lbtext->text();
            shownName = form.edit->text();
            shownAction = form.btnCreate->text();
            form.edit->setText("  Holiday ");
            form.btnCreate->click();
        },
        [&] { return form.ExecuteNewFolder(); });
    EXPECT_EQ(shownText, "New Folder");
    EXPECT_EQ(shownName, "Untitled");
    EXPECT_EQ(shownAction, "Create");
    EXPECT_EQ(form.Icon(), TRCloudIcon::NewFolder);
    // Tag tells how the form ended: 1 after Create, 0 after each way of cancelling below.
    EXPECT_EQ(form.Tag, 1);
    EXPECT_EQ(name, "  Holiday ");

    struct Case {
        const char* name;
        std::function<void()> cancel;
    } cancels[] = {
        {"Cancel", [&] { form.btnClose->click(); }},
        {"Esc", [&] { PressEscape(form); }},
        {"closed", [&] { form.close(); }},
    };
    // The same form is reused, so the first case starts with the Tag of 1 left by the accepted run
    // and shows that it is reset. The typed text must not come back from a cancelled run.
    for (const Case& c : cancels) {
        const QString result = WithUser(
            form,
            [&] {
                form.edit->setText("typed");
                c.cancel();
            },
            [&] { return form.ExecuteNewFolder(); });
        EXPECT_EQ(result, "") << c.name;
        EXPECT_EQ(form.Tag, 0) << c.name;
    }
}

TEST(CloudItemForm, RenameKeepsAFilesExtensionOnly) {
    TRCloudItemForm form;
    // Folders follow the files' rule: "Season 1.5" is a name with the extension ".5".
    struct Case {
        QString old;
        QString typed;
        QString result;
    } cases[] = {
        {"video.mp4", "clip", "clip.mp4"},        {"video.mp4", "clip.webm", "clip.webm"},
        {"video.mp4", " clip ", " clip .mp4"},    {"notes", "memo", "memo"},
        {"Season 1.5", "Season 2", "Season 2.5"}, {"Season 1.5", "Season 3.0", "Season 3.0"},
    };
    // The old extension is added only when the typed name has none: "clip" for "video.mp4" gives
    // "clip.mp4", but "clip.webm" stays. Spaces are kept, so " clip " becomes " clip .mp4" with
    // the extension after the trailing space.
    for (const Case& c : cases) {
        QString shown;
        const QString result = WithUser(
            form,
            [&] {
                shown = form.edit->text();
                EXPECT_EQ(form.btnCreate->text(), "Rename");
                EXPECT_EQ(form.lbtext->text(), "Rename");
                form.edit->setText(c.typed);
                form.btnCreate->click();
            },
            [&] { return form.ExecuteRename(c.old); });
        EXPECT_EQ(shown, c.old);
        EXPECT_EQ(form.Icon(), TRCloudIcon::Rename);
        EXPECT_EQ(result, c.result) << c.old.toStdString() << " -> " << c.typed.toStdString();
    }
    // Cancelling gives an empty string, not the old name, so an empty result means that nothing is
    // to be renamed.
    const QString cancelled = WithUser(
        form, [&] { form.btnClose->click(); }, [&] { return form.ExecuteRename("a.mp4"); });
    EXPECT_EQ(cancelled, "");
}

TEST(CloudItemForm, ExtensionRule) {
    // The extension runs from the last dot to the end, dot included, and only the part after the
    // last slash counts: "dir.x/a" has none. A name whose only dot comes first is all extension,
    // and a trailing dot gives ".".
    const std::pair<QString, QString> cases[] = {
        {"a.mp4", ".mp4"},      {"a", ""},       {"a.b.c", ".c"},
        {".hidden", ".hidden"}, {"dir.x/a", ""}, {"Season 1.5", ".5"},
        {"trailing.", "."},
    };
    for (const auto& [name, extension] : cases)
        EXPECT_EQ(ExtractFileExt(name), extension) << name.toStdString();
}

TEST(CloudItemLinksForm, RowsShowOnlyTheirTrimmedLinks) {
    TRCloudItemLinksForm form;
    EXPECT_EQ(form.windowTitle(), "Tavrin");
    EXPECT_EQ(form.size(), QSize(Scaled(600, &form), Scaled(321, &form)));
    // A child of a hidden window is never visible, so the form must be shown before the isVisible
    // checks below can tell one row from another.
    form.show();
    struct Case {
        const char* name;
        // The links are listed download, share, media, in the order SetLinks takes them, but the
        // flags after them start with share.
        QString download, share, media;
        bool shareShown, downloadShown, mediaShown;
    } cases[] = {
        {"all three", "https://d/1", "https://s/1", "https://m/1", true, true, true},
        {"a folder: share only", "", "https://s/2", "", true, false, false},
        {"blank and padded", "   ", "  https://s/3 \t", "\n", true, false, false},
        {"none", "", "", "", false, false, false},
    };
    // One form takes the sets in turn, so the rows that "all three" shows must disappear again for
    // the folder. A link of spaces or a line break alone counts as empty and hides its row.
    for (const Case& c : cases) {
        form.SetLinks(c.download, c.share, c.media);
        EXPECT_EQ(form.links.share.edit->isVisible(), c.shareShown) << c.name;
        EXPECT_EQ(form.links.share.copy->isVisible(), c.shareShown) << c.name;
        EXPECT_EQ(form.links.download.label->isVisible(), c.downloadShown) << c.name;
        EXPECT_EQ(form.links.download.view->isVisible(), c.downloadShown) << c.name;
        EXPECT_EQ(form.links.media.edit->isVisible(), c.mediaShown) << c.name;
        EXPECT_EQ(form.links.share.edit->text(), c.share.trimmed()) << c.name;
    }
    EXPECT_TRUE(form.links.share.edit->isReadOnly());
    EXPECT_EQ(form.links.share.copy->toolTip(), "Copy to Clipboard");
    EXPECT_EQ(form.links.share.view->toolTip(), "View");
    form.hide();

    // Run modally, the links are shown trimmed and Close ends the form.
    bool shown = false;
    WithUser(
        form,
        [&] {
            shown = form.links.media.edit->text() == "https://m/4";
            form.btnClose->click();
        },
        [&] {
            form.ExecuteLinks(" https://d/4", "", "https://m/4 ");
            return 0;
        });
    // The flag starts as false, so this also fails if the queued steps never ran.
    EXPECT_TRUE(shown);
    EXPECT_FALSE(form.isVisible());
}

TEST(CloudItemLinksForm, CopyBeepsAndViewOpensOnlyHttps) {
    int beeps = 0;
    // This callback and the opener below capture local variables by reference, so both have to be
    // cleared before the test returns.
    SetWarningBeep([&] { ++beeps; });
    std::vector<QString> opened;
    platform::system::setUrlOpener([&](const QString& url) {
        opened.push_back(url);
        return true;
    });
    TRCloudItemLinksForm form;
    // Only the first address is https; the other two fill their rows with schemes that View must
    // refuse.
    form.SetLinks("https://d/1?id=a&export=download", "file:///etc/passwd", "javascript:alert(1)");
    form.links.download.copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "https://d/1?id=a&export=download");
    EXPECT_EQ(beeps, 1);
    for (TRCloudLinkRow* row : {&form.links.download, &form.links.share, &form.links.media})
        row->view->click();
    // All three View buttons were clicked, yet one address arrived, with its query unchanged.
    EXPECT_EQ(opened, std::vector<QString>{"https://d/1?id=a&export=download"});

    const std::pair<QString, bool> addresses[] = {
        {"https://drive.test/x?usp=sharing", true},
        {"HTTPS://drive.test/", true},
        {"http://drive.test/", false},
        {"https:///nohost", false},
        {"ftp://drive.test/", false},
        {"", false},
    };
    // The recorder accepts whatever reaches it, so a false result comes from the check of the
    // address itself. The scheme's case does not matter, but https without a host is refused.
    // Clearing the list first makes each count belong to one address.
    for (const auto& [address, opens] : addresses) {
        opened.clear();
        EXPECT_EQ(OpenCloudLink(address), opens) << address.toStdString();
        EXPECT_EQ(opened.size(), opens ? 1u : 0u) << address.toStdString();
    }
    platform::system::setUrlOpener({});
    SetWarningBeep({});
}
