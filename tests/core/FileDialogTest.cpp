// The program's file dialogs list a file's name, size, type and date whole: once the folder is
// read, each column is as wide as its heading and its texts, and the columns fit the list at the
// dialog's first size; no file is read to learn its type. Also the open dialog's answer: the
// chosen file, or empty on Cancel; and where the import dialog starts.

#include "core/URSettings.h"
#include "core/ui/URFileDialog.h"
#include "platform/system/Registry.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// A file of about 217 KiB, with a name of 35 characters, as the user might give a project.
QString WriteListedProject(const QTemporaryDir& folder) {
    const QString path = folder.filePath(QStringLiteral("Product tour, recorded for the team.qmb"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(222222, 'x'));
    return path;
}

// The width the list's delegate asks for to draw the cell at `index` without eliding it.
int UnelidedCellWidth(QTreeView& list, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.font = list.font();
    return list.itemDelegateForIndex(index)->sizeHint(option, index).width();
}

// Qt's own dialog fitted and shown; its detail list.
QTreeView* ShowFitted(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    FitFileDialogColumns(dialog);
    dialog.show();
    return dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
}

// The row of the file named `fileName` in the dialog's detail list, once the folder is read.
QModelIndex ListedRow(QTreeView& list, const QString& fileName) {
    QModelIndex row;
    const bool listed = QTest::qWaitFor([&] {
        for (int i = 0; i < list.model()->rowCount(list.rootIndex()); ++i) {
            const QModelIndex index = list.model()->index(i, 0, list.rootIndex());
            if (index.data().toString() == fileName)
                row = index;
        }
        return row.isValid();
    });
    EXPECT_TRUE(listed) << fileName.toStdString();
    return row;
}

// Qt's file dialog keeps its columns' widths and modes in the user's "QtProject" settings and
// takes them up again: each test starts without them and puts back what was there.
class FileDialogColumns : public testing::Test {
protected:
    void SetUp() override { saved_ = Take(); }
    void TearDown() override {
        Take();
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.beginGroup(Group);
        for (auto entry = saved_.cbegin(); entry != saved_.cend(); ++entry)
            settings.setValue(entry.key(), entry.value());
    }

private:
    static constexpr QLatin1StringView Group{"FileDialog"};
    static QVariantMap Take() {
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.beginGroup(Group);
        QVariantMap values;
        for (const QString& key : settings.childKeys())
            values.insert(key, settings.value(key));
        settings.remove(QString());
        return values;
    }
    QVariantMap saved_;
};

} // namespace

TEST_F(FileDialogColumns, ShowTheNameSizeTypeAndDateWhole) {
    QTemporaryDir folder;
    const QString project = WriteListedProject(folder);
    QFileDialog dialog(nullptr, QString(), folder.path(), QStringLiteral("Tavrin Project (*.qmb)"));
    auto* list = ShowFitted(dialog);
    ASSERT_NE(list, nullptr);
    const QModelIndex name = ListedRow(*list, QFileInfo(project).fileName());
    ASSERT_TRUE(name.isValid());
    QApplication::processEvents();
    QHeaderView* header = list->header();
    for (int column = 0; column < header->count(); ++column) {
        const QModelIndex cell = name.siblingAtColumn(column);
        SCOPED_TRACE(cell.data().toString().toStdString());
        EXPECT_GE(header->sectionSize(column), UnelidedCellWidth(*list, cell));
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
    }
    EXPECT_LE(header->length(), list->viewport()->width());
}

// The system's type database knows neither a project nor a ".wm" video by its name, and Qt's
// dialog calls them "unknown": the dialog names them as its filters do, by the narrowest filter
// that takes the file, whatever the case of the name. A type the system knows keeps the system's
// name, and a filter that takes every file names nothing.
TEST_F(FileDialogColumns, TheTypeOfAFileTheSystemDoesNotKnowIsItsFiltersName) {
    const QString openFilters = QStringLiteral(
        "All (*.qmb *.wm *.mp4);;Tavrin Project (*.qmb);;Windows Media Video (*.wmv *.wm);;"
        "Moving Pictures Experts Group (*.mp4 *.m4v *.mov)");
    struct Case {
        const char* filters;
        const char* file;
        const char* type; // nullptr: the type Qt's own dialog names
    } cases[] = {
        {"Tavrin Project (*.qmb)", "Product tour.qmb", "Tavrin Project"},
        {"Tavrin Project (*.qmb)", "TOUR.QMB", "Tavrin Project"},
        {"", "Product tour.qmb", "Tavrin Project"},
        {"", "clip.wm", "Windows Media Video"},
        {"", "clip.mp4", nullptr},
        {"All (*)", "Product tour.qmb", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filters) + " / " + c.file);
        QTemporaryDir folder;
        QFile file(folder.filePath(QString::fromUtf8(c.file)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("QMB01\x10\0\0", 8);
        file.close();
        const QString filters = *c.filters ? QString::fromUtf8(c.filters) : openFilters;
        QFileDialog dialog(nullptr, QString(), folder.path(), filters);
        auto* list = ShowFitted(dialog);
        ASSERT_NE(list, nullptr);
        const QModelIndex row = ListedRow(*list, QString::fromUtf8(c.file));
        ASSERT_TRUE(row.isValid());
        const QString systemType = QFileIconProvider().type(QFileInfo(file));
        EXPECT_EQ(row.siblingAtColumn(2).data().toString(),
                  c.type ? QString::fromUtf8(c.type) : systemType);
    }
}

// Browsing a folder reads none of its files: the type of a file whose name says nothing (PNG
// bytes under "kmsg", as a kernel log in /proc whose read blocks) is told by its name alone.
TEST_F(FileDialogColumns, BrowsingAFolderReadsNoFile) {
    QTemporaryDir folder;
    const QByteArray pngSignature("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-30);
    const auto lastRead = [](const QString& path) {
        return QFileInfo(path).fileTime(QFileDevice::FileAccessTime);
    };
    const QString kmsg = folder.filePath(QStringLiteral("kmsg"));
    {
        QFile file(kmsg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(pngSignature), pngSignature.size());
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileAccessTime));
    }
    ASSERT_EQ(lastRead(kmsg), longAgo);
    QFileDialog dialog(nullptr, QString(), folder.path(), QStringLiteral("All (*)"));
    auto* list = ShowFitted(dialog);
    ASSERT_NE(list, nullptr);
    const QModelIndex row = ListedRow(*list, QStringLiteral("kmsg"));
    ASSERT_TRUE(row.isValid());
    QString type;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        type = row.siblingAtColumn(2).data().toString();
        return !type.isEmpty();
    }));
    EXPECT_NE(type.toStdString(), "PNG image");
    EXPECT_EQ(lastRead(kmsg), longAgo)
        << "read at " << lastRead(kmsg).toString(Qt::ISODateWithMs).toStdString();
}

TEST_F(FileDialogColumns, TheOpenDialogAnswersTheChosenFileOrNothing) {
    QTemporaryDir folder;
    const QString project = WriteListedProject(folder);
    for (const bool open : {true, false}) {
        QTimer::singleShot(0, [open] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (!open)
                return dialog->reject();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText(QStringLiteral("Product tour, recorded for the team.qmb"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        const QString chosen = ChooseFileToOpen(nullptr, folder.path(), QStringLiteral("All (*)"));
        EXPECT_EQ(chosen, open ? project : QString());
    }
}

// The import dialog starts where the last import came from, else in the folder the caller gives,
// else in the home folder; never in the process's working folder, here a folder of its own that
// also holds a folder named as a relative fallback. Cancel remembers nothing, and a remembered
// folder that is gone gives way to the fallback.
TEST_F(FileDialogColumns, TheImportDialogStartsWhereTheLastImportCameFrom) {
    const platform::system::RegistryKey key(SettingsKeyName);
    const QString importFolder = QStringLiteral("ImportFolder");
    const QString savedImport = key.readString(importFolder).value_or(QString());
    const QString savedWorking = QDir::currentPath();
    QTemporaryDir working, videos, first, second;
    ASSERT_TRUE(key.writeString(importFolder, QString()));
    ASSERT_TRUE(QDir(working.path()).mkdir(QStringLiteral("relative")));
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    for (const QTemporaryDir* folder : {&first, &second}) {
        QFile clip(folder->filePath(QStringLiteral("clip.mp4")));
        ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    }
    const QString missing = working.filePath(QStringLiteral("missing"));
    const struct {
        const char* what;
        QString fallback, pick, opensIn;
        std::function<void()> before;
    } steps[] = {
        {"nothing imported yet", videos.path(), {}, videos.path(), [] {}},
        {"no usable fallback", missing, {}, QDir::homePath(), [] {}},
        {"a relative fallback", QStringLiteral("relative"), {}, QDir::homePath(), [] {}},
        {"a pick", videos.path(), first.filePath(QStringLiteral("clip.mp4")), videos.path(), [] {}},
        {"after the pick", missing, {}, first.path(), [] {}},
        {"a pick elsewhere", videos.path(), second.filePath(QStringLiteral("clip.mp4")),
         first.path(), [] {}},
        {"after the pick elsewhere", missing, {}, second.path(), [] {}},
        {"after a cancel", videos.path(), {}, second.path(), [] {}},
        {"the folder is gone", videos.path(), {}, videos.path(), [&] { second.remove(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown = dialog->directory().absolutePath();
            if (step.pick.isEmpty())
                return dialog->reject();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText(step.pick);
            QTest::keyClick(name, Qt::Key_Return);
        });
        const QString chosen =
            ChooseFileToImport(nullptr, step.fallback, QStringLiteral("All (*)"));
        EXPECT_EQ(shown.toStdString(), QDir(step.opensIn).absolutePath().toStdString());
        EXPECT_EQ(chosen.toStdString(), step.pick.toStdString());
    }
    QDir::setCurrent(savedWorking);
    key.writeString(importFolder, savedImport);
}
