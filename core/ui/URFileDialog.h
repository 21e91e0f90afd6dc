#pragma once
// Qt's own file dialog, used where no desktop dialog stands in for it, measures its Size, Type
// and Date Modified columns on short sample texts, so the sizes and dates it lists are cut.
// The program's file dialogs go through these helpers, which give those columns the width of
// what they show and the name column the rest.

#include <QString>

class QFileDialog;
class QWidget;

// Sizes the columns of `dialog`'s detail list as above; nothing for a desktop dialog.
void FitFileDialogColumns(QFileDialog& dialog);
// An open dialog for one existing file in `folder` with the Qt `filter`: the chosen file, or
// empty when cancelled.
QString ChooseFileToOpen(QWidget* parent, const QString& folder, const QString& filter);
