#pragma once
// The drawing tool bar: a narrow vertical tool window beside the capture area while drawing on
// the screen is on. It picks the tool and, per tool, its colour and size (kept in the settings)
// and sends Undo, Redo and Clear to the drawing through the capture-area frame.

#include <QWidget>
#include <array>
#include <cstdint>

class QMenu;
class QToolButton;
class TRColorButton;

// Line widths (entries 0..9) and font sizes (entries 10..19) the size menu offers.
inline constexpr std::array<int, 20> DrawSizes = {1,  2,  3,  5,  7,  10, 15, 20, 30, 50,
                                                  10, 12, 16, 20, 30, 40, 50, 60, 70, 80};

class Tdrawerbuttons : public QWidget {
    Q_OBJECT
public:
    explicit Tdrawerbuttons(QWidget* parent = nullptr);
    ~Tdrawerbuttons() override;

    // Loads the tool, colour and size from the settings; a run starts with it.
    void Init();
    // Moves to (1, 1) unless the whole tool bar lies in some monitor's work area.
    void ForceVisibleOnScreen();

    // The ten tool buttons by tool (0 "No Drawing" .. 9 the eraser), and Undo, Redo, Clear by
    // their operation (1..3): hot keys click them as the user would.
    QToolButton* ToolButton(int tool) const { return toolButtons[size_t(tool)]; }
    QToolButton* OperationButton(int operation) const {
        return operationButtons[size_t(operation - 1)];
    }
    QToolButton* ColorButton() const { return btnColor; }
    QToolButton* SizeButton() const { return btnSize; }
    QMenu* SizeMenu() const { return pmSize; }
    TRColorButton* ColorEdit() const { return edColor; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* addButton(int top, int icon, const QString& hint);
    void addDivider(int top);
    void buildSizeMenu();
    void toolClicked(int tool);
    void operationClicked(int operation);
    void sizeChosen(QAction* item);
    void colorChosen();
    void updateSizeMenu();
    void enableColorAndSize(int tool);

    std::array<QToolButton*, 10> toolButtons{};
    std::array<QToolButton*, 3> operationButtons{};
    QToolButton *btnColor = nullptr, *btnSize = nullptr;
    TRColorButton* edColor = nullptr;
    QMenu* pmSize = nullptr;
    // Set while the tool bar updates its own controls: their handlers then do nothing.
    bool updating = false;
};

// The tool bar of the program; null before it is created.
extern Tdrawerbuttons* drawerbuttons;
