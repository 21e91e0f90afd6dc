// Drawing annotations over a full-HD media frame, in frames per second: 200 pen strokes and 20
// numbered badges drawn by the group's DrawTo as an animated drawing is half way through (the
// partly drawn stroke and its dash pattern are rebuilt every frame), and the same drawing
// complete; one long pen stroke opened, painted and saved; and a saved project whose picture
// has two keyframes, each with a free-hand stroke of n points, opened and painted at both
// keyframes and between them ("peak_MB": how far the run raised the resident high-water mark;
// "cpu_s": the processor time of every thread, "open_s" and "open_cpu_s" the opening's share).
// A long free-hand stroke is covered segment by segment: the time and memory per point should
// not grow with the points (compare 100,000 with 1,000,000).
#include "bench/objects/KindsScene.h"
#include "bench/support/PixelCheck.h"
#include "bench/support/ResidentMemory.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "core/URXmlValues.h"
#include "objects/URPropDrawing.h"

#include <QDomDocument>
#include <QImage>
#include <QTemporaryDir>
#include <ctime>
#include <random>

using namespace platform::render;

namespace {

using kindsbench::kHeight;
using kindsbench::kWidth;
using kindsbench::ReportFrames;

TRDrawToolEditorArray Annotations() {
    TRDrawToolEditorArray tools;
    for (int i = 0; i < 200; ++i) {
        TRDrawToolEditor pen{dtPen, {}, 0x000000FF, 5, 1};
        const int x = 40 + (i % 20) * 92, y = 40 + (i / 20) * 100;
        for (int k = 0; k < 30; ++k)
            pen.Points.emplace_back(x + k * 2, y + ((k * 7) % 40));
        tools.push_back(std::move(pen));
    }
    for (int i = 0; i < 20; ++i)
        tools.push_back({dtNumbering, {{0, 0}, {100 + i * 85, 1000}}, 0x000000FF, 20, i + 1});
    return tools;
}

// Fails the run unless `out` holds something drawn over the plain picture it was given.
void CheckSomethingDrawn(benchmark::State& state, const BitmapPtr& out) {
    const QImage drawn = out ? out->image() : QImage();
    const QRgb plain = qRgb(200, 210, 220);
    bool changed = false;
    for (int y = 0; y < drawn.height() && !changed; y += 2)
        for (int x = 0; x < drawn.width() && !changed; x += 2)
            changed = drawn.pixel(x, y) != plain;
    if (!changed)
        state.SkipWithError("nothing was drawn over the picture");
}

void Run(benchmark::State& state, bool half) {
    kindsbench::Scene scene;
    TRPropDrawing group;
    group.FTools = Annotations();
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 210, 220));
    const BitmapPtr frame = Bitmap::fromImage(picture);
    const std::int32_t drawTime = half ? group.DrawDuration() / 2 : DrawEverything;
    BitmapPtr out;
    for (auto _ : state)
        group.DrawTo(frame, drawTime, out);
    CheckSomethingDrawn(state, out);
    ReportFrames(state);
}

void BM_DrawTo_HalfDrawn(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_DrawTo_HalfDrawn)->Unit(benchmark::kMillisecond);

void BM_DrawTo_Complete(benchmark::State& state) {
    Run(state, false);
}
BENCHMARK(BM_DrawTo_Complete)->Unit(benchmark::kMillisecond);

// One pen stroke of n points opened from its XML, painted whole and saved again: the time per
// point should not grow with the points (compare 20,000 with 200,000).
void BM_PenOpenPaintSave(benchmark::State& state) {
    kindsbench::Scene scene;
    QDomDocument document = XmlNewDocument(QStringLiteral("Root"), QChar('.'));
    {
        TRPropDrawing written;
        TRDrawToolEditor pen{dtPen, {}, 0x000000FF, 5, 1};
        for (std::int64_t k = 0; k < state.range(0); ++k)
            pen.Points.emplace_back(int(k % 1900), int((k * 7) % 1000));
        written.FTools.push_back(std::move(pen));
        written.SaveToXML(document.documentElement());
    }
    const QDomElement element = document.documentElement().firstChildElement();
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 210, 220));
    const BitmapPtr frame = Bitmap::fromImage(picture);
    BitmapPtr out;
    for (auto _ : state) {
        TRPropDrawing group;
        group.OpenFromXML(element, false);
        group.DrawTo(frame, DrawEverything, out);
        QDomDocument saved = XmlNewDocument(QStringLiteral("Root"), QChar('.'));
        group.SaveToXML(saved.documentElement());
    }
    CheckSomethingDrawn(state, out);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("points/s");
}
BENCHMARK(BM_PenOpenPaintSave)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The wall and processor time (all threads) since it was made.
class ProcessClock {
public:
    double WallSeconds() const { return Seconds(CLOCK_MONOTONIC) - FWall; }
    double CpuSeconds() const { return Seconds(CLOCK_PROCESS_CPUTIME_ID) - FCpu; }

private:
    static double Seconds(clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    double FWall = Seconds(CLOCK_MONOTONIC);
    double FCpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
};

// A free-hand stroke of n points wandering over a 1280 x 720 picture in steps of up to 3 px.
TRDrawToolEditor FreeHand(std::int64_t n, unsigned seed) {
    TRDrawToolEditor pen{dtPen, {}, 0x000000FF, 5, 1};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> step(-3, 3);
    int x = 640, y = 360;
    pen.Points.reserve(std::size_t(n));
    for (std::int64_t k = 0; k < n; ++k) {
        x = std::clamp(x + step(random), 0, 1279);
        y = std::clamp(y + step(random), 0, 719);
        pen.Points.emplace_back(x, y);
    }
    return pen;
}

// The package of a full-HD project with one 1280 x 720 picture whose two keyframes (0 and
// 5 s) each hold a stroke of `points` points of its own.
struct KeyframedDrawing {
    explicit KeyframedDrawing(std::int64_t points) {
        TempRoot = dir.filePath("QMBTemp/");
        TRProject project;
        project.TempFolder = NewProjectTempFolder();
        project.SetProjectSize(kWidth, kHeight);
        QImage picture(1280, 720, QImage::Format_RGB32);
        picture.fill(QColor(200, 210, 220));
        picture.save(dir.filePath("picture.png"));
        std::int32_t w = 0, h = 0;
        TRObject* image = project.AddMedia(otImage, dir.filePath("picture.png"), w, h);
        if (!image)
            throw std::runtime_error("cannot load the bench picture");
        image->SetTimeEnd(10000);
        image->AddNewTransformation(5000);
        for (std::size_t k = 0; k < image->Transformations().size(); ++k) {
            auto* drawing = image->TransformationAt(k).Properties->Get<TRPropDrawing>(ptDrawing);
            drawing->SetChecked(true);
            drawing->FTools = {FreeHand(points, unsigned(k + 1))};
        }
        if (!project.SaveToFile(package()).isEmpty())
            throw std::runtime_error("cannot save the bench project");
        DeleteTempFolder(project.TempFolder);
    }
    QString package() const { return dir.filePath("drawing.qmb"); }

    QTemporaryDir dir;
};

void BM_KeyframedDrawingOpenPaint(benchmark::State& state) {
    kindsbench::Scene scene;
    const KeyframedDrawing fixture(state.range(0));
    const double resident = ResetPeakMemory();
    double openSeconds = 0, openCpu = 0, cpu = 0;
    for (auto _ : state) {
        const ProcessClock clock;
        TRProject opened;
        opened.TempFolder = NewProjectTempFolder();
        if (!opened.OpenFromFile(fixture.package()).isEmpty())
            state.SkipWithError("open failed");
        openSeconds += clock.WallSeconds();
        openCpu += clock.CpuSeconds();
        D2DContext->setTarget(scene.Target());
        D2DContext->beginDraw();
        D2DContext->setTransform(
            platform::render::Matrix3x2::translation(kWidth / 2.0f, kHeight / 2.0f));
        for (const std::int32_t time : {0, 4750, 5000})
            opened.PaintOnVideo(time, 0);
        D2DContext->endDraw();
        cpu += clock.CpuSeconds();
        DeleteTempFolder(opened.TempFolder);
    }
    // Both strokes start in the picture's middle, the frame's, in the pen's red.
    if (!NearColour(scene.Target()->image().pixel(kWidth / 2, kHeight / 2), qRgb(255, 0, 0), 8))
        state.SkipWithError("the strokes do not show on the picture");
    state.counters["peak_MB"] = StatusMB("VmHWM:") - resident;
    state.counters["open_s"] = openSeconds;
    state.counters["open_cpu_s"] = openCpu;
    state.counters["cpu_s"] = cpu;
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
    state.SetLabel("points/s");
}
BENCHMARK(BM_KeyframedDrawingOpenPaint)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksOffscreen(argc, argv);
}
