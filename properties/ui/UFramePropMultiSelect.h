#pragma once
// The project page's "Multiple Selection" frame: twelve buttons that align every
// multi-selected object to an edge or the centre of the canvas or of the selection, in one undo
// step, and the HTML marker frame of every placed object kind: a check box for the object's
// marker flag, which makes it a jump target of the exported page.

#include "core/ui/URAlignButton.h"
#include "properties/ui/UFramePropBase.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;

// The kit's align button with a glyph of its own: a guide line for the aligned edge or
// centre and two boxes standing on it, a short filled one and a long outlined one.
class TRSelectionAlignButton : public TRAlignButton {
    Q_OBJECT
public:
    TRSelectionAlignButton(int kind, bool toSelection, QWidget* parent = nullptr);

    bool ToSelection() const { return FToSelection; }
    // The three parts of a kind's glyph in a button's rectangle; `outlined` is drawn as its
    // one-pixel border.
    static void GlyphShapes(int kind, const QRect& rect, QRect& guide, QRect& filled,
                            QRect& outlined);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    bool FToSelection;
};

class TFramePropMultiSelect : public TFramePropBase {
    Q_OBJECT
public:
    explicit TFramePropMultiSelect(QWidget* parent = nullptr);

    void Init() override;
    QLineEdit* NameEdit() const { return FName; }
    // Kind 1 left, 2 centre, 3 right, 4 top, 5 middle, 6 bottom.
    TRSelectionAlignButton* AlignButton(int kind, bool toSelection) const {
        return FAlign[std::size_t(kind - 1 + (toSelection ? 6 : 0))];
    }

protected:
    void LoadControls() override {}
    void SaveControls() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    void AlignClick(const TRSelectionAlignButton& button);
    void NameChange();
    void LayoutControls();

    QLineEdit* FName;
    QLabel* FCanvasLabel;
    QLabel* FSelectionLabel;
    std::array<TRSelectionAlignButton*, 12> FAlign;
};

// Records a marker switch so that undo restores it.
class TFramePropHTMLMarker : public TFramePropBase {
    Q_OBJECT
public:
    explicit TFramePropHTMLMarker(QWidget* parent = nullptr);

    void Init() override;
    QCheckBox* MarkerBox() const { return FMarker; }

protected:
    void LoadControls() override;
    void SaveControls() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    void MarkerClick();
    void LayoutControls();

    QLabel* FLabel;
    QCheckBox* FMarker;
};
