#include "editor/ui/UREditorDialogs.h"

#include "core/URFileFilter.h"
#include "core/ui/URFileDialog.h"
#include "core/ui/URMessageBox.h"
#include "core/ui/URProgress.h"
#include "editor/ui/UNewBlankProject.h"
#include "editor/ui/URPasteProperties.h"
#include "platform/system/DiskSpace.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <memory>

namespace {

TREditorDialogs* Installed = nullptr;

// The extension of the first pattern of a Qt filter ("SubRip file (*.srt)" gives "srt"): a
// save dialog adds its own kind's extension to a name typed without one.
QString FilterSuffix(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.(\w+))"));
    return pattern.match(filter).captured(1);
}

} // namespace

int TREditorDialogs::Message(QWidget* parent, const QString& text, int buttons, int icon) {
    TRMessageBox box(parent);
    return box.Execute(text, buttons, icon);
}

int TREditorDialogs::Confirm(QWidget* parent, const QString& text,
                             TRConfirmationMessage confirmation) {
    TRMessageBox box(parent);
    return box.Execute(text, TRMessageBox::MB_YESNO, TRMessageBox::MB_ICONWARNING, confirmation);
}

bool TREditorDialogs::PasteProperties(QWidget* parent, TRObjectType type,
                                      TRPropertiesChecked& props) {
    TRPasteProperties dialog(parent);
    return dialog.Execute(type, props);
}

QString TREditorDialogs::OpenFileName(QWidget* parent, const QString& folder,
                                      const QString& filter) {
    return ChooseFileToOpen(parent, folder, filter);
}

QString TREditorDialogs::SaveFileName(QWidget* parent, const QString& file, const QString& filter) {
    QFileDialog dialog(parent, QString(), file, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(FilterSuffix(filter));
    dialog.selectFile(file);
    FitFileDialogColumns(dialog);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

QString TREditorDialogs::SaveFileOfType(QWidget* parent, const QString& folder, const QString& name,
                                        const QString& descPatterns, const QString& defaultSuffix,
                                        int& filterIndex) {
    const QStringList filters = QtFileFilters(descPatterns);
    QFileDialog dialog(parent, QString(), folder, filters.join(";;"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
    dialog.selectFile(name);
    FitFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    filterIndex = QtFileFilterIndex(descPatterns, dialog.selectedNameFilter());
    return dialog.selectedFiles().first();
}

bool TREditorDialogs::Progress(const QString& action, const std::function<void()>& work) {
    std::unique_ptr<TrProgressForm> own;
    auto* shared = dynamic_cast<TrProgressForm*>(InstalledProgress());
    if (!shared)
        own = std::make_unique<TrProgressForm>();
    TrProgressForm& form = shared ? *shared : *own;
    form.Execute(action, work);
    return form.Canceled;
}

bool TREditorDialogs::NewBlankProject(QWidget* parent, QString& name, int& width, int& height) {
    Tnewblankproject dialog(parent);
    return dialog.Execute(name, width, height);
}

std::int64_t TREditorDialogs::FreeDiskSpace(const QString& path) {
    return platform::system::freeDiskSpace(path);
}

TREditorDialogs& EditorDialogs() {
    static TREditorDialogs real;
    return Installed ? *Installed : real;
}

void InstallEditorDialogs(TREditorDialogs* dialogs) {
    Installed = dialogs;
}
