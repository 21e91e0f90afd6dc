/*
 * Edits a text group: fill, font, styles, alignment, outline and the text itself, with a menu that
 * inserts time variables. LoadControls copies the bound group into the controls and SaveControls
 * copies them back; both finish in UpdateInterface, which shows or hides the controls that depend
 * on the brush style, the toggles and the outline width. Two flags, FUnderlineTC and FStrikeTC,
 * hold whether a line uses the text's own fill, since a colour button alone cannot express that.
 * LayoutControls places the controls by hand after Init and on each resize.
 */
#include "properties/ui/UFramePropText.h"

#include "core/URObject.h"
#include "core/URProject.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URStyle.h"
#include "objects/URPropText.h"
#include "properties/ui/UFramePropRows.h"
#include "properties/ui/URBrushControls.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolButton>
#include <cmath>

// Optional hook that receives the header's checked state on loading and when the header check
// changes. Callers test it first, because calling an empty std::function throws.
std::function<void(bool enabled)> UpdateTextLayoutEnabled;

namespace {

// Glyphs of the icon font for the style and alignment buttons.
constexpr char16_t StyleGlyphs[] = {0xe238, 0xe23f, 0xe249, 0xe257};
// Glyphs, hints, names and FStyles share one order: 0 bold, 1 italic, 2 underline, 3
// strikethrough. Loading, saving, visibility and layout rely on these positions, so a new order
// has to be made in each of them.
constexpr const char* StyleHints[] = {"Bold", "Italic", "Underline", "Strikethrough"};
constexpr const char* StyleNames[] = {"btnBold", "btnItalic", "btnUnderline", "btnStrike"};
// Left, centre, right, justified, and the group's value of each.
constexpr char16_t AlignGlyphs[] = {0xe236, 0xe234, 0xe237, 0xe235};
constexpr const char* AlignHints[] = {"Align Left", "Align Center", "Align Right", "Justify"};
constexpr const char* AlignNames[] = {"btnAlignLeft", "btnAlignCenter", "btnAlignRight",
                                      "btnJustify"};
// Button position and stored value differ: centre is button 1 but stores 2, right is button 2 but
// stores 1. Loading and saving both go through this table.
constexpr std::uint8_t AlignValues[] = {0, 2, 1, 3};
// Top, middle, bottom.
constexpr char16_t VAlignGlyphs[] = {0xe25a, 0xe259, 0xe258};
constexpr const char* VAlignHints[] = {"Align Top", "Align Middle", "Align Bottom"};
constexpr const char* VAlignNames[] = {"btnAlignTop", "btnAlignMiddle", "btnAlignBottom"};
// The same swap as for the horizontal values: middle is button 1 and stores 2, bottom is button 2
// and stores 1.
constexpr std::uint8_t VAlignValues[] = {0, 2, 1};

struct TagItem {
    const char* caption;
    const char* tag;
};
// The menu numbers these from 1 in this order. Both the loop in Init and the range check in
// TimeVariable use the count 6, so an added entry needs both changed.
constexpr TagItem TagItems[] = {{"Time Elapsed\t\t00:00", "<$te>"},
                                {"Time Elapsed [ms]\t00:00:000", "<$tems>"},
                                {"Time Elapsed [h]\t\t00:00:00", "<$teh>"},
                                {"Time Remaining\t\t00:00", "<$tr>"},
                                {"Time Remaining [ms]\t00:00:000", "<$trms>"},
                                {"Time Remaining [h]\t00:00:00", "<$trh>"}};

// A QButtonGroup is exclusive by default, so checking one button unchecks the others. The owner
// frees the group; the buttons keep their own parent.
QButtonGroup* Exclusive(QToolButton* const* buttons, int count, QObject* owner) {
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < count; ++i)
        group->addButton(buttons[i], i);
    return group;
}

// Wraps the colour in a temporary gradient stop to reuse the conversion in StopColor.
QColor FromTColor(TColor color) {
    return StopColor({color, 0, 1});
}

} // namespace

// The font must be set from the icon font, or the code would not show as its icon. One char16_t
// holds the glyph, so codes above U+FFFF do not fit. The parent is also what the sizes are scaled
// for, so it is needed here.
QToolButton* GlyphToggle(char16_t glyph, const char* name, const char* hint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font(GlyphFontFamily);
    font.setPixelSize(Scaled(18, parent));
    button->setFont(font);
    button->setText(QString(QChar(glyph)));
    button->setFixedSize(Scaled(26, parent), Scaled(24, parent));
    return button;
}

// The index must be 0 to 3, here and in HorizontalAlignValue; neither checks it before reading its
// table.
QToolButton* HorizontalAlignButton(int index, QWidget* parent) {
    return GlyphToggle(AlignGlyphs[index], AlignNames[index], AlignHints[index], parent);
}

std::uint8_t HorizontalAlignValue(int index) {
    return AlignValues[index];
}

TFramePropText::TFramePropText(QWidget* parent)
    : TFramePropBase(undoText, parent),
      FBrush(new TRBrushControls(Container(), {brsSolid, brsGradientLinear, brsGradientRadial,
                                               brsMediaLibrary, brsEraseBackGround})),
      FSize(new TRGPEditEx(Container())), FBitmaps(new QComboBox(Container())),
      FFontLabel(new QLabel("Font", Container())), FFont(new QFontComboBox(Container())),
      FStyleLabel(new QLabel("Style", Container())),
      FUnderlineColor(new TRColorButton(Container())), FStrikeColor(new TRColorButton(Container())),
      FAlignLabel(new QLabel("Alignment", Container())),
      FWordWrap(GlyphToggle(0xe25b, "btnww", "Word Wrap", Container())),
      FText(new QPlainTextEdit(Container())), FOutlineLabel(new QLabel("Outline", Container())),
      FOutlineColor(new TRColorButton(Container())),
      FOutlineSize(new QSlider(Qt::Horizontal, Container())), FAddTag(new QToolButton(Container())),
      FTags(new QMenu(this)) {
    setObjectName("TFramePropText");
    UseHeaderHandler();
    resize(Scaled(451, this), Scaled(340, this));
    Panel()->setObjectName("panelText");
    Panel()->SetCaption("Text");
    auto* fill = new QLabel("Fill", Container());
    fill->setObjectName("lbcolor");
    fill->move(Scaled(20, this), Scaled(6, this));
    FSize->setObjectName("edSize");
    FSize->SetCaption("Size");
    FBitmaps->setObjectName("cbBitmaps");
    FFont->setObjectName("cbfontname");
    for (int i = 0; i < 4; ++i) {
        FStyles[i] = GlyphToggle(StyleGlyphs[i], StyleNames[i], StyleHints[i], Container());
        FAlignH[i] = HorizontalAlignButton(i, Container());
    }
    for (int i = 0; i < 3; ++i)
        FAlignV[i] = GlyphToggle(VAlignGlyphs[i], VAlignNames[i], VAlignHints[i], Container());
    // Both button arrays must be filled by now, as the grouping reads their pointers.
    Exclusive(FAlignH, 4, this);
    Exclusive(FAlignV, 3, this);
    // The button stays hidden, yet it is still loaded and saved, so the group's word wrap value
    // passes through unchanged.
    FWordWrap->hide();
    FUnderlineColor->setObjectName("btnUnderlineColor");
    FUnderlineColor->setToolTip("Underline Color");
    FStrikeColor->setObjectName("btnStrikeColor");
    FStrikeColor->setToolTip("Strikethrough Color");
    FOutlineColor->setObjectName("btnOutlineColor");
    FOutlineColor->setToolTip("Outline Color");
    FOutlineSize->setObjectName("edOutlineSize");
    FOutlineSize->setToolTip("Outline Width");
    FOutlineSize->setRange(0, 70);
    FText->setObjectName("edText");
    FAddTag->setObjectName("btnAddTag");
    FAddTag->setText("Add Variable");
    FAddTag->setToolTip("Add Variable");
    FAddTag->setPopupMode(QToolButton::InstantPopup);
    FAddTag->setMenu(FTags);
    FTags->setObjectName("pmTags");
    // Hidden until InitForObjectType is called for a text object.
    FBrush->SetStyleVisible(brsEraseBackGround, false);

    const auto changed = [this] { PropertyChanged(); };
    // The chosen style decides which controls are visible, so the interface is refreshed before
    // the change is reported.
    connect(FBrush, &TRBrushControls::Changed, this, [this] {
        UpdateInterface();
        PropertyChanged();
    });
    connect(FSize, &TRGPEditEx::Changed, this, changed);
    // activated fires for a user's choice and not for index changes made in code, so refilling the
    // list during a load reports nothing.
    connect(FBitmaps, &QComboBox::activated, this, changed);
    connect(FFont, &QFontComboBox::currentFontChanged, this, changed);
    // clicked is likewise not emitted by setChecked, so loading the toggles does not count as an
    // edit.
    for (QToolButton* button : FStyles)
        connect(button, &QToolButton::clicked, this, [this] {
            UpdateInterface();
            PropertyChanged();
        });
    for (QToolButton* button : FAlignH)
        connect(button, &QToolButton::clicked, this, changed);
    for (QToolButton* button : FAlignV)
        connect(button, &QToolButton::clicked, this, changed);
    connect(FOutlineColor, &TRColorButton::Changed, this, changed);
    connect(FOutlineSize, &QSlider::valueChanged, this, changed);
    connect(FText, &QPlainTextEdit::textChanged, this, changed);
    for (auto [button, usesText] :
         {std::pair{FUnderlineColor, &FUnderlineTC}, std::pair{FStrikeColor, &FStrikeTC}}) {
        // The gallery's first entry keeps the text's own fill instead of a colour.
        QAction* automatic = button->Gallery()->actions().constFirst();
        // Drops the handlers the gallery attached to this entry, so that choosing it runs just the
        // one connected below.
        automatic->disconnect();
        automatic->setText("Use Text Color");
        automatic->setCheckable(true);
        // The pointer is copied into the lambda and refers to a member of this frame, so it stays
        // valid after the loop variable is gone.
        connect(automatic, &QAction::triggered, this, [this, usesText = usesText] {
            *usesText = true;
            PropertyChanged();
        });
        // Picking a real colour ends the use of the text's fill. The Loading check keeps a colour
        // set during a load from clearing the flag or being reported.
        connect(button, &TRColorButton::Changed, this, [this, usesText = usesText] {
            if (Loading())
                return;
            *usesText = false;
            PropertyChanged();
        });
    }
}

void TFramePropText::Init() {
    FSize->SetMinMaxValues(14, 192);
    FSize->SetDefaultValue(32);
    FSize->SetSnapValues({14, 32, 64, 96, 192});
    FSize->SetSnapDelta(5);
    FSize->SetAnimate(true);
    // Cleared first so that a repeated Init does not list the variables twice.
    FTags->clear();
    for (int i = 0; i < 6; ++i) {
        QAction* item = FTags->addAction(TagItems[i].caption);
        // Numbers run from 1: the third entry gets 3 and inserts <$teh>.
        item->setData(i + 1);
        connect(item, &QAction::triggered, this, [this, i] { InsertTag(i + 1); });
    }
    SetContainerHeight(Scaled(310, this));
    TFramePropBase::Init();
    Panel()->SetChecked(false);
    Panel()->SetExpanded(false);
    PanelResize();
    LayoutControls();
}

void TFramePropText::InitForObjectType(TRObjectType objectType) {
    FBrush->SetStyleVisible(brsEraseBackGround, objectType == otText);
}

// Takes the menu's numbering from 1, so 4 gives <$tr>; anything outside 1 to 6 gives a null
// string.
QString TFramePropText::TimeVariable(int index) {
    return index >= 1 && index <= 6 ? QString::fromLatin1(TagItems[index - 1].tag) : QString();
}

void TFramePropText::InsertTag(int index) {
    // Replaces the selected text, if there is a selection. The edit emits textChanged, which is
    // already connected to PropertyChanged, so no separate report is needed.
    FText->textCursor().insertText(TimeVariable(index));
}

TRPropText* TFramePropText::Group() const {
    return dynamic_cast<TRPropText*>(FProperty);
}

void TFramePropText::PopulateBitmaps() {
    // Emptied before the checks, so with no project or property the list stays empty and
    // LoadControls disables the media style.
    FBitmaps->clear();
    TRProject* project = FObject ? FObject->Project() : nullptr;
    if (!ActiveProject() || !project || !FProperty)
        return;
    TRMediaObjectsArray media;
    project->GetMediaObjectsArray(FObject, media);
    // Each entry carries its object type and id as a two-element list; LoadControls searches for a
    // list of the same form and SaveControls unpacks it.
    for (const TRMediaObject& object : media)
        FBitmaps->addItem(object.ObjectName, QVariantList{int(object.ObjectType), object.ObjectId});
}

void TFramePropText::LoadControls() {
    const TRPropText* group = Group();
    if (!group)
        return;
    if (UpdateTextLayoutEnabled)
        UpdateTextLayoutEnabled(Panel()->Checked());
    FBrush->SetStyle(group->FBrushStyle);
    // The list has to be rebuilt before its count and its entries are consulted. If the group's
    // media is not in it, findData gives -1 and no entry is selected.
    PopulateBitmaps();
    FBrush->SetStyleEnabled(brsMediaLibrary, FBitmaps->count() > 0);
    FBitmaps->setCurrentIndex(
        FBitmaps->findData(QVariantList{int(group->MediaType()), group->MediaId()}));
    FBrush->Load(group->FRotation, group->FColors);
    FFont->setCurrentFont(QFont(group->FFontName));
    // Remembers the family the box really shows. If the group stores one that is not installed and
    // the box shows a substitute, SaveControls finds the shown family unchanged and keeps the
    // stored name.
    FShownFont = FFont->currentFont().family();
    FSize->SetValue(group->FFontSize);
    const bool styles[] = {group->FBold, group->FItalic, group->FUnderline, group->FStrike};
    for (int i = 0; i < 4; ++i)
        FStyles[i]->setChecked(styles[i]);
    FWordWrap->setChecked(group->FWordWrap);
    FUnderlineColor->SetColor(FromTColor(group->FUnderlineColor));
    FStrikeColor->SetColor(FromTColor(group->FStrikeColor));
    FUnderlineTC = group->FUnderlineTC;
    FStrikeTC = group->FStrikeTC;
    FOutlineColor->SetColor(FromTColor(group->FOutlineColor));
    // The slider takes whole numbers, so a width of 2.7 shows as 2.
    FOutlineSize->setValue(static_cast<int>(std::trunc(group->FOutlineSize)));
    FText->setPlainText(group->FText);
    // The checked button of an exclusive group cannot be unchecked directly; the choice moves when
    // the button with the matching value is checked.
    for (int i = 0; i < 4; ++i)
        FAlignH[i]->setChecked(AlignValues[i] == group->FAlignmentH);
    for (int i = 0; i < 3; ++i)
        FAlignV[i]->setChecked(VAlignValues[i] == group->FAlignmentV);
    UpdateInterface();
}

void TFramePropText::HeaderCheckChanged() {
    if (UpdateTextLayoutEnabled)
        UpdateTextLayoutEnabled(Panel()->Checked());
}

void TFramePropText::SaveControls() {
    TRPropText* group = Group();
    if (!group)
        return;
    group->FBrushStyle = FBrush->Style();
    group->FRotation = FBrush->Rotation();
    // A family the system substitutes stays as stored until the user picks another.
    if (FFont->currentFont().family() != FShownFont)
        group->FFontName = FFont->currentFont().family();
    group->FFontSize = static_cast<float>(FSize->Value());
    group->FBold = FStyles[0]->isChecked();
    group->FItalic = FStyles[1]->isChecked();
    group->FUnderline = FStyles[2]->isChecked();
    group->FStrike = FStyles[3]->isChecked();
    group->FWordWrap = FWordWrap->isChecked();
    group->FOutlineColor = ToTColor(FOutlineColor->Color());
    group->FOutlineSize = static_cast<float>(FOutlineSize->value());
    // The memo separates lines with LF; the group holds them as the project file does.
    group->FText = FText->toPlainText().replace(QChar('\n'), QStringLiteral("\r\n"));
    group->FUnderlineColor = ToTColor(FUnderlineColor->Color());
    group->FUnderlineTC = FUnderlineTC;
    group->FStrikeColor = ToTColor(FStrikeColor->Color());
    group->FStrikeTC = FStrikeTC;
    // With nothing selected the group keeps its media source; the size test skips an entry whose
    // data is not a type and id pair.
    if (FBitmaps->currentIndex() >= 0) {
        const QVariantList source = FBitmaps->currentData().toList();
        if (source.size() == 2)
            group->SetMediaSource(static_cast<TRObjectType>(source[0].toInt()), source[1].toInt());
    }
    // Maps the checked button back to its stored value; if none is checked, the group's alignment
    // stays as it was.
    for (int i = 0; i < 4; ++i)
        if (FAlignH[i]->isChecked())
            group->FAlignmentH = AlignValues[i];
    for (int i = 0; i < 3; ++i)
        if (FAlignV[i]->isChecked())
            group->FAlignmentV = VAlignValues[i];
    FBrush->Save(group->FColors);
    UpdateInterface();
}

void TFramePropText::UpdateInterface() {
    const TRBrushStyle style = FBrush->Style();
    // Erasing the background hides underline and strikethrough with their colours. The toggles
    // keep their checked state, so SaveControls still stores them and they reappear with another
    // style.
    const bool decorations = style != brsEraseBackGround;
    FStyles[2]->setVisible(decorations);
    FStyles[3]->setVisible(decorations);
    FUnderlineColor->setVisible(decorations && FStyles[2]->isChecked());
    FStrikeColor->setVisible(decorations && FStyles[3]->isChecked());
    // An outline of width 0 has no use for a colour. SaveControls ends in this method, so saving a
    // new width also updates the button.
    FOutlineColor->setVisible(FOutlineSize->value() > 0);
    FBrush->UpdateInterface();
    FBitmaps->setVisible(style == brsMediaLibrary);
    // Moves the check mark of the automatic entry to match the flag. setChecked does not emit
    // triggered, so the handler that sets the flag is not run.
    for (auto [button, usesText] :
         {std::pair{FUnderlineColor, FUnderlineTC}, std::pair{FStrikeColor, FStrikeTC}})
        button->Gallery()->actions().constFirst()->setChecked(usesText);
}

void TFramePropText::resizeEvent(QResizeEvent* event) {
    TFramePropBase::resizeEvent(event);
    LayoutControls();
}

// Places the rows from top to bottom, 28 apart. At a scale of 1 they start at 4, 32, 60, 88, 116
// and 144, the text box covers 172 to 264, and the variable button ends at 292, within the
// container height of 310 set in Init.
void TFramePropText::LayoutControls() {
    const int left = Scaled(20, this), row = Scaled(28, this), height = Scaled(24, this);
    const int gap = Scaled(4, this), labelWidth = Scaled(70, this);
    const int right = width() - left, fieldLeft = left + labelWidth;
    Container()->resize(width(), Container()->height());
    int top = gap;
    FBrush->Layout(fieldLeft, top, right);
    // Needs the brush laid out first, as it reads the type button's position. QRect::right() is
    // the last pixel inside the rectangle, hence the extra 1.
    const int brushRight = FBrush->TypeButton()->geometry().right() + Scaled(5, this) + 1;
    FBitmaps->setGeometry(brushRight, top, right - brushRight, height);
    top += row;
    FSize->setGeometry(left, top, right - left, height);
    top += row;
    FFontLabel->setGeometry(left, top, labelWidth, height);
    FFont->setGeometry(fieldLeft, top, right - fieldLeft, height);
    top += row;
    FStyleLabel->setGeometry(left, top, labelWidth, height);
    int x = fieldLeft;
    for (int i = 0; i < 4; ++i) {
        FStyles[i]->move(x, top);
        x += FStyles[i]->width() + gap;
        // The underline colour sits directly after its toggle and before strikethrough. Its space
        // is kept even while it is hidden, so the strikethrough button does not jump when
        // underline is switched.
        if (i == 2) {
            FUnderlineColor->move(x, top);
            x += FUnderlineColor->width() + gap * 2;
        }
    }
    FStrikeColor->move(x, top);
    top += row;
    FAlignLabel->setGeometry(left, top, labelWidth, height);
    x = fieldLeft;
    for (QToolButton* button : FAlignH) {
        button->move(x, top);
        x += button->width() + gap;
    }
    // Wider space to set the vertical alignment buttons apart from the horizontal ones.
    x += gap * 3;
    for (QToolButton* button : FAlignV) {
        button->move(x, top);
        x += button->width() + gap;
    }
    top += row;
    FOutlineLabel->setGeometry(left, top, labelWidth, height);
    FOutlineColor->move(right - FOutlineColor->width(), top);
    // The slider stops short of the colour button whether or not that is visible, so its length
    // does not change when the width leaves 0.
    FOutlineSize->setGeometry(fieldLeft, top, right - fieldLeft - FOutlineColor->width() - gap,
                              height);
    top += row;
    FText->setGeometry(left, top, right - left, Scaled(92, this));
    top += Scaled(92, this) + gap;
    FAddTag->setGeometry(right - Scaled(110, this), top, Scaled(110, this), height);
    PanelResize();
}
