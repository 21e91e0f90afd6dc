#include "export/URExportDelivery.h"

#include "platform/system/SaveFile.h"
#include "platform/system/UserFiles.h"

#include <QFileInfo>

namespace {

// The copy goes to a work file beside the entry the name stands for and takes its name only when
// complete, so it is never missing meanwhile; it gets the mode of the user's new files, whatever
// the exported file's private mode.
bool CopyOnce(const QString& source, const QString& destination) {
    platform::system::FileReplacement::Options options;
    options.mode = platform::system::userFileMode();
    return platform::system::replaceWithCopy(source, destination, nullptr, options);
}

} // namespace

bool CopyExportedFile(const QString& source, const QString& destination,
                      TRExportReporter& reporter) {
    const QString retryText = QStringLiteral("Cannot copy ") + QFileInfo(destination).fileName() +
                              QStringLiteral(".\rClose any programs that might be using the file "
                                             "and try again.");
    while (!CopyOnce(source, destination))
        if (!reporter.RetryCopy(retryText)) {
            reporter.ShowUndelivered(
                QStringLiteral("Cannot copy the file to the destination directory.\r") + source +
                    QStringLiteral("\r"),
                source);
            return false;
        }
    return true;
}
