// libFuzzer target: any bytes given to the package readers must give a clean result and never a
// file outside the extraction folder.
#include "core/UPackFiles.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URStartup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

struct Scratch {
    Scratch() {
        FirstInstance = false; // no breadcrumbs to write
        SetSettingsSaveEnabled(false);
        SetServerMessageSink([](const QString&, bool) { return QString(); });
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
};

void require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Made at the first input and shared by all later ones, so whatever an input leaves in the
    // folder is still there for the next.
    static Scratch scratch;
    QFile package(scratch.path("package.qmb"));
    require(package.open(QIODevice::WriteOnly | QIODevice::Truncate));
    package.write(reinterpret_cast<const char*>(data), qint64(size));
    package.close();

    TPackFiles unpack(nullptr);
    const bool extracted = unpack.Extract(package.fileName(), scratch.path("out/target"));
    // Success comes with an empty error and failure with a message; a mismatch either way aborts.
    require(extracted == unpack.LastError().isEmpty());
    std::int32_t duration = 0;
    QByteArray thumbnail;
    ReadPackageThumbnail(package.fileName(), thumbnail, duration);
    require(thumbnail.size() <= MaxThumbnailBytes);

    // From "out/target", an entry named "../../x" would land here, beside the package. Hidden
    // entries are listed too, so ".x" counts.
    const QStringList top =
        QDir(scratch.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : top)
        require(name == "package.qmb" || name == "out");
    // One level up, "../x" would land here. The exact match also requires "target" to exist after
    // a failed extraction.
    require(QDir(scratch.path("out"))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) ==
            QStringList{"target"});
    // Extracted files may lie here, but no subfolder, hidden ones aside as they are not listed.
    require(
        QDir(scratch.path("out/target")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // Without this, files of one input would be judged as the next one's.
    QDir(scratch.path("out")).removeRecursively();
    return 0;
}
