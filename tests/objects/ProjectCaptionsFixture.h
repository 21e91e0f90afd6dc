/*
 * Fills a project with timed objects and reads its captions back as plain values. Tests put
 * objects in with Add, and Captions reduces the collected records to start, end and text for
 * googletest to compare and print.
 */
#pragma once
// A project with the engine's kinds of objects registered, and its captions as the tests compare
// them.

#include "core/URProject.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URProjectCaptions.h"
#include "objects/URPropCaption.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

class ProjectCaptions : public testing::Test {
protected:
    void SetUp() override { RegisterEngineKinds(); }

    void Add(int type, std::int32_t start, std::int32_t end, const QString& text) {
        TRObject* object = project.AddObject(CreateObjectOfType(&project, type));
        object->SetTimeStartField(start);
        object->SetTimeEnd(end);
        // A kind without a caption group gives null here, and the text then serves only as a label
        // at the call.
        if (auto* caption = object->Get<TRPropCaption>(ptCaption))
            caption->FCaption = text;
    }

    TRProject project;
};

struct ImportedCaption {
    std::int32_t Start, End;
    QString Text;
};

inline std::vector<ImportedCaption> Captions(TRProject& project) {
    std::vector<ImportedCaption> captions;
    for (const TRCaptionRecord& record : CollectProjectCaptions(project))
        captions.push_back({record.TimeStart, record.TimeEnd, record.Caption});
    return captions;
}

// Stays in the struct's namespace, where the comparison of two vectors finds it by
// argument-dependent lookup.
inline bool operator==(const ImportedCaption& a, const ImportedCaption& b) {
    return a.Start == b.Start && a.End == b.End && a.Text == b.Text;
}

// googletest finds this by its name and signature; without it a failure would show raw bytes.
inline void PrintTo(const ImportedCaption& c, std::ostream* os) {
    *os << c.Start << ".." << c.End << " " << c.Text.toStdString();
}
