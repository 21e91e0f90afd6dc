// The web page's interactivity data: click areas per keyframe span with their own corners, video
// actions at their middle, and texts that stay inert inside the page's script.

#include "core/URProject.h"
#include "objects/URHTMLInteractivity.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropInteractivity.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropVideoAction.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace {

using platform::render::Matrix3x2;

// Project pixels to page pixels: half size, the frame's centre at (320, 180).
const Matrix3x2 ToPage{0.5f, 0, 0, 0.5f, 320, 180};

// The corners of a 200 x 100 placement at (49, 21) on the page: (-51, -29) to (149, 71) halved
// and moved give 294.5, 394.5, 165.5 and 215.5, rounded halves to even.
const char* const CornersAt49 = "\"x1\":294,\"y1\":166,\"x2\":394,\"y2\":166,\"x3\":394,\"y3\":216,"
                                "\"x4\":294,\"y4\":216,";
// The same placement at (149, 21): 344.5 and 444.5 across.
const char* const CornersAt149 = "\"x1\":344,\"y1\":166,\"x2\":444,\"y2\":166,\"x3\":444,"
                                 "\"y3\":216,\"x4\":344,\"y4\":216,";

// Each test gets a new fixture and so an empty project. Image and VideoAction fill it, the test
// adjusts the groups they leave behind, and Data renders a time range of it to the bytes that are
// compared in full, order of entries and fields included.
class HTMLInteractivity : public testing::Test {
protected:
    // The classes are installed before a test creates objects, since the helpers fetch the groups
    // by class.
    void SetUp() override { RegisterEngineKinds(); }

    // An image from `start` to `end` whose one keyframe has a checked Interactivity group.
    TRObject& Image(std::int32_t start, std::int32_t end) {
        TRObject* object = project.AddObject(CreateObjectOfType(&project, otImage));
        object->SetTimeStartField(start);
        object->SetTimeEnd(end);
        auto* placement = Group<TRPropPlacement>(*object, 0, ptPlacement);
        // The position is the placement's middle, not a corner: x runs from 49 - 100 to 49 + 100.
        // Odd coordinates halve to .5 on the page, so the rounding is tested as well.
        placement->FPosition = {49, 21};
        placement->FSize = {200, 100};
        Group<TRPropInteractivity>(*object, 0, ptInteractivity)->SetChecked(true);
        return *object;
    }

    // Returns the group and not the object, so a test can add the marker or URL that its action
    // needs. The object's times matter only through their middle.
    TRPropVideoAction& VideoAction(std::int32_t start, std::int32_t end, std::int32_t action) {
        TRObject* object = project.AddObject(CreateObjectOfType(&project, otVideoAction));
        object->SetTimeStartField(start);
        object->SetTimeEnd(end);
        auto* group = Group<TRPropVideoAction>(*object, 0, ptVideoAction);
        group->FAction = action;
        return *group;
    }

    // The check is not fatal because gtest's ASSERT macros work only in functions returning void.
    // Callers dereference the result at once, so the type asked for must exist on that kind of
    // object.
    template <class T>
    static T* Group(TRObject& object, std::size_t keyframe, TRPropertyType type) {
        T* group = object.TransformationAt(keyframe).Properties->Get<T>(type);
        EXPECT_NE(group, nullptr);
        return group;
    }

    QByteArray Data(std::int32_t start, std::int32_t end) {
        return GetHTMLDataInteractivity(project, start, end, ToPage);
    }

    TRProject project;
};

TEST_F(HTMLInteractivity, ClickAreasAndVideoActionsInTheirOrder) {
    // The image plays two parts: it is the click area, and with its marker set and id 5 it is also
    // the target of the first video action.
    TRObject& image = Image(2000, 8000);
    image.SetMarker(true);
    image.SetObjectId(5);
    auto* click = Group<TRPropInteractivity>(image, 0, ptInteractivity);
    click->FAction = 3;
    click->FURL = QStringLiteral("https://x.test/?q=\"a\"</script><script>alert(1)</script>");
    // Set explicitly because the untouched value is written as 1, as the link below shows.
    click->FWindow = 0;
    // The middle of 4000 and 6000 gives the time 5000; the marker leads to the image's start,
    // hence a gototime of 2000.
    VideoAction(4000, 6000, 2).FMarker = {otImage, 5};
    TRPropVideoAction& link = VideoAction(7000, 9000, 3);
    link.FURL = QStringLiteral("a&b");
    // Its middle, 9000, is inside the range, so it is the action 0 alone that keeps it out of the
    // data.
    VideoAction(8000, 10000, 0);  // no action
    VideoAction(12000, 14000, 3); // its middle lies after the range

    const QByteArray data = Data(0, 10000);
    EXPECT_EQ(data, QByteArray("\"clickareas\":[{") + CornersAt49 +
                        "\"timestart\":2000,\"timeend\":8000,\"hand\":1,\"event\":0,\"action\":3,"
                        "\"url\":\"https://x.test/?q=\\\"a\\\"\\u003c/script\\u003e\\u003cscript"
                        "\\u003ealert(1)\\u003c/script\\u003e\",\"window\":0}],"
                        "\"videoactions\":[{\"time\":5000,\"action\":2,\"gototime\":2000},"
                        "{\"time\":8000,\"action\":3,\"url\":\"a\\u0026b\",\"window\":1}]");
    // An HTML parser ends a script element at its closing tag even inside a string literal, so
    // this pair of characters must not appear anywhere in the data.
    EXPECT_FALSE(data.contains("</"));
}

TEST_F(HTMLInteractivity, AreasFollowTheRange) {
    // With nothing to report the result is empty, not a pair of empty lists.
    EXPECT_EQ(Data(0, 10000), "");
    Image(2000, 8000);
    // Times count from the start of the range and are cut to it. From 5000, the image's 2000 to
    // 8000 becomes 0 to 3000; from -1000 nothing is cut and both ends move up by 1000.
    const std::pair<std::int32_t, const char*> cases[] = {
        {5000, "\"timestart\":0,\"timeend\":3000,"},
        {-1000, "\"timestart\":3000,\"timeend\":9000,"},
    };
    for (const auto& [start, times] : cases)
        EXPECT_EQ(Data(start, 10000), QByteArray("\"clickareas\":[{") + CornersAt49 + times +
                                          "\"hand\":1,\"event\":0,\"action\":1}]")
            << start;
    // One millisecond past the image's end, and below one short of its start: a range that misses
    // the image yields no area.
    EXPECT_EQ(Data(8001, 10000), "");
    EXPECT_EQ(Data(0, 1999), "");
}

TEST_F(HTMLInteractivity, EachKeyframeSpanHasItsOwnCornersAndCheck) {
    TRObject& image = Image(2000, 8000);
    // Keyframe times count from the object's start, so 3000 lies at 2000 + 3000 = 5000 in the
    // project. The animation towards it takes the 1000 before that, so the first area ends at 4000
    // and none covers 4000 to 5000.
    image.AddNewTransformation(3000);
    image.TransformationAt(1).AnimateDuration = 1000;
    Group<TRPropPlacement>(image, 1, ptPlacement)->FPosition = {149, 21};
    const QByteArray second = QByteArray("{") + CornersAt149 +
                              "\"timestart\":5000,\"timeend\":8000,\"hand\":1,\"event\":0,"
                              "\"action\":1}";
    EXPECT_EQ(Data(0, 10000), QByteArray("\"clickareas\":[{") + CornersAt49 +
                                  "\"timestart\":2000,\"timeend\":4000,\"hand\":1,\"event\":0,"
                                  "\"action\":1}," +
                                  second + "]");
    // Producing the data must not leave the object moved to another time.
    EXPECT_EQ(image.TimePosition(), 0);

    auto* first = Group<TRPropInteractivity>(image, 0, ptInteractivity);
    // The check belongs to the keyframe, so clearing the first one drops its span and leaves the
    // second as it was.
    first->SetChecked(false);
    EXPECT_EQ(Data(0, 10000), "\"clickareas\":[" + second + "]");
    first->SetUseCheckBox(false); // a group without a check box always counts
    // The first group is still unchecked here; its area is back only because the check box is
    // gone.
    EXPECT_TRUE(Data(0, 10000).startsWith(QByteArray("\"clickareas\":[{") + CornersAt49));
}

TEST_F(HTMLInteractivity, VideoActionsLieAtTheirMiddle) {
    // The end marker resolves to the project's end, so this value reappears as the gototime of
    // 30000.
    project.SetTimeEnd(30000);
    VideoAction(4000, 6000, 2).FMarker = TRMarkerKey::End();
    VideoAction(1000, 2000, 2).FMarker = {otImage, 9}; // no such marker: time 0
    EXPECT_EQ(Data(0, 10000), "\"videoactions\":[{\"time\":5000,\"action\":2,\"gototime\":30000},"
                              "{\"time\":1500,\"action\":2,\"gototime\":0}]");
    // The range's start is taken off the jump targets too: 30000 becomes 29000, and the unknown
    // marker's 0 becomes -1000 without being held at 0.
    EXPECT_EQ(Data(1000, 10000),
              "\"videoactions\":[{\"time\":4000,\"action\":2,\"gototime\":29000},"
              "{\"time\":500,\"action\":2,\"gototime\":-1000}]");
    // The first action lasts until 6000, but its middle, 5000, is before the range; overlap alone
    // does not count.
    EXPECT_EQ(Data(6000, 10000), "");
}

// The legacy code of shape 1001 is the code of image 1; the type and id keep them apart.
TEST_F(HTMLInteractivity, MarkersAreFoundByTypeAndId) {
    // The code is type * 1000 + id, so an id above 999 spills into the type: otShape * 1000 + 1001
    // equals (otShape + 1) * 1000 + 1.
    TRObject* shape = project.AddObject(CreateObjectOfType(&project, otShape));
    shape->SetObjectId(1001);
    shape->SetTimeStartField(3000);
    shape->SetMarker(true);
    TRObject* image = project.AddObject(CreateObjectOfType(&project, otImage));
    image->SetObjectId(1);
    image->SetTimeStartField(7000);
    image->SetMarker(true);
    VideoAction(0, 2000, 2).FMarker = {otShape, 1001};
    VideoAction(2000, 4000, 2).FMarker = {otImage, 1};
    EXPECT_EQ(Data(0, 10000), "\"videoactions\":[{\"time\":1000,\"action\":2,\"gototime\":3000},"
                              "{\"time\":3000,\"action\":2,\"gototime\":7000}]");
}

// Marker values at the ends of the integer range are held to the types and ids there are, so
// the legacy code computed from them cannot overflow.
TEST_F(HTMLInteractivity, ExtremeMarkerValuesAreHeldToTheirRange) {
    // A null type means that both newer attributes are left out and the code alone decides.
    // 2147483647 then splits into the remainder 647 as id and a quotient held to EndType; a
    // negative code gives type 0 and id 0.
    const struct {
        const char* code;
        const char* type;
        const char* id;
        TRMarkerKey key;
    } cases[] = {
        {"0", "2147483647", "2147483647", {TRMarkerKey::EndType, INT32_MAX}},
        {"0", "-2147483648", "-2147483648", {0, 0}},
        {"2147483647", nullptr, nullptr, {TRMarkerKey::EndType, 647}},
        {"-2147483648", nullptr, nullptr, {0, 0}},
    };
    QDomDocument document;
    for (const auto& c : cases) {
        QDomElement element = document.createElement("Property");
        element.setAttribute("MarkerCode", c.code);
        if (c.type) {
            element.setAttribute("MarkerType", c.type);
            element.setAttribute("MarkerId", c.id);
        }
        TRPropInteractivity read;
        read.OpenFromXML(element, false);
        EXPECT_EQ(read.FMarker, c.key) << c.code << " " << (c.type ? c.type : "");
        const QDomElement written = read.SaveToXML(document.createElement("Objects"));
        // The expected code is worked out in 64 bits and then clamped, since EndType * 1000 added
        // to an id of INT32_MAX does not fit in 32.
        EXPECT_EQ(written.attribute("MarkerCode"),
                  QString::number(std::clamp<std::int64_t>(
                      std::int64_t(c.key.Type) * 1000 + c.key.Id, INT32_MIN, INT32_MAX)));
    }
}

// Type and id are written beside the legacy code and read first; a file with the code alone
// still names its marker.
TEST_F(HTMLInteractivity, MarkerKeysTravelThroughTheGroupsXml) {
    QDomDocument document;
    TRPropVideoAction written;
    written.FMarker = {otShape, 1001};
    const QDomElement element = written.SaveToXML(document.createElement("Objects"));
    EXPECT_EQ(element.attribute("MarkerCode"), QString::number(otShape * 1000 + 1001));
    EXPECT_EQ(element.attribute("MarkerType"), QString::number(otShape));
    EXPECT_EQ(element.attribute("MarkerId"), "1001");
    // A different group class reads what the video action wrote, so both must use the same
    // attributes. The code alone would name type otShape + 1 with id 1; getting shape 1001 back
    // proves that type and id win.
    TRPropInteractivity read;
    read.OpenFromXML(element, false);
    EXPECT_EQ(read.FMarker, (TRMarkerKey{otShape, 1001}));

    QDomElement legacy = document.createElement("Property");
    legacy.setAttribute("MarkerCode", otImage * 1000 + 5);
    // The group still holds shape 1001 from the read above, so a code without type and id must
    // replace the old key completely.
    read.OpenFromXML(legacy, false);
    EXPECT_EQ(read.FMarker, (TRMarkerKey{otImage, 5}));
    legacy.setAttribute("MarkerCode", 1000000);
    read.OpenFromXML(legacy, false);
    EXPECT_EQ(read.FMarker, TRMarkerKey::End());
}

} // namespace
