/*
 * Moves data between a property group and a frame's controls, keeps the panel and container in
 * shape, and creates frames by type. ShowProperties fills the controls with the loading guard up;
 * later user changes pass through PropertyChanged or the header's handler, which save, repaint and
 * record. Both handlers give up without a project, object or group. Sizes flow from
 * SetContainerHeight to the panel, and from the panel's height to the frame.
 */
#include "properties/ui/UFramePropBase.h"

#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"

#include <array>

TFramePropBase::TFramePropBase(TUndoType undoType, QWidget* parent)
    : QWidget(parent), FUndoType(undoType), FPanel(new TRGPPanelEx(this)),
      FContainer(new QWidget(FPanel)) {
    setAutoFillBackground(true);
    FContainer->setObjectName("container");
    FContainer->setContentsMargins(0, 0, 0, Scaled(4, this));
    connect(FPanel, &TRGPPanelEx::Changed, this, &TFramePropBase::HeaderChanged);
    connect(FPanel, &TRGPPanelEx::Resized, this, &TFramePropBase::PanelResize);
}

void TFramePropBase::Init() {
    FPanel->move(0, 0);
    FPanel->setFixedWidth(width());
    FPanel->SetExpanded(true);
    PanelResize();
}

// A call with missing input changes nothing, so the former object and group stay shown.
void TFramePropBase::ShowProperties(TRObject* object, TRPropBase* property) {
    if (!object || (!property && !FWithoutGroup))
        return;
    FObject = object;
    FProperty = FWithoutGroup ? nullptr : property;
    FLoading = true;
    // A plain panel has no header to load, and setting its state from the group could bring back
    // the check box or collapse it.
    if (FProperty && !FPlain) {
        FPanel->SetUseCheckBox(FProperty->UseCheckBox());
        FPanel->SetChecked(FProperty->Checked());
        FPanel->SetExpanded(FProperty->Expanded());
    }
    LoadControls();
    FLoading = false;
}

// Returning the former state lets a caller restore it, so nested refreshes do not lift the guard
// too early.
bool TFramePropBase::SetLoading(bool loading) {
    const bool former = FLoading;
    FLoading = loading;
    return former;
}

TRProject* TFramePropBase::ActiveProject() const {
    return EditorServices().ActiveProject();
}

void TFramePropBase::PropertyChanged() {
    TRProject* project = ActiveProject();
    if (FLoading || !project || !FProperty || !FObject)
        return;
    // The header state is written along with the controls, so one recorded step covers both.
    FProperty->SetChecked(FPanel->Checked());
    FProperty->SetExpanded(FPanel->Expanded());
    SaveControls();
    EditorServices().RepaintScene();
    RecordChange(*project);
}

void TFramePropBase::HeaderChanged() {
    if (!FHeaderHandler) {
        PropertyChanged();
        return;
    }
    TRProject* project = ActiveProject();
    if (FLoading || !project || !FProperty || !FObject)
        return;
    // The open state is stored before the comparison, so opening or closing a group is kept but
    // records no undo step.
    FProperty->SetExpanded(FPanel->Expanded());
    if (FPanel->Checked() == FProperty->Checked())
        return;
    FProperty->SetChecked(FPanel->Checked());
    HeaderCheckChanged();
    EditorServices().RepaintScene();
    RecordChange(*project);
}

void TFramePropBase::RecordChange(TRProject& project) {
    project.History_AddModify(FObject, FUndoType, undoIncrement);
}

void TFramePropBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PanelResize();
}

// The container hangs from the panel's bottom edge. With a panel of 89, a margin of 4 and a
// container of 60 it starts at 24; if the panel shrinks to 25, it moves up to -40 and the panel
// clips it.
void TFramePropBase::PanelResize() {
    FPanel->setFixedWidth(width());
    FContainer->setGeometry(
        0, FPanel->height() - FContainer->contentsMargins().bottom() - FContainer->height() - 1,
        FPanel->width(), FContainer->height());
    setFixedHeight(FPanel->height());
}

// The plain flag must be set first, because SetContainerHeight uses it to count 1 instead of the
// header's height.
void TFramePropBase::UsePlainPanel() {
    FPlain = true;
    FPanel->SetUseCheckBox(false);
    FPanel->Header()->hide();
    SetContainerHeight(FContainer->height());
    FPanel->SetExpanded(true);
}

void TFramePropBase::SetContainerHeight(int height) {
    FContainer->resize(FContainer->width(), height);
    const int header = FPlain ? 1 : Scaled(25, this);
    FPanel->SetHeightExpanded(header + height + FContainer->contentsMargins().bottom());
    // Equal compact and expanded heights keep a plain panel from shrinking when it is collapsed.
    if (FPlain)
        FPanel->SetHeightCompact(FPanel->HeightExpanded());
}

namespace {

// The table is built on first use with null entries, so it exists however early a frame is
// registered.
std::array<TRPropertyFrameCreator, PropertyTypeCount>& FrameCreators() {
    static std::array<TRPropertyFrameCreator, PropertyTypeCount> creators{};
    return creators;
}

} // namespace

void RegisterPropertyFrame(TRPropertyType type, TRPropertyFrameCreator creator) {
    // A type outside the table is ignored.
    if (type < PropertyTypeCount)
        FrameCreators()[type] = creator;
}

TFramePropBase* CreatePropertyFrame(TRPropertyType type, QWidget* parent) {
    if (type >= PropertyTypeCount || !FrameCreators()[type])
        return nullptr;
    TFramePropBase* frame = FrameCreators()[type](parent);
    // Init is virtual, so it runs here, after construction, to reach the derived frame's version.
    frame->Init();
    return frame;
}
