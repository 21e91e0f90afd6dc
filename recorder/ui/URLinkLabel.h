#pragma once
// A label that shows a folder or file and opens it when clicked, glowing while the mouse is over
// it. Only a local folder or file that exists is opened; otherwise a file label asks for a file
// (Chooser) and a folder label does nothing. The hint repeats the path.

#include <QLabel>
#include <functional>

class TRLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TRLinkLabel(QWidget* parent = nullptr);

    QString Path() const { return FPath; }
    // The caption and the hint.
    void SetPath(const QString& path);
    // Runs when a click finds nothing to open; null for folder labels.
    std::function<void()> Chooser;
    // How an existing path is opened (tests watch it); the desktop by default.
    std::function<bool(const QString& path)> Opener;
    // What a click does: open the path when it exists, else run the chooser.
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void glow(bool on);
    // The path shortened in the middle to the label's width.
    void showElided();

    QString FPath;
    bool FHover = false;
};
