#include "recorder/URRunFiles.h"

#include <QFileInfo>

TRRunFileStamps::Stamp TRRunFileStamps::StampOf(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified()};
}

void TRRunFileStamps::Note(const QStringList& files) {
    for (const QString& file : files)
        if (!FStamps.contains(file))
            FStamps.insert(file, StampOf(file));
}

QStringList TRRunFileStamps::Written() const {
    QStringList written;
    for (auto it = FStamps.cbegin(); it != FStamps.cend(); ++it) {
        const Stamp now = StampOf(it.key());
        const Stamp& before = it.value();
        if (now.Existed &&
            (!before.Existed || now.Size != before.Size || now.Modified != before.Modified))
            written << it.key();
    }
    written.sort();
    return written;
}
