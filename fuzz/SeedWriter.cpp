// Writes the seeds of the fuzz targets whose inputs only the program itself makes, with the
// program's own writers: the screen video and its frame records, the cursor track, the settings
// record, the drawing annotations, a project description, a package and a SubRip file; and MP4
// files in the layout a killed recording leaves, written box by box; and, byte by byte, small
// animations of the shapes that cost readers most: a GIF frame whose codes stand for thousands of
// pixels each, and WebP files of many frames or many chunks that are no picture.
//   tavrin_fuzz_seeds <seeds folder>
// The seeds of media made by other programs come from ffmpeg's test sources (fuzz/README.md).
#include "capture/UVideoWriterTVC.h"
#include "core/UPackFiles.h"
#include "core/URCaptionFile.h"
#include "core/URProject.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "fuzz/RecoveryFolderInput.h"
#include "media/UVideoFormatTVC.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropDrawing.h"
#include "objects/URPropInteractivity.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropVideoAction.h"
#include "tests/support/media/HostileAnimations.h"
#include "tests/support/media/MP4Boxes.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QString seedsFolder;

void fail(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

void writeSeed(const char* target, const char* name, const QByteArray& bytes) {
    const QString folder = seedsFolder + "/tavrin_fuzz_" + target;
    QDir().mkpath(folder);
    QFile file(folder + '/' + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write " + file.fileName());
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot read " + path);
    return file.readAll();
}

// A screen video of `frames` pictures 100 ms apart: a gradient that moves, so that the frames
// after a key frame change some blocks and keep others; a key frame every `keyEvery` frames.
QByteArray screenVideo(const QString& base, int width, int height, int frames, int keyEvery) {
    TVideoWriterTVC writer;
    writer.MaxNrFrames = keyEvery;
    if (!writer.StartWrite(width, height, 0, 1000, base))
        fail(writer.LastError());
    std::vector<std::uint32_t> picture(std::size_t(width) * height);
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture[std::size_t(y) * width + x] =
                    0xFF000000u | std::uint32_t((x * 16 + f * 8) & 0xFF) << 16 |
                    std::uint32_t((y * 16) & 0xFF) << 8 | (x < width / 2 ? 0x40u : 0xC0u);
        if (writer.AddFrame(reinterpret_cast<const std::uint8_t*>(picture.data()), width * 4,
                            f * 100) < 0)
            fail(writer.LastError());
    }
    if (!writer.StopWrite(frames * 100))
        fail(writer.LastError());
    return readAll(base + ".tvf");
}

// The frame records of a screen video, in file order.
std::vector<QByteArray> frameRecords(const QByteArray& video) {
    std::vector<QByteArray> records;
    qsizetype at = kTvfHeadBytes;
    while (at + kFrameHeaderBytes <= video.size()) {
        const qint32 size = qFromLittleEndian<qint32>(video.constData() + at);
        if (size < kFrameHeaderBytes || at + size > video.size() ||
            video.mid(at + 4, 8) != QByteArray(reinterpret_cast<const char*>(kTvfMagic), 8))
            break;
        records.push_back(video.mid(at, size));
        at += size + kTvfTimeBytes;
    }
    return records;
}

void writeScreenVideoSeeds(const QString& scratch) {
    const QByteArray video = screenVideo(scratch + "/small", 16, 16, 4, 2);
    writeSeed("tvf", "two-key-runs.tvf", video);
    // A recording that never finished: its head still zero, the index not yet written.
    QByteArray unfinished = video.left(qFromLittleEndian<qint64>(video.constData()));
    unfinished.replace(0, kTvfHeadBytes, QByteArray(kTvfHeadBytes, '\0'));
    writeSeed("tvf", "unfinished.tvf", unfinished);
    const QByteArray padded = screenVideo(scratch + "/padded", 40, 20, 3, 3);
    writeSeed("tvf", "padded-40x20.tvf", padded);

    const std::vector<QByteArray> frames = frameRecords(video);
    if (frames.size() < 2)
        fail("the screen video has too few frame records");
    writeSeed("tvfframe", "key.rec", frames[0]);
    writeSeed("tvfframe", "key-and-delta.rec", frames[0] + frames[1]);
    const std::vector<QByteArray> paddedFrames = frameRecords(padded);
    writeSeed("tvfframe", "padded-key-and-deltas.rec",
              paddedFrames.at(0) + paddedFrames.at(1) + paddedFrames.at(2));
}

void append32(QByteArray& bytes, std::uint32_t value) {
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

// The cursor track's layout: shape count, each shape {type, width, height, pitch, hot spot x,
// y, byte count, rows}, sample count, each sample {time, x, y, buttons, shape}.
void writeCursorSeeds() {
    QByteArray track;
    append32(track, 2);
    for (std::uint32_t value : {2u, 4u, 4u, 16u, 1u, 1u, 64u})
        append32(track, value);
    for (int i = 0; i < 16; ++i)
        append32(track, 0xFF00FF00u + std::uint32_t(i));
    for (std::uint32_t value : {1u, 8u, 16u, 1u, 0u, 0u, 16u}) // monochrome: AND and XOR masks
        append32(track, value);
    track.append(QByteArray(16, '\x5A'));
    const std::uint32_t samples[][5] = {{0, 10, 10, 0, 0},   {100, 20, 12, 1, 0},
                                        {150, 20, 12, 2, 1}, {400, 40, 30, 4, 1},
                                        {450, 40, 30, 8, 1}, {900, 5, 5, 0, 0xFFFFFFFEu}};
    append32(track, std::size(samples));
    for (const auto& sample : samples)
        for (std::uint32_t value : sample)
            append32(track, value);
    writeSeed("cursortrack", "clicks-and-shapes.tcf", track);

    // The unfinished track a recording writes as it goes: the head -1, then records of a kind
    // (1 a shape, 2 a sample, 3 an earlier sample that holds no click after all).
    QByteArray unfinished;
    append32(unfinished, 0xFFFFFFFFu);
    for (const auto& sample : samples) {
        append32(unfinished, 2);
        for (std::uint32_t value : sample)
            append32(unfinished, value);
    }
    for (std::uint32_t noClick : {3u, 3u, 3u, 4u})
        append32(unfinished, noClick);
    writeSeed("cursortrack", "unfinished-no-clicks.tcf", unfinished);
}

void writeSettingsSeeds() {
    const auto record = std::make_unique<TSettingsRecord>();
    SetDefaultSettings(*record);
    writeSeed("settings", "defaults.bin",
              QByteArray(reinterpret_cast<const char*>(record.get()), SettingsRecordSize));
    AddRecentProject(*record, QStringLiteral("/home/user/Tavrin/One.qmb"));
    AddRecentProject(*record, QStringLiteral("/home/user/Tavrin/Two.qmb"));
    AddRecentArea(*record, {10, 20, 640, 480});
    record->DefaultWidth = 1920;
    record->DefaultHeight = 1080;
    record->LastStep.setText(QStringLiteral("Export"));
    writeSeed("settings", "used.bin",
              QByteArray(reinterpret_cast<const char*>(record.get()), SettingsRecordSize));
}

TRDrawToolEditor tool(TRDrawTool kind, std::vector<QPoint> points, std::int32_t size,
                      std::int32_t number = 0) {
    TRDrawToolEditor tool;
    tool.Tool = kind;
    tool.Points = std::move(points);
    tool.Color = 0xFF3080F0u;
    tool.Size = size;
    tool.Number = number;
    return tool;
}

void writeDrawingSeeds() {
    TRPropDrawing group;
    group.FAnimate = true;
    group.FSpeed = 150;
    group.FEase = 2;
    group.FTools = {tool(dtLine, {{2, 2}, {40, 20}}, 3),
                    tool(dtArrow, {{40, 2}, {5, 28}}, 2),
                    tool(dtRectangle, {{4, 4}, {30, 20}}, 1),
                    tool(dtEllipse, {{10, 6}, {44, 30}}, 2),
                    tool(dtPen, {{1, 30}, {8, 22}, {16, 28}, {24, 18}}, 2),
                    tool(dtHighlighter, {{0, 16}, {47, 16}}, 8),
                    tool(dtNumbering, {{24, 16}, {30, 22}}, 10, 7)};
    QDomDocument document;
    document.appendChild(document.createElement(QStringLiteral("Object")));
    const QDomElement element = group.SaveToXML(document.documentElement());
    QByteArray text;
    QTextStream stream(&text);
    element.save(stream, 1);
    stream.flush();
    writeSeed("drawing", "every-tool.xml", text);
}

// A project with a clickable picture over two spans, with drawing annotations, and video actions
// that jump to it and open a page.
QByteArray projectXml() {
    TRProject project;
    project.SetTimeEnd(20000);
    TRObject* image = project.AddObject(CreateObjectOfType(&project, otImage));
    image->SetTimeStartField(1000);
    image->SetTimeEnd(9000);
    image->SetMarker(true);
    image->SetObjectId(5);
    image->AddNewTransformation(3000);
    for (std::size_t k = 0; k < image->Transformations().size(); ++k) {
        auto& groups = *image->TransformationAt(k).Properties;
        groups.Get<TRPropPlacement>(ptPlacement)->FPosition = {40.0 + double(k) * 100, 20};
        groups.Get<TRPropPlacement>(ptPlacement)->FSize = {200, 100};
        auto* click = groups.Get<TRPropInteractivity>(ptInteractivity);
        click->SetChecked(true);
        click->FAction = 3;
        click->FURL = QStringLiteral("https://example.test/?a=1&b=\"2\"");
    }
    image->TransformationAt(0).Properties->Get<TRPropDrawing>(ptDrawing)->FTools = {
        tool(dtLine, {{2, 2}, {40, 20}}, 3)};
    for (std::int32_t action : {2, 3}) {
        TRObject* video = project.AddObject(CreateObjectOfType(&project, otVideoAction));
        video->SetTimeStartField(2000 + action * 2000);
        video->SetTimeEnd(3000 + action * 2000);
        auto* group = video->TransformationAt(0).Properties->Get<TRPropVideoAction>(ptVideoAction);
        group->FAction = action;
        group->FMarker = {otImage, 5};
        group->FURL = QStringLiteral("page.html");
    }
    return project.ProjectDocument('.').toByteArray(-1);
}

void writeProjectSeeds() {
    const QByteArray xml = projectXml();
    writeSeed("projectxml", "click-areas-and-actions.xml", xml);
    writeSeed("projectopen", "click-areas-and-actions.xml", xml);
    writeSeed("interactivity", "click-areas-and-actions.xml", xml);
}

// The recovery folders a killed recording leaves: its screen track unfinished, its cursor
// journal beside it, with the recovery copy of the project it recorded into, and without one;
// and a finished recording with its finished cursor track.
void writeRecoveryFolderSeeds(const QString& scratch) {
    const QByteArray video = screenVideo(scratch + "/recorded", 16, 16, 3, 2);
    QByteArray unfinished = video.left(qFromLittleEndian<qint64>(video.constData()));
    unfinished.replace(0, kTvfHeadBytes, QByteArray(kTvfHeadBytes, '\0'));
    const QByteArray journal =
        readAll(seedsFolder + "/tavrin_fuzz_cursortrack/unfinished-no-clicks.tcf");
    const QByteArray track =
        readAll(seedsFolder + "/tavrin_fuzz_cursortrack/clicks-and-shapes.tcf");
    writeSeed("projectopen", "killed-recording-beside-its-copy.folder",
              fuzz::FolderInput({{0, projectXml()}, {1, unfinished}, {3, journal}}));
    writeSeed("projectopen", "killed-recording.folder",
              fuzz::FolderInput({{1, unfinished}, {3, journal}}));
    writeSeed("projectopen", "finished-recording.folder",
              fuzz::FolderInput({{1, video}, {2, track}}));
}

void writePackageSeed(const QString& scratch) {
    for (const char* name : {"project.xml", "media.png"}) {
        QFile file(scratch + '/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(40, name[0])) != 40)
            fail("cannot write " + file.fileName());
    }
    TPackFiles pack(nullptr);
    pack.AddFile(scratch + "/project.xml");
    pack.AddFile(scratch + "/media.png");
    pack.SetTotalTimeMs(12345);
    if (!pack.PackTo(scratch + "/package.qmb"))
        fail(pack.LastError());
    writeSeed("packfiles", "two-files.qmb", readAll(scratch + "/package.qmb"));
}

void writeSubRipSeed() {
    writeSeed("subrip", "three-captions.srt",
              WriteSubRip({{0, 1500, QStringLiteral("First line")},
                           {1500, 4000, QStringLiteral("Two\nlines")},
                           {3600000, 3601234, QStringLiteral("An hour in, «quoted»")}}));
}

// Killed recordings' MP4 files whose fragments hold several track runs (each sample described,
// or a count of the fragment's defaults; with a data offset, or going on from the run before),
// an edit list with an empty edit, negative composition offsets and frames that are not key
// frames: the paths of the frame table a plain file never takes.
void writeKilledMP4Seeds() {
    namespace mp4 = fixtures::mp4;
    const auto pictures = [](std::vector<std::uint32_t> sizes, std::int32_t composition) {
        std::vector<mp4::Sample> samples;
        for (std::uint32_t size : sizes)
            samples.push_back({512, size, samples.empty() ? 0 : mp4::NotKey, composition});
        return samples;
    };
    mp4::Fragment first;
    first.defaultSize = 3;
    first.defaultFlags = mp4::NotKey;
    first.runs = {{0, std::nullopt, pictures({4, 2, 3}, -512), 0},
                  {std::nullopt, std::nullopt, {}, 2},
                  {20, std::nullopt, pictures({1, 1}, 1024), 0}};
    first.data = QByteArray(22, 'a');
    mp4::Fragment second;
    second.decodeTime = 7 * 512;
    second.runs = {{0, std::nullopt, pictures({2, 2}, -1024), 0},
                   {4, std::nullopt, pictures({3}, 0), 0}};
    second.data = QByteArray(7, 'b');
    mp4::Movie movie{.movieScale = 1000,
                     .trackScale = 5120,
                     .longEdits = true,
                     .edits = {{250, -1}, {1000, 1024}},
                     .fragments = {first, second}};
    writeSeed("mp4table", "killed-runs-edits.mp4", mp4::Write(movie));

    // The same with a 32-bit edit list, and a second fragment whose base is given in bytes
    // from the start of the file.
    movie.longEdits = false;
    movie.edits = {{100, -1}, {40, -1}, {1000, 0}};
    second.base = 0;
    second.runs[0].rawOffset = 0;
    second.runs[1].at = std::nullopt;
    movie.fragments.back() = second;
    movie.fragments.back().runs[0].rawOffset =
        std::int32_t(mp4::Write(movie).size() - second.data.size());
    writeSeed("mp4table", "killed-runs-short-edits.mp4", mp4::Write(movie));
}

void writeCostlyAnimationSeeds() {
    // Large enough for the compressor's table to fill (some 8.4 million pixels), one frame.
    writeSeed("gif", "deferred-clear.gif", fixtures::deferredClearGif(3072, 1));
    writeSeed("webp", "one-pixel-frames.webp", fixtures::onePixelFramesWebP(100));
    QByteArray junk = fixtures::onePixelFramesWebP(2);
    for (int i = 0; i < 100; ++i)
        junk.append(fixtures::riffChunk("JUNK", {}));
    fixtures::fixRiffSize(junk);
    writeSeed("webp", "empty-chunks.webp", junk);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        fail(QStringLiteral("usage: tavrin_fuzz_seeds <seeds folder>"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    seedsFolder = QString::fromLocal8Bit(argv[1]);
    SetSettingsSaveEnabled(false);
    SetServerMessageSink([](const QString&, bool) { return QString(); });
    SetDefaultSettings(SettingsRecord);
    RegisterEngineKinds();
    QTemporaryDir scratch;
    writeScreenVideoSeeds(scratch.path());
    writeCursorSeeds();
    writeSettingsSeeds();
    writeDrawingSeeds();
    writeProjectSeeds();
    writeRecoveryFolderSeeds(scratch.path());
    writePackageSeed(scratch.path());
    writeSubRipSeed();
    writeKilledMP4Seeds();
    writeCostlyAnimationSeeds();
    return 0;
}
