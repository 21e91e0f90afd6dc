#pragma once
// The small form of a cloud speech conversion: it asks for the API key when none is stored,
// runs the request on a cloud worker and shows what went wrong. With a stored key nothing is
// shown while the conversion runs (a see-through window would need a compositing manager): the
// form appears only for the key or an error.

#include <QDialog>
#include <QEventLoop>
#include <QPointer>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TRCloudThread;

class TGoogleTTSForm : public QDialog {
    Q_OBJECT
public:
    explicit TGoogleTTSForm(QWidget* parent = nullptr);
    ~TGoogleTTSForm() override;

    // One conversion into AFilename; true when the service's audio was written there.
    bool ExecuteGoogleTTS(const QString& AFilename, const QString& AText, const QString& ALanguage,
                          const QString& AVoice, const QString& ARate, const QString& AVolume);
    // The worker of the last conversion until it has ended and deleted itself.
    TRCloudThread* CloudThread() const;

    QStackedWidget* pages;
    QWidget* pageMessage;
    QWidget* pageError;
    QWidget* pageKey;
    QProgressBar* activityBar;
    QLabel* lbDescription;
    QLabel* lberror;
    QPushButton* btnClose;
    QLabel* lbpl;
    QLabel* lbkey;
    QLineEdit* edKey;
    QLabel* lbinfo2;
    QLabel* lbinfo3;
    QPushButton* btnContinueKey;

protected:
    bool event(QEvent* event) override;

private:
    void BuildMessagePage();
    void BuildErrorPage();
    void BuildKeyPage();
    void ShowPage(QWidget* page);
    void StartConverting();
    void btnContinueKeyClick();
    void ShowError(const QString& text);
    void Finish();
    void StopWorker();

    // Cleared when the worker deletes itself after it ended.
    QPointer<TRCloudThread> FCloudThread;
    bool FThreadWorking = false;
    bool FResult = false;
    // Runs while a conversion with a stored key goes on unseen.
    QEventLoop FUnseen;
    bool FErrorShown = false;
};
