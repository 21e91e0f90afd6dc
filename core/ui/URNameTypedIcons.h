#pragma once
// The icons and types a folder list shows for its entries, told from each entry's name and kind
// alone. Qt's own providers learn the type of a file whose name says nothing by reading its first
// bytes, on the thread that shows the list: a file whose read blocks (a kernel log in /proc) holds
// the program, and a slow disk stalls it. No entry is ever opened here.

#include <QFileIconProvider>
#include <QMimeDatabase>

class TRNameTypedIcons final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    // The theme's icon for the type the name gives, else the style's file or folder icon.
    QIcon icon(const QFileInfo& info) const override;
    // "Folder" for a folder, else the description of the type the name gives ("PNG image");
    // a name without a known extension gives the generic binary type's.
    QString type(const QFileInfo& info) const override;

private:
    QMimeDatabase FTypes;
};

// The one provider the program's folder lists and file dialogs share; it lives as long as the
// process, as the lists that hold it may.
TRNameTypedIcons& NameTypedIcons();
