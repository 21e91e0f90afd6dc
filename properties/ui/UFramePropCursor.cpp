/*
 * Edits the cursor's scale and five foldable sections: the cursor effect, then an effect and a
 * sound for the left and for the right click. The constructor builds the sections in a fixed order
 * that the Flags table shares, and notes each editor with its table row in FEditors. LoadControls
 * and SaveControls walk these lists, then handle kinds and colours by hand. UpdateInterface shows
 * or enables what the chosen kinds use, and ResizeContainer stacks the sections again whenever one
 * changes height or the frame's width changes.
 */
#include "properties/ui/UFramePropCursor.h"

#include "core/ui/URColorButton.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"
#include "objects/URPropCursor.h"
#include "properties/ui/UFramePropRows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <array>

namespace {

// Each member gives its own function, so a table row can name the field it edits by a plain
// function. It returns a reference, which serves reading and writing alike. The group must be a
// TRPropCursor.
template <float TRCursorFields::*Member> float& Field(TRPropBase& group) {
    return static_cast<TRPropCursor&>(group).*Member;
}

// Globals of one file are initialised from top to bottom, so these lists must stay above the row
// tables that use them.
const QList<int> Scales{100, 125, 150, 200, 300, 400, 500};
const QList<int> Percents{10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
const QList<int> Radii{0, 10, 20, 30, 40, 50, 100, 150, 200, 250, 300};
const QList<int> Thicknesses{2, 5, 10};
const QList<int> Durations{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
const QList<int> Volumes{0, 20, 50, 70, 90, 100, 125, 150, 175, 200};

const TREditorRow CursorScaleRow{"edScaleCursor",
                                 "Scale",
                                 100,
                                 500,
                                 "%",
                                 100,
                                 5,
                                 Scales,
                                 1,
                                 Field<&TRCursorFields::FScaleCursor>};

// Opacity, zoom, radius.
const TREditorRow EffectRows[] = {
    {"ceffopacity", "Opacity", 0, 100, "%", 50, 5, Percents, 100,
     Field<&TRCursorFields::FCEOpacity>},
    {"ceffzoom", "Zoom", 100, 500, "%", 200, 5, Scales, 100, Field<&TRCursorFields::FCEZoom>},
    {"ceffsize", "Radius", 0, 300, "px", 30, 5, Radii, 1, Field<&TRCursorFields::FCESize>},
};

// Opacity, radius, thickness, duration of one click's effect.
template <float TRCursorFields::*Opacity, float TRCursorFields::*Size,
          float TRCursorFields::*Thickness, float TRCursorFields::*Duration>
std::array<TREditorRow, 4> ClickRows(const char* opacity, const char* size, const char* thickness,
                                     const char* duration) {
    // Opacity must stay first: AddClick picks it out by its place. The loop there also reads
    // exactly four rows through a bare pointer.
    return {{{opacity, "Opacity", 0, 100, "%", 100, 5, Percents, 100, Field<Opacity>},
             {size, "Radius", 0, 300, "px", 30, 5, Radii, 1, Field<Size>},
             {thickness, "Thickness", 1, 10, "px", 2, 0, Thicknesses, 1, Field<Thickness>},
             {duration, "Duration", 100, 1000, "ms", 300, 5, Durations, 1, Field<Duration>}}};
}

const auto LeftRows = ClickRows<&TRCursorFields::FLEOpacity, &TRCursorFields::FLESize,
                                &TRCursorFields::FLEThickness, &TRCursorFields::FLEDuration>(
    "leffopacity", "leffsize", "leffthickness", "leffduration");
const auto RightRows = ClickRows<&TRCursorFields::FREOpacity, &TRCursorFields::FRESize,
                                 &TRCursorFields::FREThickness, &TRCursorFields::FREDuration>(
    "reffopacity", "reffsize", "reffthickness", "reffduration");

const TREditorRow LeftVolume{
    "lcsoundVolume", "Volume", 0, 200, "%", 100, 5, Volumes, 1, Field<&TRCursorFields::FLSVolume>};
const TREditorRow RightVolume{
    "rcsoundVolume", "Volume", 0, 200, "%", 100, 5, Volumes, 1, Field<&TRCursorFields::FRSVolume>};

// The check and expanded flags of each sub-panel, in the order they are stacked.
struct SectionFlags {
    bool TRCursorFields::*Checked;
    bool TRCursorFields::*Expanded;
};
// Entry i belongs to FSections[i], so the order must match the AddSection calls of the
// constructor. A new section needs an entry here, or loading and saving would read past the end.
constexpr SectionFlags Flags[] = {
    {&TRCursorFields::FCEChecked, &TRCursorFields::FCEExpanded},
    {&TRCursorFields::FLEChecked, &TRCursorFields::FLEExpanded},
    {&TRCursorFields::FLSChecked, &TRCursorFields::FLSExpanded},
    {&TRCursorFields::FREChecked, &TRCursorFields::FREExpanded},
    {&TRCursorFields::FRSChecked, &TRCursorFields::FRSExpanded},
};

// Selects the stored kind; a kind the list does not hold leaves none selected.
void SelectKind(QComboBox& box, std::int32_t id) {
    // In a list of three, 2 selects the last kind, while 3 or -1 selects none.
    box.setCurrentIndex(id >= 0 && id < box.count() ? id : -1);
}

// The selected kind, or the stored one while none is selected.
void StoreKind(const QComboBox& box, std::int32_t& id) {
    // Keeps a kind the list does not know: a stored 7 loads as no selection and is still 7 after
    // saving.
    if (box.currentIndex() >= 0)
        id = box.currentIndex();
}

} // namespace

TFramePropCursor::TFramePropCursor(QWidget* parent) : TFramePropBase(undoCursor, parent) {
    setObjectName("TFramePropCursor");
    resize(Scaled(451, this), Scaled(60, this));
    Panel()->setObjectName("panelCursor");
    Panel()->SetCaption("Cursor");
    FScale = AddEditor(CursorScaleRow, Container());

    // This reference is used up to the radius row and no further, before the next section is
    // added.
    Section& effect = AddSection("panelCursorEffect", "Cursor Effect");
    FEffectColor = NewColorButton("ceffColor", 0xA0FFFF);
    FEffectName =
        AddNameRow(effect, "ceffname", {"Highlight", "Magnify", "Fisheye Lens"}, FEffectColor);
    // Opacity and zoom share one row. UpdateInterface hides one of them, and since a layout gives
    // hidden widgets no room, the other fills the row.
    auto* pair = new QWidget(effect.Body);
    auto* layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FEffectOpacity = AddEditor(EffectRows[0], pair);
    FEffectZoom = AddEditor(EffectRows[1], pair);
    layout->addWidget(FEffectOpacity);
    layout->addWidget(FEffectZoom);
    effect.Rows.push_back(pair);
    AddEditorRow(effect, EffectRows[2]);

    // From here on the order of the calls fixes both the stacking and the match with Flags.
    FLeft = AddClick("panelLCEffect", "Left Click Effect", "leff", LeftRows.data(), 0xFF0000);
    AddSound("panelLCESound", "Left Click Sound", LeftVolume);
    FRight = AddClick("panelRCEffect", "Right Click Effect", "reff", RightRows.data(), 0x0000FF);
    AddSound("panelRCESound", "Right Click Sound", RightVolume);
}

TRGPEditEx* TFramePropCursor::AddEditor(const TREditorRow& row, QWidget* parent) {
    TRGPEditEx* editor = CreateRowEditor(row, parent);
    connect(editor, &TRGPEditEx::Changed, this, &TFramePropCursor::PropertyChanged);
    // Keeps the row's address, so the row must outlive the frame. The tables above live as long as
    // the program; a temporary row would leave a dangling pointer.
    FEditors.push_back({editor, &row});
    return editor;
}

// Makes a panel with an empty body; the callers fill Rows, and ResizeContainer gives them their
// places. Finish with the returned reference before adding another section, as the callers here
// do, since a growing container may move its elements.
TFramePropCursor::Section& TFramePropCursor::AddSection(const char* name, const QString& caption) {
    auto* panel = new TRGPPanelEx(Container());
    panel->setObjectName(name);
    panel->SetCaption(caption);
    auto* body = new QWidget(panel);
    body->setObjectName("container");
    // The body is created later and would lie above the header. Raising the header lets the rows
    // slide behind it when the panel folds.
    panel->Header()->raise();
    connect(panel, &TRGPPanelEx::Changed, this, &TFramePropCursor::PropertyChanged);
    // Each height change of one section moves those below it, so the whole stack is laid out
    // again.
    connect(panel, &TRGPPanelEx::Resized, this, &TFramePropCursor::ResizeContainer);
    return FSections.emplace_back(Section{panel, body, {}});
}

void TFramePropCursor::AddEditorRow(Section& section, const TREditorRow& row) {
    section.Rows.push_back(AddEditor(row, section.Body));
}

QComboBox* TFramePropCursor::AddNameRow(Section& section, const char* name,
                                        const QStringList& kinds, TRColorButton* color) {
    auto* row = new QWidget(section.Body);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Scaled(30, this), 0, Scaled(20, this), 0);
    layout->setSpacing(Scaled(6, this));
    auto* label = new QLabel("Name", row);
    label->setFixedWidth(Scaled(70, this));
    auto* box = new QComboBox(row);
    box->setObjectName(name);
    // Filling an empty combo box selects its first item and emits currentIndexChanged. The signal
    // is connected further down, so UpdateInterface does not run while the constructor has yet to
    // set the controls it reads.
    box->addItems(kinds);
    box->setMinimumWidth(Scaled(150, this));
    color->setParent(row);
    layout->addWidget(label);
    layout->addWidget(box);
    layout->addWidget(color);
    layout->addStretch(1);
    // Loading selects the stored kind too: the visibility follows it, the guard stops the write.
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
        UpdateInterface();
        PropertyChanged();
    });
    section.Rows.push_back(row);
    return box;
}

// The button starts without a parent; AddNameRow puts it into its row, which then owns it.
TRColorButton* TFramePropCursor::NewColorButton(const char* name, TColor automatic) {
    auto* button = new TRColorButton;
    button->setObjectName(name);
    button->setToolTip("Color");
    button->SetAutomaticColor(ToQColor(automatic));
    connect(button, &TRColorButton::Changed, this, &TFramePropCursor::PropertyChanged);
    return button;
}

// Builds a click section of five rows: the name with its colour, then the four editors of the
// table. The returned Click gathers the widgets that UpdateInterface and the load and save code
// need later.
TFramePropCursor::Click TFramePropCursor::AddClick(const char* name, const QString& caption,
                                                   const char* prefix, const TREditorRow* rows,
                                                   TColor automatic) {
    Section& section = AddSection(name, caption);
    // The prefix builds the object names: "leff" gives "leffcolor" and "leffname", in line with
    // "leffopacity" in the table. The joined string lives until the call it is passed to has
    // ended.
    const QByteArray base(prefix);
    Click click{};
    click.Color = NewColorButton(base + "color", automatic);
    click.Name = AddNameRow(section, base + "name", {"Rings", "Ripple"}, click.Color);
    for (int i = 0; i < 4; ++i)
        AddEditorRow(section, rows[i]);
    // Rows[0] is the name row, so Rows[1] is the first editor of the table, the opacity. The cast
    // holds because AddEditorRow stores just what AddEditor returns.
    click.Opacity = static_cast<TRGPEditEx*>(section.Rows[1]);
    return click;
}

void TFramePropCursor::AddSound(const char* name, const QString& caption,
                                const TREditorRow& volume) {
    AddEditorRow(AddSection(name, caption), volume);
}

void TFramePropCursor::Init() {
    TFramePropBase::Init();
    ResizeContainer();
    Panel()->SetExpanded(false);
    UpdateInterface();
    PanelResize();
}

// Finds a section by its object name, such as "panelLCESound"; null when there is none.
TRGPPanelEx* TFramePropCursor::SubPanel(const QString& name) const {
    for (const Section& section : FSections)
        if (section.Panel->objectName() == name)
            return section.Panel;
    return nullptr;
}

void TFramePropCursor::UpdateInterface() {
    // Index 0 is Highlight, which uses colour and opacity. Any other index, no selection included,
    // shows the zoom instead.
    const bool highlight = FEffectName->currentIndex() == 0;
    FEffectColor->setHidden(!highlight);
    FEffectOpacity->setHidden(!highlight);
    FEffectZoom->setHidden(highlight);
    // The list copies the two Click values, but they hold pointers, so the real widgets are
    // changed.
    for (const Click& click : {FLeft, FRight}) {
        // Index 0 is Rings. With Ripple or no selection, colour and opacity stay visible but are
        // disabled.
        const bool rings = click.Name->currentIndex() == 0;
        click.Color->setEnabled(rings);
        click.Opacity->setEnabled(rings);
    }
}

// Puts the scale row on top and stacks the sections below it, each at the height it has at the
// moment, which may be part way through an animation. The container's height follows from their
// sum.
void TFramePropCursor::ResizeContainer() {
    const int row = RowHeight(this);
    const int width = Container()->width();
    FScale->setGeometry(0, 0, width, row);
    int top = row;
    for (Section& section : FSections) {
        int y = 0;
        for (QWidget* widget : section.Rows) {
            widget->setGeometry(0, y, width, row);
            y += row;
        }
        TRGPPanelEx& panel = *section.Panel;
        // A click section has five rows: with rows of 25 and a scale of one, y is 125 and the open
        // height is the compact height plus 135.
        panel.SetHeightExpanded(panel.HeightCompact() + y + Scaled(10, this));
        panel.setGeometry(0, top, width, panel.height());
        // The rows keep to the panel's bottom, so they slide in as it opens.
        section.Body->setGeometry(0, panel.height() - Scaled(5, this) - y - 1, width, y);
        top += panel.height();
    }
    SetContainerHeight(top + Scaled(5, this));
    Panel()->SetExpanded(Panel()->Expanded());
    PanelResize();
}

void TFramePropCursor::resizeEvent(QResizeEvent* event) {
    TFramePropBase::resizeEvent(event);
    // Height changes come from the panels' own animations, which must run on.
    if (event->oldSize().width() != width())
        ResizeContainer();
}

// Copies the group into the widgets, which makes some of them emit their change signals. Needs
// FProperty to be a TRPropCursor.
void TFramePropCursor::LoadControls() {
    auto& group = static_cast<TRPropCursor&>(*FProperty);
    for (const Bound& bound : FEditors)
        LoadRowEditor(*bound.Editor, *bound.Row, group);
    for (std::size_t i = 0; i < FSections.size(); ++i) {
        FSections[i].Panel->SetChecked(group.*Flags[i].Checked);
        FSections[i].Panel->SetExpanded(group.*Flags[i].Expanded);
    }
    SelectKind(*FEffectName, group.FCEId);
    SelectKind(*FLeft.Name, group.FLEId);
    SelectKind(*FRight.Name, group.FREId);
    FEffectColor->SetColor(ToQColor(group.FCEColor));
    FLeft.Color->SetColor(ToQColor(group.FLEColor));
    FRight.Color->SetColor(ToQColor(group.FREColor));
    // Called outright because a combo box stays silent when the stored kind is the one already
    // selected.
    UpdateInterface();
    // Comes after the sections have got their expanded states, so the stack is laid out from their
    // new heights.
    ResizeContainer();
}

// The reverse of LoadControls, through the same FEditors and Flags tables, so a field bound there
// is both loaded and saved. The fold state of each section is stored along with its check mark.
void TFramePropCursor::SaveControls() {
    auto& group = static_cast<TRPropCursor&>(*FProperty);
    for (const Bound& bound : FEditors)
        SaveRowEditor(*bound.Editor, *bound.Row, group);
    for (std::size_t i = 0; i < FSections.size(); ++i) {
        group.*Flags[i].Checked = FSections[i].Panel->Checked();
        group.*Flags[i].Expanded = FSections[i].Panel->Expanded();
    }
    StoreKind(*FEffectName, group.FCEId);
    StoreKind(*FLeft.Name, group.FLEId);
    StoreKind(*FRight.Name, group.FREId);
    group.FCEColor = ToTColor(FEffectColor->Color());
    group.FLEColor = ToTColor(FLeft.Color->Color());
    group.FREColor = ToTColor(FRight.Color->Color());
}
