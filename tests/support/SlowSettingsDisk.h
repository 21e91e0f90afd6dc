#pragma once
// A disk on which every write of the settings record takes a second and a half, as a sync can on
// a busy disk, while the scope lives. Its end lets the writes still under way finish at once and
// waits for the ones written behind, so nothing slow is left for the next test.

#include "core/URSettings.h"

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <mutex>

class SlowSettingsDisk {
public:
    static constexpr std::chrono::milliseconds WriteTime{1500};

    SlowSettingsDisk() {
        {
            std::lock_guard held(lock);
            over = false;
        }
        SetSettingsWrite(Write);
    }
    ~SlowSettingsDisk() {
        {
            std::lock_guard held(lock);
            over = true;
        }
        ended.notify_all();
        WaitForNotedSteps();
        SetSettingsWrite(nullptr);
    }
    SlowSettingsDisk(const SlowSettingsDisk&) = delete;
    SlowSettingsDisk& operator=(const SlowSettingsDisk&) = delete;

private:
    static bool Write(const QByteArray&) {
        std::unique_lock held(lock);
        ended.wait_for(held, WriteTime, [] { return over; });
        return true;
    }

    static inline std::mutex lock;
    static inline std::condition_variable ended;
    static inline bool over = false;
};
