#include "recorder/URRunFiles.h"

#include <QFileInfo>

void TRRunFiles::Note(const QStringList& files) {
    for (const QString& file : files)
        if (!FExisted.contains(file))
            FExisted.insert(file, QFileInfo::exists(file));
}

QStringList TRRunFiles::Created() const {
    QStringList created;
    for (auto it = FExisted.cbegin(); it != FExisted.cend(); ++it)
        if (!it.value() && QFileInfo::exists(it.key()))
            created << it.key();
    created.sort();
    return created;
}
