#include "core/ui/URFileDialog.h"

#include "core/URSettings.h"
#include "core/ui/URNameTypedIcons.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>
#include <algorithm>
#include <vector>

namespace {

// The file dialog's model: the file system model's cells, but the Type of a file whose name the
// system's type database does not know is the name of the narrowest filter that takes the file.
class FilterTypeNames final : public QIdentityProxyModel {
public:
    FilterTypeNames(const QStringList& nameFilters, QObject* owner) : QIdentityProxyModel(owner) {
        for (const QString& filter : nameFilters)
            AddFilter(filter);
        // Fewest patterns first; among equals the dialog's order.
        std::stable_sort(FFilters.begin(), FFilters.end(), [](const Named& a, const Named& b) {
            return a.Patterns.size() < b.Patterns.size();
        });
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == TypeColumn) {
            const QString name = FilterName(index);
            if (!name.isEmpty())
                return name;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // QFileSystemModel's columns: Name, Size, Type, Date Modified.
    static constexpr int TypeColumn = 2;

    struct Named {
        QString Name;
        std::vector<QRegularExpression> Patterns;
    };

    // A Qt name filter, "Name (*.a *.b)", as the dialog reads it: the patterns in the closing
    // brackets, parted by spaces. A filter without a name, or one that takes every file, names
    // no type.
    void AddFilter(const QString& filter) {
        static const QRegularExpression named(QStringLiteral(R"(^(.*\S)\s*\(([^()]*)\)\s*$)"));
        const QRegularExpressionMatch match = named.match(filter);
        if (!match.hasMatch())
            return;
        Named entry{match.captured(1), {}};
        for (const QString& pattern : match.captured(2).split(' ', Qt::SkipEmptyParts)) {
            if (pattern == QLatin1String("*"))
                return;
            entry.Patterns.push_back(
                QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));
        }
        if (!entry.Patterns.empty())
            FFilters.push_back(std::move(entry));
    }

    QString FilterName(const QModelIndex& index) const {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // The file model answers a file's name in its first column only.
        const QModelIndex source = mapToSource(index).siblingAtColumn(0);
        if (!files || files->isDir(source))
            return {};
        const QString fileName = files->fileName(source);
        if (!FTypes.mimeTypesForFileName(fileName).isEmpty())
            return {};
        for (const Named& filter : FFilters)
            for (const QRegularExpression& pattern : filter.Patterns)
                if (pattern.match(fileName).hasMatch())
                    return filter.Name;
        return {};
    }

    std::vector<Named> FFilters;
    QMimeDatabase FTypes;
};

// Qt's first size of its dialog leaves the names little room once the details show whole: a
// project's name is cut. The dialog opens this wide instead, as far as its screen allows.
constexpr int kFirstWidth = 880;

void WidenForNames(QFileDialog& dialog) {
    const QSize hint = dialog.sizeHint();
    int width = kFirstWidth;
    if (const QScreen* screen = dialog.screen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    dialog.resize(std::max(width, hint.width()), hint.height());
}

} // namespace

void FitFileDialogColumns(QFileDialog& dialog) {
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list)
        return;
    // Types from names alone: browsing a folder reads none of its files.
    dialog.setIconProvider(&NameTypedIcons());
    // A new model resets the header's sections: it comes first.
    dialog.setProxyModel(new FilterTypeNames(dialog.nameFilters(), &dialog));
    WidenForNames(dialog);
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

QString ChooseFileToOpen(QWidget* parent, const QString& folder, const QString& filter) {
    QFileDialog dialog(parent, QString(), folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    FitFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString ChooseFileToImport(QWidget* parent, const QString& fallback, const QString& filter) {
    const QString chosen = ChooseFileToOpen(parent, ImportStartFolder(fallback), filter);
    NoteImportedFile(chosen);
    return chosen;
}
