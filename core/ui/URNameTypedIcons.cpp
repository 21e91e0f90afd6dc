#include "core/ui/URNameTypedIcons.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeType>

QIcon TRNameTypedIcons::icon(const QFileInfo& info) const {
    if (info.isDir())
        return icon(Folder);
    const QMimeType type = FTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        const QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull())
            return themed;
    }
    return icon(File);
}

QString TRNameTypedIcons::type(const QFileInfo& info) const {
    if (info.isDir())
        return QStringLiteral("Folder");
    const QMimeType type = FTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return type.comment().isEmpty() ? type.name() : type.comment();
}

TRNameTypedIcons& NameTypedIcons() {
    // Never destroyed: a list may ask it for an icon while the program ends.
    static auto* const icons = new TRNameTypedIcons;
    return *icons;
}
