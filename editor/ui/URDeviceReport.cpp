/*
 * Gathers a text report of the machine's devices and saves it where the user chooses.
 * SaveDeviceList drives the work: it has DeviceReportLines query the sources, asks for a path,
 * then passes the lines to WriteDeviceReport. The sources are callables handed in by the caller,
 * so the report can be built from other data than the real hardware.
 */
#include "editor/ui/URDeviceReport.h"

#include "core/URFormHooks.h"
#include "core/URSettings.h"
#include "core/ui/URFileDialog.h"
#include "core/ui/URMessageBox.h"
#include "media/UMFAudioApi.h"
#include "media/UWebCamApi.h"
#include "platform/capture/Screen.h"
#include "platform/system/SaveFile.h"
#include "platform/system/SystemInfo.h"

#include <QDir>
#include <QFileDialog>

// Fills in the real queries as callables; nothing is scanned until DeviceReportLines calls them.
TRDeviceReportSources::TRDeviceReportSources()
    : Webcams([] {
          QStringList lines;
          GetWebCamsReport(&lines);
          return lines;
      }),
      AudioDevices([] {
          QStringList lines;
          GetAudioDevicesReport(lines);
          return lines;
      }),
      Displays([] { return platform::capture::displayReport(); }), SystemVersion([] {
          const platform::system::OsVersion version = platform::system::osVersion();
          return QStringLiteral("%1.%2").arg(version.major).arg(version.minor);
      }) {}

QStringList DeviceReportLines(const TSettingsRecord& settings,
                              const TRDeviceReportSources& sources) {
    const QString rule(40, QLatin1Char('-'));
    QStringList lines = sources.Webcams();
    // The scanned parts are parted by rules of 40 hyphens. The device names held in the settings
    // close the list, so they can be compared with what was found.
    lines << sources.AudioDevices() << rule << sources.Displays() << rule << sources.SystemVersion()
          << "Webcam: " + settings.CameraName.text() << "Mic: " + settings.MicDevice.text()
          << "Sound: " + settings.SoundDevice.text();
    return lines;
}

bool WriteDeviceReport(const QStringList& lines, const QString& path) {
    platform::system::SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    for (const QString& line : lines)
        file.write((line + '\n').toUtf8());
    // Success is decided by commit, the last step; the single writes are not tested.
    return file.commit();
}

void SaveDeviceList(QWidget* owner, const TSettingsRecord& settings,
                    const TRDeviceReportSources& sources) {
    // May be null when no reporter is installed; the scan then runs without a notice.
    TRWaitingReporter* waiting = InstalledWaiting();
    if (waiting) {
        waiting->Show();
        waiting->UpdateInfo("Scanning...");
    }
    // The scan is finished and the notice closed before the file dialog opens, so cancelling there
    // discards a complete report.
    const QStringList lines = DeviceReportLines(settings, sources);
    if (waiting)
        waiting->Close();
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the user types a name without an extension.
    dialog.setDefaultSuffix("txt");
    dialog.setNameFilter("Text file (*.txt)");
    dialog.selectFile(QDir::home().filePath("QMB_Devices.txt"));
    FitFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // Success is silent; only a failed write brings up a message.
    if (WriteDeviceReport(lines, path))
        return;
    TRMessageBox box(owner);
    box.Execute("The device report cannot be written to " + QDir::toNativeSeparators(path) + ".",
                TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
}
