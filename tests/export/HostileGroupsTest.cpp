// Property groups read from a hostile description: every numeric field of every group kind
// walks with a range, a description whose fields all hold extreme numbers opens with each
// field at or inside its range, and the project still paints a frame and exports a clip.
#include "ExportTestProject.h"
#include "core/URProject.h"
#include "core/URPropProjectSize.h"
#include "core/URPropTransition.h"
#include "graphics/URPropShadow.h"
#include "objects/URObjectText.h"
#include "objects/URPropCursor.h"
#include "objects/URPropPlacement.h"
#include "objects/kinds/URKindsRegistry.h"
#include "tests/core/SaveTestProject.h"

#include <QDomDocument>
#include <cmath>
#include <map>

namespace {

// One numeric field as a group walks it: its range, or none (Ranged false).
struct NumericField {
    QString Name;
    bool Ranged = false;
    double Lo = 0, Hi = 0;
    double Value = 0;
};

// Every numeric field of a group, in walking order, with the value it holds.
class RangeListing final : public TRPropFields {
public:
    void Int(const char* name, std::int32_t& value) override { Add(name, false, 0, 0, value); }
    void Float(const char* name, float& value) override { Add(name, false, 0, 0, value); }
    void Bool(const char*, bool&) override {}
    void Text(const char*, QString&) override {}
    void Color(const char*, TColor&) override {}
    void IntIn(const char* name, std::int32_t& value, std::int32_t lo, std::int32_t hi) override {
        Add(name, true, lo, hi, value);
    }
    void FloatIn(const char* name, float& value, float lo, float hi) override {
        Add(name, true, lo, hi, value);
    }
    void Member(const char* name, std::int32_t& value, std::int32_t last) override {
        Add(name, true, 0, last, value);
    }
    std::vector<NumericField> Fields;

private:
    void Add(const char* name, bool ranged, double lo, double hi, double value) {
        Fields.push_back({QString::fromLatin1(name), ranged, lo, hi, value});
    }
};

std::vector<NumericField> FieldsOf(TRPropBase& group) {
    RangeListing listing;
    group.VisitFields(listing);
    return listing.Fields;
}

// The group kinds a project holds, each with the fields its class walks.
std::map<int, std::vector<NumericField>> FieldTable() {
    std::map<int, std::vector<NumericField>> table;
    for (int type = ptName; type < ptEnd; ++type)
        if (auto group = CreatePropertyGroup(static_cast<TRPropertyType>(type)))
            table[type] = FieldsOf(*group);
    return table;
}

class HostileGroups : public exporttest::ExportProject {
protected:
    void SetUp() override {
        ExportProject::SetUp();
        RegisterDrawableKinds();
        InstallObjectTextPainter();
    }
};

// No numeric field escapes the reader's ranges, and a new group's values lie inside them, so
// that a project written with them reads back exactly.
TEST_F(HostileGroups, EveryNumericFieldHasARangeHoldingItsDefault) {
    const auto table = FieldTable();
    EXPECT_GT(table.size(), 30u);
    for (const auto& [type, fields] : table)
        for (const NumericField& field : fields) {
            SCOPED_TRACE(testing::Message()
                         << "group " << type << " field " << field.Name.toStdString());
            EXPECT_TRUE(field.Ranged);
            EXPECT_LE(field.Lo, field.Hi);
            EXPECT_GE(field.Value, field.Lo);
            EXPECT_LE(field.Value, field.Hi);
        }
}

// The text a hostile file puts in every numeric field, and where a field with a range lands:
// at its low or high end, or at its default (-1) when the text is no number of its kind.
struct Extreme {
    const char* Text;
    int IntEnd;
    int FloatEnd;
};

constexpr Extreme Extremes[] = {
    {"2147483647", 1, 1}, {"-2147483648", 0, 0},  {"1e308", -1, -1}, {"-1e308", -1, -1},
    {"3.4e38", -1, 1},    {"-3.4e38", -1, 0},     {"nan", -1, -1},   {"inf", -1, -1},
    {"-inf", -1, -1},     {"99999999999", -1, 1}, {"-1", 0, -2},
};

// Every numeric attribute of every "Property" element set to `text`; the placement's child
// values as well.
void MakeHostile(QDomDocument& document, const std::map<int, std::vector<NumericField>>& table,
                 const QString& text) {
    const QDomNodeList groups = document.elementsByTagName("Property");
    for (int i = 0; i < groups.size(); ++i) {
        QDomElement group = groups.at(i).toElement();
        const auto fields = table.find(group.attribute("Type").toInt());
        if (fields != table.end())
            for (const NumericField& field : fields->second)
                if (group.hasAttribute(field.Name))
                    group.setAttribute(field.Name, text);
        for (QDomElement child = group.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement())
            for (const char* name : {"X", "Y", "Width", "Height", "Position", "Opacity"})
                if (child.hasAttribute(name))
                    child.setAttribute(name, text);
        for (const char* name : {"RotationX", "RotationY", "RotationZ", "Opacity", "Scale"}) {
            QDomElement child = group.firstChildElement(name);
            if (!child.isNull() && child.firstChild().isText())
                child.firstChild().setNodeValue(text);
        }
    }
}

// Every numeric field of `group` is a finite number inside its range; `atBound` counts those at
// an end of it.
void ExpectHeld(TRPropBase* group, const std::map<int, std::vector<NumericField>>& table,
                int& atBound) {
    if (!group)
        return;
    SCOPED_TRACE(testing::Message() << "group " << group->PropType());
    const auto defaults = table.at(group->PropType());
    const auto fields = FieldsOf(*group);
    ASSERT_EQ(fields.size(), defaults.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const NumericField& field = fields[i];
        SCOPED_TRACE(field.Name.toStdString());
        ASSERT_TRUE(std::isfinite(field.Value));
        EXPECT_GE(field.Value, field.Lo);
        EXPECT_LE(field.Value, field.Hi);
        atBound += field.Value == field.Lo || field.Value == field.Hi;
    }
}

TEST_F(HostileGroups, ExtremeNumbersInEveryFieldAreHeldToTheirRangesAndThePictureStillComes) {
    const auto table = FieldTable();
    // A project with an object of every kind, all on screen at once, every group changed.
    TRProject source;
    source.TempFolder = dir_.filePath("source") + '/';
    ASSERT_TRUE(QDir().mkpath(source.TempFolder));
    savetest::BuildSampleProject(source);
    for (const auto& object : source.Objects()) {
        object->SetTimeStartField(0);
        object->SetTimeEnd(9000);
    }
    ASSERT_EQ(source.SaveToFile(dir_.filePath("sample.qmb")), QString());
    QFile saved(source.TempFolder + "project.xml");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray description = saved.readAll();

    for (const Extreme& extreme : Extremes) {
        SCOPED_TRACE(extreme.Text);
        const QString folder = dir_.filePath(QStringLiteral("hostile %1").arg(extreme.Text)) + '/';
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QFileInfo& file : QDir(source.TempFolder).entryInfoList(QDir::Files))
            QFile::copy(file.filePath(), folder + file.fileName());
        QDomDocument document;
        ASSERT_TRUE(document.setContent(description));
        MakeHostile(document, table, QString::fromLatin1(extreme.Text));
        QFile::remove(folder + "project.xml");
        QFile hostile(folder + "project.xml");
        ASSERT_TRUE(hostile.open(QIODevice::WriteOnly));
        hostile.write(document.toByteArray());
        hostile.close();

        TRProject project;
        ASSERT_EQ(project.OpenFromFile(folder), QString());
        int atBound = 0;
        for (const auto& object : project.Objects()) {
            for (const TRTransformation& keyframe : object->Transformations())
                for (int type = ptName; type < ptEnd; ++type)
                    ExpectHeld(keyframe.Properties->GetProperty(TRPropertyType(type)), table,
                               atBound);
            for (TRPropBase* group : {static_cast<TRPropBase*>(object->TrIn()),
                                      static_cast<TRPropBase*>(object->TrOut()), object->AudioV(),
                                      static_cast<TRPropBase*>(object->MediaSpeed())})
                ExpectHeld(group, table, atBound);
        }
        for (int type = ptName; type < ptEnd; ++type)
            ExpectHeld(project.TransformationAt(0).Properties->GetProperty(TRPropertyType(type)),
                       table, atBound);
        // A few fields by hand: where the extreme names an end, the field is there.
        const TRPropList& projectGroups = *project.TransformationAt(0).Properties;
        const auto* size = projectGroups.Get<TRPropProjectSize>(ptProjectSize);
        ASSERT_TRUE(size);
        TRObject* shape = nullptr;
        TRObject* screen = nullptr;
        for (const auto& object : project.Objects()) {
            shape = object->ObjectType() == otShape ? object.get() : shape;
            screen = object->ObjectType() == otScreenRecorder ? object.get() : screen;
        }
        ASSERT_TRUE(shape && screen);
        const auto* shadow = shape->TransformationAt(0).Properties->Get<TRPropShadow>(ptShadow);
        const auto* placement =
            shape->TransformationAt(0).Properties->Get<TRPropPlacement>(ptPlacement);
        const auto* cursor = screen->TransformationAt(0).Properties->Get<TRPropCursor>(ptCursor);
        ASSERT_TRUE(shadow && placement && cursor);
        if (extreme.IntEnd >= 0) {
            EXPECT_EQ(size->Width, extreme.IntEnd ? MaxProjectSide : MinProjectSide);
            EXPECT_EQ(shape->TrIn()->FDuration, extreme.IntEnd ? MaxStoredTimeMs : 0);
            EXPECT_EQ(cursor->FCEId, extreme.IntEnd ? 2 : 0);
        }
        if (extreme.FloatEnd >= 0) {
            EXPECT_EQ(shadow->FOffset, extreme.FloatEnd ? 300 : 0);
            EXPECT_EQ(shadow->FAngle, extreme.FloatEnd ? 180 : -180);
            EXPECT_EQ(cursor->FCEZoom, extreme.FloatEnd ? 5 : 1);
            EXPECT_EQ(placement->FOpacity, extreme.FloatEnd ? 1 : 0);
            EXPECT_EQ(placement->FScale, extreme.FloatEnd ? 10 : -10);
            EXPECT_EQ(placement->FSize.width(), extreme.FloatEnd ? 1e6 : -1e6);
        }
        if (extreme.IntEnd >= 0 || extreme.FloatEnd >= 0) {
            EXPECT_GT(atBound, 100);
        }

        // A frame of every object at once, between two keyframes, and a short clip.
        project.TempFolder = folder;
        project.SetTimeEnd(600);
        project.SetTimePosition(300);
        EXPECT_EQ(project.ExportFrame(dir_.filePath("frame.png"), false), QString());
        exporttest::SetClipOptions(project.ExportOptions(), dir_.filePath("out"), 5, 64, 48);
        EXPECT_TRUE(ExportProjectToFile(&project, reporter_).Delivered)
            << ExportError.toStdString();
    }
}

} // namespace
