// Every page of the recorder's two settings dialogs drawn on the X server, in the tool bar's
// form and as the quick setup: each page shows its own controls (no blank or clipped page) with
// every text whole at the dialog's size, and the pictures are kept in the gallery to be looked
// at.
#include "core/URFrameRates.h"
#include "media/URExportFormats.h"
#include "recorder/ui/URRecorderSettings.h"
#include "recorder/ui/URVideoRecorderSettings.h"
#include "tests/support/GoldenImage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The name the tool bar offers for a recording: its time stamp makes it long.
const QString OfferedName = "Recording 26-12-14 12-24-49-543";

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

// Where `widget` lies out of sight to the right: past the edge of the scroll area it is shown
// in (the pages do not scroll sideways) or of the dialog; 0 when it is all in view.
int HiddenRight(const QWidget& widget, const QDialog& dialog) {
    const QWidget* view = &dialog;
    for (const QWidget* w = widget.parentWidget(); w && w != &dialog; w = w->parentWidget())
        if (auto* area = qobject_cast<const QScrollArea*>(w)) {
            view = area->viewport();
            break;
        }
    const int right = widget.mapTo(view, QPoint(widget.width(), 0)).x();
    return std::max(0, right - view->width());
}

// Every visible text of the shown page is whole at the dialog's size: each item of a combo box
// in its edit field, each label and check box within its own box, and all of them inside the
// visible part of the page, each text field's text within the field; the title beside the window
// manager's icon and three buttons.
void ExpectWholeTexts(const TRSettingsDialog& dialog, const std::string& where) {
    for (const QComboBox* combo : dialog.findChildren<QComboBox*>()) {
        if (!combo->isVisible())
            continue;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const int field =
            combo->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                .width();
        for (int item = 0; item < combo->count(); ++item)
            EXPECT_GE(field, combo->fontMetrics().horizontalAdvance(combo->itemText(item)))
                << where << ": \"" << combo->itemText(item).toStdString() << "\"";
        EXPECT_EQ(HiddenRight(*combo, dialog), 0)
            << where << ": \"" << combo->currentText().toStdString() << "\"";
    }
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        if (!label->wordWrap()) {
            EXPECT_GE(label->contentsRect().width(),
                      label->fontMetrics().horizontalAdvance(label->text()))
                << where << ": \"" << label->text().toStdString() << "\"";
        }
        EXPECT_EQ(HiddenRight(*label, dialog), 0)
            << where << ": \"" << label->text().toStdString() << "\"";
    }
    for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        // A combo box's or a spin box's own field is checked with its box.
        const QWidget* owner = edit->parentWidget();
        if (!edit->isVisible() || edit->text().isEmpty() || qobject_cast<const QComboBox*>(owner) ||
            qobject_cast<const QAbstractSpinBox*>(owner))
            continue;
        QStyleOptionFrame option;
        option.initFrom(edit);
        const int field =
            edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width();
        EXPECT_GE(field, edit->fontMetrics().horizontalAdvance(edit->text()))
            << where << ": \"" << edit->text().toStdString() << "\"";
    }
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        EXPECT_GE(button->width(), button->sizeHint().width())
            << where << ": \"" << button->text().toStdString() << "\"";
        EXPECT_EQ(HiddenRight(*button, dialog), 0)
            << where << ": \"" << button->text().toStdString() << "\"";
    }
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int buttons = 4 * QFontMetrics(bold).height() * 2;
    EXPECT_GE(dialog.width(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + buttons)
        << where << ": the title";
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
            const std::string where = QString("%1 page %2").arg(stem).arg(page).toStdString();
            EXPECT_GT(DistinctColours(shot), 8) << where;
            EXPECT_TRUE(dialog.Tab(page)->isChecked());
            ExpectWholeTexts(dialog, where);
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
        ShootPages(video, "VideoRecorderSettings",
                   [&] { return video.Execute(false, OfferedName); });
        ShootPages(video, "VideoRecorderQuickSetup",
                   [&] { return video.Execute(true, OfferedName); });
    }
    ExportFormatTable = savedFormats;
}

} // namespace
