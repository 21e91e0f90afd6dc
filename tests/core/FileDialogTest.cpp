// The program's file dialogs list a file's size, type and date whole: once the folder is read,
// each detail column is as wide as its heading and its texts, and the columns fit the list at
// the dialog's first size. Also the open dialog's answer: the chosen file, or empty on Cancel.

#include "core/ui/URFileDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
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

// A file of about 217 KiB, named as a project of the user might be.
QString WriteListedProject(const QTemporaryDir& folder) {
    const QString path = folder.filePath(QStringLiteral("Product tour.qmb"));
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

TEST_F(FileDialogColumns, ShowTheSizeTypeAndDateWhole) {
    QTemporaryDir folder;
    const QString project = WriteListedProject(folder);
    QFileDialog dialog(nullptr, QString(), folder.path(), QStringLiteral("All (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    FitFileDialogColumns(dialog);
    dialog.show();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    QModelIndex name;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
            if (index.data().toString() == QFileInfo(project).fileName())
                name = index;
        }
        return name.isValid();
    }));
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
            name->setText(QStringLiteral("Product tour.qmb"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        const QString chosen = ChooseFileToOpen(nullptr, folder.path(), QStringLiteral("All (*)"));
        EXPECT_EQ(chosen, open ? project : QString());
    }
}
