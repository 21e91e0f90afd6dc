#pragma once
// Names a reader of whole files must refuse at once, made in a folder of the test's: a FIFO (a
// reader would wait for a writer that never comes), a link to /dev/zero (a device never ends), a
// folder, and a sparse file one byte longer than the reader's limit (it costs no disk).

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

struct UnreadableFiles {
    QString Fifo, Device, Folder, Huge;

    UnreadableFiles(const QTemporaryDir& dir, const QString& suffix, qint64 maxBytes)
        : Fifo(dir.filePath("pipe" + suffix)), Device(dir.filePath("zero" + suffix)),
          Folder(dir.filePath("folder" + suffix)), Huge(dir.filePath("huge" + suffix)) {
        EXPECT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
        EXPECT_TRUE(QFile::link("/dev/zero", Device));
        EXPECT_TRUE(QDir().mkdir(Folder));
        QFile file(Huge);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(maxBytes + 1));
    }
};
