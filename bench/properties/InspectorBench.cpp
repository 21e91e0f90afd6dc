// The inspector following the selection as a user clicks between a shape and a text, once an
// object of every kind was selected and so made its page: what a change of selection costs the
// inspector, in changes per second.
#include "core/UREditorServices.h"
#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "platform/system/Allocator.h"
#include "properties/ui/UFramePropBase.h"
#include "properties/ui/URPropertiesPages.h"

#include <QApplication>
#include <QByteArray>
#include <QScrollArea>
#include <array>
#include <benchmark/benchmark.h>
#include <cstddef>

namespace {

class BenchServices : public TREditorServices {
public:
    TRProject* ActiveProject() const override { return project; }
    void RepaintScene() override {}

    TRProject* project = nullptr;
};

// Whether the inspector shows the page of `object`'s type with its placement group.
bool ShowsObject(const TRObjectInspector& inspector, TRObject& object) {
    const TRPropertiesPageRecord& page = inspector.Page(object.ObjectType());
    const TFramePropBase* placement = page.Frames[ptPlacement];
    return inspector.currentWidget() == page.PageProperties && placement &&
           placement->ShownObject() == &object &&
           placement->ShownProperty() == object.GetProperty(ptPlacement, true);
}

void BM_InspectorSelectionChange(benchmark::State& state) {
    TRProject project;
    project.SetTimeEnd(20000);
    const std::array<TRObject*, 2> objects = {
        project.AddObject(CreateObjectOfType(&project, otShape)),
        project.AddObject(CreateObjectOfType(&project, otText))};
    BenchServices services;
    services.project = &project;
    InstallEditorServices(&services);
    {
        TRObjectInspector inspector;
        inspector.resize(320, 900);
        inspector.CreatePropertiesPages();
        // Every kind selected once makes its page.
        for (int type = otProject + 1; type <= otCaption; ++type)
            if (TRObject* object =
                    project.AddObject(CreateObjectOfType(&project, TRObjectType(type)))) {
                project.SelectedObject = object;
                inspector.ShowObjectProperties();
            }
        std::size_t clicks = 0;
        for (auto _ : state) {
            project.SelectedObject = objects[clicks++ % objects.size()];
            inspector.ShowObjectProperties();
        }
        if (!ShowsObject(inspector, *project.SelectedObject))
            state.SkipWithError("the inspector does not show the selected object");
        state.counters["changes/s"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
    InstallEditorServices(nullptr);
}
BENCHMARK(BM_InspectorSelectionChange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    platform::system::keepFreedMemory(); // as the program does
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetDefaultSettings(SettingsRecord);
    RegisterEngineKinds();
    RegisterDrawableKinds();
    RegisterPropertyFrames();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
