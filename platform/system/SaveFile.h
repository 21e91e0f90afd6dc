#pragma once
// Whole-file writes that replace only what a file may replace. A file written whole goes to a
// new file beside the old one that is then renamed over it, through a link to the file the link
// names. A name that stands for a device, a FIFO, a socket or a folder is refused before a byte
// is written: renamed over, a device node would be gone (run as root), a FIFO would never be
// read again.

#include <QSaveFile>
#include <QString>

namespace platform::system {

// Whether a whole write may replace what `path` names: nothing yet (a link to nothing counts as
// nothing), or a regular file, reached through any links. False, with "it is not a regular
// file." in `why` when given, for anything else that is there; a name that cannot be looked at
// is left to the write, which fails with its own reason.
bool replaceableFile(const QString& path, QString* why = nullptr);

// A QSaveFile that refuses to open for writing where replaceableFile refuses, with the reason
// as its error string; a link to a regular file is written through.
class SaveFile : public QSaveFile {
public:
    explicit SaveFile(const QString& name) : QSaveFile(name) {}
    bool open(OpenMode mode) override;
};

} // namespace platform::system
