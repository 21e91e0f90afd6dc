// Property groups: the common "Property" element, the check-box rule, number text with the
// recorded decimal separator, the factory, and the keyframe list with its copy and paste.

#include "core/URPropBase.h"
#include "core/URPropRegistry.h"
#include "core/URPropTransition.h"
#include "core/URSettings.h"
#include "core/URXmlValues.h"
#include "graphics/URPropShadow.h"
#include "objects/URDrawTools.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropDrawing.h"

#include <QLocale>
#include <clocale>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class PropertyGroups : public testing::Test {
protected:
    // Runs before each test, so a test may change the settings or the registered groups without
    // affecting those after it.
    void SetUp() override {
        SetDefaultSettings(SettingsRecord);
        RegisterEngineKinds();
    }
};

// The document is handed in by the caller so that the tree the returned element belongs to
// outlives this call. The separator has to be on the root before the group is saved, because
// number text is written according to it; an empty one leaves the attribute out.
QDomElement WriteGroup(const TRPropBase& group, QDomDocument& document, const QString& decimal) {
    document = XmlNewDocument(QStringLiteral("Project"));
    if (!decimal.isEmpty())
        document.documentElement().setAttribute(QStringLiteral("Decimal"), decimal);
    return group.SaveToXML(document.documentElement());
}

TEST_F(PropertyGroups, PropertyElementCarriesTheCommonAttributes) {
    TRPropShadow shadow;
    shadow.SetExpanded(true);
    QDomDocument document;
    const QDomElement element = WriteGroup(shadow, document, QString());
    EXPECT_EQ(element.tagName(), "Property");
    EXPECT_EQ(element.attribute("Type"), "8");
    EXPECT_EQ(element.attribute("Version"), "1");
    EXPECT_EQ(element.attribute("UseCheckBox"), "true");
    EXPECT_EQ(element.attribute("Checked"), "true");
    EXPECT_EQ(element.attribute("Expanded"), "true");
}

TEST_F(PropertyGroups, GroupWithoutCheckBoxIsAlwaysInForce) {
    TRPropBase group(ptShadow);
    // While the box is off, Checked() answers true whatever the flag says. The flag itself is
    // kept, and it shows again once the box is switched back on.
    group.SetUseCheckBox(false);
    group.SetChecked(false);
    EXPECT_TRUE(group.Checked());
    QDomDocument document = XmlNewDocument("Transformation");
    QDomElement element = group.SaveToXML(document.documentElement());
    element.setAttribute("Checked", "false");
    group.OpenFromXML(element, false);
    EXPECT_TRUE(group.Checked());
    group.SetUseCheckBox(true);
    EXPECT_FALSE(group.Checked()); // the stored flag was read although the box was hidden
}

TEST_F(PropertyGroups, PasteLeavesTheCheckBoxSettingAndMissingAttributesAlone) {
    TRPropShadow source;
    source.SetUseCheckBox(false);
    source.FBlur = 3;
    QDomDocument document;
    QDomElement element = WriteGroup(source, document, QString());
    // Stands for a file that lacks this attribute: the target's 42 must survive, while the blur of
    // 3 is taken over.
    element.removeAttribute("Offset");
    TRPropShadow target;
    target.FOffset = 42;
    // The second argument tells a paste from a load. A paste keeps the target's own check-box
    // setting, although the element says there is none; the load further down takes that setting
    // from the element too.
    target.OpenFromXML(element, true);
    EXPECT_TRUE(target.UseCheckBox());
    EXPECT_EQ(target.FBlur, 3.0f);
    EXPECT_EQ(target.FOffset, 42.0f);
    target.OpenFromXML(element, false);
    EXPECT_FALSE(target.UseCheckBox());
}

TEST_F(PropertyGroups, NumbersUseTheRecordedDecimalSeparator) {
    TRPropShadow shadow;
    shadow.FOpacity = 0.3f; // held in single precision: written with the digits of its double
    QDomDocument document;
    const QDomElement element = WriteGroup(shadow, document, ",");
    // The float nearest to 0.3 widened to double and written with 15 significant digits. A whole
    // number such as -135 gets neither separator nor decimals.
    EXPECT_EQ(element.attribute("Opacity"), "0,300000011920929");
    EXPECT_EQ(element.attribute("Angle"), "-135");
    TRPropShadow copy;
    // The comma is recognised from the document's root. The digits written are enough to give back
    // exactly the same float, hence the comparison without tolerance.
    copy.OpenFromXML(element, false);
    EXPECT_EQ(copy.FOpacity, 0.3f);
}

TEST_F(PropertyGroups, ReadingNumbersLeavesTheProcessLocaleAlone) {
    const QLocale previous;
    // A default locale with a decimal comma, so a conversion that used the locale instead of the
    // separator passed in would misread 1.25 or write 1,5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied into a string because a later setlocale call may overwrite the buffer the returned
    // pointer refers to.
    const std::string cLocale = std::setlocale(LC_NUMERIC, nullptr);
    double value = 0;
    EXPECT_TRUE(TextToFloat(u"2,5", QChar(','), value));
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(TextToFloat(u"1.25", QChar('.'), value));
    EXPECT_EQ(value, 1.25);
    EXPECT_EQ(FloatToText(1.5, QChar('.')), "1.5");
    EXPECT_EQ(cLocale, std::setlocale(LC_NUMERIC, nullptr));
    // The default locale belongs to the whole process and would otherwise reach the tests that
    // follow.
    QLocale::setDefault(previous);
}

TEST_F(PropertyGroups, DamagedValuesKeepTheCurrentValue) {
    struct Case {
        const char* text;
        bool parses;
    };
    // Surrounding blanks and an exponent are accepted; empty text and the words for not-a-number
    // and infinity are refused, so no such value can enter a group from a document.
    const Case floats[] = {{"abc", false}, {"nan", false},  {"inf", false},
                           {"", false},    {" 7.5 ", true}, {"1e3", true}};
    for (const Case& c : floats) {
        // Set anew for each row, so a value left by an earlier row cannot pass for an untouched
        // one.
        double value = -1;
        EXPECT_EQ(TextToFloat(QString::fromLatin1(c.text), QChar('.'), value), c.parses) << c.text;
        if (!c.parses) {
            EXPECT_EQ(value, -1) << c.text;
        }
    }
    bool flag = false;
    // Case does not matter, and a number counts as true unless it is 0. Other words are refused.
    EXPECT_TRUE(TextToBool(u"TRUE", flag) && flag);
    EXPECT_TRUE(TextToBool(u"0", flag) && !flag);
    EXPECT_TRUE(TextToBool(u"-1", flag) && flag);
    EXPECT_FALSE(TextToBool(u"yes", flag));
    std::int32_t number = 4;
    // Text with anything after the digits is refused as a whole: the number stays 4 and does not
    // become 12.
    EXPECT_FALSE(TextToInt(u"12x", number));
    EXPECT_EQ(number, 4);
}

TEST_F(PropertyGroups, FactoryCreatesEachKindWithItsType) {
    for (int type = ptName; type < ptEnd; ++type) {
        const auto group = CreatePropertyGroup(static_cast<TRPropertyType>(type));
        ASSERT_TRUE(group) << type;
        EXPECT_EQ(group->PropType(), type);
        EXPECT_EQ(group->Version(), 1);
    }
    EXPECT_FALSE(CreatePropertyGroup(ptBase));
    EXPECT_FALSE(CreatePropertyGroup(ptEnd));
    // A number outside the enumeration must give an empty pointer and not index past the table of
    // creators.
    EXPECT_FALSE(CreatePropertyGroup(static_cast<TRPropertyType>(200)));
    // The type number alone would also fit a plain group, so the cast checks that the special
    // class was really created.
    EXPECT_TRUE(dynamic_cast<TRPropTransitionObj*>(CreatePropertyGroup(ptTransitionObj).get()));
}

// The bound a reader holds a keyframe's element to follows the groups registered at the time it
// reads: a group registered, or the former groups restored, changes it at once.
TEST_F(PropertyGroups, TheMostElementsOfAKeyframeFollowTheRegisteredGroups) {
    // Kept so that the full set can be put back at the end, since the test works on an emptied
    // registry.
    const TRPropCreators saved = SavePropertyGroups();
    RestorePropertyGroups(TRPropCreators{});
    // Every group a plain one, holding at most 64 elements below its own.
    const std::size_t plain = 1 + std::size_t(ptEnd - 1) * (1 + 64);
    EXPECT_EQ(MostKeyframeElements(), plain);
    RegisterPropertyGroup(ptDrawing, MakePropertyGroup<TRPropDrawing>);
    // Only the drawing's share changes: its 64 give way to the limits for tools and points, while
    // its own element stays counted.
    EXPECT_EQ(MostKeyframeElements(), plain - 64 + MaxDrawingTools + MaxDrawingPoints);
    RestorePropertyGroups(TRPropCreators{});
    EXPECT_EQ(MostKeyframeElements(), plain);
    RestorePropertyGroups(saved);
    EXPECT_GT(MostKeyframeElements(), MaxDrawingPoints);
}

TEST_F(PropertyGroups, ListHoldsOnlyKeyframeGroups) {
    TRPropList list;
    // Asks for a group in every slot. For the types listed below the call leaves the slot empty,
    // so code walking over the list has to expect null.
    for (int type = 0; type < TRPropList::SlotCount; ++type)
        list.CreateProperty(static_cast<TRPropertyType>(type));
    const int noGroup[] = {ptBase,       ptName,   ptProjectBackground, ptTrIn, ptTrOut,
                           ptHTMLMarker, ptAudioV, ptMediaSpeed,        ptEnd,  40};
    for (int type : noGroup)
        EXPECT_EQ(list.GetProperty(static_cast<TRPropertyType>(type)), nullptr) << type;
    EXPECT_NE(list.GetProperty(ptBlur), nullptr);
    // Far outside the enumeration: the lookup answers null instead of reading beyond the slots.
    EXPECT_EQ(list.GetProperty(static_cast<TRPropertyType>(250)), nullptr);
}

TEST_F(PropertyGroups, ListWritesGroupsInTypeOrderNotRowOrder) {
    TRPropList list;
    // The row of the table says which groups an image has and in which order. Saving goes through
    // the slots by rising type number instead, so rearranging a row does not change the written
    // order.
    list.CreateObjectProperties(ObjectPropertyGroups[otImage], otImage);
    QDomDocument document = XmlNewDocument("Transformation");
    list.SaveToXML(document.documentElement());
    QStringList types;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        types << e.attribute("Type");
    EXPECT_EQ(types.join(","), "4,6,7,8,9,10,13,14,15,16,19,22,25,26,36,37");
    // The list's object type goes on the parent element, not on the groups.
    EXPECT_EQ(document.documentElement().attribute("ObjectType"), "3");
}

TEST_F(PropertyGroups, CopyIsDeepAndTakesEveryAttribute) {
    TRPropList source;
    source.CreateObjectProperties(ObjectPropertyGroups[otShape], otShape);
    auto* shadow = source.Get<TRPropShadow>(ptShadow);
    ASSERT_TRUE(shadow);
    shadow->FAngle = 33;
    // Differs from the default on purpose: a full copy takes the check-box setting along, unlike a
    // paste.
    shadow->SetUseCheckBox(false);
    TRPropList target;
    target.CreateObjectProperties(ObjectPropertyGroups[otShape], otShape);
    target.CopyFrom(&source);
    auto* copied = target.Get<TRPropShadow>(ptShadow);
    EXPECT_NE(copied, shadow);
    EXPECT_EQ(copied->FAngle, 33.0f);
    EXPECT_FALSE(copied->UseCheckBox());
    // Changes the source after the copy. The copy keeping 33 shows that the two lists share no
    // group object.
    shadow->FAngle = 1;
    EXPECT_EQ(copied->FAngle, 33.0f);

    const std::unique_ptr<TRPropBase> clone = shadow->Clone();
    EXPECT_NE(clone.get(), shadow);
    // The clone was made after the angle became 1. The cast to a reference throws if the clone is
    // not a shadow, so a copy cut down to the base class fails the test.
    EXPECT_EQ(dynamic_cast<TRPropShadow&>(*clone).FAngle, 1.0f);
}

TEST_F(PropertyGroups, PasteTakesOnlySelectedGroupsAndKeepsTheListsType) {
    TRPropList source;
    source.CreateObjectProperties(ObjectPropertyGroups[otShape], otShape);
    source.Get<TRPropShadow>(ptShadow)->FBlur = 7;
    source.GetProperty(ptReflection)->SetExpanded(true);
    TRPropList target;
    target.CreateObjectProperties(ObjectPropertyGroups[otText], otText);
    // Value-initialized, so no group is selected and the first paste changes nothing: the blur
    // keeps its default of 10.
    TRPropertiesChecked props{};
    target.PasteFrom(&source, props);
    EXPECT_EQ(target.Get<TRPropShadow>(ptShadow)->FBlur, 10.0f);
    EXPECT_EQ(target.ObjectType(), otText);
    // Now only the shadow is selected. The expanded reflection of the source must stay behind, and
    // the list remains one of a text although its source belongs to a shape.
    props[ptShadow] = true;
    target.PasteFrom(&source, props);
    EXPECT_EQ(target.Get<TRPropShadow>(ptShadow)->FBlur, 7.0f);
    EXPECT_FALSE(target.GetProperty(ptReflection)->Expanded());
    EXPECT_EQ(target.ObjectType(), otText);
}

TEST_F(PropertyGroups, ListSkipsElementsWithoutAUsableType) {
    TRPropList list;
    list.CreateObjectProperties(ObjectPropertyGroups[otShape], otShape);
    QDomDocument document = XmlNewDocument("Transformation");
    QDomElement root = document.documentElement();
    for (const char* type : {"", "-3", "39", "99", "x", "9"}) {
        QDomElement e = XmlAppendChild(root, "Property");
        // The empty entry stands for an element without the attribute at all, which is a different
        // case from one with unreadable text.
        if (*type)
            e.setAttribute("Type", type);
        // Makes a wrong assignment visible: if a bad type number were mapped to the shadow, the
        // shadow would come out expanded.
        e.setAttribute("Expanded", "true");
    }
    // An object type outside the enumeration is ignored, and the list keeps the type it was
    // created with.
    root.setAttribute("ObjectType", "250");
    list.OpenFromXML(root);
    EXPECT_EQ(list.ObjectType(), otShape);
    EXPECT_TRUE(list.GetProperty(ptShadow)->Expanded() == false);
    EXPECT_FALSE(list.GetProperty(ptZoomAndPan));
}

TEST_F(PropertyGroups, CaptionsAndTables) {
    EXPECT_EQ(PropertyCaption(ptAudio), "Volume Control");
    EXPECT_EQ(PropertyCaption(ptAudioV), "Volume Control");
    // The doubled ampersand is Qt's way to show a single one in a label, where a lone one would
    // mark a shortcut key.
    EXPECT_EQ(PropertyCaption(ptPlacement), "Placement && Opacity");
    EXPECT_EQ(PropertyCaption(ptBlur), "");
    EXPECT_EQ(PropertyCaption(ptEnd), "");
    EXPECT_EQ(ObjectPropertyGroups[otScreenRecorder][22], ptAudioV);
    // ptBase is the type for which the factory creates no group, so this place in the row names
    // none.
    EXPECT_EQ(ObjectPropertyGroups[otCaption][2], ptBase);
    // Indexed by property type and giving a category number. PropertyCategories below is indexed
    // by object type first and category second: category 7, the one of the media speed, is off for
    // audio.
    EXPECT_EQ(PropertyGroupCategory[ptMediaSpeed], 7);
    EXPECT_EQ(PropertyGroupCategory[ptAudioV], 11);
    EXPECT_TRUE(PropertyCategories[otScreenRecorder][3]);
    EXPECT_FALSE(PropertyCategories[otAudio][7]);
    EXPECT_FALSE(PropertyCategories[otShape][0]);
}

} // namespace
