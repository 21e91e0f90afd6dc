#pragma once
// The text-to-speech editor: the user types a text, picks the engine (the system's voices or
// the cloud service), the voice, its rate and volume, converts, listens, may export the sound
// and confirms. The speech always goes to the one WAV file the caller names; a new conversion
// deletes it first, so a failed one leaves no file and nothing to confirm.

#include "objects/URSpeechSettings.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TAudioPlayer;
class TRGPEditEx;

class TnewTTS : public QDialog {
    Q_OBJECT
public:
    explicit TnewTTS(QWidget* parent = nullptr);
    ~TnewTTS() override;

    // A new speech into `fileName` with the last-used choices of the settings, which a
    // confirmation updates. True when the user pressed Create and the file exists; a blank
    // name returns False without showing anything.
    bool ExecuteNew(const QString& fileName);
    // The speech of an existing clip or caption: its text (read-only for a caption) and
    // choices, which a confirmation (Modify) replaces.
    bool ExecuteEdit(const QString& fileName, bool readOnly, QString& text,
                     TRSpeechSettings& choices);

    // The save dialog's filter: WAV and M4A, and MP3 where it can be encoded.
    static QString ExportFilter();
    // Writes the speech as `target` (the save dialog's answer): a copy for ".wav", an encoding
    // for ".m4a" and ".mp3" in any case, nothing for another extension; then shows the summary
    // of a written file.
    void ExportTo(const QString& target, int filterIndex);

    int Tag = 0; // 1 after Create or Modify
    bool Converting() const { return FConverting; }

    QPlainTextEdit* edText;
    QComboBox* cbSpeechApi;
    QStackedWidget* pageViewer;
    QWidget* pageSAPI;
    QWidget* pageGoogle;
    QLabel* lsapivoice;
    QComboBox* cbSAPIVoices;
    TRGPEditEx* edRate;
    TRGPEditEx* edVolume;
    QComboBox* cbGoogleLanguages;
    QComboBox* cbGoogleVoices;
    TRGPEditEx* edGoogleRate;
    TRGPEditEx* edGoogleVolume;
    QToolButton* btnConvert;
    QMenu* pmGoogle;
    QPushButton* btnPlay;
    QProgressBar* progress;
    QLabel* lconvert;
    QProgressBar* activityBar;
    QPushButton* btnCreate;
    QPushButton* btnCancel;
    QPushButton* btnExport;

    void btnConvertClick();
    void btnPlayClick();

private:
    void BuildControls();
    QWidget* BuildSapiPage();
    QWidget* BuildGooglePage();
    QWidget* BuildButtons();
    bool Prepare(const QString& fileName);
    bool Run(TRSpeechSettings& choices);
    void ShowChoices(const TRSpeechSettings& choices);
    void TakeChoices(TRSpeechSettings& choices) const;
    void cbSpeechApiChange();
    void cbGoogleLanguagesChange();
    void ConvertSAPI();
    void ConvertGoogle();
    void SetConverted(bool converted);
    void ReceivePosition(long long position);
    void btnExportClick();
    void StopPlayer();

    std::unique_ptr<TAudioPlayer> audioplayer;
    QString filename;
    bool FConverting = false;
};

// Installs the speech editor that the inspector's caption and speech frames open.
void InstallSpeechEditorDialog();
