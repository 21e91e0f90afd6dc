// Painting a 1920 x 1080 project frame with 15 objects (filled shapes and pictures), in frames
// per second, beside the same picture painted with plain QPainter.
#include "bench/support/PixelCheck.h"
#include "tests/core/PaintTestSupport.h"

#include <QPainter>
#include <benchmark/benchmark.h>

using namespace painttest;

namespace {

// Times two painters on one scene: the engine's project, painted through its device context, and a
// hand-written QPainter loop. Both take their positions from Spot() and their bitmap from Photo(),
// with shapes at even numbers and pictures at odd ones, so the two frame rates can be compared.
// After its timed loop each benchmark samples two pixels of the last frame with ShowsTheObjects(),
// so a blank frame ends in an error instead of a fast result.
constexpr int Width = 1920, Height = 1080, Objects = 15;

// A picture object: draws its bitmap, scaled, at its placement.
class Picture : public TRObject {
public:
    Picture(TRProject* project, QPointF at, BitmapPtr bitmap)
        : TRObject(project, otImage), bitmap_(std::move(bitmap)) {
        auto* placement = Get<TRPropPlacement>(ptPlacement, true);
        placement->FPosition = at;
        placement->FSize = QSizeF(480, 270);
        SetTimeEnd(10000);
    }
    void PaintOnScene(bool, bool) override {
        DeviceContext* dc = SceneContext();
        auto* placement = Get<TRPropPlacement>(ptPlacement);
        const QRectF r = placement->GetBoundsRect().translated(placement->FPosition);
        dc->drawBitmap(*bitmap_, ToRectF(r));
    }

private:
    BitmapPtr bitmap_;
};

// Centres on a grid of five columns, 400 apart, and three rows, 350 apart, measured from the
// middle of the frame: i = 7 is column 2, row 1, so (0, 0). Between a picture 480 wide and a shape
// 300 wide, 400 - 240 - 150 = 10 pixels stay free, so no neighbour covers a sampled centre.
QPointF Spot(int i) {
    return QPointF(-800 + (i % 5) * 400, -350 + (i / 5) * 350);
}

// The frame's pixel at the centre of object i.
QRgb CentreOf(const QImage& frame, int i) {
    // Spot() counts from the middle and pixel() from the top left corner: object 0 is read at
    // (-800 + 960, -350 + 540) = (160, 190).
    const QPointF at = Spot(i) + QPointF(Width / 2, Height / 2);
    return frame.pixel(int(at.x()), int(at.y()));
}

// Whether the frame shows the first shape in its colour and the first picture with the
// photo's middle, (320, 180), scaled down by a quarter.
bool ShowsTheObjects(const QImage& frame) {
    // The flat shape must match exactly; the picture, expected at (64, 180, 244), gets a tolerance
    // of 3 because scaling blends neighbouring pixels.
    return NearColour(CentreOf(frame, 0), qRgb(0xC0, 0x60, 0x30), 0) &&
           NearColour(CentreOf(frame, 1), qRgb(320 % 256, 180, (320 + 180) % 256), 3);
}

BitmapPtr Photo() {
    QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return Bitmap::fromImage(image);
}

void BM_ProjectFrame(benchmark::State& state) {
    DeviceContextPtr dc = DeviceContext::create(Factory::create());
    InstallScene(dc.get());
    auto project = NewProject(Width, Height, 0x202020);
    const BitmapPtr photo = Photo();
    // Object 0 adds nothing to 0x3060C0, whose low byte is red, and so keeps the exact colour the
    // check wants.
    for (int i = 0; i < Objects; ++i) {
        if (i % 2)
            project->AddObject(std::make_unique<Picture>(project.get(), Spot(i), photo));
        else
            AddShape(*project, Spot(i), QSizeF(300, 200), 0x3060C0 + i * 8);
    }
    project->Exporting = true;
    project->SetTimePosition(1000);
    BitmapPtr target = BeginScene(*dc, Width, Height);
    // Closes the drawing BeginScene() opened, so that each timed pass can open and close its own.
    dc->endDraw();
    for (auto _ : state) {
        dc->beginDraw();
        project->PaintOnScene(false, true, true, nullptr);
        dc->endDraw();
        benchmark::DoNotOptimize(target->image().constBits());
    }
    if (!ShowsTheObjects(target->image()))
        state.SkipWithError("the frame does not show the objects");
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProjectFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same picture with QPainter on one thread, for comparison.
void BM_QPainterFrame(benchmark::State& state) {
    QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
    const QImage photo = Photo()->image();
    for (auto _ : state) {
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Moves the origin to the middle, where Spot() counts from.
        p.translate(Width / 2, Height / 2);
        p.fillRect(QRectF(-Width / 2, -Height / 2, Width, Height), QColor(0x20, 0x20, 0x20));
        for (int i = 0; i < Objects; ++i) {
            const QPointF at = Spot(i);
            if (i % 2)
                p.drawImage(QRectF(at.x() - 240, at.y() - 135, 480, 270), photo);
            else
                p.fillRect(QRectF(at.x() - 150, at.y() - 100, 300, 200), QColor(0xC0, 0x60, 0x30));
        }
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    if (!ShowsTheObjects(target))
        state.SkipWithError("the frame does not show the objects");
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QPainterFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
