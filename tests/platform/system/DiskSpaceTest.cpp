// Free space, writability and file-system identity of paths.

#include "platform/system/DiskSpace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace platform::system;

TEST(DiskSpace, FreeSpaceIsKnownForExistingPathsOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_GT(freeDiskSpace(dir.path()), 0);
    EXPECT_EQ(freeDiskSpace(dir.filePath("missing/deeper")), -1);
}

// /proc and /sys hold no storage: their zero free bytes are no full disk.
TEST(DiskSpace, AFileSystemWithoutStorageHasNoKnownFreeSpace) {
    for (const char* folder : {"/proc", "/sys"})
        EXPECT_EQ(freeDiskSpace(folder), -1) << folder;
}

// Whatever the process's privileges, a folder of /proc or /sys takes no file; an ordinary folder
// does, and the try leaves nothing in it.
TEST(DiskSpace, OnlyAFolderThatTakesAFileCountsAsWritable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("plain.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        QString folder;
        bool writable;
    } cases[] = {{dir.path(), true},      {dir.path() + "/", true},
                 {"/proc", false},        {"/proc/self/", false},
                 {"/sys", false},         {dir.filePath("missing"), false},
                 {file.fileName(), false}};
    for (const auto& c : cases)
        EXPECT_EQ(canCreateFileIn(c.folder), c.writable) << c.folder.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"plain.txt"});
}

TEST(DiskSpace, SameFileSystemComparesDevices) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("sub")));
    EXPECT_TRUE(sameFileSystem(dir.path(), dir.filePath("sub")));
    EXPECT_FALSE(sameFileSystem(dir.path(), "/proc"));
    EXPECT_FALSE(sameFileSystem(dir.path(), dir.filePath("missing")));
}

} // namespace
