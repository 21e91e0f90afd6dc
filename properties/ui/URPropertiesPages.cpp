/*
 * Builds a page of property frames for an object type on demand, places the frames for the chosen
 * layout and fills them from the active project's selection, or from the project itself when
 * nothing is selected. EnsurePropertiesPage drives the set-up: BuildPropertiesPage creates the
 * frames and records their order, then ArrangePage moves them between the scrolling list and the
 * category tabs. ShowObjectProperties takes the same path before filling a page, while the Update
 * methods refresh single frames of pages already built. Other code reaches the inspector through
 * function hooks, which the constructor sets and the destructor clears.
 */
#include "properties/ui/URPropertiesPages.h"

#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URPropTransition.h"
#include "core/URSettings.h"
#include "core/ui/URGPPanelEx.h"
#include "properties/ui/UFramePropBase.h"
#include "properties/ui/UFramePropEffect.h"
#include "properties/ui/UFramePropName.h"
#include "properties/ui/UFramePropPlacement.h"
#include "properties/ui/UFramePropShape.h"
#include "properties/ui/UFramePropText.h"
#include "properties/ui/UFramePropTextAnimation.h"
#include "properties/ui/UFramePropTextPath.h"
#include "properties/ui/UFramePropTransition.h"
#include "properties/ui/UFramePropZoomSource.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The inspector constructed last; null once that one is destroyed. The functions used as hooks
// check it before use.
TRObjectInspector* TheInspector = nullptr;

void EnsurePage(TRObjectType type) {
    if (TheInspector)
        TheInspector->EnsurePropertiesPage(type);
}

// Both ends are excluded: otBase and otEnd are bounds, not types with a page. Callers also test
// against otCaption, the last type that has one.
bool InRange(int type) {
    return type > otBase && type < otEnd;
}

// The special set-up of the frames that depend on the object type.
void PrepareFrame(TFramePropBase& frame, TRPropertyType type, TRObjectType objectType) {
    if (auto* shape = dynamic_cast<TFramePropShape*>(&frame)) {
        // The same frame class serves both the shape and the mask group; only the mask gets the
        // check box and its own caption.
        shape->Panel()->SetUseCheckBox(type == ptMask);
        if (type == ptMask)
            shape->Panel()->SetCaption("Mask");
        shape->Init(objectType);
    } else if (auto* text = dynamic_cast<TFramePropText*>(&frame)) {
        text->InitForObjectType(objectType);
    } else if (auto* transition = dynamic_cast<TFramePropTransition*>(&frame)) {
        transition->SetSide(type, objectType);
    } else if (auto* placement = dynamic_cast<TFramePropPlacement*>(&frame)) {
        placement->SetObjectType(objectType);
    } else if (auto* effect = dynamic_cast<TFramePropEffect*>(&frame)) {
        effect->SetObjectType(objectType);
    }
}

// A frame placed in a column with its top there.
struct TPlaced {
    QWidget* Frame;
    QVBoxLayout* Column;
    int Top;
};

// Puts `frame` into `column` after `first` leading widgets, among the frames placed there
// before, ordered by `top`.
void PlaceInColumn(QVBoxLayout& column, QWidget& frame, int top, int first,
                   const std::vector<TPlaced>& placed) {
    // Counts the frames already placed in this column that belong above. With `first` 1 and tops
    // 100 and 300 placed, a frame with top 200 goes to index 2. Frames not yet placed stay behind
    // these, so they need no counting.
    int index = first;
    for (const TPlaced& other : placed)
        if (other.Column == &column && other.Top < top)
            ++index;
    column.insertWidget(index, &frame);
}

// Greys or enables the text layout and text animation frames on the page of the selected object
// with the object's text.
void EnableTextFrames(bool enabled) {
    TRProject* project = EditorServices().ActiveProject();
    if (!TheInspector || !project)
        return;
    const TRObject* object = project->SelectedObject ? project->SelectedObject : project;
    if (!InRange(object->ObjectType()) || object->ObjectType() > otCaption)
        return;
    const TRPropertiesPageRecord& page = TheInspector->Page(object->ObjectType());
    // The cast yields null both for a page not built yet and for a type without this frame, so
    // either case is passed over.
    if (auto* layout = dynamic_cast<TFramePropTextPath*>(page.Frames[ptTextPath]))
        layout->UpdateEnabled(enabled);
    if (auto* animation = dynamic_cast<TFramePropTextAnimation*>(page.Frames[ptTextAnimation]))
        animation->UpdateEnabled(enabled);
}

} // namespace

TRObjectInspector* ObjectInspector() {
    return TheInspector;
}

TRObjectInspector::TRObjectInspector(QWidget* parent) : QStackedWidget(parent) {
    setObjectName("ObjectInspector");
    setAutoFillBackground(true);
    TheInspector = this;
    EnsurePropertiesPageHook = EnsurePage;
    UpdateTextLayoutEnabled = EnableTextFrames;
}

TRObjectInspector::~TRObjectInspector() {
    // A newer inspector may have taken over the pointer and the hooks; then they must stay in
    // place.
    if (TheInspector == this) {
        TheInspector = nullptr;
        EnsurePropertiesPageHook = nullptr;
        UpdateTextLayoutEnabled = nullptr;
    }
}

void TRObjectInspector::CreatePropertiesPages() {
    for (int type = otProject; type <= otCaption; ++type) {
        TRPropertiesPageRecord& page = FPages[type];
        if (page.PageProperties)
            continue;
        page.PageProperties = NewFrameColumn(QString("PageProperties%1").arg(type));
        addWidget(page.PageProperties);
    }
    EnsurePropertiesPage(otProject);
}

QVBoxLayout* TRObjectInspector::Column(TRObjectType objectType) const {
    return FrameColumnLayout(FPages[objectType].PageProperties);
}

void TRObjectInspector::EnsurePropertiesPage(TRObjectType objectType) {
    if (!InRange(objectType) || objectType > otCaption)
        return;
    TRPropertiesPageRecord& page = FPages[objectType];
    if (page.Created)
        return;
    if (!page.PageProperties)
        CreatePropertiesPages();
    BuildPropertiesPage(objectType);
    // Must be set before arranging, as ArrangePropertiesPages passes over pages that are not
    // marked Created and the new frames would stay unplaced.
    page.Created = true;
    ArrangePropertiesPages(SettingsRecord.PropertiesLayout, objectType);
    // Arranging may have changed FLayout, which all pages share, so every header gets it again,
    // not just the new one.
    SetPropertiesPagesHeight(height(), otBase);
}

void TRObjectInspector::BuildPropertiesPage(TRObjectType objectType) {
    TRPropertiesPageRecord& page = FPages[objectType];
    QWidget* column = page.PageProperties->widget();
    std::array<int, TFramePropName::CategoryCount> categoryTops{};
    int listTop = 0;
    for (TRPropertyType type : ObjectPropertyGroups[objectType]) {
        if (type == ptBase)
            break;
        QWidget* frame = nullptr;
        if (type == ptName) {
            page.NameFrame = new TFramePropName(column);
            page.NameFrame->Init(objectType);
            frame = page.NameFrame;
        } else if (TFramePropBase* group = CreatePropertyFrame(type, column)) {
            PrepareFrame(*group, type, objectType);
            page.Frames[type] = group;
            frame = group;
        }
        if (!frame)
            continue;
        QVBoxLayout* list = Column(objectType);
        // Inserting before the column's last item keeps that item at the bottom.
        list->insertWidget(list->count() - 1, frame);
        TRFrameTops& tops = page.Tops[type];
        tops.Category = PropertyGroupCategory[type];
        // The height is added before the total is stored, so frames of 40, 100 and 60 pixels get
        // 40, 140 and 200. The values are only compared to order the frames, so they need not be
        // exact positions.
        listTop += frame->height();
        categoryTops[tops.Category] += frame->height();
        tops.ListTop = listTop;
        tops.CategoryTop = categoryTops[tops.Category];
    }
}

void TRObjectInspector::ArrangePropertiesPages(int layoutType, TRObjectType objectType) {
    // Any value but 1 means the list layout. FLayout changes for the whole inspector even when
    // only one page is arranged.
    FLayout = layoutType == 1 ? 1 : 0;
    for (int type = otProject; type <= otCaption; ++type)
        if ((objectType == otBase || objectType == type) && FPages[type].Created)
            ArrangePage(TRObjectType(type));
}

void TRObjectInspector::ArrangePage(TRObjectType objectType) {
    TRPropertiesPageRecord& page = FPages[objectType];
    TFramePropName* name = page.NameFrame;
    if (!name)
        return;
    QVBoxLayout* list = Column(objectType);
    // The header was inserted in group order; taking it out and putting it back at 0 gives it the
    // top place that the frames' first index of 1 relies on.
    list->removeWidget(name);
    list->insertWidget(0, name);
    name->SetLayout(FLayout, std::max(0, height() - name->HeadHeight()));
    // A header without categories has no tabs to take the frames, so its page stays a scrolling
    // list even in layout 1.
    const bool grouped = FLayout == 1 && name->NrCategories() > 0;
    page.PageProperties->setVerticalScrollBarPolicy(grouped ? Qt::ScrollBarAlwaysOff
                                                            : Qt::ScrollBarAsNeeded);
    if (name->NrCategories() == 0)
        return;
    setUpdatesEnabled(false);
    std::vector<TPlaced> placed;
    // This goes by property type number, not by the order on the page, which is why PlaceInColumn
    // sorts by top.
    for (int type = 0; type < PropertyTypeCount; ++type) {
        TFramePropBase* frame = page.Frames[type];
        if (!frame)
            continue;
        const TRFrameTops& tops = page.Tops[type];
        QVBoxLayout* target = grouped && tops.Category >= 1 && tops.Category <= 11
                                  ? name->CategoryColumn(tops.Category)
                                  : list;
        const int top = target == list ? tops.ListTop : tops.CategoryTop;
        if (QLayout* former = frame->parentWidget()->layout())
            former->removeWidget(frame);
        frame->setParent(target->parentWidget());
        // The list keeps the name header first.
        PlaceInColumn(*target, *frame, top, target == list ? 1 : 0, placed);
        // Changing the parent hides a widget, so it has to be shown again.
        frame->show();
        placed.push_back({frame, target, top});
    }
    // The loop has just shown every frame, the multi-selection one included, so its visibility has
    // to be set again.
    if (objectType == otProject)
        ShowMultiSelectFrame();
    setUpdatesEnabled(true);
}

void TRObjectInspector::SetPropertiesPagesHeight(int height, TRObjectType objectType) {
    for (int type = otProject; type <= otCaption; ++type) {
        TFramePropName* name = FPages[type].NameFrame;
        if (!name || (objectType != otBase && objectType != type))
            continue;
        // A header of 80 pixels in a height of 600 leaves 520; an inspector lower than its header
        // gives 0, not a negative height.
        name->SetLayout(FLayout, std::max(0, height - name->HeadHeight()));
    }
}

void TRObjectInspector::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    SetPropertiesPagesHeight(height(), otBase);
}

TRObject* TRObjectInspector::SelectedObject(TRProject& project) const {
    return project.SelectedObject ? project.SelectedObject : &project;
}

void TRObjectInspector::ShowObjectProperties() {
    TRProject* project = EditorServices().ActiveProject();
    if (!project)
        return;
    TRObject* object = SelectedObject(*project);
    const TRObjectType type = object->ObjectType();
    if (!InRange(type) || type > otCaption)
        return;
    const bool multiSelect = project->HasMultiSelect();
    // An object counts as unchanged only if project, id and name match as well as the keyframe
    // index it was last shown with. That index lives on the object, so each object remembers its
    // own. The project is tested for index 0 and the same multi-selection state instead.
    if (FLastProject == project && FLastUniqueID == object->UniqueID() &&
        FLastName == object->ObjectName()) {
        const bool unchanged =
            type == otProject
                ? object->LastIndexShowProperties == 0 && multiSelect == FLastMultiSelect
                : object->LastIndexShowProperties == object->TransformationsIndex();
        if (unchanged)
            return;
    }
    // Recorded before the page is filled, so a call that comes back here during the fill is
    // compared with the new values.
    FLastProject = project;
    FLastUniqueID = object->UniqueID();
    FLastName = object->ObjectName();
    FLastMultiSelect = multiSelect;
    object->LastIndexShowProperties = object->TransformationsIndex();
    // The page has to be built before ShowFrames, which uses its name header without a null check.
    EnsurePropertiesPage(type);
    TRPropertiesPageRecord& page = FPages[type];
    // Only the object type's own page changes. Holding back the paints of the whole inspector
    // would walk every widget of every page made so far, twice, on each change of selection.
    page.PageProperties->setUpdatesEnabled(false);
    ShowFrames(type, *object);
    page.PageProperties->setUpdatesEnabled(true);
    if (currentWidget() != page.PageProperties)
        setCurrentWidget(page.PageProperties);
}

void TRObjectInspector::ShowFrames(TRObjectType type, TRObject& object) {
    TRPropertiesPageRecord& page = FPages[type];
    page.NameFrame->ShowProperties(&object);
    for (TRPropertyType entry : ObjectPropertyGroups[type]) {
        if (entry == ptBase)
            break;
        // Keyframe groups come from GetProperty; the others are taken from the object's own
        // accessors below.
        if (page.Frames[entry] && IsKeyframeGroupType(entry))
            page.Frames[entry]->ShowProperties(&object, object.GetProperty(entry, true));
    }
    // The HTML marker frame shows the object's own flag, no group.
    const std::pair<TRPropertyType, TRPropBase*> ownGroups[] = {
        {ptHTMLMarker, nullptr},
        {ptTrIn, object.TrIn()},
        {ptTrOut, object.TrOut()},
        {ptAudioV, object.AudioV()},
        {ptMediaSpeed, object.MediaSpeed()}};
    for (const auto& [entry, group] : ownGroups)
        if (page.Frames[entry])
            page.Frames[entry]->ShowProperties(&object, group);
    if (type == otProject)
        ShowMultiSelectFrame();
}

void TRObjectInspector::ShowMultiSelectFrame() {
    TRProject* project = EditorServices().ActiveProject();
    if (TFramePropBase* frame = FPages[otProject].Frames[ptMultiSelect])
        frame->setVisible(project && project->HasMultiSelect());
}

TRObject* TRObjectInspector::ShownSelection() const {
    TRProject* project = EditorServices().ActiveProject();
    if (!project)
        return nullptr;
    TRObject* object = SelectedObject(*project);
    return InRange(object->ObjectType()) && object->ObjectType() <= otCaption ? object : nullptr;
}

template <class Frame> void TRObjectInspector::UpdateShownFrame(TRPropertyType type) {
    TRObject* object = ShownSelection();
    if (!object)
        return;
    // A missing frame and one of another class both cast to null, so the refresh is skipped, as it
    // is for a page not built yet.
    if (auto* frame = dynamic_cast<Frame*>(FPages[object->ObjectType()].Frames[type]))
        frame->UpdateProperties(object, object->GetProperty(type));
}

void TRObjectInspector::UpdatePlacementProperties() {
    UpdateShownFrame<TFramePropPlacement>(ptPlacement);
}

void TRObjectInspector::UpdateZoomSourceProperties() {
    UpdateShownFrame<TFramePropZoomSource>(ptZoomSource);
}

void TRObjectInspector::UpdateAudioProperties() {
    TRObject* object = ShownSelection();
    if (!object)
        return;
    try {
        const TRPropertiesPageRecord& page = FPages[object->ObjectType()];
        // A page with a ptAudio frame does not fall through to ptAudioV, even if the group is
        // null; the frame then keeps what it shows.
        if (TFramePropBase* frame = page.Frames[ptAudio]) {
            if (TRPropBase* group = object->GetProperty(ptAudio, true))
                frame->ShowProperties(object, group);
        } else if (TFramePropBase* frame = page.Frames[ptAudioV]) {
            frame->ShowProperties(object, object->AudioV());
        }
    } catch (...) {
        // A group that cannot be fetched leaves the frame as it was.
    }
}

void TRObjectInspector::UpdateNameProperties() {
    TRObject* object = ShownSelection();
    if (!object)
        return;
    if (TFramePropName* name = FPages[object->ObjectType()].NameFrame)
        name->ShowProperties(object);
}

void TRObjectInspector::ScrollPropertiesPage(int delta) {
    auto* page = qobject_cast<QScrollArea*>(currentWidget());
    if (!page)
        return;
    for (const TRPropertiesPageRecord& record : FPages) {
        if (record.PageProperties != page || !record.NameFrame)
            continue;
        // QScrollBar limits the value to its range, so a large delta stops at either end of the
        // tab.
        if (QScrollArea* tab = record.NameFrame->Category(record.NameFrame->CurrentCategory()))
            tab->verticalScrollBar()->setValue(tab->verticalScrollBar()->value() + delta);
    }
}
