// What a settings dialog stores, as the next start reads it: every control of the dialog set to
// an end it offers (the lowest or highest value of each spin box and value editor, the first or
// last item of each list) or each switch turned over, and the settings record written to the
// settings file of a scratch configuration folder and read back into a fresh record.
#pragma once

#include "core/URSettings.h"
#include "core/ui/URGPEditEx.h"
#include "tests/support/EnvironmentScope.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Which end of its controls a run of a dialog sets.
enum class TRControlEnd { Lowest, Highest, Switched };

// Sets every control of `dialog` to `end`; the lists and limits are read as the controls stand,
// after the dialog loaded them. A list emits `activated`, a spin box `editingFinished`, as a
// user's choice does.
inline void SetControlsTo(QWidget& dialog, TRControlEnd end) {
    if (end == TRControlEnd::Switched) {
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            if (button->isCheckable() && !button->autoExclusive())
                button->toggle();
        return;
    }
    const bool low = end == TRControlEnd::Lowest;
    for (TRGPEditEx* edit : dialog.findChildren<TRGPEditEx*>())
        edit->Edit()->setValue(low ? edit->MinValue() : edit->MaxValue());
    for (QSpinBox* spin : dialog.findChildren<QSpinBox*>()) {
        spin->setValue(low ? spin->minimum() : spin->maximum());
        Q_EMIT spin->editingFinished();
    }
    for (QComboBox* box : dialog.findChildren<QComboBox*>()) {
        const int item = low ? 0 : box->count() - 1;
        box->setCurrentIndex(item);
        Q_EMIT box->activated(item);
    }
}

// The record as the program reads it at its next start, after `stored` was saved.
inline TSettingsRecord ReadAtNextStart(const TSettingsRecord& stored) {
    QTemporaryDir config;
    EXPECT_TRUE(config.isValid());
    const EnvironmentScope scope("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const bool saving = SettingsSaveEnabled();
    SetSettingsSaveEnabled(true);
    TSettingsRecord written = stored;
    EXPECT_TRUE(SaveSettings(written));
    SetSettingsSaveEnabled(saving);
    TSettingsRecord read{};
    EXPECT_TRUE(LoadSettings(read));
    return read;
}

// The 32-bit words of the record, by their byte offset, that the next start reads otherwise
// than they were stored ("offset: stored -> read").
inline std::vector<std::string> ChangedAtNextStart(const TSettingsRecord& stored) {
    const TSettingsRecord read = ReadAtNextStart(stored);
    const auto* before = reinterpret_cast<const unsigned char*>(&stored);
    const auto* after = reinterpret_cast<const unsigned char*>(&read);
    std::vector<std::string> changed;
    for (std::size_t word = 0; word < sizeof(TSettingsRecord); word += 4) {
        const std::size_t size = std::min<std::size_t>(4, sizeof(TSettingsRecord) - word);
        if (std::memcmp(before + word, after + word, size) == 0)
            continue;
        std::int32_t was = 0, is = 0;
        std::memcpy(&was, before + word, size);
        std::memcpy(&is, after + word, size);
        changed.push_back(std::to_string(word) + ": " + std::to_string(was) + " -> " +
                          std::to_string(is));
    }
    return changed;
}
