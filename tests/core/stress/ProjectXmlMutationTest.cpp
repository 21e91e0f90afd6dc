// The project reader over thousands of mutated descriptions. A program of its own: under the
// sanitizers this one run keeps as much allocator bookkeeping as all the other core tests together.

#include "core/URObject.h"
#include "core/URXmlTree.h"
#include "tests/core/ObjectXmlFixture.h"
#include "tests/core/SaveTestProject.h"

#include <QByteArray>
#include <QLatin1String>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>

namespace {

// A deterministic stand-in for a fuzzer: thousands of mutations of a valid description, each
// opened as the reader opens a file.
TEST_F(ObjectXmlTest, MutatedDescriptionsNeverCrashTheReader) {
    auto sample = std::make_unique<TRProject>();
    savetest::BuildSampleProject(*sample);
    const QByteArray valid = sample->ProjectDocument(',').toByteArray(0);
    const QByteArray tokens[] = {"-1", "99999999999", "../",   "<",
                                 "\"", "Type=\"3\"",  ",",     "/>",
                                 "0",  "nan",         "&amp;", "<Object Type=\"4\"/>"};
    std::mt19937 random(20261210);
    int opened = 0;
    for (int round = 0; round < 2000; ++round) {
        QByteArray xml = valid;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const auto at = qsizetype(random() % std::uint32_t(xml.size()));
            switch (random() % 3) {
            case 0:
                xml[at] = char(random() % 128);
                break;
            case 1:
                xml.remove(at, 1 + qsizetype(random() % 40));
                break;
            default:
                xml.insert(at, tokens[random() % std::size(tokens)]);
            }
        }
        // Straight into the element tree the project reads, without a document between them.
        TRXmlTree tree;
        if (!tree.Parse(xml) || tree.Root().Name() != QLatin1String("Project"))
            continue;
        TRProject project;
        try {
            project.ReadXml(tree.Root());
            ++opened;
        } catch (const TRDamagedProject&) {
        }
        for (const auto& object : project.Objects()) {
            ASSERT_FALSE(object->Transformations().empty());
            ASSERT_GT(object->TimeEnd(), object->TimeStart());
        }
    }
    EXPECT_GT(opened, 100);
}

} // namespace
