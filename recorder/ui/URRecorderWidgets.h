#pragma once
// The recorder tool bar's own controls: source buttons with a level meter, vertical level
// bars, the round countdown dial and the round REC button.

#include <QToolButton>
#include <QWidget>

// A source toggle with a drop-down menu; while down and with a level it draws a meter in a strip
// of its own along its bottom, under the icon and the text, and the microphone's button its
// volume number beside the icon.
class TRMeterButton : public QToolButton {
    Q_OBJECT
public:
    explicit TRMeterButton(QWidget* parent = nullptr);
    void SetLevel(int level);
    void SetVolume(int volume); // -1: no number
    int Level() const { return FLevel; }
    // The meter's rectangle inside the button: the bar at full level.
    QRect MeterRect() const;
    // The bar's width for a level in a meter of `width` pixels.
    static int BarWidth(int width, int level);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FLevel = 0;
    int FVolume = -1;
};

// A vertical level bar standing on its bottom edge, green at the bottom to red at the top.
class TRLevelBar : public QWidget {
    Q_OBJECT
public:
    explicit TRLevelBar(QWidget* parent = nullptr);
    void SetLevel(int level);
    int Level() const { return FLevel; }
    bool Active = false; // the source is down

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FLevel = 0;
};

// A 10 x 10 "writing" light: each written piece of a track moves its alpha one step up to 160
// and back down to 0, so that it blinks while data arrives and rests when none does.
class TRBlinkLight : public QWidget {
    Q_OBJECT
public:
    explicit TRBlinkLight(QWidget* parent = nullptr);
    void Blink();
    int Alpha() const { return FAlpha; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FAlpha = 0;
    bool FFalling = false;
};

// The countdown: a ring filling clockwise and the seconds left in its middle.
class TRCountdownDial : public QWidget {
    Q_OBJECT
public:
    explicit TRCountdownDial(QWidget* parent = nullptr);
    void SetValue(int angle, const QString& caption);
    int Angle() const { return FAngle; }
    QString Caption() const { return FCaption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FAngle = 0;
    QString FCaption;
};

// The round REC button.
class TRRecButton : public QToolButton {
    Q_OBJECT
public:
    explicit TRRecButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
