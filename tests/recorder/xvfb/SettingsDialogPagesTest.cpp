// Every page of the recorder's two settings dialogs drawn on the X server, in the tool bar's
// form and as the quick setup: each page shows its own controls (no blank or clipped page), and
// the pictures are kept in the gallery to be looked at.
#include "core/URFrameRates.h"
#include "media/URExportFormats.h"
#include "recorder/ui/URRecorderSettings.h"
#include "recorder/ui/URVideoRecorderSettings.h"
#include "tests/support/GoldenImage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TRRecorderDevices Devices() {
    TRRecorderDevices d;
    d.Cameras = [] { return QStringList{"Integrated Camera"}; };
    d.CameraFormats = [](const QString&) {
        TWebCamFormat f;
        f.FPS = 30;
        f.Width = 1280;
        f.Height = 720;
        f.SubType = MFVideoFormat_YUY2;
        return TWebCamFormats{f};
    };
    d.AudioDevices = [](int flow) {
        return flow == 1 ? QStringList{"Built-in Microphone"} : QStringList{"Speakers"};
    };
    d.HardwareH264 = [] { return false; };
    return d;
}

int DistinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Shows every page of `dialog` while it runs and keeps a picture of each.
void ShootPages(TRSettingsDialog& dialog, const QString& stem, const std::function<bool()>& run) {
    QTimer::singleShot(0, &dialog, [&dialog, stem] {
        for (int page = 0; page < dialog.PageCount(); ++page) {
            dialog.ShowPage(page);
            QApplication::processEvents();
            const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
            KeepInGallery(
                shot, QString("%1_%2_%3.png").arg(stem).arg(page).arg(dialog.Tab(page)->text()));
            EXPECT_GT(DistinctColours(shot), 8) << stem.toStdString() << " page " << page;
            EXPECT_TRUE(dialog.Tab(page)->isChecked());
        }
        dialog.reject();
    });
    run();
}

TEST(SettingsDialogPages, EveryPageOfBothDialogs) {
    const auto savedFormats = ExportFormatTable;
    for (TRExportFormat& row : ExportFormatTable)
        row.Enabled = true;
    QTemporaryDir folder;
    TSettingsRecord settings{};
    SetDefaultSettings(settings);
    settings.ImagesFolders.Slots[1].setText(folder.path());
    settings.RecordingsFolders.Slots[1].setText(folder.path());
    settings.RecordScreen = settings.RecordCamera = settings.RecordMic = 1;
    {
        TRRecorderSettings screen;
        screen.Settings = &settings;
        screen.Devices = Devices();
        ShootPages(screen, "ScreenRecorderSettings", [&] { return screen.Execute(false); });
        ShootPages(screen, "ScreenRecorderQuickSetup", [&] { return screen.Execute(true); });
    }
    {
        TRVideoRecorderSettings video;
        video.Settings = &settings;
        video.Devices = Devices();
        ShootPages(video, "VideoRecorderSettings", [&] { return video.Execute(false, "clip"); });
        ShootPages(video, "VideoRecorderQuickSetup", [&] { return video.Execute(true, "clip"); });
    }
    ExportFormatTable = savedFormats;
}

} // namespace
