#pragma once
// The inspector frame of a speech clip: its "Edit" button reopens the speech editor
// on the clip's text and voice and installs a confirmed new speech as the clip's sound, lengthened
// or shortened to it. The change is one undo step.

#include "properties/ui/UFramePropBase.h"

class QLabel;
class QPushButton;
class TRPropAudioTTS;

class TFramePropAudioTTS : public TFramePropBase {
    Q_OBJECT
public:
    explicit TFramePropAudioTTS(QWidget* parent = nullptr);

    void Init() override;
    QPushButton* EditButton() const { return FEdit; }
    // Runs the speech editor on the clip and installs a confirmed speech.
    void EditSpeechClick();

protected:
    // Nothing of the group is shown.
    void LoadControls() override {}
    void SaveControls() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    TRPropAudioTTS& Group() const;
    void LayoutControls();

    QLabel* FLabel;
    QPushButton* FEdit;
};
