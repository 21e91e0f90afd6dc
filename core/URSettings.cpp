/*
 * Keeps the program's settings in one fixed-size record and moves it to and from the settings key
 * as a single block of bytes. Loading copies a stored block of the exact size and passes it to
 * ValidateSettings, or else fills in the defaults. Saving takes one of two routes, directly on the
 * calling thread or through a background writer for step notes; both end in writeRecord, and a
 * direct save first waits for the writer. The recent-file and folder lists live inside the record,
 * so changes to them are stored only with the next write of the whole record. The last import
 * folder is a separate value, written at once.
 */
#include "core/URSettings.h"

#include "core/URRecordWriter.h"
#include "core/URSettingsRange.h"
#include "core/URStartup.h"
#include "core/URUtils.h"
#include "platform/system/Registry.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

// All zero until LoadSettings or SetDefaultSettings fills it. Zero is not the same as the
// defaults: DefaultWidth, for instance, is 0 here but 1280 after SetDefaultSettings.
TSettingsRecord SettingsRecord{};

// The stored layout: every field at the offset the format gives it.
#define TR_OFFSET(field, offset) static_assert(offsetof(TSettingsRecord, field) == (offset))
// A field without a line of its own is covered by the next one that has one: if its size changes,
// everything behind it shifts and the build stops.
TR_OFFSET(CheckUpdates, 0);
TR_OFFSET(NormalizeLoudness, 6);
TR_OFFSET(TargetLoudness, 8);
TR_OFFSET(DefaultObjectDuration, 12);
TR_OFFSET(DefaultAnimationDuration, 20);
TR_OFFSET(TempStorageFolder, 24);
TR_OFFSET(CopySamplesPending, 280);
// The one-byte flag at 280 is followed by three declared padding bytes, 280 + 1 + 3 = 284. The
// record is packed to 1, so the compiler inserts none and every gap must be declared in the
// struct.
TR_OFFSET(PropertiesLayout, 284);
TR_OFFSET(FloatingInspector, 288);
TR_OFFSET(DefaultWidth, 292);
TR_OFFSET(LastProjectFolder, 300);
TR_OFFSET(VideosFolders, 556);
// A list takes 11 slots of 256 bytes, 2816 in all, so the one starting at 556 ends at 3372.
TR_OFFSET(RecentProjects, 3372);
TR_OFFSET(ImagesFolders, 6188);
TR_OFFSET(TTSSettings, 9004);
TR_OFFSET(TTSSettings.SAPI_Voice, 9008);
TR_OFFSET(TTSSettings.SAPI_Rate, 9264);
TR_OFFSET(TTSSettings.SAPI_Volume, 9268);
TR_OFFSET(TTSSettings.Google_Language, 9272);
TR_OFFSET(TTSSettings.Google_VoiceDesc, 9528);
TR_OFFSET(TTSSettings.Google_Rate, 9784);
TR_OFFSET(TTSSettings.Google_Volume, 9788);
TR_OFFSET(TTSExportFilter, 9792);
TR_OFFSET(FrameExportFilter, 9796);
TR_OFFSET(AudioExportFilter, 9800);
TR_OFFSET(AlignToSelection, 9804);
// Text slots are byte arrays and may start at an odd offset; the padding comes after the two
// Google Drive texts, 10061 + 256 + 3 = 10320, to bring the colours back to a multiple of four.
TR_OFFSET(GoogleDriveUser, 9805);
TR_OFFSET(GoogleDriveFolder, 10061);
TR_OFFSET(SketchToolColors, 10320);
TR_OFFSET(SketchToolSizes, 10364);
TR_OFFSET(SketchTool, 10375);
TR_OFFSET(RecorderHotkeys, 10376);
// Twenty hot keys of 12 bytes each: 10376 + 240 = 10616. Changing RecorderHotkeyCount would move
// everything from here on.
TR_OFFSET(FullScreen, 10616);
TR_OFFSET(FullScreenDisplay, 10620);
TR_OFFSET(CaptureMode, 10628);
TR_OFFSET(CaptureQuality, 10632);
TR_OFFSET(CaptureMethod, 10636);
TR_OFFSET(CameraName, 10637);
TR_OFFSET(CameraStream, 10896);
TR_OFFSET(CameraSubType, 10912);
TR_OFFSET(CameraFormatType, 10928);
TR_OFFSET(CameraQuality, 10944);
TR_OFFSET(PreviewCameraRect, 10952);
TR_OFFSET(MicDevice, 10968);
TR_OFFSET(MuteSound, 11224);
TR_OFFSET(SoundDevice, 11226);
TR_OFFSET(RecentAreas, 11484);
// Ten areas of 16 bytes end at 11644, and the 16 reserved bytes behind them lead to 11660. Those
// bytes have to stay even though no code here uses them.
TR_OFFSET(FullScreenArea, 11660);
TR_OFFSET(RecordScreen, 11676);
TR_OFFSET(CountdownSeconds, 11680);
TR_OFFSET(TimeLimit, 11688);
TR_OFFSET(RecorderRect, 11696);
TR_OFFSET(ShowCursor, 11712);
TR_OFFSET(ScaleCursor, 11716);
TR_OFFSET(CEId, 11724);
TR_OFFSET(CEZoom, 11740);
TR_OFFSET(LEColor, 11748);
TR_OFFSET(REColor, 11760);
TR_OFFSET(CameraScale, 11768);
TR_OFFSET(CameraBorderColor, 11792);
TR_OFFSET(CameraOpacity, 11800);
TR_OFFSET(CameraChColor, 11808);
TR_OFFSET(CameraBack, 11816);
TR_OFFSET(CameraBackFile, 11817);
TR_OFFSET(CameraBackScaleMode, 12076);
TR_OFFSET(CameraFile, 12084);
TR_OFFSET(RecordingsFolders, 12087);
TR_OFFSET(OutputFormat, 14904);
TR_OFFSET(OutputGifColor, 14936);
TR_OFFSET(Logo, 14944);
TR_OFFSET(LogoFileName, 14945);
TR_OFFSET(LogoPosition, 15204);
TR_OFFSET(LogoSS, 15224);
TR_OFFSET(LogoFileNameSS, 15225);
TR_OFFSET(LogoPositionSS, 15484);
TR_OFFSET(ScreenshotFormat, 15504);
TR_OFFSET(ScreenshotName, 15508);
TR_OFFSET(ScreenshotCursor, 15764);
TR_OFFSET(DrawToolColors, 15768);
TR_OFFSET(DrawToolSizes, 15812);
TR_OFFSET(DrawTool, 15823);
TR_OFFSET(DrawerButtonsRect, 15824);
TR_OFFSET(IntroPage, 15840);
TR_OFFSET(LastStep, 15844);
TR_OFFSET(LastStepProjectOpen, 16100);
TR_OFFSET(SessionStartTick, 16104);
TR_OFFSET(SessionCount, 16108);
TR_OFFSET(MinutesUsed, 16112);
TR_OFFSET(RecordedSeconds, 16116);
// The last field: 16128 plus the 8 bytes of a double gives the record size of 16136.
TR_OFFSET(LastReportDate, 16128);
#undef TR_OFFSET

// ---- short strings ----

QString TRShortString::text() const {
    // The text has no terminating zero, so Length alone tells where it ends. As one byte it is at
    // most 255, the size of Text, so no stored value can read past the buffer.
    return QString::fromUtf8(Text, Length);
}

// Stores as much of the text as fits in whole characters. Bytes behind the new Length keep their
// old content, so readers must go by Length.
void TRShortString::setText(const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // Example: 256 bytes of UTF-8 ending in a two-byte character are first cut to 255. Byte 255 is
    // a continuation byte, so the length drops to 254, where byte 254 starts the character, and
    // the loop stops with the whole character left out.
    qsizetype length = std::min<qsizetype>(utf8.size(), sizeof(Text));
    // Step back over continuation bytes so that a character is never cut in half.
    if (length < utf8.size())
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(Text, utf8.constData(), static_cast<size_t>(length));
    Length = static_cast<std::uint8_t>(length);
}

// ---- defaults ----

namespace {

// One row of the table below, whose rows are found by TRDrawTool value; a tool added to the enum
// needs its row at the same position.
struct DrawToolDefault {
    std::uint32_t color;
    std::uint8_t size;
};

// Colour (0x00BBGGRR) and size of every drawing tool, dtNone .. dtEnd.
constexpr DrawToolDefault DrawToolDefaults[DrawToolCount] = {
    {NoColor, 0},   {0x0000FF, 5},  {0x008000, 5},  {0xFF0000, 5}, {0xFF0000, 5}, {0x000000, 5},
    {0xA0FFFF, 10}, {0x0000FF, 20}, {0x000000, 20}, {0x0000FF, 5}, {NoColor, 0}};

constexpr std::uint32_t ModAlt = 1, ModCtrl = 2, ModShift = 4;

// Fills either set of drawing tools, the sketch tools or the recorder's. Taking the arrays by
// reference to their full size lets the compiler reject one of another length.
void setDrawToolDefaults(std::uint32_t (&colors)[DrawToolCount],
                         std::uint8_t (&sizes)[DrawToolCount]) {
    for (int tool = 0; tool < DrawToolCount; ++tool) {
        colors[tool] = DrawToolDefaults[tool].color;
        sizes[tool] = DrawToolDefaults[tool].size;
    }
}

// With setEnable false the Enable byte is left as it is, not cleared, so restoring defaults over a
// used record keeps the user's choice for those keys.
void setHotkey(TRHotkey& key, std::uint32_t modifiers, std::uint32_t vk, bool setEnable) {
    key.fsModifiers = modifiers;
    key.vk = vk;
    if (setEnable)
        key.Enable = 1;
}

void setRecorderHotkeyDefaults(TRHotkey (&keys)[RecorderHotkeyCount]) {
    constexpr std::uint32_t F1 = 112, F2 = 113, F3 = 114;
    setHotkey(keys[0], ModCtrl, F1, true);
    setHotkey(keys[1], ModCtrl, F2, true);
    // Virtual-key codes of letters and digits equal their ASCII capitals and digits, so a
    // character literal serves as the code: 'C' is 67. Ctrl with Shift is stored as 2 | 4 = 6.
    setHotkey(keys[2], ModCtrl | ModShift, 'C', true);
    setHotkey(keys[3], ModCtrl | ModShift, 'F', true);
    setHotkey(keys[4], ModCtrl, 'M', true);
    setHotkey(keys[5], ModCtrl, F3, true);
    setHotkey(keys[6], ModCtrl, 'D', true);
    // Slots 7 to 16 take the digits 0 to 9; tool 3, for example, puts '3' (51) into slot 10. The
    // position in the array is what identifies a hot key, so the order must not change.
    for (int tool = 0; tool <= 9; ++tool)
        setHotkey(keys[7 + tool], ModCtrl | ModAlt, '0' + tool, false);
    setHotkey(keys[17], ModCtrl | ModAlt, 'Z', false);
    setHotkey(keys[18], ModCtrl | ModAlt, 'Y', false);
    setHotkey(keys[19], ModCtrl | ModAlt, 'C', false);
}

void clearList(TRStringList11& list) {
    for (auto& slot : list.Slots)
        slot.clear();
}

// Defaults of the recorder block, called by SetDefaultSettings. The two camera GUIDs are not
// assigned and keep their values.
void setRecorderDefaults(TSettingsRecord& s) {
    s.ShowRecorderWizard = 1;
    s.ShowVideoWizard = 1;
    setRecorderHotkeyDefaults(s.RecorderHotkeys);
    s.FullScreen = 0;
    s.FullScreenDisplay = -1;
    s.CaptureRate = 30;
    s.CaptureMode = 1;
    s.CaptureModeHA = 1;
    s.CaptureQuality = 80;
    s.CaptureMethod = 1;
    s.CameraName.clear();
    s.CameraStream = 0;
    s.CameraFPS = 30;
    s.CameraWidth = 0;
    s.CameraHeight = 0;
    s.CameraQuality = 60;
    s.CameraHA = 1;
    s.CameraPreview = 1;
    s.PreviewCameraRect = {};
    s.MicDevice.clear();
    s.MuteSound = 0;
    s.UnmuteSound = 0;
    s.SoundDevice.clear();
    // Unused places hold all-zero rectangles; AddRecentArea pushes them towards the end as real
    // areas come in.
    std::fill(std::begin(s.RecentAreas), std::end(s.RecentAreas), TRRectI{});
    s.FullScreenArea = {};
    s.RecordScreen = 1;
    s.RecordCamera = 0;
    s.RecordMic = 0;
    s.RecordSound = 0;
    s.CountdownSeconds = 3;
    s.UnlimitedTime = 1;
    s.TimeLimit = 600;
    s.ToolbarAlignment = 1;
    s.RecorderRect = {};
    s.ShowCursor = 1;
    s.ScaleCursor = 100;
    s.CursorEffect = 1;
    s.CEId = 0;
    s.CEColor = 0xA0FFFF;
    s.CESize = 30;
    s.CEOpacity = 50;
    s.CEZoom = 2.0f;
    s.LeftClick = 1;
    s.LEColor = 0xFF0000;
    s.LESize = 30;
    s.RightClick = 1;
    s.REColor = 0x0000FF;
    s.RESize = 30;
    s.CameraScale = 4;
    s.CameraMask = 0;
    s.CameraPosition = 2;
    s.CameraMarginX = 5;
    s.CameraMarginY = 5;
    s.CameraBorderWidth = 2;
    s.CameraBorderColor = 0xFFFFFF;
    s.CameraFlipH = 0;
    s.CameraFlipV = 0;
    s.CameraOpacity = 100;
    s.CameraChroma = 0;
    s.CameraChColor = 0x00FF00;
    s.CameraChTol = 0;
    s.CameraBack = 0;
    s.CameraBackFile.clear();
    s.CameraBackScaleMode = 0;
    s.CameraBackBlur = 0;
    s.CameraFile = 0;
    s.MicFile = 0;
    s.SoundFile = 0;
    clearList(s.RecordingsFolders);
    // The list must be cleared first, or old folders would remain behind the default one. If
    // DefaultRecordingsFolder is still blank, nothing is added and GetRecordingsFolder adds it
    // later.
    AddRecordingsFolder(s, DefaultRecordingsFolder);
    s.OutputFormat = 1;
    s.OutputFramePS = 30;
    s.OutputFrameMode = 0;
    s.OutputVideoQuality = 80;
    s.OutputBkColor = 0x000000;
    s.OutputAudioBitrate = 3;
    s.OutputFrameGIF = 10;
    s.OutputGifOptimize = 1;
    s.OutputGifColor = 0xFF00FF00;
    s.OutputWebOptimize = 1;
    s.Logo = 0;
    s.LogoFileName.clear();
    s.LogoPosition = 1;
    s.LogoMarginsX = 10;
    s.LogoMarginsY = 10;
    s.LogoOpacity = 9;
    s.LogoScale = 9;
    s.LogoSS = 0;
    s.LogoFileNameSS.clear();
    s.LogoPositionSS = 2;
    s.LogoMarginsXSS = 10;
    s.LogoMarginsYSS = 10;
    s.LogoOpacitySS = 9;
    s.LogoScaleSS = 9;
    s.ScreenshotFormat = 0;
    s.ScreenshotName.setText("Screenshot");
    s.ScreenshotCursor = 1;
    s.ScreenshotCamera = 0;
    s.ScreenshotSound = 1;
    setDrawToolDefaults(s.DrawToolColors, s.DrawToolSizes);
    s.DrawTool = dtLine;
    s.DrawerButtonsRect = {};
}

void setTTSDefaults(TRTTSRecord& tts) {
    tts.API = 0;
    tts.SAPI_Voice.clear();
    tts.SAPI_Rate = 0;
    tts.SAPI_Volume = 100;
    tts.Google_Language.setText("en-US");
    tts.Google_VoiceDesc.setText("Standard-A   MALE");
    tts.Google_Rate = 100;
    tts.Google_Volume = 0;
}

// Tested on the calling thread before a record is written or handed over, not by the background
// writer. Turning it off therefore does not stop a record already handed over.
bool settingsSaveEnabled = true;
// Written by the thread of the noted steps as well.
std::mutex lastSaveErrorLock;
QString lastSaveError;
// Atomic because writeRecord may read it on the writer's thread while SetSettingsWrite changes it.
std::atomic<TSettingsWrite> settingsWrite{nullptr};

// Runs after every attempt to write, on whichever thread made it. The message is built and logged
// before the lock is taken, so the lock covers only the assignment.
void noteSaveResult(bool written) {
    const QString error =
        written ? QString()
                : "Cannot write the settings to " +
                      platform::system::RegistryKey(SettingsKeyName).valuePath(SettingsValueName);
    if (!written)
        qWarning().noquote() << error;
    std::lock_guard lock(lastSaveErrorLock);
    lastSaveError = error;
}

bool writeRecord(const QByteArray& record) {
    // Read once into a local, so that the pointer tested is the pointer called even if
    // SetSettingsWrite changes it in between.
    const TSettingsWrite write = settingsWrite.load();
    const bool written = write ? write(record) : WriteSettingsValue(record);
    noteSaveResult(written);
    return written;
}

// Built on first use and shared by NoteLastStep and WaitForNotedSteps. Its callback goes through
// writeRecord, so a failed background write also shows up in LastSettingsSaveError.
TRRecordWriter& notedSteps() {
    static TRRecordWriter writer([](const QByteArray& record) { writeRecord(record); });
    return writer;
}

// Makes a deep copy of the record. NoteLastStep depends on this: the caller may go on changing the
// settings while the copy waits to be written.
QByteArray recordBytes(const TSettingsRecord& settings) {
    return QByteArray(reinterpret_cast<const char*>(&settings), SettingsRecordSize);
}

} // namespace

// Assigns field by field and does not zero the record first, so padding and fields not named here,
// such as SessionStartTick, keep what they held. The default folders and the temp path are read at
// this moment and should be set up before the call.
void SetDefaultSettings(TSettingsRecord& s) {
    s.CheckUpdates = 1;
    s.ShowRecorderWizard = 1;
    s.ShowVideoWizard = 1;
    s.ConfirmDelete = 1;
    s.ConfirmTrim = 1;
    s.ConfirmSplit = 1;
    s.NormalizeLoudness = 0;
    s.TargetLoudness = -14.0f;
    s.DefaultObjectDuration = 5;
    s.DefaultTransitionDuration = 500;
    s.DefaultAnimationDuration = 500;
    s.CopySamplesPending = 1;
    s.PropertiesLayout = 1;
    s.FloatingInspector = 0;
    s.DefaultWidth = 1280;
    s.DefaultHeight = 720;
    s.TempStorageFolder.setText(GetWindowsTempPath());
    s.LastProjectFolder.setText(ProjectsFolder);
    clearList(s.RecentProjects);
    clearList(s.VideosFolders);
    // Goes through the list code so that the folder lands in slot 1, the newest place; a blank
    // default leaves the list empty.
    AddVideosFolder(s, DefaultVideosFolder);
    clearList(s.ImagesFolders);
    AddImagesFolder(s, DefaultImagesFolder);
    s.AlignToSelection = 0;
    s.GoogleDriveUser.clear();
    s.GoogleDriveFolder.clear();
    setTTSDefaults(s.TTSSettings);
    s.TTSExportFilter = 1;
    s.FrameExportFilter = 2;
    s.AudioExportFilter = 1;
    setDrawToolDefaults(s.SketchToolColors, s.SketchToolSizes);
    s.SketchTool = dtLine;
    setRecorderDefaults(s);
    s.IntroPage = 0;
    s.LastStep.clear();
    s.LastStepProjectOpen = 0;
    s.SessionCount = 0;
    s.MinutesUsed = 0;
    std::fill(std::begin(s.RecordedSeconds), std::end(s.RecordedSeconds), 0);
    s.LastReportDate = 0;
}

// ---- load and save ----

bool ReadSettingsRecord(const QByteArray& data, TSettingsRecord& settings) {
    // The size is the only check of the format: one byte more or less, or an empty block, gives
    // the defaults. Nothing is copied before it passes, so a short block is never read beyond its
    // end.
    if (data.size() != SettingsRecordSize) {
        SetDefaultSettings(settings);
        return false;
    }
    std::memcpy(&settings, data.constData(), SettingsRecordSize);
    // Stored values may be out of range, so they are checked before any caller sees them. The
    // result true speaks only of the size, not of what this check finds.
    ValidateSettings(settings);
    return true;
}

bool LoadSettings(TSettingsRecord& settings) {
    const platform::system::RegistryKey key(SettingsKeyName);
    const auto data =
        key.exists() ? key.readBinary(SettingsValueName, SettingsRecordSize) : std::nullopt;
    // A missing key or an unreadable value becomes an empty array, whose size of 0 differs from
    // 16136, so both cases end in the defaults and false.
    return ReadSettingsRecord(data.value_or(QByteArray()), settings);
}

// When saving is turned off this returns false without touching LastSettingsSaveError, so false
// with an empty error text means that nothing was tried.
bool SaveSettings(TSettingsRecord& settings) {
    if (!settingsSaveEnabled)
        return false;
    // Must come before the write: a noted record still waiting holds older settings and would
    // otherwise land on top of this one.
    WaitForNotedSteps();
    return writeRecord(recordBytes(settings));
}

bool WriteSettingsValue(const QByteArray& record) {
    return platform::system::RegistryKey(SettingsKeyName).writeBinary(SettingsValueName, record);
}

// The function is looked up when a record is written, not when it is posted. A record still
// waiting goes to the new function unless WaitForNotedSteps is called first.
void SetSettingsWrite(TSettingsWrite write) {
    settingsWrite = write;
}

void WaitForNotedSteps() {
    notedSteps().Drain();
}

void SetSettingsSaveEnabled(bool enabled) {
    settingsSaveEnabled = enabled;
}

bool SettingsSaveEnabled() {
    return settingsSaveEnabled;
}

// Returns a copy made under the lock, since the writer's thread may replace the text at any time.
QString LastSettingsSaveError() {
    std::lock_guard lock(lastSaveErrorLock);
    return lastSaveError;
}

// In a later instance even the record in memory stays unchanged. The project is only tested for
// null, never used, and the step is cut to the 255 bytes of its slot.
void SaveLastStep(TSettingsRecord& settings, const TRProject* project, const QString& step) {
    if (!FirstInstance)
        return;
    settings.LastStepProjectOpen = project ? 1 : 0;
    settings.LastStep.setText(step);
    SaveSettings(settings);
}

void NoteLastStep(TSettingsRecord& settings, const TRProject* project, const QString& step) {
    if (!FirstInstance)
        return;
    settings.LastStepProjectOpen = project ? 1 : 0;
    settings.LastStep.setText(step);
    // The step is already in the record at this point, so with saving turned off it is still kept
    // in memory.
    if (settingsSaveEnabled)
        notedSteps().Post(recordBytes(settings));
}

// ---- most-recently-used lists ----

QStringList ListEntries(const TRStringList11& list) {
    QStringList entries;
    for (int slot = 1; slot <= 10; ++slot)
        entries << list.Slots[slot].text();
    return entries;
}

namespace {

// The settings key's value that holds the folder of the last import.
const QString ImportFolderValue = QStringLiteral("ImportFolder");

void writeEntries(TRStringList11& list, const QStringList& entries) {
    // value() gives an empty string past the end, so a shorter list blanks the remaining slots:
    // nine entries after a removal leave slot 10 empty.
    for (int slot = 1; slot <= 10; ++slot)
        list.Slots[slot].setText(entries.value(slot - 1));
}

qsizetype indexOfIgnoringCase(const QStringList& entries, const QString& text) {
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Puts the text in front and keeps ten entries. With A, B, C stored, adding "b" removes B and
// gives b, A, C, so the newest spelling wins. A text not yet listed pushes out the tenth entry
// instead. Blank text is ignored.
void addToList(TRStringList11& list, const QString& text) {
    if (text.trimmed().isEmpty())
        return;
    QStringList entries = ListEntries(list);
    const qsizetype found = indexOfIgnoringCase(entries, text);
    if (found >= 0)
        entries.removeAt(found);
    else
        entries.removeLast();
    entries.prepend(text);
    writeEntries(list, entries);
}

// The newest entry that is a folder right now wins. Entries that do not exist are skipped but stay
// in the list, so a folder on a drive that is absent for the moment is found again later.
QString firstExistingFolder(TRStringList11& list, const QString& defaultFolder) {
    for (const QString& entry : ListEntries(list))
        if (!entry.isEmpty() && QFileInfo(entry).isDir())
            return entry;
    // Before the user's folders are set up there is no default folder to create or list.
    if (defaultFolder.isEmpty())
        return defaultFolder;
    QDir().mkpath(defaultFolder);
    // Putting the default in front makes the next call find it directly, provided the folder
    // exists by then.
    addToList(list, defaultFolder);
    return defaultFolder;
}

} // namespace

void AddRecentProject(TSettingsRecord& settings, const QString& fileName) {
    addToList(settings.RecentProjects, fileName);
}

// Later entries move up one place. A blank name is turned away first, because an empty one would
// match the first unused slot.
void RemoveRecentProject(TSettingsRecord& settings, const QString& fileName) {
    if (fileName.trimmed().isEmpty())
        return;
    QStringList entries = ListEntries(settings.RecentProjects);
    const qsizetype found = indexOfIgnoringCase(entries, fileName);
    if (found < 0)
        return;
    entries.removeAt(found);
    writeEntries(settings.RecentProjects, entries);
}

void AddVideosFolder(TSettingsRecord& settings, const QString& folder) {
    addToList(settings.VideosFolders, folder);
}

void AddImagesFolder(TSettingsRecord& settings, const QString& folder) {
    addToList(settings.ImagesFolders, folder);
}

void AddRecordingsFolder(TSettingsRecord& settings, const QString& folder) {
    addToList(settings.RecordingsFolders, folder);
}

// More than a plain getter: when no listed folder exists it creates the default folder and changes
// the list in the record.
QString GetVideosFolder(TSettingsRecord& settings) {
    return firstExistingFolder(settings.VideosFolders, DefaultVideosFolder);
}

QString GetImagesFolder(TSettingsRecord& settings) {
    return firstExistingFolder(settings.ImagesFolders, DefaultImagesFolder);
}

QString ImportStartFolder(const QString& fallback) {
    const QString last =
        platform::system::RegistryKey(SettingsKeyName).readString(ImportFolderValue).value_or("");
    // The last folder is tried before the fallback. A value never written reads as empty, which is
    // not an absolute path, so it needs no test of its own.
    for (const QString& folder : {last, fallback})
        if (QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())
            return folder;
    return QDir::homePath();
}

// Stores the folder without the file name: "/home/u/clips/a.mp4" gives "/home/u/clips". The write
// does not depend on SettingsSaveEnabled, as it leaves the record's value alone.
void NoteImportedFile(const QString& fileName) {
    if (!fileName.isEmpty())
        platform::system::RegistryKey(SettingsKeyName)
            .writeString(ImportFolderValue, QFileInfo(fileName).absolutePath());
}

QString GetRecordingsFolder(TSettingsRecord& settings) {
    return firstExistingFolder(settings.RecordingsFolders, DefaultRecordingsFolder);
}

// Moves the area to the front, counting from index 0, unlike the text lists, whose slot 0 is
// unused. An area already in front needs no change.
void AddRecentArea(TSettingsRecord& settings, const TRRectI& rect) {
    auto& areas = settings.RecentAreas;
    int found = 0;
    while (found < 10 && !(areas[found] == rect))
        ++found;
    if (found == 0)
        return;
    // For an area not in the list, found is 10 and the last one, index 9, drops out; otherwise
    // only the places up to its old one shift.
    const int last = found < 10 ? found : 9;
    // Runs from the back so that each area is copied before it is overwritten. With A, B, C and C
    // added again, found is 2: B goes to 2, A to 1 and C to 0, giving C, A, B.
    for (int i = last; i > 0; --i)
        areas[i] = areas[i - 1];
    areas[0] = rect;
}
