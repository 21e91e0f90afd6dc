#pragma once
// A folder opened once and worked on through its descriptor: what it holds is listed, opened,
// removed and made writable relative to it, never by a path that another process of the user
// could point elsewhere between two steps (by trading two names in one step, say). A link is
// never followed: one found where a folder was looked for is an entry like a file.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::system {

// What tells one file-system object from every other: its device and node numbers.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of what the descriptor has open; nothing for a closed one.
std::optional<FileIdentity> identityOf(int fd);

class OpenFolder {
public:
    struct Entry {
        QByteArray name;
        bool folder = false; // a folder itself, not a link to one
        bool file = false;   // a regular file itself, not a link to one
    };

    // Closed.
    OpenFolder() = default;
    // The folder at `path` itself; closed when the path ends at a link (also with a trailing
    // '/'), at anything but a folder, or at nothing. Links before the last name are followed.
    static OpenFolder at(const QString& path);
    // The folder that holds the path's last entry (links on the way followed), with the entry's
    // name in `name`; closed when it cannot be opened or the path names no entry.
    static OpenFolder holding(const QString& path, QByteArray& name);
    // The folder the descriptor `fd` has open, under a descriptor of its own; closed when `fd`
    // has no folder open.
    static OpenFolder of(int fd);

    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    std::optional<FileIdentity> identity() const { return identityOf(fd_); }

    // The sub-folder `name` itself, opened; closed when the name holds no folder (a link, a
    // file) or nothing.
    OpenFolder folder(const QByteArray& name) const;
    // A new sub-folder `name` made with the permission bits `mode`, opened as itself. Closed,
    // with errno set, when it cannot be made (EEXIST: the name is taken). It is made and opened
    // under a private name and then put at `name` only while that names nothing, so no other
    // folder traded in at the name is ever taken for it.
    OpenFolder makeFolder(const QByteArray& name, unsigned mode) const;
    // The entries without "." and "..", as they are when listed.
    std::vector<Entry> entries() const;
    // Whether anything (a link too) stands at the name `name`.
    bool contains(const QByteArray& name) const;
    // When the entry `name` (itself, never what a link there names) was last written, in
    // milliseconds since the epoch; nothing when the name holds nothing.
    std::optional<qint64> writtenAt(const QByteArray& name) const;
    // Whether the user this process runs as owns the folder.
    bool ownedByUser() const;
    // Whether this folder lies on the very mount `other` lies on: false for a folder of another
    // file system, and for one that is itself where something is mounted (a bind mount of a
    // folder of the same file system too). Where the system tells no mount (Linux before 5.8),
    // only the file system is compared.
    bool onMountOf(const OpenFolder& other) const;
    // Removes the entry `name` when it is no folder (a link goes itself, never what it names).
    bool removeEntry(const QByteArray& name) const;
    // Removes the sub-folder `name`, empty, while the name still holds `expected`: it is moved
    // to a private name first and removed there only when that is `expected`, so a folder traded
    // in at the name meanwhile is put back, never removed.
    bool removeFolder(const QByteArray& name, const FileIdentity& expected) const;
    // Gives the entry `from` the name `to` in `into` (this folder, or another), only while `to`
    // names nothing: a name taken by anything (a link among them) leaves the entry where it is,
    // and nothing is copied or followed. False with errno set when it was not moved.
    bool moveEntry(const QByteArray& from, const OpenFolder& into, const QByteArray& to) const;
    // A second name `to` in `into` for the entry `from` (a hard link; a link at `from` is linked
    // itself, never what it names); false with errno set when it was not made (EEXIST: the name
    // is taken).
    bool linkEntry(const QByteArray& from, const OpenFolder& into, const QByteArray& to) const;
    // Adds `bytes` at the end of the regular file `name`, made when missing; false with errno set
    // when the name holds anything else (a link is never followed), a file with a second name
    // (a hard link could name a file outside the folder: EMLINK), or the write fails.
    bool appendTo(const QByteArray& name, const QByteArray& bytes) const;
    // Why appendTo refuses the entry `name` as it stands now, as the errno it sets (EMLINK for a
    // file with a second name, ELOOP for a link, EISDIR for a folder, EINVAL for anything else
    // but a regular file); 0 when it takes it or the name holds nothing.
    int appendRefusal(const QByteArray& name) const;
    // A new file `name` of this folder opened for writing, in place of what stood at the name
    // when that was no folder (a link goes itself, never what it names): the file is made
    // exclusively and never through a link, so nothing outside the folder is written even when
    // another process puts a link at the name meanwhile (that open fails with EEXIST). The
    // descriptor (open for reading and writing), or -1 with errno set.
    int createFile(const QByteArray& name) const;
    // moveEntry within this folder.
    bool renameEntry(const QByteArray& from, const QByteArray& to) const;
    // Lets the owner read, write and enter the sub-folder `name`. The mode is changed through a
    // descriptor that can only be that folder: a link, or a file traded in at the name (a hard
    // link to a file elsewhere, say), is left as it is.
    bool openToOwner(const QByteArray& name) const;
    // Lets the owner read, write and enter this folder.
    bool openToOwner() const;
    // Marks the folder itself with `mark` (an extended attribute of the user's), which stays
    // with it wherever it is moved; false with errno set where the file system keeps none.
    bool mark(const QByteArray& mark) const;
    // Whether the folder bears the mark `mark`.
    bool marked(const QByteArray& mark) const;
    // The folder's permission bits become `mode`; false with errno set when they cannot.
    bool setMode(unsigned mode) const;

private:
    explicit OpenFolder(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// A folder held open for several users at once (a take's folder, shared by the engines that
// make its tracks in it); null for none.
using SharedFolder = std::shared_ptr<const OpenFolder>;

// The folder a file at `path` goes in: `held` when there is one (the file then takes the path's
// last name in it, wherever the path's folder leads), else the folder that holds the path's last
// entry, opened now (OpenFolder::holding). The file's name in it goes to `name`.
SharedFolder folderOfFile(const SharedFolder& held, const QString& path, QByteArray& name);

} // namespace platform::system
