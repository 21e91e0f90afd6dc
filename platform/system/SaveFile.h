#pragma once
// Whole-file writes that replace only what a file may replace. A file written whole goes to a
// new file beside the old one that then takes its name, through a link to the file the link
// names. A name that stands for a device, a FIFO, a socket or a folder is refused before a byte
// is written: renamed over, a device node would be gone (run as root), a FIFO would never be
// read again.
//
// The name is looked at once: its links are followed to the folder and the entry the write
// replaces, that folder stays open, and the new file is made in it exclusively. When the write
// is complete the new file and the entry trade places in one step (renameat2 with
// RENAME_EXCHANGE); what then stands under the new file's old name is exactly what was at the
// name when the trade happened. Only when that is what may be replaced is it removed; anything
// else (another program put a FIFO or a link there meanwhile) is traded back and the write
// fails. So another program swapping the name while the file is written never gets its FIFO
// removed. Where the file system cannot trade names, the entry is looked at again just before
// the rename.

#include "platform/system/OpenFolder.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <optional>

namespace platform::system {

// At most `size` leading bytes of the UTF-8 `name`, cut before a character, never inside one,
// so that a name cut to fit the folder's longest name still decodes and encodes back.
QByteArray leadingBytes(const QByteArray& name, qsizetype size);

// What a replacement does with a link at the name: writes the file it names (the link stays),
// or puts the new file in the link's place (the link's target is left as it was).
enum class LinkAtName { WrittenThrough, Replaced };

// A new file that takes the place of `target` when it is complete. prepare() resolves the name
// and makes the work file beside the entry it replaces; the writer fills it (through handle(),
// or by its name workPath() for writers that open files themselves); commit() gives it the
// entry's name. A replacement dropped before its commit removes its work file and leaves the
// name as it was.
class FileReplacement {
public:
    struct Options {
        LinkAtName links = LinkAtName::WrittenThrough;
        // The work file's permission bits; by default those of the file it replaces, or those a
        // new file of the user gets.
        std::optional<unsigned> mode;
        // The end of the work file's name (a writer that adds its own extension needs to find
        // the file it writes under the name it was given).
        QString workSuffix = QStringLiteral(".part");
        // The folder the replaced entry must stand in: a name that now leads into any other
        // folder (its folder was moved and a link put in its place, say) is refused, and the
        // write goes into the very folder checked.
        std::optional<FileIdentity> folder;
        // The folder the entry stands in, held open: the target's last name is looked up and
        // replaced there, whatever the target's folders lead to now. None: the target's
        // folder, reached by its path.
        SharedFolder in;
    };

    explicit FileReplacement(const QString& target);
    FileReplacement(const QString& target, Options options);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False, with the reason in `why`, when the name may not be replaced or the work file
    // cannot be made.
    bool prepare(QString* why = nullptr);
    // The open work file (read and write) after prepare(), -1 before.
    int handle() const;
    QString workPath() const;
    // Flushes the work file to the disk, closes it and gives it the name; false, with the
    // reason, when the name now holds what may not be replaced (it is left as it is) or the
    // rename fails. The work file is removed whenever the commit fails.
    bool commit(QString* why = nullptr);
    // Removes the work file; the name stays as it was.
    void discard();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Replaces `target` with a copy of the regular file `source`; false, with the reason in `why`,
// when `target` may not be replaced or the copy fails (what stood there is left as it was).
bool replaceWithCopy(const QString& source, const QString& target, QString* why = nullptr,
                     FileReplacement::Options options = {});

// A whole write as a device: open() prepares a FileReplacement (the reason of a refusal is the
// error string), writes go to its work file, commit() gives it the name. Dropped or closed
// before its commit, the write leaves the name as it was. A link to a regular file is written
// through.
class SaveFile : public QIODevice {
public:
    explicit SaveFile(const QString& name, FileReplacement::Options options = {});
    ~SaveFile() override;

    QString fileName() const { return name_; }
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

    bool commit();
    void cancelWriting();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    static constexpr qint64 PendingLimit = 1 << 16;
    // Writes what was gathered; false, the write failed, when it cannot.
    bool flushPending();

    QString name_;
    FileReplacement::Options options_;
    std::unique_ptr<FileReplacement> replacement_;
    bool failed_ = false;
    QByteArray pending_;
    qint64 pendingAt_ = 0;
};

} // namespace platform::system
