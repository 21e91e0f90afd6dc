#pragma once
// The webcam's "Advanced Settings" dialog: brightness, contrast, hue, saturation, sharpness,
// gamma, white balance, backlight compensation and gain with the camera's ranges and "Auto"
// switches, the power-line frequency and the colour switch. Every change goes to the camera at
// once; "Save" keeps it, "Cancel" (or closing) puts back what the camera had when the dialog
// opened, "Default" applies the camera's defaults. Only properties the camera gave are written.

#include "recorder/URCameraProcAmp.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TRGPEditEx;

class TCameraQualityForm : public QDialog {
    Q_OBJECT
public:
    explicit TCameraQualityForm(QWidget* parent = nullptr);
    ~TCameraQualityForm() override;

    // Runs the dialog for the named camera; false (nothing shown) when the camera or its
    // controls cannot be reached.
    bool Execute(const QString& ACameraName);

    // 1 when the dialog was closed with "Save".
    int Tag = 0;

    // The parts tests drive and read.
    struct Row {
        int Property;
        TRGPEditEx* Editor;
        QCheckBox* Auto;
    };
    const std::vector<Row>& Rows() const { return FRows; }
    const Row* RowOf(int property) const;
    QComboBox* PowerLine() const { return cbPowerLine; }
    QCheckBox* ColorEnable() const { return ckColorEnable; }
    QPushButton* DefaultButton() const { return btnDefault; }
    QPushButton* SaveButton() const { return btnSave; }
    QPushButton* CancelButton() const { return btnClose; }

private:
    void buildForm();
    void addRow(int property, const QString& caption, int top);
    void LoadRanges();
    void loadRow(const Row& row);
    void loadMenuControls();
    void ShowValues(const TCameraQualityRecord& values);
    void ApplyValues(const TCameraQualityRecord& values);
    void autoClick(const Row& row);
    void editorChange(const Row& row);
    void btnDefaultClick();

    TRCameraProcAmp FProcAmp;
    TCameraQualityRecord defaultvalues, initialvalues;
    // True while the dialog fills its controls itself: nothing is written to the camera then.
    bool FLoading = false;
    std::vector<Row> FRows;
    QLabel *lbAuto = nullptr, *lbPowerLine = nullptr, *lbColorEnable = nullptr;
    QComboBox* cbPowerLine = nullptr;
    QCheckBox* ckColorEnable = nullptr;
    QPushButton *btnDefault = nullptr, *btnSave = nullptr, *btnClose = nullptr;
};
