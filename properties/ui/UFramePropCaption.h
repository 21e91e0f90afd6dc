#pragma once
// The inspector frame of a caption: its text, bold and italic, and its speech. Typing makes
// the caption silent until "Generate Audio" has spoken the new text (the button is red while
// the speech is out of date); the style toggles and the speech switch keep the speech.

#include "properties/ui/UFramePropBase.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TRPropCaption;

class TFramePropCaption : public TFramePropBase {
    Q_OBJECT
public:
    explicit TFramePropCaption(QWidget* parent = nullptr);

    void Init() override;
    QPlainTextEdit* CaptionEdit() const { return FCaption; }
    QToolButton* BoldButton() const { return FBold; }
    QToolButton* ItalicButton() const { return FItalic; }
    QCheckBox* SpeechBox() const { return FSpeech; }
    QPushButton* GenerateButton() const { return FGenerate; }
    // Runs the speech editor on the caption's text and installs a confirmed speech.
    void GenerateAudio();

protected:
    void LoadControls() override;
    void SaveControls() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TRPropCaption& Group() const;
    void TextEdited();
    void SpeechClicked();
    void SetGenerateButtonColor();
    void LayoutControls();

    QPlainTextEdit* FCaption;
    QToolButton* FBold;
    QToolButton* FItalic;
    QCheckBox* FSpeech;
    QPushButton* FGenerate;
};
