/*
 * Builds property groups by type, keeps one set of them per list, and moves them to and from XML.
 * A group names its fields once, in VisitFields, and the visitor passed in decides whether they
 * are written or read. Copying, cloning and pasting all take that same route through XML, so a
 * field left out of it is lost in each of them. A list slot holds either a group of its own or a
 * shared one, and asking for a group to change swaps a shared one for a clone first. Creators must
 * be registered before groups are made, since a type without one gets a plain group that keeps
 * only the common flags.
 */
#include "core/URPropBase.h"

#include "core/URPropRegistry.h"
#include "core/URPropShare.h"
#include "core/URXmlOut.h"
#include "core/URXmlTree.h"
#include "core/URXmlValues.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace {

// Entries past the given types stay 0, which ends the row for code that walks it. The list must
// fit in a row, as the index is not checked.
TRPropertiesObject Row(std::initializer_list<TRPropertyType> types) {
    TRPropertiesObject row{};
    int i = 0;
    for (TRPropertyType type : types)
        row[i++] = type;
    return row;
}

} // namespace

// Indexed by object type, so the rows must stand in the order of that enum. The name must stay the
// first entry of a row: ComputeMultiSelectProperties starts at entry 1 to leave it out and stops
// at the first ptBase.
const std::array<TRPropertiesObject, ObjectTypeCount> ObjectPropertyGroups = {
    Row({}),
    Row({ptName, ptProjectSize, ptBackgroundFill, ptClosedCaptioning, ptProgressBar,
         ptMultiSelect}),
    Row({ptName, ptPlacement, ptShape, ptBackgroundFill, ptBackgroundBorder, ptShadow, ptReflection,
         ptEffect, ptTrIn, ptTrOut, ptHTMLMarker, ptInteractivity}),
    Row({ptName,
         ptPlacement,
         ptMask,
         ptBackgroundFill,
         ptFlipOpacity,
         ptZoomAndPan,
         ptChromaKey,
         ptColorAdjust,
         ptText,
         ptTextPath,
         ptTextAnimation,
         ptEffect,
         ptBackgroundBorder,
         ptDrawing,
         ptShadow,
         ptReflection,
         ptTrIn,
         ptTrOut,
         ptHTMLMarker,
         ptInteractivity}),
    Row({ptName,           ptPlacement,        ptMask,
         ptBackgroundFill, ptFlipOpacity,      ptZoomAndPan,
         ptChromaKey,      ptColorAdjust,      ptText,
         ptTextPath,       ptTextAnimation,    ptEffect,
         ptMediaSpeed,     ptBackgroundBorder, ptDrawing,
         ptShadow,         ptReflection,       ptTrIn,
         ptTrOut,          ptHTMLMarker,       ptInteractivity,
         ptAudioV}),
    Row({ptName,       ptPlacement,     ptMask,        ptBackgroundFill, ptFlipOpacity,
         ptZoomAndPan, ptChromaKey,     ptColorAdjust, ptCursor,         ptText,
         ptTextPath,   ptTextAnimation, ptEffect,      ptMediaSpeed,     ptBackgroundBorder,
         ptDrawing,    ptShadow,        ptReflection,  ptTrIn,           ptTrOut,
         ptHTMLMarker, ptInteractivity, ptAudioV}),
    Row({ptName, ptPlacement, ptShape, ptEffect, ptBackgroundBorder, ptHTMLMarker,
         ptInteractivity}),
    Row({ptName, ptPlacement, ptShape, ptBackgroundFill, ptText, ptTextPath, ptTextAnimation,
         ptEffect, ptBackgroundBorder, ptShadow, ptReflection, ptTrIn, ptTrOut, ptHTMLMarker,
         ptInteractivity}),
    Row({ptName, ptAudio, ptMediaSpeed}),
    Row({ptName, ptPlacement, ptSketch, ptShadow, ptReflection, ptTrOut, ptHTMLMarker,
         ptInteractivity}),
    Row({ptName, ptPlacement, ptShape, ptZoomSource, ptEffect, ptBackgroundBorder, ptShadow,
         ptReflection, ptTrIn, ptTrOut, ptHTMLMarker, ptInteractivity}),
    Row({ptName, ptAudioTTS, ptAudio, ptMediaSpeed}),
    Row({ptName, ptTransitionObj}),
    Row({ptName, ptVideoAction}),
    Row({ptName, ptPlacement, ptShape, ptBackgroundFill, ptKeystroke, ptBackgroundBorder, ptShadow,
         ptReflection, ptTrIn, ptTrOut, ptHTMLMarker, ptInteractivity}),
    Row({ptName, ptCaption}),
    Row({ptName}),
};

namespace {

// A type gets the position of its tab, counted from 1: ptCursor stands in the third list and gets
// 3, ptAudioV in the last and gets 11. Types in no list keep 0.
std::array<std::uint8_t, PropertyTypeCount> BuildGroupCategories() {
    std::array<std::uint8_t, PropertyTypeCount> categories{};
    const std::initializer_list<TRPropertyType> tabs[] = {
        {ptPlacement, ptShape, ptMask},
        {ptZoomAndPan, ptFlipOpacity},
        {ptCursor},
        {ptBackgroundFill, ptBackgroundBorder, ptShadow, ptReflection, ptDrawing},
        {ptText, ptTextPath, ptTextAnimation, ptKeystroke},
        {ptZoomSource},
        {ptColorAdjust, ptChromaKey, ptEffect, ptMediaSpeed},
        {ptSketch},
        {ptTrIn, ptTrOut},
        {ptInteractivity, ptHTMLMarker},
        {ptAudioV},
    };
    std::uint8_t tab = 1;
    for (const auto& types : tabs) {
        for (TRPropertyType type : types)
            categories[type] = tab;
        ++tab;
    }
    return categories;
}

// The numbers are the tab positions of BuildGroupCategories, so a tab inserted there shifts every
// later number here. The blur row, for example, is 1, 4, 7 and 10: placement, background, effect
// and interactivity. Object types without a row have no tab at all, and types above otCaption lie
// outside the table.
std::array<std::array<bool, 13>, otCaption + 1> BuildCategories() {
    std::array<std::array<bool, 13>, otCaption + 1> categories{};
    const struct {
        TRObjectType type;
        std::initializer_list<int> tabs;
    } rows[] = {
        {otShape, {1, 4, 7, 9, 10}},
        {otImage, {1, 2, 4, 5, 7, 9, 10}},
        {otVideo, {1, 2, 4, 5, 7, 9, 10, 11}},
        {otScreenRecorder, {1, 2, 3, 4, 5, 7, 9, 10, 11}},
        {otBlur, {1, 4, 7, 10}},
        {otText, {1, 4, 5, 7, 9, 10}},
        {otSketch, {1, 4, 8, 9, 10}},
        {otZoomArea, {1, 4, 6, 7, 9, 10}},
        {otKeystroke, {1, 4, 5, 9, 10}},
    };
    for (const auto& row : rows)
        for (int tab : row.tabs)
            categories[row.type][tab] = true;
    return categories;
}

} // namespace

const std::array<std::uint8_t, PropertyTypeCount> PropertyGroupCategory = BuildGroupCategories();
const std::array<std::array<bool, 13>, otCaption + 1> PropertyCategories = BuildCategories();

// Captions are found by the type's number, so a new type needs its entry at the same place. The
// doubled ampersand is Qt's way to show one where a single ampersand would mark a shortcut key.
QString PropertyCaption(TRPropertyType type) {
    static const char* const captions[PropertyTypeCount] = {
        "",
        "",
        "Project Size",
        "",
        "Placement && Opacity",
        "Shape",
        "Background",
        "Border",
        "Drop Shadow",
        "Zoom && Pan",
        "Color Adjustment",
        "Transition In",
        "Transition Out",
        "Mask",
        "Chroma-Key",
        "Effect",
        "Media",
        "Cursor",
        "Volume Control",
        "Text",
        "Sketch Animation",
        "Source",
        "Text Layout",
        "Transition",
        "Text-To-Speech",
        "Text Animation",
        "Interactivity",
        "Video Action",
        "",
        "HTML Marker",
        "Volume Control",
        "Keystroke",
        "",
        "Caption",
        "Progress Bar",
        "Media Speed",
        "Reflection",
        "Drawing",
        "",
        "",
    };
    return type < PropertyTypeCount ? QString::fromLatin1(captions[type]) : QString();
}

// Decides which types get a slot filled in a TRPropList. Object rows do name types refused here,
// such as ptTrIn and ptName, but no list group is made for them and ReadGroups then skips their
// elements. It takes an int so that numbers outside the enum can be asked about too; the default
// case refuses them.
bool IsKeyframeGroupType(int type) {
    switch (type) {
    case ptBase:
    case ptName:
    case ptProjectBackground:
    case ptTrIn:
    case ptTrOut:
    case ptHTMLMarker:
    case ptAudioV:
    case ptMediaSpeed:
    case ptEnd:
        return false;
    default:
        return type > ptBase && type < ptEnd;
    }
}

// ---- TRPropBase ----

const QString PropertyElement = QStringLiteral("Property");

namespace {

const QString TypeAttribute = QStringLiteral("Type");

// The fields come as changeable references only because the reader shares this interface; nothing
// here assigns to them.
class TRXmlFieldWriter final : public TRPropFieldsOut {
public:
    explicit TRXmlFieldWriter(TRXmlOut& out) : FOut(out) {}
    void Int(const char* name, std::int32_t& value) override {
        FOut.Int(QLatin1String(name), value);
    }
    void Bool(const char* name, bool& value) override { FOut.Bool(QLatin1String(name), value); }
    void Float(const char* name, float& value) override { FOut.Float(QLatin1String(name), value); }
    void Text(const char* name, QString& value) override {
        FOut.Attribute(QLatin1String(name), value);
    }
    // Colours are 32-bit integers in the file, written with their sign.
    void Color(const char* name, TColor& value) override {
        // A colour with all 32 bits set is written as -1.
        FOut.Int(QLatin1String(name), static_cast<std::int32_t>(value));
    }

private:
    TRXmlOut& FOut;
};

// Holds the element by reference, so the node must outlive the reader. Whether this is a paste is
// passed on through Pasting, for groups that treat the two cases differently.
class TRXmlFieldReader final : public TRPropFields {
public:
    TRXmlFieldReader(const TRXmlNode& element, bool paste) : FElement(element), FPaste(paste) {}
    void Int(const char* name, std::int32_t& value) override {
        XmlReadInt(FElement, QLatin1String(name), value);
    }
    void Bool(const char* name, bool& value) override {
        XmlReadBool(FElement, QLatin1String(name), value);
    }
    void Float(const char* name, float& value) override {
        XmlReadFloat(FElement, QLatin1String(name), value);
    }
    void Text(const char* name, QString& value) override {
        XmlReadText(FElement, QLatin1String(name), value);
    }
    // Colours read back whether they were written signed or unsigned.
    void Color(const char* name, TColor& value) override {
        const std::optional<QStringView> text = FElement.Attribute(QLatin1String(name));
        if (!text)
            return;
        bool ok = false;
        const qint64 number = text->trimmed().toLongLong(&ok);
        // Parsing in 64 bits lets -1 and 4294967295 both arrive and become the same colour. Text
        // that is no number, or lies outside both 32-bit ranges, leaves the value as it was.
        if (ok && number >= INT32_MIN && number <= UINT32_MAX)
            value = static_cast<TColor>(number);
    }
    bool Pasting() const override { return FPaste; }

private:
    const TRXmlNode& FElement;
    bool FPaste;
};

} // namespace

void WriteXmlFields(TRXmlOut& out, const std::function<void(TRPropFields&)>& visit) {
    TRXmlFieldWriter writer(out);
    visit(writer);
}

void ReadXmlFields(const TRXmlNode& element, const std::function<void(TRPropFields&)>& visit) {
    TRXmlFieldReader reader(element, false);
    visit(reader);
}

// Type 3 with id 25 gives 3025. The sum is made in 64 bits and clamped, so large values cannot
// overflow. Codes are not unique once ids reach 1000: type 1 with id 2000 gives 3000, as does type
// 3 with id 0.
std::int32_t TRMarkerKey::LegacyCode() const {
    return std::int32_t(
        std::clamp<std::int64_t>(std::int64_t(Type) * 1000 + Id, INT32_MIN, INT32_MAX));
}

// When writing, the code still equals LegacyCode afterwards and the key stays untouched. When
// reading, the code comes first so that a type and id in the file have the last word, which
// matters where the code alone is ambiguous.
void TRMarkerKey::Visit(TRPropFields& fields) {
    std::int32_t code = LegacyCode();
    fields.IntIn("MarkerCode", code, INT32_MIN, INT32_MAX);
    // A file of a version without type and id names the marker by its code alone.
    if (code != LegacyCode())
        *this = FromLegacyCode(code);
    // Types are object kinds up to the end marker; ids count from 0.
    fields.IntIn("MarkerType", Type, 0, EndType);
    fields.IntIn("MarkerId", Id, 0, INT32_MAX);
}

TRPropBase::TRPropBase(TRPropertyType type) : FPropertyType(type) {}

TRPropBase::TRPropBase(TRPropertyType type, bool useCheckBox, bool checked, bool expanded)
    : FPropertyType(type), FUseCheckBox(useCheckBox), FChecked(checked), FExpanded(expanded) {}

// A group without a check box keeps the state it was built with. ReadXml sets the flag directly
// and is not held back by this.
void TRPropBase::SetChecked(bool value) {
    if (FUseCheckBox)
        FChecked = value;
}

// A plain group has no values to ease, so both groups stay as they are.
void TRPropBase::EaseTo(float, const TRPropBase*, TRPropBase*) const {}

void TRPropBase::VisitFields(TRPropFields&) {}

// The Type attribute is what ReadGroups later finds the slot by.
void TRPropBase::WriteXml(TRXmlOut& out) const {
    out.Start(PropertyElement);
    out.Int(QLatin1String("Type"), FPropertyType);
    out.Int(QLatin1String("Version"), FVersion);
    out.Bool(QLatin1String("UseCheckBox"), FUseCheckBox);
    out.Bool(QLatin1String("Checked"), FChecked);
    out.Bool(QLatin1String("Expanded"), FExpanded);
    TRXmlFieldWriter writer(out);
    // Writing walks the same field list as reading; the visit itself changes nothing.
    const_cast<TRPropBase*>(this)->VisitFields(writer);
    // Children follow the last attribute, because XML attributes belong to the start tag.
    WriteChildren(out);
    out.End();
}

// The base ReadXml reads no children, so a group that writes some must also see to reading them
// back.
void TRPropBase::WriteChildren(TRXmlOut&) const {}

QDomElement TRPropBase::SaveToXML(QDomNode parent) const {
    TRXmlDomOut out(std::move(parent));
    WriteXml(out);
    return out.Top();
}

void TRPropBase::ReadXml(const TRXmlNode& element, bool paste) {
    // A paste leaves it to the receiving group whether it has a check box; only a full read or
    // copy brings that over.
    if (!paste)
        XmlReadBool(element, QLatin1String("UseCheckBox"), FUseCheckBox);
    XmlReadBool(element, QLatin1String("Checked"), FChecked);
    XmlReadBool(element, QLatin1String("Expanded"), FExpanded);
    TRXmlFieldReader reader(element, paste);
    VisitFields(reader);
}

void TRPropBase::OpenFromXML(const QDomElement& element, bool paste) {
    const TRXmlTree tree = TRXmlTree::FromDom(element);
    ReadXml(tree.Root(), paste);
}

// The source is written out completely before anything is read, and the type of this group does
// not change, so both should be of one type.
void TRPropBase::CopyFrom(const TRPropBase& source) {
    const TRXmlTree copy = XmlWrittenCopy([&](TRXmlOut& out) { source.WriteXml(out); });
    ReadXml(copy.Root(), false);
}

// The class of the copy comes from the creator registered for the type now, not from this object.
// The result is null for types that CreatePropertyGroup refuses.
std::unique_ptr<TRPropBase> TRPropBase::Clone() const {
    std::unique_ptr<TRPropBase> copy = CreatePropertyGroup(FPropertyType);
    if (copy)
        copy->CopyFrom(*this);
    return copy;
}

// ---- the factory ----

namespace {

// A static inside a function is built on first use, so groups can be registered from static
// initialisers in other files whatever order those run in.
std::array<TRPropCreator, PropertyTypeCount>& Creators() {
    static std::array<TRPropCreator, PropertyTypeCount> creators{};
    return creators;
}

// MostKeyframeElements of the groups registered now; 0 until asked again after a change. Every
// element read for an undo or an open asks for it: counted once, not by making every group each
// time.
std::atomic<std::size_t>& KnownMostKeyframeElements() {
    static std::atomic<std::size_t> most{0};
    return most;
}

// Starts at 1 for the element around the groups, then adds each group and its children: two groups
// with 0 and 5 children give 1 + 1 + 6 = 8. Types that lists never hold are counted too, so this
// is an upper bound. It is never 0, which leaves 0 free to mean not yet counted.
std::size_t CountMostKeyframeElements() {
    std::size_t most = 1;
    for (int type = ptBase + 1; type < ptEnd; ++type)
        if (const auto group = CreatePropertyGroup(static_cast<TRPropertyType>(type)))
            most += 1 + group->MostChildElements();
    return most;
}

} // namespace

// Returns a copy, which later registrations do not change, for RestorePropertyGroups to put back.
TRPropCreators SavePropertyGroups() {
    return Creators();
}

void RestorePropertyGroups(const TRPropCreators& creators) {
    Creators() = creators;
    KnownMostKeyframeElements() = 0;
}

TRPropCreator RegisteredPropertyGroup(TRPropertyType type) {
    return type < PropertyTypeCount ? Creators()[type] : nullptr;
}

// A second creator for a type replaces the first; groups already made stay as they are. The table
// has no lock, so registering must not overlap with creating groups on another thread.
void RegisterPropertyGroup(TRPropertyType type, TRPropCreator creator) {
    if (type < PropertyTypeCount) {
        Creators()[type] = creator;
        KnownMostKeyframeElements() = 0;
    }
}

// Threads that find 0 at the same moment each count the same table and store the same number.
std::size_t MostKeyframeElements() {
    std::size_t most = KnownMostKeyframeElements();
    if (most == 0) {
        most = CountMostKeyframeElements();
        KnownMostKeyframeElements() = most;
    }
    return most;
}

std::unique_ptr<TRPropBase> CreatePropertyGroup(TRPropertyType type) {
    if (type == ptBase || type >= ptEnd)
        return nullptr;
    if (const TRPropCreator creator = Creators()[type])
        return creator();
    // Without a creator the type still gets a group, so its check and expanded states are kept and
    // saved.
    return std::make_unique<TRPropBase>(type);
}

// ---- TRPropList ----

TRPropList::~TRPropList() {
    // Goes through SetSlot because only the slot's flag tells whether its group is deleted or
    // released.
    for (int type = 0; type < SlotCount; ++type)
        SetSlot(type, nullptr, false);
}

// Takes over the group and gives up the old one according to how that was held. The old one goes
// first, so passing a group the slot already owns would store a deleted pointer. It is const
// because GetProperty, itself const, has to swap shared groups.
void TRPropList::SetSlot(int type, TRPropBase* group, bool shared) const {
    if (TRPropBase* old = FPropsArray[type]) {
        if (FShared[type])
            ReleaseSharedGroup(old);
        else
            delete old;
    }
    FPropsArray[type] = group;
    FShared[type] = shared;
}

// The unused entries of the row are passed on as well; CreateProperty drops them.
void TRPropList::CreateObjectProperties(const TRPropertiesObject& row, TRObjectType objectType) {
    FObjectType = objectType;
    for (TRPropertyType type : row)
        CreateProperty(type);
}

void TRPropList::CreateProperty(TRPropertyType type) {
    if (!IsKeyframeGroupType(type))
        return;
    // Replaces any group already in the slot, so pointers got for this type earlier must not be
    // used again.
    SetSlot(type, CreatePropertyGroup(type).release(), false);
}

// The returned group may be changed, so a shared one is cloned first; otherwise the change would
// show in every list that shares it. The clone is complete before SetSlot releases the original,
// and later calls return the same clone.
TRPropBase* TRPropList::GetProperty(TRPropertyType type) const {
    if (type >= SlotCount)
        return nullptr;
    if (FShared[type])
        SetSlot(type, FPropsArray[type]->Clone().release(), false);
    return FPropsArray[type];
}

// Gives the group without cloning, for reading only. A pointer to a shared group should not be
// kept past a GetProperty call for that type, which releases it from the slot.
const TRPropBase* TRPropList::Peek(TRPropertyType type) const {
    return type < SlotCount ? FPropsArray[type] : nullptr;
}

// Begins with an attribute, so the caller must already have started the element. Empty slots write
// nothing.
void TRPropList::WriteXml(TRXmlOut& out) const {
    out.Int(QLatin1String("ObjectType"), FObjectType);
    for (const TRPropBase* group : FPropsArray)
        if (group)
            group->WriteXml(out);
}

QDomElement TRPropList::SaveToXML(QDomElement element) const {
    TRXmlDomOut out(element);
    WriteXml(out);
    return element;
}

// With no pasted set this is a full read; otherwise only the ticked types are taken, and on top of
// the present values.
void TRPropList::ReadGroups(const TRXmlNode& element, const TRPropertiesChecked* pasted) {
    for (TRXmlNode child = element.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        std::int32_t type = -1;
        if (!XmlReadInt(child, TypeAttribute, type) || type < 0 || type >= ptEnd)
            continue;
        // Reading never adds a group: an element whose slot is empty is skipped, and a slot
        // without an element keeps what it has.
        if (!FPropsArray[type] || (pasted && !(*pasted)[type]))
            continue;
        // A paste keeps values the element leaves out, so it writes a group of the list's own.
        const auto slot = static_cast<TRPropertyType>(type);
        if (!pasted)
            if (TRPropBase* shared = AcquireSharedGroup(slot, child)) {
                SetSlot(type, shared, true);
                continue;
            }
        // Reached by pastes and by groups that could not be shared. GetProperty makes sure the
        // values go into a group that belongs to this list alone.
        GetProperty(slot)->ReadXml(child, pasted != nullptr);
    }
}

// The slots must have been made by CreateObjectProperties or CreateProperty beforehand, as a new
// object type read here does not change which ones exist. A missing or unknown type keeps the
// present one, and the groups are read all the same.
void TRPropList::ReadXml(const TRXmlNode& element) {
    std::int32_t objectType = 0;
    if (XmlReadInt(element, QLatin1String("ObjectType"), objectType) && objectType >= 0 &&
        objectType < ObjectTypeCount)
        FObjectType = static_cast<TRObjectType>(objectType);
    ReadGroups(element, nullptr);
}

void TRPropList::OpenFromXML(const QDomElement& element) {
    const TRXmlTree tree = TRXmlTree::FromDom(element);
    ReadXml(tree.Root());
}

namespace {

// The source list written and read again, so groups copy exactly what they save.
TRXmlTree WrittenList(const TRPropList& source) {
    return XmlWrittenCopy([&](TRXmlOut& out) {
        // The list writes its object type as an attribute and so needs an element to put it on;
        // reading does not check the name.
        out.Start(QStringLiteral("Transformation"));
        source.WriteXml(out);
        out.End();
    });
}

} // namespace

// Takes over the object type too, but only groups both lists have; the others stay unchanged. The
// written tree is a temporary that lives until the end of the statement, long enough for the read.
void TRPropList::CopyFrom(const TRPropList* source) {
    if (source)
        ReadXml(WrittenList(*source).Root());
}

// Calls ReadGroups directly rather than ReadXml, so this list keeps its object type.
void TRPropList::PasteFrom(const TRPropList* source, const TRPropertiesChecked& props) {
    if (source)
        ReadGroups(WrittenList(*source).Root(), &props);
}
