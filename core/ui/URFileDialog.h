#pragma once
// Qt's own file dialog, used where no desktop dialog stands in for it, measures its Size, Type
// and Date Modified columns on short sample texts, so the sizes and dates it lists are cut. It
// names a file's type from the system's type database, which knows none of the program's own
// formats by their names: a project reads "unknown". The program's file dialogs go through these
// helpers, which give those columns the width of what they show and the name column the rest,
// and name such a file's type as the dialog's filters name it.

#include <QString>

class QFileDialog;
class QWidget;

// Sizes the columns of `dialog`'s detail list as above, opens the dialog wide enough to leave the
// names room beside them (880 px, or 9/10 of a narrower screen), and names the types the system
// does not know by the narrowest of the dialog's name filters that takes the file ("Tavrin Project"
// for "Tavrin Project (*.qmb)"; a filter that takes every file names none); nothing for a desktop
// dialog. Call once the dialog has its name filters.
void FitFileDialogColumns(QFileDialog& dialog);
// An open dialog for one existing file in `folder` with the Qt `filter`: the chosen file, or
// empty when cancelled.
QString ChooseFileToOpen(QWidget* parent, const QString& folder, const QString& filter);
// The open dialog for a file to import: it starts where the last import came from, else in
// `fallback`, else in the home folder (ImportStartFolder), and a chosen file's folder is
// remembered for the next import.
QString ChooseFileToImport(QWidget* parent, const QString& fallback, const QString& filter);
