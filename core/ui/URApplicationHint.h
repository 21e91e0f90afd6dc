#pragma once
// The balloon hint shared by every control of the program: the hint of the control under the
// mouse, hidden after a time of its own rather than after one that grows with the hint's length.
// The recorder lengthens it while its tool bar is up.

#include <QObject>

class TRApplicationHint : public QObject {
    Q_OBJECT
public:
    // How long a hint stays, in ms, while nobody asks for another time.
    static constexpr int DefaultHideAfter = 3000;

    // Takes over the hints of the application's controls and installs itself for the recorder.
    TRApplicationHint();
    ~TRApplicationHint() override;

    int HideAfter() const { return FHideAfter; }
    void SetHideAfter(int ms) { FHideAfter = ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int FHideAfter = DefaultHideAfter;
};

// The installed hint, or null.
TRApplicationHint* InstalledApplicationHint();
