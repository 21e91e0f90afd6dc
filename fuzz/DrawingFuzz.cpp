// Any bytes as the drawing annotations of a picture object (its Drawing group element in
// project.xml). What is read saves and reads back the same, and draws over a small frame whole
// and up to half its drawing time.
#include "graphics/URDX12Base.h"
#include "objects/URPropDrawing.h"

#include <QDomDocument>
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>

namespace {

// Text of the numbering badges needs fonts, and the engine its device context. They last the
// whole run and are never torn down: a Qt application that goes during the exit, after the fonts
// it cached, leaves their faces behind for the leak check.
class Scene {
public:
    Scene() : application((qputenv("QT_QPA_PLATFORM", "offscreen"), argc), argv) { InitDX(); }

private:
    int argc = 1;
    char name[20] = "tavrin_fuzz_drawing";
    char* argv[2] = {name, nullptr};
    QGuiApplication application;
};

platform::render::BitmapPtr frame() {
    QImage image(48, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return platform::render::Bitmap::fromImage(image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scene* scene = new Scene;
    (void)scene;
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    TRPropDrawing group;
    group.OpenFromXML(document.documentElement(), false);

    QDomDocument saved;
    saved.appendChild(saved.createElement(QStringLiteral("Object")));
    TRPropDrawing again;
    again.OpenFromXML(group.SaveToXML(saved.documentElement()), false);
    if (again.FTools != group.FTools || again.FAnimate != group.FAnimate ||
        again.FSpeed != group.FSpeed || again.FEase != group.FEase)
        std::abort();

    const platform::render::BitmapPtr source = frame();
    platform::render::BitmapPtr drawn;
    group.DrawTo(source, DrawEverything, drawn);
    group.DrawTo(source, group.DrawDuration() / 2, drawn);
    return 0;
}
