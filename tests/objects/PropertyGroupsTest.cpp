// Every property group kind: defaults, a write/read round trip of every value through its
// "Property" element with "." and "," as decimal separator, and deep copies; then the
// placement group's interpolation and XML, and the speech and progress-bar groups.

#include "core/UREasing.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URXmlValues.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropAudio.h"
#include "objects/URPropCaption.h"
#include "objects/URPropKeystroke.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropProgressBar.h"

#include <gtest/gtest.h>

namespace {

// Sets the default settings and registers the engine's kinds before a test creates groups or
// objects.
class AllGroups : public testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings(SettingsRecord);
        RegisterEngineKinds();
    }
};

// Moves every value a group visits away from its default, differently for each field.
class Mutator final : public TRPropFields {
public:
    // FCount runs on across the fields, so two integers visited first, both 0, become 3 and 4.
    // Values swapped between fields would then show in the comparison.
    void Int(const char*, std::int32_t& value) override { value += 3 + FCount++; }
    void Bool(const char*, bool& value) override { value = !value; }
    // The fraction makes the decimal separator appear in the text: the first two floats visited,
    // both 0, become 0.3 and 1.3.
    void Float(const char*, float& value) override { value += 0.3f + FCount++; }
    // Quotes, angle brackets and a non-ASCII letter are what XML has to escape or encode.
    void Text(const char*, QString& value) override {
        value += QStringLiteral(" <\"é\"> ") + QString::number(FCount++);
    }
    void Color(const char*, TColor& value) override { value ^= 0x80123456u + FCount++; }
    int FCount = 0;
};

// Integers, such as an enumeration, may only take a few values: keep them in range.
void MutateAll(TRPropBase& group) {
    // A new Mutator per call, so the count starts from 0 for each group.
    Mutator mutator;
    group.VisitFields(mutator);
    // These three are flipped through their setters; if VisitFields visited them as well, the two
    // flips would cancel out.
    group.SetUseCheckBox(!group.UseCheckBox());
    group.SetChecked(!group.Checked());
    group.SetExpanded(!group.Expanded());
}

// The group takes its separator from the root's "Decimal" attribute, so that is set before
// SaveToXML. It stays in the text, which lets ReadBack parse the numbers the same way.
QString Serialised(const TRPropBase& group, const QString& decimal) {
    QDomDocument document = XmlNewDocument("Project");
    document.documentElement().setAttribute("Decimal", decimal);
    group.SaveToXML(document.documentElement());
    return document.toString();
}

// Parses the text into a new document and a new group, so only the XML carries values over.
// Malformed text gives null; the false asks for a full open rather than a paste.
std::unique_ptr<TRPropBase> ReadBack(TRPropertyType type, const QString& text) {
    QDomDocument document;
    if (!document.setContent(text))
        return nullptr;
    auto group = CreatePropertyGroup(type);
    group->OpenFromXML(document.documentElement().firstChildElement("Property"), false);
    return group;
}

TEST_F(AllGroups, EveryKindSurvivesAWriteReadRoundTrip) {
    // Runs over the enumeration itself, so a kind added between ptName and ptEnd is tested without
    // a change here.
    for (int value = ptName; value < ptEnd; ++value) {
        const auto type = static_cast<TRPropertyType>(value);
        SCOPED_TRACE(value);
        auto group = CreatePropertyGroup(type);
        ASSERT_TRUE(group);
        EXPECT_EQ(group->PropType(), type);
        const QString defaults = Serialised(*group, ".");
        MutateAll(*group);
        for (const QString& decimal : {QStringLiteral("."), QStringLiteral(",")}) {
            const QString written = Serialised(*group, decimal);
            // Without this check, a group whose changes never reached the XML would pass by
            // comparing defaults with defaults.
            EXPECT_NE(written, Serialised(*CreatePropertyGroup(type), decimal));
            const auto read = ReadBack(type, written);
            ASSERT_TRUE(read);
            // Comparing the rewritten text covers every saved value without naming the fields.
            EXPECT_EQ(Serialised(*read, decimal), written);
        }
        EXPECT_NE(defaults, Serialised(*group, "."));
    }
}

TEST_F(AllGroups, CommaSeparatedNumbersAreWrittenWithAComma) {
    auto audio = CreatePropertyGroup(ptAudio);
    static_cast<TRPropAudio&>(*audio).FVolume = 1.5f;
    EXPECT_NE(Serialised(*audio, ",").indexOf("Volume=\"1,5\""), -1);
}

TEST_F(AllGroups, CopiesAreDeep) {
    for (int value = ptName; value < ptEnd; ++value) {
        const auto type = static_cast<TRPropertyType>(value);
        SCOPED_TRACE(value);
        auto group = CreatePropertyGroup(type);
        MutateAll(*group);
        const auto copy = group->Clone();
        ASSERT_TRUE(copy);
        EXPECT_NE(copy.get(), group.get());
        EXPECT_EQ(Serialised(*copy, "."), Serialised(*group, "."));
        // The second pass flips the flags back but moves numbers and texts further on. The group
        // now differs from its copy, which would change along with it if they shared data.
        MutateAll(*group);
        EXPECT_NE(Serialised(*copy, "."), Serialised(*group, "."));
    }
}

TEST_F(AllGroups, PlacementDefaultsAndSizes) {
    TRPropPlacement placement;
    EXPECT_EQ(placement.FSize, QSizeF(240, 135));
    EXPECT_EQ(placement.GetScaledSize(), QSizeF(240, 135));
    EXPECT_FALSE(placement.HasRotations());
    EXPECT_TRUE(placement.Checked());
    placement.FRotationZ = 5;
    EXPECT_TRUE(placement.HasRotations());
    placement.FScale = 0.5f;
    // The stored size is the scaled one divided by the scale: 100 / 0.5 = 200 and 50 / 0.5 = 100.
    // The bounds below use the scaled size, once centred on the origin and once starting there.
    placement.SetScaledSize(QSizeF(100, 50));
    EXPECT_EQ(placement.FSize, QSizeF(200, 100));
    EXPECT_EQ(placement.GetBoundsRect(), QRectF(-50, -25, 100, 50));
    EXPECT_EQ(placement.GetZeroBoundsRect(), QRectF(0, 0, 100, 50));
    placement.FScale = 0;
    // A scale of 0 leaves nothing to divide by, so the stored size stays as it was.
    placement.SetScaledSize(QSizeF(1, 1));
    EXPECT_EQ(placement.FSize, QSizeF(200, 100));
}

TEST_F(AllGroups, PlacementEasesLinearlyAndLocksTheResult) {
    TRPropPlacement from, to, result;
    from.FRotationZ = 170;
    to.FRotationZ = -170;
    from.FPosition = QPointF(0, 10);
    to.FPosition = QPointF(100, -10);
    to.FOpacity = 0;
    to.FAspectRatio = true;
    from.EaseTo(0.5f, &to, &result);
    // Angles are interpolated as plain numbers: halfway from 170 to -170 is 0, not 180 by the
    // shorter way round.
    EXPECT_EQ(result.FRotationZ, 0.0f);
    EXPECT_EQ(result.FPosition, QPointF(50, 0));
    EXPECT_EQ(result.FOpacity, 0.5f);
    // A flag has no halfway value; the result has that of the earlier group, not the true set on
    // the later one.
    EXPECT_FALSE(result.FAspectRatio);
    EXPECT_TRUE(result.FLocked);
    from.EaseTo(0.5f, nullptr, &result); // nothing to do
}

TEST_F(AllGroups, PlacementReadsTheOlderRotationName) {
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QByteArray(
        R"(<Property Type="4"><Rotation>30</Rotation><Position X="5"/><Scale>x</Scale></Property>)")));
    TRPropPlacement placement;
    placement.OpenFromXML(document.documentElement(), false);
    // The older "Rotation" element is read as the turn about z. The missing Y gives 0, and a Scale
    // that is no number gives 1.
    EXPECT_EQ(placement.FRotationZ, 30.0f);
    EXPECT_EQ(placement.FPosition, QPointF(5, 0));
    EXPECT_EQ(placement.FScale, 1.0f);
    ASSERT_TRUE(document.setContent(QByteArray(
        R"(<Property Type="4"><Rotation>30</Rotation><RotationZ>12</RotationZ></Property>)")));
    placement.OpenFromXML(document.documentElement(), false);
    // With both names present RotationZ decides, so the result is 12 and not 30.
    EXPECT_EQ(placement.FRotationZ, 12.0f);
}

TEST_F(AllGroups, PlacementIsSavedWithoutTheIntrinsicFlag) {
    TRPropPlacement placement;
    placement.FIntrinsicRotations = true;
    const auto read = ReadBack(ptPlacement, Serialised(placement, ","));
    EXPECT_FALSE(static_cast<TRPropPlacement&>(*read).FIntrinsicRotations);
}

TEST_F(AllGroups, ObjectInterpolatesItsPlacementWithEasing) {
    TRObject object(nullptr, otShape);
    object.AddNewTransformation(2000);
    TRTransformation& keyframe = object.TransformationAt(1);
    keyframe.Ease = ecCubicIn;
    keyframe.Properties->Get<TRPropPlacement>(ptPlacement)->FPosition = QPointF(80, 0);
    object.SetTimePosition(1750);
    const auto* now = object.Get<TRPropPlacement>(ptPlacement);
    // 0.125 is 0.5 cubed: 1750 lies halfway through a move that runs from 1500 to the keyframe at
    // 2000, so x is 10 of the 80.
    EXPECT_NEAR(now->FPosition.x(), 80 * 0.125, 1e-4);
    EXPECT_TRUE(now->FLocked);
    // With true, Get returns a stored keyframe group instead of the interpolated one, and that is
    // not locked.
    EXPECT_FALSE(object.Get<TRPropPlacement>(ptPlacement, true)->FLocked);
    EXPECT_TRUE(dynamic_cast<TRPropAudioV*>(object.AudioV()));
}

TEST_F(AllGroups, CursorGroupOfTheSpanHoldingATime) {
    TRObject recording(nullptr, otScreenRecorder);
    recording.AddNewTransformation(2000);
    const auto own = [&](std::size_t keyframe) {
        return recording.Transformations()[keyframe].Properties->GetProperty(ptCursor);
    };
    // If both keyframes shared one group, the comparisons below could not tell the spans apart.
    ASSERT_NE(own(0), own(1));
    EXPECT_EQ(recording.GetCursorPropertyAtTime(-5), own(0));
    EXPECT_EQ(recording.GetCursorPropertyAtTime(1999), own(0));
    // A keyframe's span includes its own time, so 1999 still belongs to the first and 2000 to the
    // second. Times before the first or after the last keyframe take the nearest one.
    EXPECT_EQ(recording.GetCursorPropertyAtTime(2000), own(1));
    EXPECT_EQ(recording.GetCursorPropertyAtTime(99999), own(1));
    // A shape has no cursor group, and the result is null.
    EXPECT_EQ(TRObject(nullptr, otShape).GetCursorPropertyAtTime(0), nullptr);
}

TEST_F(AllGroups, CaptionTextKeepsCrLfLinesAndIsNotPasted) {
    QDomDocument document;
    // The line break is a character reference because an XML parser turns a literal one in an
    // attribute into a space.
    ASSERT_TRUE(document.setContent(
        QByteArray(R"(<Property Type="33" Caption="one&#10;two" Bold="true"/>)")));
    TRPropCaption caption;
    caption.OpenFromXML(document.documentElement(), true);
    // Pasting takes the style, here bold, but leaves the text at its default.
    EXPECT_EQ(caption.FCaption, "Caption");
    EXPECT_TRUE(caption.FBold);
    caption.OpenFromXML(document.documentElement(), false);
    // The single line feed from the XML becomes CR LF.
    EXPECT_EQ(caption.FCaption, "one\r\ntwo");
}

// Pasting keeps the target's keys and takes the rest; easing takes the earlier style only.
TEST_F(AllGroups, KeystrokeKeysAreNotPastedAndOnlyTheStyleEases) {
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QByteArray(
        R"(<Property Type="31" KeysM="5" KeysK="80" Style="Dark" SoundEffect="true" SoundVolume="40"/>)")));
    TRPropKeystroke pasted;
    pasted.OpenFromXML(document.documentElement(), true);
    // 2 and 75 are the defaults of a new group; the 5 and 80 of the XML were not taken.
    EXPECT_EQ(std::uint32_t(pasted.FKeys.fsModifiers), 2u);
    EXPECT_EQ(std::uint32_t(pasted.FKeys.vk), 75u);
    EXPECT_EQ(pasted.FStyle, "Dark");
    EXPECT_TRUE(pasted.FSoundEffect);
    EXPECT_EQ(pasted.FSoundVolume, 40.0f);
    TRPropKeystroke opened;
    opened.OpenFromXML(document.documentElement(), false);
    EXPECT_EQ(std::uint32_t(opened.FKeys.fsModifiers), 5u);
    EXPECT_EQ(std::uint32_t(opened.FKeys.vk), 80u);

    TRPropKeystroke result;
    // A marker value: it is still 7 after easing, which shows that the volume is not written.
    result.FSoundVolume = 7;
    opened.EaseTo(0.5f, &pasted, &result);
    EXPECT_EQ(result.FStyle, "Dark");
    EXPECT_EQ(std::uint32_t(result.FKeys.vk), 75u);
    EXPECT_EQ(result.FSoundVolume, 7.0f);
    // If easing without a later group copied anything, "Classic" would replace the "Dark" already
    // in the result.
    opened.FStyle = "Classic";
    opened.EaseTo(0.5f, nullptr, &result);
    EXPECT_EQ(result.FStyle, "Dark");
}

TEST_F(AllGroups, NewProjectProgressBarIsRedToWhiteAndOff) {
    TRProject project;
    const auto* bar = project.Get<TRPropProgressBar>(ptProgressBar);
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->Checked());
    EXPECT_EQ(bar->FShapeName, "Bottom LR");
    EXPECT_EQ(bar->FColors.GetColor(0).Color, 0x0000FFu);
    EXPECT_EQ(bar->FColors.GetColor(1).Color, 0xFFFFFFu);
    // Unlike the progress bar, closed captioning starts switched on.
    EXPECT_TRUE(project.GetProperty(ptClosedCaptioning)->Checked());
}

} // namespace
