// Any bytes as the stored settings record: what is read, once checked, is a fixed point: written
// out and read again it comes back byte for byte, so no field is left out of its range for the
// next start to trip over. The lists' texts are read as the program reads them.
#include "core/URSettingsRange.h"

#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto first = std::make_unique<TSettingsRecord>();
    if (!ReadSettingsRecord(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                            *first))
        return 0;
    const QByteArray written(reinterpret_cast<const char*>(first.get()), SettingsRecordSize);
    const auto second = std::make_unique<TSettingsRecord>();
    if (!ReadSettingsRecord(written, *second) ||
        std::memcmp(first.get(), second.get(), SettingsRecordSize) != 0)
        std::abort();
    for (const TRStringList11* list :
         {&first->RecentProjects, &first->VideosFolders, &first->ImagesFolders})
        ListEntries(*list);
    first->LastStep.text();
    return 0;
}
