// Builds the two sample projects shipped beside the program from the program's own model:
// shapes, texts, captions, interactivity (click areas, markers, a video action), a picture and
// a sound. The picture and the sound are made by scripts/make-samples from ffmpeg's test
// sources and handed in by name; everything else is made here.
//
// Usage: tavrin_make_samples <folder with picture.png and tone.mp3> <output folder>

#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/URUtils.h"
#include "graphics/URDX12Base.h"
#include "media/UMFApi.h"
#include "objects/URObjectText.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropBackgroundFill.h"
#include "objects/URPropCaption.h"
#include "objects/URPropInteractivity.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropShape.h"
#include "objects/URPropText.h"
#include "objects/URPropVideoAction.h"
#include "objects/kinds/URKindsRegistry.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

constexpr std::int32_t Width = 1280, Height = 720;

// The sample's clip of `type` on `track` from `start` to `end` ms.
TRObject* Clip(TRProject& project, TRObjectType type, std::int32_t track, std::int32_t start,
               std::int32_t end, const QString& name) {
    TRObject* object = project.AddObject(CreateObjectOfType(&project, type));
    object->SetObjectName(name);
    object->SetTrack(track);
    object->SetTimeStartField(start);
    object->SetTimeEnd(end);
    return object;
}

void Place(TRObject& object, double x, double y, double w, double h) {
    auto* placement = object.Get<TRPropPlacement>(ptPlacement, true);
    placement->FSize = placement->FOriginalSize = QSizeF(w, h);
    placement->FPosition = QPointF(x, y);
}

void Fill(TRObject& object, TColor color) {
    auto* fill = object.Get<TRPropBackgroundFill>(ptBackgroundFill, true);
    fill->SetChecked(true);
    fill->FColors.BeginAddColors();
    fill->FColors.AddColor(color, 0, 1);
}

TRObject* Shape(TRProject& project, std::int32_t track, std::int32_t start, std::int32_t end,
                const QString& name, const QString& kind, QRectF box, TColor color) {
    TRObject* shape = Clip(project, otShape, track, start, end, name);
    shape->Get<TRPropShape>(ptShape, true)->FShapeName = kind;
    Place(*shape, box.center().x(), box.center().y(), box.width(), box.height());
    Fill(*shape, color);
    return shape;
}

TRObject* Text(TRProject& project, std::int32_t track, std::int32_t start, std::int32_t end,
               const QString& text, QRectF box, float size, bool bold = false) {
    TRObject* object = Clip(project, otText, track, start, end, text.section('\r', 0, 0));
    auto* group = object->Get<TRPropText>(ptText, true);
    group->SetChecked(true);
    group->FText = text;
    group->FFontSize = size;
    group->FBold = bold;
    Place(*object, box.center().x(), box.center().y(), box.width(), box.height());
    return object;
}

// A click on `object` goes to `url` (action 3) or jumps to `marker`'s time (action 2).
void ClickOpens(TRObject& object, const QString& url) {
    auto* click = object.Get<TRPropInteractivity>(ptInteractivity, true);
    click->SetChecked(true);
    click->FAction = 3;
    click->FURL = url;
}

void ClickJumpsTo(TRObject& object, const TRObject& marker) {
    auto* click = object.Get<TRPropInteractivity>(ptInteractivity, true);
    click->SetChecked(true);
    click->FAction = 2;
    click->FMarker = TRMarkerKey{std::int32_t(marker.ObjectType()), marker.ObjectId()};
}

TRObject* Caption(TRProject& project, std::int32_t start, std::int32_t end, const QString& text) {
    project.SetTimePosition(start);
    TRObject* caption = project.AddCaption();
    caption->SetTimeStartField(start);
    caption->SetTimeEnd(end);
    caption->SetTrack(4);
    if (auto* group = caption->Get<TRPropCaption>(ptCaption, true)) {
        group->SetChecked(true);
        group->FCaption = text;
    }
    return caption;
}

// The picture and the sound from the media folder, the picture filling the frame.
void Media(TRProject& project, const QString& media, std::int32_t end) {
    std::int32_t w = 0, h = 0;
    project.SetTimePosition(0);
    if (TRObject* picture = project.AddMedia(otImage, media + "picture.png", w, h)) {
        picture->SetTrack(0);
        picture->SetTimeEnd(end);
        Place(*picture, 0, 0, Width, Height);
    }
    if (TRObject* sound = project.AddMedia(otAudio, media + "tone.mp3", w, h)) {
        sound->SetTrack(5);
        sound->SetTimeEnd(std::min(end, sound->TimeEnd()));
    }
}

std::unique_ptr<TRProject> NewProject(const QString& name, std::int32_t end) {
    auto project = std::make_unique<TRProject>();
    project->SetObjectName(name);
    project->SetProjectSize(Width, Height);
    project->SetTimeEnd(end);
    // Opened in the editor's default window, the whole frame fits the canvas.
    project->InterfaceOptions.DesignScale = 0.4f;
    return project;
}

// Two chapters: a button on the first jumps to the second (a marker), a link on the second
// opens a page, and a video action stops the player at the end of the first.
std::unique_ptr<TRProject> Interactivity(const QString& media) {
    auto project = NewProject("Sample - Interactivity", 12000);
    Media(*project, media, 12000);
    Shape(*project, 1, 0, 12000, "Panel", "Rectangle", {-560, -300, 1120, 600}, 0x3E332B);
    Text(*project, 2, 0, 5900, "Chapter 1\rClick the button to jump ahead", {-480, -260, 960, 220},
         44, true);
    TRObject* chapter = Text(*project, 2, 6000, 12000, "Chapter 2\rThe link opens a web page",
                             {-480, -260, 960, 220}, 44, true);
    chapter->SetMarker(true);
    TRObject* button =
        Shape(*project, 3, 500, 5500, "Button", "Rectangle", {-160, 60, 320, 100}, 0xA1A100);
    ClickJumpsTo(*button, *chapter);
    TRObject* link =
        Shape(*project, 3, 6500, 12000, "Link", "Ellipse", {-160, 60, 320, 100}, 0x3D8BE8);
    ClickOpens(*link, "https://example.org/");
    TRObject* pause = Clip(*project, otVideoAction, 6, 5500, 6000, "Pause");
    if (auto* action = pause->Get<TRPropVideoAction>(ptVideoAction, true)) {
        action->SetChecked(true);
        action->FAction = 1;
    }
    Caption(*project, 0, 5500, "Press the button to go to chapter 2.");
    Caption(*project, 6000, 11500, "Chapter 2 has a link to a web page.");
    return project;
}

// A contact card: picture, name, address lines and two links.
std::unique_ptr<TRProject> Contact(const QString& media) {
    auto project = NewProject("Sample - Contact", 10000);
    Media(*project, media, 10000);
    Shape(*project, 1, 0, 10000, "Card", "Rectangle", {-440, -240, 880, 480}, 0xF4F1EC);
    Shape(*project, 2, 500, 10000, "Badge", "Ellipse", {-400, -180, 240, 240}, 0x00A1A1);
    Text(*project, 3, 1000, 10000, "Tavrin Studio", {-120, -200, 520, 90}, 48, true);
    TRObject* mail = Text(*project, 6, 2000, 10000, "hello@example.org", {-120, -90, 520, 70}, 32);
    ClickOpens(*mail, "mailto:hello@example.org");
    TRObject* site = Text(*project, 7, 3000, 10000, "example.org", {-120, 0, 520, 70}, 32);
    ClickOpens(*site, "https://example.org/");
    site->SetMarker(true);
    Caption(*project, 1000, 9500, "Click the address or the site to get in touch.");
    return project;
}

int Fail(const QString& text) {
    QTextStream(stderr) << text << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3)
        return Fail("usage: tavrin_make_samples <media folder> <output folder>");
    const QString media = QDir(arguments[1]).absolutePath() + '/';
    const QString output = QDir(arguments[2]).absolutePath() + '/';
    SetDefaultSettings(SettingsRecord);
    InitializeProgramFolders(QCoreApplication::applicationDirPath());
    // The projects' working folders live only as long as the run.
    const QTemporaryDir work;
    TempRoot = work.path() + '/';
    InitDX();
    InstallObjectTextPainter();
    LoadMF();
    RegisterEngineKinds();
    RegisterDrawableKinds();
    for (const auto& make : {Interactivity, Contact}) {
        std::unique_ptr<TRProject> project = make(media);
        project->SetTimePosition(0);
        const QString file = output + project->ObjectName() + ".qmb";
        QFile::remove(file);
        if (const QString error = project->SaveToFile(file); !error.isEmpty())
            return Fail(file + ": " + error);
        QTextStream(stdout) << file << '\n';
    }
    return 0;
}
