#pragma once
// What the recording probes share: a screen-only recording with no countdown at 10 pictures a
// second into MP4, and a tool bar that finds no device and answers every question with OK.

#include "core/URSettings.h"
#include "core/ui/URMessageBox.h"
#include "recorder/ui/URRecorder.h"

#include <QCoreApplication>
#include <QStringList>

inline void SetScreenOnlyRecording(TSettingsRecord& s) {
    s.FullScreenDisplay = 0;
    s.RecordScreen = 1;
    s.RecordCamera = s.RecordMic = s.RecordSound = 0;
    s.CountdownSeconds = 0;
    s.CaptureMode = 1;
    s.CaptureRate = 10;
}

inline void PrepareProbeRecorder(TRRecorder& recorder) {
    recorder.MutexName =
        QString("Tavrin_Recorder_Probe_%1").arg(QCoreApplication::applicationPid());
    recorder.Devices.Cameras = [] { return QStringList(); };
    recorder.Devices.AudioDevices = [](int) { return QStringList(); };
    recorder.AskUser = [](const QString&, int, int) { return int(TRMessageBox::IDOK); };
    recorder.PopulateMicMenu();
    recorder.PopulateSCMenu();
}
