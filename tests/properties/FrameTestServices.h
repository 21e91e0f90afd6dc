#pragma once
// Editor services for frame tests: the test's project is the active one, repaints, header
// refreshes, guide requests and align commands are counted.

#include "core/UREditorServices.h"

#include <functional>
#include <vector>

class TestServices : public TREditorServices {
public:
    TRProject* ActiveProject() const override { return project; }
    void RepaintScene() override { ++repaints; }
    void SelectionFollow(TRObject*) override { ++follows; }
    bool ClearSceneHelperLines(bool) override {
        ++clears;
        const bool had = guides;
        guides = false;
        return had;
    }
    void ShowSceneHelperLines() override {
        ++guideRequests;
        guides = true;
        if (onGuides)
            onGuides();
    }
    void AlignSelection(std::uint8_t kind) override { aligns.push_back(kind); }
    void Stop() override { ++stops; }
    void RepaintTimeline() override { ++timelineRepaints; }
    void UpdateNameProperties() override { ++nameUpdates; }

    TRProject* project = nullptr;
    int repaints = 0;
    int follows = 0;
    int clears = 0;
    int guideRequests = 0;
    int stops = 0;
    int timelineRepaints = 0;
    int nameUpdates = 0;
    bool guides = false;
    // Called as each guide computation happens, to see what the scene held then.
    std::function<void()> onGuides;
    std::vector<int> aligns;
};
