/*
 * Finds the user's folders and hands addresses, files and folders to the desktop's own programs.
 * Web addresses go through a replaceable opener guarded by a mutex, or else through Qt. Showing a
 * file first asks the file manager over the session bus and falls back to running xdg-open on the
 * folder.
 */
#include "platform/system/Shell.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <mutex>

namespace platform::system {

namespace {

constexpr int OpenerAnswerMs = 3000;

QStandardPaths::StandardLocation locationOf(KnownFolder folder) {
    switch (folder) {
    case KnownFolder::Documents:
        return QStandardPaths::DocumentsLocation;
    case KnownFolder::Downloads:
        return QStandardPaths::DownloadLocation;
    case KnownFolder::Pictures:
        return QStandardPaths::PicturesLocation;
    case KnownFolder::Videos:
        return QStandardPaths::MoviesLocation;
    case KnownFolder::Music:
        return QStandardPaths::MusicLocation;
    case KnownFolder::Desktop:
        return QStandardPaths::DesktopLocation;
    case KnownFolder::AppData:
        return QStandardPaths::GenericDataLocation;
    case KnownFolder::Cache:
        return QStandardPaths::GenericCacheLocation;
    case KnownFolder::Temp:
        return QStandardPaths::TempLocation;
    }
    return QStandardPaths::TempLocation;
}

// The file manager's answer: the file shown, on the session bus of this moment (a connection of
// its own, so a bus address set later is honoured).
bool showItemsOnSessionBus(const QString& file) {
    // Without an address there is no bus to ask, and the caller goes straight to its fallback.
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return false;
    const QString name = QStringLiteral("tavrin-show-in-folder");
    bool shown = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        if (bus.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.FileManager1"),
                QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
            call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}
                 << QString();
            // Blocks for up to five seconds; an error reply or a timeout counts as not shown.
            shown = bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
        }
    }
    // Qt keeps a connection open while a QDBusConnection still refers to it, so the inner scope
    // drops that object first.
    QDBusConnection::disconnectFromBus(name);
    return shown;
}

std::mutex openerMutex;
UrlOpener installedOpener;

} // namespace

QString knownFolderPath(KnownFolder folder) {
    QString path = QStandardPaths::writableLocation(locationOf(folder));
    // "/home/a/Music//" becomes "/home/a/Music", while the root "/" keeps its only character; an
    // empty path passes through unchanged.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

bool openUrl(const QString& url) {
    // The opener is copied under the lock and called outside it, so a slow opener holds up no
    // other thread and one that calls setUrlOpener does not deadlock.
    UrlOpener opener;
    {
        std::lock_guard lock(openerMutex);
        opener = installedOpener;
    }
    return opener ? opener(url) : QDesktopServices::openUrl(QUrl(url));
}

void setUrlOpener(UrlOpener opener) {
    std::lock_guard lock(openerMutex);
    installedOpener = std::move(opener);
}

bool openPath(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(path)));
}

bool openFileWithProgram(const QString& file) {
    // The opener says within a moment whether any program took the file; one that is still
    // busy after that (an opener that waits for its viewer) has found a program.
    auto* opener = new QProcess(QCoreApplication::instance());
    // The process object deletes itself through the event loop, whether it ends or fails to start.
    // The deletion is deferred, so its state and exit code can still be read below.
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    QObject::connect(opener, &QProcess::errorOccurred, opener, &QObject::deleteLater);
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->start(QStringLiteral("xdg-open"), {QDir::cleanPath(file)});
    if (!opener->waitForStarted())
        return false;
    // Still running after 3000 ms counts as success; any other state here is a failure.
    if (!opener->waitForFinished(OpenerAnswerMs))
        return opener->state() == QProcess::Running;
    return opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
}

bool showInFolder(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists())
        return false;
    // Made absolute because the receiving program does not share this process's working directory.
    const QString path = info.absoluteFilePath();
    return showItemsOnSessionBus(path) || openFileWithProgram(info.absolutePath());
}

} // namespace platform::system
