// A take's tracks are made in the folder the take holds open, whatever another process of the
// user puts at that folder's name meanwhile: with the name trading places again and again
// (renameat2 with RENAME_EXCHANGE) with a link to a folder of the user's that holds files of the
// tracks' names, the user's files keep their bytes, nothing is added beside them, and every track
// is in the take's own folder.
#include "capture/UMFAudioRecorder.h"
#include "capture/UScreenOutput.h"
#include "media/UCircleBuffer.h"
#include "platform/system/BoundedRead.h"
#include "platform/system/OpenFolder.h"
#include "tests/support/NameTrader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::system::OpenFolder;
using platform::system::SharedFolder;

constexpr int FrameW = 32, FrameH = 16;

// A screen track of two pictures in `mode`, made at `base` in `folder`.
void ScreenTake(uint8_t mode, const QString& base, const SharedFolder& folder) {
    TScreenOutputParams params;
    params.Width = FrameW;
    params.Height = FrameH;
    params.FileName = base;
    params.Folder = folder;
    params.Mode = mode;
    params.Quality = 100;
    TScreenOutput output(
        params, [](int32_t, int) {}, [] { return false; });
    output.Prepare();
    for (int picture = 0; picture < 2; ++picture) {
        const auto frame = std::make_shared<std::vector<uint8_t>>(std::size_t(FrameW) * FrameH * 4,
                                                                  uint8_t(40 + 80 * picture));
        if (mode == ScreenModeTVF)
            output.AddPaced(frame->data(), picture * 40);
        else
            output.AddLent(std::shared_ptr<const uint8_t>(frame, frame->data()), picture * 40);
    }
    output.Close(100);
}

// A sound track of a tenth of a second, made at `base` in `folder` by the track's writer.
void SoundTake(const QString& base, const SharedFolder& folder) {
    const auto ring = std::make_shared<TCircleBufferThread>(40 * 44100);
    const std::vector<uint8_t> sound(4410 * 4, 0x10);
    ring->Write(sound.data(), int(sound.size()));
    TMFAudioSaver saver(ring, base, 44100, 24000, 1000, true, nullptr);
    saver.Folder = folder;
    *saver.TrackWritten = true;
    saver.Start();
    ASSERT_TRUE(saver.WaitFor(10000)) << "the writer did not end";
}

QByteArray BytesOrUnreadable(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The size of the regular file `name` in the open folder; -1 when there is none.
qint64 SizeIn(const OpenFolder& folder, const QString& name) {
    QFile file;
    return platform::system::openRegularFile(file, folder, QFile::encodeName(name)) ? file.size()
                                                                                    : -1;
}

// Takes of the track `track` (made by `take` at base name `base`) while the take folder's name
// trades places with a link to a folder of the user's holding a file of the track's name.
void TakesWhileTheFolderTrades(
    const QString& track, const QString& base,
    const std::function<void(const QString&, const SharedFolder&)>& take) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString takePath = dir.filePath("take");
    const QString outside = dir.filePath("outside");
    const QString link = dir.filePath("link-to-outside");
    ASSERT_TRUE(QDir().mkpath(takePath));
    ASSERT_TRUE(QDir().mkpath(outside));
    const QByteArray users = "the user's own " + track.toUtf8();
    {
        QFile file(outside + "/" + track);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(users), users.size());
    }
    ASSERT_TRUE(QFile::link(outside, link));
    // The take's folder, opened once as the project made it.
    const auto held = std::make_shared<const OpenFolder>(OpenFolder::at(takePath));
    ASSERT_TRUE(held->isOpen());
    NameTrader trader(takePath, link, 30s);
    // A few takes however slow the machine, more while time allows.
    const auto end = std::chrono::steady_clock::now() + 2s;
    for (int takes = 0; takes < 200 && (takes < 5 || std::chrono::steady_clock::now() < end);
         ++takes) {
        held->removeEntry(QFile::encodeName(track));
        take(takePath + "/" + base, held);
        ASSERT_TRUE(BytesOrUnreadable(outside + "/" + track) == users)
            << "take " << takes << ": the user's file was replaced";
        ASSERT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{track})
            << "take " << takes;
        ASSERT_GT(SizeIn(*held, track), 0)
            << "take " << takes << ": the track is not in its folder";
    }
    trader.Stop();
    EXPECT_GT(trader.Trades(), 0) << "the names were never traded";
}

TEST(TakeFolderTrades, EveryTrackIsMadeOnlyInTheTakesOwnFolder) {
    {
        SCOPED_TRACE("screen.tvf");
        TakesWhileTheFolderTrades("screen.tvf", "screen",
                                  [](const QString& base, const SharedFolder& folder) {
                                      ScreenTake(ScreenModeTVF, base, folder);
                                  });
    }
    {
        SCOPED_TRACE("screen.mp4");
        TakesWhileTheFolderTrades("screen.mp4", "screen",
                                  [](const QString& base, const SharedFolder& folder) {
                                      ScreenTake(ScreenModeMP4, base, folder);
                                  });
    }
    {
        SCOPED_TRACE("mic.m4a");
        TakesWhileTheFolderTrades("mic.m4a", "mic", SoundTake);
    }
}

} // namespace
