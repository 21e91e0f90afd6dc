#pragma once
// The recording time limit dialog: the limit of the settings as hh:mm:ss (up to 23:59:59),
// stored only when the user saves.

#include <QDialog>

class QLabel;
class QPushButton;
class QTimeEdit;

class TRRecordingTime : public QDialog {
    Q_OBJECT
public:
    explicit TRRecordingTime(QWidget* parent = nullptr);
    ~TRRecordingTime() override;

    // Shows the settings' TimeLimit; Save stores the entered time in seconds.
    void Execute();

    int Tag = 0; // 1 after Save, 0 after Cancel or closing
    QTimeEdit* TimeEdit() const { return edTime; }
    QPushButton* SaveButton() const { return btnSave; }
    QPushButton* CancelButton() const { return btnCancel; }

private:
    QLabel* lbcaption = nullptr;
    QTimeEdit* edTime = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
};

// The dialog created at start-up; null before and after.
extern TRRecordingTime* RecordingTime;
