#pragma once
// The capture-area frame: a borderless window above the others whose only visible parts are a
// 1-pixel red border, eight resize handles and a size panel; inside the border the window has
// no shape, so the desktop is seen and used through it. The capture area is the window shrunk
// by 1 pixel on every side (in full screen the monitor itself).

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QSpinBox;
class TRDrawer;
class QToolButton;
class TrecordEffect;
namespace platform::capture {
class InputCatcher;
struct CaughtPointer;
} // namespace platform::capture

// Where a point of the frame grabs it.
enum class TRFrameHit {
    Client,
    TopLeft,
    Top,
    TopRight,
    Right,
    BottomRight,
    Bottom,
    BottomLeft,
    Left
};

class TrecordWindow : public QWidget {
    Q_OBJECT
public:
    explicit TrecordWindow(QWidget* parent = nullptr);
    ~TrecordWindow() override;

    QRect GetCaptureRect() const;
    // The bounds of monitor ADisplay; an invalid index: the monitor nearest the top-left corner.
    QRect GetFullScreenRect(int ADisplay) const;
    void SetCaptureBoundsRect(const QRect& ARect);
    void SetNewSize(int AWidth, int AHeight);
    void SetInitialBoundsRect(const QRect& AScreenRect);
    void ForceVisibleOnScreen();
    void SetFullScreen(int ADisplay, bool AAnimate);
    void RestoreFullScreen();
    // The application windows' titles, sorted; FitToApp and FitAppTo take an index of it.
    QStringList ListAppWindows();
    void FitToApp(int AIndex);
    void FitAppTo(int AIndex);
    void UpdateRegion();
    void UpdateSize();
    void StartRecording();
    void StopRecording();
    // Shows the frame with its panel (keeping its bounds) or hides it.
    void ShowFrame(bool AShow);

    // Drawing on the screen: the window then shows the drawing over an almost transparent layer
    // that takes the mouse, or lets every click through while the tool is "No Drawing".
    void SetDrawMode(bool ADrawMode);
    bool DrawMode() const { return FDrawMode; }
    // Applies the current tool's click-through state, then 1 undo, 2 redo, 3 clear, 0 nothing.
    void UpdateDrawerTool(std::uint8_t AspecialOperation);
    // Hands the text box's text to the drawing and closes the box.
    void CancelEditTexttMode();
    // Composes the drawing layer again and shows it.
    void ForceRepaint();
    QPlainTextEdit* TextBox() const { return edMemo; }
    // The drawing of the current run; set and cleared by the recorder, not owned.
    TRDrawer* drawer = nullptr;

    // The frame's shape for a window of `size` with the panel at `panel` (empty: hidden).
    static QRegion FrameRegion(QSize size, const QRect& panel, bool fullScreen);
    static TRFrameHit HitTest(QSize size, QPoint p);
    // The bounds at tick ATag (1..9) of the zoom from AFrom to ATo.
    static QRect ZoomStep(const QRect& AFrom, const QRect& ATo, int ATag);
    // Where the text box at `box` goes when dragged by `delta` inside a frame of `frame`: never
    // closer than 1 pixel to the frame's edges.
    static QPoint TextBoxDragged(const QRect& box, QPoint delta, QSize frame);

    QToolButton* SourceButton() const { return btnScreen; }
    QSpinBox* WidthEdit() const { return edWith; }
    QSpinBox* HeightEdit() const { return edHeight; }
    QWidget* Panel() const { return panel; }
    QTimer& ZoomTimer() { return TimerFSEffect; }
    bool screenshotmode = false;
    QRect captureRect, fullRect;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    void buildTextBox();
    void dockToolbar();
    void paintFrame();
    void composeLayer();
    QRegion drawnRegion() const;
    // The drawing window shows only what was drawn: a catcher below it takes the presses on the
    // rest of the area while a drawing tool is chosen.
    void placeCatcher();
    void caught(const platform::capture::CaughtPointer& p);
    bool drawMouseDown(QMouseEvent* event);
    // Tells the user at `at` (global) that the drawing refused a stroke or a point.
    void ShowDrawingFull(QPoint at);
    void openTextBox(QPoint at);
    void textChanged();
    // The text box's own mouse and focus: a press drags the box, leaving it finishes the text.
    bool textBoxEvent(QObject* watched, QEvent* event);
    void finishTextBox();
    void zoomTick();
    void sizeEntered(bool width);
    bool recordingPageShown() const;
    bool fullScreen() const;
    void takeServerPlace();
    void showOverlay();
    TrecordEffect* overlay() const;

    QWidget* panel = nullptr;
    QLabel* gpChar = nullptr;
    QToolButton* btnScreen = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QSpinBox *edWith = nullptr, *edHeight = nullptr;
    QPlainTextEdit* edMemo = nullptr;
    QTimer TimerFSEffect;
    bool FDrawMode = false;
    bool textOpen = false;
    // The text box is being dragged; FDragPoint is the pointer's last global position.
    bool textDragging = false;
    QPoint FDragPoint;
    // The drawing mode's picture; its drawn pixels shape the window.
    QImage layer;
    std::unique_ptr<platform::capture::InputCatcher> catcher;
    int zoomTag = 0;
    // A move or resize the frame does itself. One the window manager ran would hold the
    // keyboard, and the hot keys with it, until the button goes up, and past that when the
    // release of a quick click came before the manager started it.
    TRFrameHit dragHit = TRFrameHit::Client;
    bool dragging = false, moving = false;
    QPoint dragStart;
    QRect dragBounds;
    // Qt asks the server where the frame is when it handles a configure event of it. Asked while
    // the window manager was still taking the frame in (inside a frame of its own, not yet at
    // the frame's place), it is told a place the frame never shows at, and no later event puts
    // that right: the area recorded would be that place. So at the first exposure after a show, a
    // place that came from the window system is checked against the server's; one the program
    // set itself may still be on its way there and stays. placeChecked: the check since the last
    // show is done; placeReported: the last move came from the window system.
    bool placeChecked = true, placeReported = false;
    std::vector<std::pair<QString, uint32_t>> appWindows;
};

// The frame of the program; null before it is created.
extern TrecordWindow* recordWindow;
