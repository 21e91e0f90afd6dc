// Saving and opening a project: the description "project.xml" with its export and editor
// settings, the package built from the project's folder, and the recovery copy.

#include "core/UPackFiles.h"
#include "core/URDescriptionWriter.h"
#include "core/UREditorServices.h"
#include "core/URFormHooks.h"
#include "core/URProject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URScenePaint.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "core/URXmlOut.h"
#include "core/URXmlStream.h"
#include "core/URXmlValues.h"
#include "platform/imaging/ImageFile.h"
#include "platform/system/BoundedRead.h"
#include "platform/system/DiskSpace.h"
#include "platform/system/OpenFolder.h"
#include "platform/system/SaveFile.h"
#include "platform/system/SystemInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

std::function<QImage(TRProject& project)> ProjectThumbnailPainter;
std::function<bool(TRProject& project, const TRRecordedTracks& tracks, std::int32_t& width,
                   std::int32_t& height)>
    RecordedTracksLoader;

namespace {

const QString DescriptionFile = TRDescriptionWriter::FileName();
const QString ThumbnailFile = QStringLiteral("project_thumbnail.jpg");
const QString PackageFile = QStringLiteral("project.qmb");
const QString NotValidProject = QStringLiteral("The file is not a valid Tavrin project.");
const QString CannotCopy = QStringLiteral("Cannot copy file.");
const QString XmlError = QStringLiteral("XML error.");

void ReportProgress(int percent) {
    if (TRProgressReporter* progress = InstalledProgress())
        progress->SetProgress(percent);
}

void InitSteps(const QString& step1, const QString& step2, const QString& step3) {
    if (TRProgressReporter* progress = InstalledProgress())
        progress->InitSteps(step1, step2, step3);
}

void StartStep(int step) {
    if (TRProgressReporter* progress = InstalledProgress())
        progress->StartStep(step);
}

void EndStep(int step) {
    if (TRProgressReporter* progress = InstalledProgress())
        progress->EndStep(step);
}

bool Canceled() {
    const TRProgressReporter* progress = InstalledProgress();
    return progress && progress->IsCanceled();
}

void Breadcrumb(const TRProject* project, const QString& step) {
    SaveLastStep(SettingsRecord, project, step);
}

void SendStatusInBackground(const QString& status) {
    QString reply;
    SendServerMessage(reply, true, 0, status);
}

QString WithSlash(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

// The name with its last extension replaced (or appended when it has none).
QString ChangeFileExt(const QString& name, const QString& extension) {
    const qsizetype dot = name.lastIndexOf('.');
    return (dot < 0 ? name : name.left(dot)) + extension;
}

// The program version with the first "(Build " and the first ")" removed, blanks as "_".
QString VersionAttribute() {
    QString text = GetVersionString();
    const qsizetype build = text.indexOf(QStringLiteral("(Build "));
    if (build >= 0)
        text.remove(build, 7);
    const qsizetype close = text.indexOf(QChar(')'));
    if (close >= 0)
        text.remove(close, 1);
    return text.replace(QChar(' '), QChar('_'));
}

// Kernel major and minor version, server edition, screen width, pixels per inch, monitors.
QString OsAttribute() {
    const auto os = platform::system::osVersion();
    // A tool without a window system runs a plain core application: no screens to ask.
    const auto* gui = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
    const QScreen* screen = gui ? QGuiApplication::primaryScreen() : nullptr;
    const int width = screen ? screen->size().width() : 0;
    const int dpi = screen ? int(std::lround(screen->logicalDotsPerInch())) : 96;
    const auto monitors = gui ? QGuiApplication::screens().size() : 0;
    return QStringList{QString::number(os.major),
                       QString::number(os.minor),
                       platform::system::isServerEdition() ? "1" : "0",
                       QString::number(width),
                       QString::number(dpi),
                       QString::number(monitors)}
        .join('_');
}

void VisitExportFields(TRPropFields& f, TRProjectExportOptions& o) {
    f.Int("Format", o.Format);
    f.Text("FileName", o.FileName);
    f.Text("FilePath", o.FilePath);
    f.Bool("Html", o.Html);
    f.Bool("Html_Controls", o.Html_Controls);
    f.Int("Html_AtStart_Action", o.Html_AtStart_Action);
    f.Int("Html_AtEnd_Action", o.Html_AtEnd_Action);
    f.Text("Html_AtEnd_URL", o.Html_AtEnd_URL);
    f.Int("Mode", o.ExportMode);
    f.Int("MediaSpeed", o.MediaSpeed);
    f.Int("ReversedSpeed", o.ReversedSpeed);
    f.Bool("Selection", o.Selection);
    f.Int("SelStart", o.SelTimeStart);
    f.Int("SelEnd", o.SelTimeEnd);
    f.Int("FramePS", o.FramePS);
    f.Int("FramePSGIF", o.FramePSGIF);
    f.Int("FrameMode", o.FrameMode);
    f.Int("Quality", o.Quality);
    f.Int("VideoSize", o.VideoSize);
    f.Int("Width", o.Width);
    f.Int("Height", o.Height);
    f.Bool("AspectRatio", o.AspectRatio);
    f.Int("Scale", o.Scale);
    f.Color("Color", o.Color);
    f.Int("GifOptimize", o.GifOptimize);
    f.Color("GifColor", o.GifColor);
    f.Int("WebPOptimize", o.WebPOptimize);
    f.Bool("Audio", o.Audio);
    f.Int("AudioBitrate", o.AudioBitrate);
    f.Int("AudioBitrateMP3", o.AudioBitrateMP3);
    f.Bool("AudioPitch", o.AudioPitch);
    f.Bool("AudioPitchReversed", o.AudioPitchReversed);
    f.Bool("AudioNormalizeLoudness", o.AudioNormalizeLoudness);
    f.Float("AudioLoudness", o.AudioLoudness);
    f.Float("AudioVolume", o.AudioVolume);
}

void VisitInterfaceFields(TRPropFields& f, TRProjectInterfaceOptions& o) {
    f.Int("DesignColor", o.DateCreated);
    f.Float("DesignScale", o.DesignScale);
    f.Int("Timeline_PlayHead", o.Timeline_PlayHead);
    f.Int("Timeline_StartTime", o.Timeline_StartTime);
    f.Int("Timeline_PixelPS", o.Timeline_PixelPS);
    f.Int("Timeline_TrackHeight", o.Timeline_TrackHeight);
}

// Export settings no export can use are damage like a bad speed: the default serves instead.
void ValidateExportOptions(TRProjectExportOptions& o) {
    const TRProjectExportOptions defaults;
    const auto keepIn = [](std::int32_t& value, std::int32_t low, std::int32_t high,
                           std::int32_t fallback) {
        if (value < low || value > high)
            value = fallback;
    };
    keepIn(o.FramePS, 1, 120, defaults.FramePS);
    keepIn(o.FramePSGIF, 1, 60, defaults.FramePSGIF);
    keepIn(o.Quality, 1, 100, defaults.Quality);
    keepIn(o.Width, 0, 16384, defaults.Width);
    keepIn(o.Height, 0, 16384, defaults.Height);
    keepIn(o.SelTimeStart, 0, std::numeric_limits<std::int32_t>::max(), 0);
    keepIn(o.SelTimeEnd, o.SelTimeStart, std::numeric_limits<std::int32_t>::max(), o.SelTimeStart);
    if (!(o.AudioVolume >= 0 && o.AudioVolume <= 10))
        o.AudioVolume = defaults.AudioVolume;
}

// Without the painting, the thumbnail is a small picture of the project's background colour:
// the package always starts with a valid picture.
QImage PaintThumbnail(TRProject& project) {
    if (ProjectThumbnailPainter)
        return ProjectThumbnailPainter(project);
    QImage image;
    if (SceneContext()) {
        project.RenderFrame(true, image);
        return image;
    }
    // Without graphics devices (a headless tool) the thumbnail is the background colour.
    image = QImage(64, 36, QImage::Format_RGB32);
    image.fill(project.m_Brush.Color);
    return image;
}

// Written only into the folder the project holds, in place of whatever stands at the name: a
// link put there is replaced, never written through.
bool WriteThumbnail(TRProject& project, const QString& file) {
    const std::optional<platform::system::FileIdentity> folder =
        OpenTempFolder(project.TempFolder).identity();
    const QImage image = PaintThumbnail(project);
    return folder && !image.isNull() &&
           platform::imaging::writeImageInFolder(file, image, *folder).isEmpty();
}

QString NotEnoughSpace(const QString& path, std::int64_t bytes) {
    return QStringLiteral("There is not enough space available on the disk %1.\r"
                          "Please free up %2 KB of disk space.\r")
        .arg(path)
        .arg(bytes / 1024);
}

// The package is written next to the description and then copied to the target: on one file
// system that needs room for both.
QString CheckDiskSpace(const QString& tempFolder, const QString& path, std::int64_t total) {
    const std::int64_t factor = platform::system::sameFileSystem(tempFolder, path) ? 2 : 1;
    const std::int64_t tempFree = platform::system::freeDiskSpace(tempFolder);
    if (tempFree >= 0 && tempFree < total * factor)
        return NotEnoughSpace(tempFolder, total * factor);
    const std::int64_t pathFree = platform::system::freeDiskSpace(path);
    if (pathFree >= 0 && pathFree < total)
        return NotEnoughSpace(path, total);
    return {};
}

// Copies in chunks with the progress from 60 to 100 into a new file beside the target, which
// replaces the target only once it is whole and on the disk: a crash or a cancel midway leaves
// the previous package as it was. False on a failure or a cancel.
bool CopyInChunks(const QString& source, const QString& target) {
    QFile in(source);
    platform::system::SaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const qint64 size = std::max<qint64>(in.size(), 1);
    QByteArray buffer(TPackFiles::BufferSize, Qt::Uninitialized);
    qint64 copied = 0;
    for (int chunk = 1;; ++chunk) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0 || out.write(buffer.constData(), read) != read)
            return false;
        if (read == 0)
            break;
        copied += read;
        if (chunk % TPackFiles::ChunksPerCheck == 0) {
            if (Canceled())
                return false;
            ReportProgress(60 + int(std::lround(double(copied) * 40 / double(size))));
        }
    }
    // A cancel at any point of the copy keeps the previous package.
    return copied == in.size() && !Canceled() && out.commit();
}

} // namespace

// ---- writing ----

void WriteProjectHead(const TRProject& project, TRXmlOut& out) {
    out.Attribute(QLatin1String("Version"), VersionAttribute());
    out.Attribute(QLatin1String("OS"), OsAttribute());
    project.WriteXml(out);
    TRProjectExportOptions exportOptions = project.ExportOptions();
    out.Start(QStringLiteral("Export"));
    WriteXmlFields(out, [&](TRPropFields& f) { VisitExportFields(f, exportOptions); });
    out.End();
    TRProjectInterfaceOptions interfaceOptions = project.InterfaceOptions;
    out.Start(QStringLiteral("Interface"));
    WriteXmlFields(out, [&](TRPropFields& f) { VisitInterfaceFields(f, interfaceOptions); });
    out.End();
}

// The head, then the objects, each written once as it is made.
void TRProject::WriteProjectElement(TRXmlOut& out) const {
    WriteProjectHead(*this, out);
    out.Start(QStringLiteral("Objects"));
    for (const auto& object : FObjects)
        object->WriteXml(out);
    out.End();
}

QDomDocument TRProject::ProjectDocument(QChar decimal) const {
    QDomDocument document = XmlNewDocument(QStringLiteral("Project"), decimal);
    TRXmlDomOut out(document.documentElement());
    WriteProjectElement(out);
    return document;
}

// Written element by element into the file as the objects are walked: a project of a hundred
// thousand objects is never held as one document or one text; the bytes are those of
// ProjectDocument written whole. The description is replaced only with a whole new one.
QString TRProject::WriteDescription(TRDescribedPlaces* places) const {
    if (TempFolder.isEmpty())
        return XmlError;
    if (const QString taken = TempFolderTakenAway(TempFolder); !taken.isEmpty())
        return taken;
    // Written into the very folder the project made, whatever stands at its name meanwhile.
    platform::system::SaveFile file(TempFolder + DescriptionFile,
                                    {.folder = HeldTempFolderIdentity(TempFolder)});
    if (!file.open(QIODevice::WriteOnly))
        return XmlError;
    TRDescriptionWriter writer(*this, file);
    Breadcrumb(this, QStringLiteral("SaveXML_Objects"));
    writer.Continue();
    Breadcrumb(this, QStringLiteral("SaveXML_End"));
    if (writer.HasError() || !file.commit())
        return XmlError;
    if (places)
        *places = writer.Places();
    return {};
}

bool TRProject::AutoSave() const {
    return !TempFolder.isEmpty() && WriteDescription().isEmpty();
}

void TRProject::TakeTargetName(const QString& fileName) {
    const QFileInfo target(fileName);
    const QString current = QFileInfo(FileName).completeBaseName();
    const bool keepName =
        !current.trimmed().isEmpty() && current.compare(FObjectName, Qt::CaseInsensitive) != 0;
    if (!keepName && target.completeBaseName().compare(FObjectName, Qt::CaseInsensitive) != 0)
        FObjectName = target.completeBaseName();
    Path = WithSlash(target.absolutePath());
    FileName = target.fileName();
}

QString TRProject::PackProject(const QString& packageFile) {
    Breadcrumb(this, QStringLiteral("Save_Pack_Start"));
    const QString thumbnail = TempFolder + ThumbnailFile;
    if (!WriteThumbnail(*this, thumbnail))
        return QString(TPackFiles::CannotPack);
    TPackFiles package;
    package.SetTotalTimeMs(FTimeEnd);
    Breadcrumb(this, QStringLiteral("Save_Pack_Add"));
    package.AddFile(thumbnail);
    package.AddFile(TempFolder + DescriptionFile);
    QStringList missing;
    for (const auto& object : FObjects) {
        missing += object->MissingMediaFiles(TempFolder);
        for (const QString& name : {object->MediaName(), object->CursorName(), object->AudioName()})
            if (!name.isEmpty())
                package.AddFile(TempFolder + name);
        for (const QString& name : {object->MediaName(), object->AudioName()})
            if (!name.isEmpty()) {
                package.AddFile(TempFolder + ChangeFileExt(name, QStringLiteral(".waveform")));
                package.AddFile(TempFolder + ChangeFileExt(name, QStringLiteral(".loudness")));
            }
    }
    // What exists is saved; the caller tells the user which media could not go with it.
    missing.removeDuplicates();
    if (!missing.isEmpty())
        SaveWarning = QStringLiteral("Missing media files: ") + missing.join(", ");
    package.ComputeFileSize();
    const QString space = CheckDiskSpace(TempFolder, Path, package.FileTotalSize);
    if (!space.isEmpty())
        return space;
    Breadcrumb(this, QStringLiteral("Save_Pack_Pack"));
    QString result;
    if (!package.PackTo(packageFile) && !package.Canceled())
        result =
            package.LastError().isEmpty() ? QString(TPackFiles::CannotPack) : package.LastError();
    Breadcrumb(this, "Save_Pack_End_" + result);
    return result;
}

QString TRProject::CopyPackage(const QString& packageFile) {
    ReportProgress(60);
    EndStep(2);
    StartStep(3);
    const bool copied = CopyInChunks(packageFile, Path + FileName);
    return copied || Canceled() ? QString() : CannotCopy;
}

// A project whose folder could not be made with it tries again before anything is written or
// unpacked; the error says why there is still none.
QString TRProject::EnsureTempFolder() {
    if (TempFolder.isEmpty())
        TempFolder = NewProjectTempFolder(&FTempFolderError);
    return TempFolder.isEmpty() ? FTempFolderError : TempFolderTakenAway(TempFolder);
}

QString TRProject::SaveToFile(const QString& fileName) {
    Breadcrumb(this, QStringLiteral("Save_Start"));
    ReportProgress(0);
    InitSteps(QStringLiteral("Saving objects..."), QStringLiteral("Saving media files..."),
              QStringLiteral("Saving project..."));
    StartStep(1);
    SaveWarning.clear();
    if (const QString error = EnsureTempFolder(); !error.isEmpty())
        return error;
    // A save that does not reach its target leaves the project with the file and name it had:
    // the next plain save must not go on to a place that failed, under a name never saved.
    const QString earlierPath = Path, earlierFile = FileName, earlierName = FObjectName;
    if (!fileName.trimmed().isEmpty())
        TakeTargetName(fileName);
    const QString result = SaveToTarget();
    if (!result.isEmpty() || Canceled()) {
        Path = earlierPath;
        FileName = earlierFile;
        FObjectName = earlierName;
    }
    return result;
}

QString TRProject::SaveToTarget() {
    if (QFileInfo(FileName).completeBaseName().trimmed().isEmpty())
        return QStringLiteral("Invalid file name.");
    if (!QFileInfo(Path).isDir())
        return QStringLiteral("Invalid file path.");
    // A folder that takes no file (read-only, or a file system such as /proc that reports no
    // room at all) is said to be so, before its "free space" could be taken for a full disk.
    if (!platform::system::canCreateFileIn(Path))
        return CannotWriteFolderMessage(Path);
    Breadcrumb(this, QStringLiteral("Save_XML_Start"));
    Breadcrumb(this, QStringLiteral("Save_XML_Save"));
    Breadcrumb(this, QStringLiteral("Save_XML_SaveToFile"));
    TRDescribedPlaces places;
    QString result = WriteDescription(&places);
    // A description that is not there after writing cannot be packed: the save failed.
    if (result.isEmpty() && !QFileInfo::exists(TempFolder + DescriptionFile))
        result = XmlError;
    if (!result.isEmpty()) {
        SendStatusInBackground(QStringLiteral("Save_XML_Error"));
        return result;
    }
    Breadcrumb(this, QStringLiteral("Save_XML_End"));
    ReportProgress(20);
    EndStep(1);
    StartStep(2);
    result = PackProject(TempFolder + PackageFile);
    if (result.isEmpty() && !Canceled()) {
        result = CopyPackage(TempFolder + PackageFile);
        Breadcrumb(this, QStringLiteral("Save_EndCopy"));
        if (result.isEmpty() && !Canceled()) {
            FHistory.InitFromDescription(TempFolder + DescriptionFile, places, {});
            SetModified(false);
            ReportProgress(100);
            EndStep(3);
        }
    }
    Breadcrumb(this, QStringLiteral("Save_End"));
    return result;
}

// ---- reading ----

void TRProject::ReadExportOptions(const TRXmlNode& element) {
    float videoSpeed = 0;
    if (XmlReadFloat(element, QLatin1String("VideoSpeed"), videoSpeed))
        FExportOptions.MediaSpeed =
            static_cast<std::int32_t>(std::lround(std::clamp(double(videoSpeed) * 10, -1e9, 1e9)));
    ReadXmlFields(element, [&](TRPropFields& f) { VisitExportFields(f, FExportOptions); });
    FExportOptions.MediaSpeed = ClampMediaSpeed(FExportOptions.MediaSpeed);
    FExportOptions.ReversedSpeed = ClampMediaSpeed(FExportOptions.ReversedSpeed);
    ValidateExportOptions(FExportOptions);
}

void TRProject::ReadInterfaceOptions(const TRXmlNode& element) {
    TRProjectInterfaceOptions& o = InterfaceOptions;
    if (!element.HasAttribute(QLatin1String("DesignColor")))
        o.DateCreated = TodayDayNumber();
    ReadXmlFields(element, [&](TRPropFields& f) { VisitInterfaceFields(f, o); });
    std::int32_t perFrame = -1;
    if (!element.HasAttribute(QLatin1String("Timeline_PixelPS")) &&
        XmlReadInt(element, QLatin1String("Timeline_PixelPF"), perFrame)) {
        if (perFrame == 0)
            o.Timeline_PixelPS = 1;
        else if (perFrame >= 1 && perFrame <= 10)
            o.Timeline_PixelPS = perFrame * 30;
    }
    // Values no view can show are damage: the view's own defaults serve instead.
    const TRProjectInterfaceOptions defaults;
    if (!(o.DesignScale > 0 && o.DesignScale <= 100))
        o.DesignScale = defaults.DesignScale;
    if (o.Timeline_PixelPS < 1)
        o.Timeline_PixelPS = defaults.Timeline_PixelPS;
    if (o.Timeline_TrackHeight < 1)
        o.Timeline_TrackHeight = defaults.Timeline_TrackHeight;
    o.Timeline_PlayHead = HeldStoredTime(o.Timeline_PlayHead);
    o.Timeline_StartTime = HeldStoredTime(o.Timeline_StartTime);
}

void TRProject::ReadObjects(const TRObjectSource& objects) {
    // Ends the reading mode however the read ends (a damaged element throws).
    const TRBatchAdding reading(*this);
    for (std::int32_t i = 0;; ++i) {
        std::optional<std::unique_ptr<TRObject>> next = objects.Next();
        if (!next)
            break;
        if (std::unique_ptr<TRObject>& object = *next) {
            MissingMedia += object->MissingMediaFiles(TempFolder);
            if (!object->MediaOpened() && !object->MediaName().isEmpty())
                MissingMedia += object->MediaName();
            AddObject(std::move(object));
        }
        if (i % 10 == 0) {
            ReportProgress(80 + int(20 * objects.Done()));
            if (Canceled())
                break;
        }
    }
    MissingMedia.removeDuplicates();
}

std::unique_ptr<TRObject> TRProject::ReadObject(const TRXmlNode& element) {
    std::int32_t type = 0;
    XmlReadInt(element, QLatin1String("Type"), type);
    std::unique_ptr<TRObject> object = CreateObjectOfType(this, type);
    if (object)
        object->ReadXml(element);
    return object;
}

// The keyframes are read one by one as the stream passes them: an object of twenty thousand
// keyframes is never held whole, nor any child the object does not read. None when the element
// could not be walked or held more than `maxElements` elements in one tree.
std::optional<std::unique_ptr<TRObject>> TRProject::ReadStreamedObject(TRXmlElementStream& stream,
                                                                       TRXmlTree& tree,
                                                                       std::size_t maxElements) {
    std::int32_t type = 0;
    TextToInt(stream.Attribute(QLatin1String("Type")), type);
    std::unique_ptr<TRObject> object = CreateObjectOfType(this, type);
    if (!object)
        return object;
    if (!stream.Take(tree, object->BeginStreamedRead(maxElements)))
        return std::nullopt;
    object->ReadXml(tree.Root());
    return object;
}

void TRProject::ReadParts(const TRXmlNode& object, const TRXmlNode& exportOptions,
                          const TRXmlNode& interface, const TRObjectSource& objects) {
    TRObject::ReadXml(object);
    ReadExportOptions(exportOptions);
    ReadInterfaceOptions(interface);
    ReadObjects(objects);
    UpdateTimeEnd();
}

void TRProject::ReadXml(const TRXmlNode& element) {
    const TRXmlNode objects = element.FirstChild(QLatin1String("Objects"));
    std::int32_t count = 0;
    for (TRXmlNode child = objects.FirstChild(); !child.IsNull(); child = child.NextSibling())
        ++count;
    TRXmlNode next = objects.FirstChild();
    std::int32_t read = 0;
    const TRObjectSource source{[&]() -> std::optional<std::unique_ptr<TRObject>> {
                                    if (next.IsNull())
                                        return std::nullopt;
                                    const TRXmlNode current = next;
                                    next = next.NextSibling();
                                    ++read;
                                    return ReadObject(current);
                                },
                                [&] { return count > 0 ? double(read) / count : 1.0; }};
    ReadParts(element.FirstChild(QLatin1String("Object")),
              element.FirstChild(QLatin1String("Export")),
              element.FirstChild(QLatin1String("Interface")), source);
}

// The project's own parts are small and taken whole, the first of each name, the keyframes of
// its own object one by one; the objects, which can be a hundred thousand, one at a time into
// one tree reused for each, so that no tree of the whole description is ever built. Elements
// the project does not read are passed over unbuilt, and no tree holds more elements than a
// keyframe the program writes: a hostile file costs the time to read it, not its size in
// memory.
void TRProject::ReadStream(TRXmlElementStream& stream, qint64 size, TRDescribedPlaces& places) {
    const std::size_t maxElements = MostKeyframeElements();
    const QString objectPart = QStringLiteral("Object");
    const QStringList partNames{objectPart, QStringLiteral("Export"), QStringLiteral("Interface")};
    std::map<QString, TRXmlTree> parts;
    bool atObjects = false;
    while (!atObjects && stream.NextChild()) {
        const QString name = stream.Name();
        atObjects = name == QLatin1String("Objects");
        if (!partNames.contains(name) || parts.contains(name))
            continue;
        TRTakeRules rules{.MaxElements = maxElements};
        if (name == objectPart)
            rules = BeginStreamedRead(maxElements);
        stream.Take(parts[name], rules);
    }
    if (atObjects)
        stream.Enter();
    TRXmlTree tree;
    const TRObjectSource source{
        [&]() -> std::optional<std::unique_ptr<TRObject>> {
            if (!atObjects || !stream.NextChild())
                return std::nullopt;
            const qint64 place = stream.StepPlace();
            auto object = ReadStreamedObject(stream, tree, maxElements);
            if (object && *object && place >= 0)
                if (const std::optional<TRXmlSpan> span = stream.Span(place))
                    places.emplace((*object)->UniqueID(), *span);
            return object;
        },
        [&] { return size > 0 ? std::min(1.0, double(stream.Offset()) / double(size)) : 1.0; }};
    const auto part = [&](const QString& name) { return parts[name].Root(); };
    ReadParts(part(objectPart), part(partNames[1]), part(partNames[2]), source);
}

TRRecordedTracks TRProject::RecordedTracks() const {
    const auto has = [this](const char* name) {
        return QFileInfo::exists(TempFolder + QLatin1String(name));
    };
    return {has("screen.mp4") || has("screen.tvf"), has("camera.mp4") || has("camera.tvf"),
            has("mic.m4a"), has("sound.m4a")};
}

namespace {

// Gives the tracks of a take whose load was cut short (the program killed while it renamed them,
// before a description named them) their recorder names back, so that they load as the take
// would have. Only the tracks a take's load noted that no object names are the take's: media
// taken into a project, a new one without a description as much as an open one, has names of
// the same form. With a description written at `described` (an earlier one, when the take went
// into an open project) they are also renamed after it; without one (an invalid moment) the
// folder never held a description to compare with. A record that cannot be read tells nothing:
// beside a description, every track renamed after it that no object names may then be the
// take's, and gets its recorder name back, so that it is loaded or else set aside and told of,
// never left to go with the project unseen; without a description nothing is taken back (the
// folder is no take the recovery offers). The caches computed beside a renamed sound go: they
// are made again from the track. A recorder name already taken keeps its file and leaves the
// renamed track as it is.
void TakeBackRecorderNames(const QString& folder, const QDateTime& described,
                           const QSet<QString>& named) {
    const QDir dir(folder);
    const std::optional<QSet<QString>> taken = TakenTrackNames(folder);
    const auto noted = [&](const QString& name) {
        return taken ? taken->contains(name) : described.isValid();
    };
    // Renamed only within the folder the project holds, never onto anything at the name.
    const platform::system::OpenFolder held = OpenTempFolder(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString recorded = RecorderTrackName(name);
        if (recorded.isEmpty() || named.contains(name) || !noted(name) ||
            QFileInfo::exists(dir.filePath(recorded)))
            continue;
        // A rename changes the file's status time, and nothing else does to a track.
        if (described.isValid() && QFileInfo(dir.filePath(name)).metadataChangeTime() <= described)
            continue;
        if (!held.renameEntry(QFile::encodeName(name), QFile::encodeName(recorded)))
            continue;
        for (const char* cache : {".waveform", ".loudness"})
            held.removeEntry(QFile::encodeName(QFileInfo(name).completeBaseName() + cache));
    }
}

// The files of the project's folder its objects name.
QSet<QString> NamedFiles(const TRProject& project) {
    QSet<QString> named;
    for (const auto& object : project.Objects())
        for (const QString* name :
             {&object->MediaName(), &object->CursorName(), &object->AudioName()})
            if (!name->isEmpty())
                named.insert(*name);
    return named;
}

} // namespace

QString TRProject::LoadRecordedTracks() {
    // Without a description the folder holds no project's work: only a take whose load the
    // program died in, its tracks noted before they were renamed.
    TakeBackRecorderNames(TempFolder, {}, {});
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!RecordedTracksLoader || !RecordedTracksLoader(*this, RecordedTracks(), width, height)) {
        // A record the tracks' new names cannot be noted in keeps every track from loading.
        const QString refusal = TakenTracksRecordRefusal(TempFolder);
        return QStringLiteral("Recovering error!") + (refusal.isEmpty() ? "" : "\r" + refusal);
    }
    // A recording of sound alone keeps the new project's size, as it does when it ends well.
    if (width != 0 && height != 0) {
        SetProjectSize(width, height);
        SetProjectOriginalSize(width, height);
        InterfaceOptions.DesignScale = EditorServices().DesignScale(width, height);
    }
    ShrinkTimeEnd();
    return {};
}

namespace {

// What a failed read of the description found, after a line break; empty for damaged XML.
QString StreamDamage(const TRXmlElementStream& stream) {
    if (!stream.Refusal().isEmpty())
        return "\r" + stream.Refusal();
    if (stream.TooDeep())
        return "\r" + QStringLiteral("The description is nested too deeply.");
    if (stream.TooLarge())
        return "\r" + QStringLiteral("The description holds an element larger than any Tavrin "
                                     "writes.");
    return {};
}

} // namespace

qint64 DescriptionSizeLimit() {
    constexpr qint64 floor = qint64(1) << 30;
    const auto memory = platform::system::physicalMemory();
    return std::max(floor, qint64(std::min<std::uint64_t>(memory, INT64_MAX / 2)) * 2);
}

QString TRProject::ReadDescription(TRDescribedPlaces& places, TRXmlEncoding& encoding) {
    // The folder is one a crashed run left, or a package's files: what stands at the name may
    // be anything but a description the program wrote.
    QFile file;
    QString why;
    if (!platform::system::openRegularFile(file, TempFolder + DescriptionFile,
                                           platform::system::LinkAtRead::Refused, &why))
        return NotValidProject + "\r" + QStringLiteral("The description cannot be read: ") + why;
    if (file.size() > DescriptionSizeLimit())
        return NotValidProject + "\r" +
               QStringLiteral("The description is too large to open on this computer.");
    // The file is open by its descriptor: its time is read from there, as it has no name.
    const QDateTime described = file.fileTime(QFileDevice::FileModificationTime);
    TRXmlElementStream stream(file, MaxDescriptionDepth);
    // The objects' elements, below "Project" and "Objects": the history's start reads them again.
    constexpr int ObjectDepth = 3;
    stream.NoteSpans(ObjectDepth);
    if (!stream.ReadRoot() || stream.Name() != QStringLiteral("Project"))
        return NotValidProject + StreamDamage(stream);
    try {
        ReadStream(stream, file.size(), places);
        encoding = stream.Encoding();
    } catch (const TRDamagedProject& damage) {
        return NotValidProject + "\r" + QString::fromStdString(damage.what());
    }
    // Damage is found while reading, not by a pass of its own: what was read of a damaged
    // description is refused with it.
    if (!stream.Finish())
        return NotValidProject + StreamDamage(stream);
    TakeBackRecorderNames(TempFolder, described, NamedFiles(*this));
    const TRRecordedTracks tracks = RecordedTracks();
    if (RecordedTracksLoader && tracks.Any()) {
        // The recording went into the project at its playhead, which the description keeps.
        SetTimePosition(InterfaceOptions.Timeline_PlayHead);
        std::int32_t width = 0;
        std::int32_t height = 0;
        RecordedTracksLoader(*this, tracks, width, height);
    }
    return {};
}

QString TRProject::OpenFromFile(const QString& fileName) {
    ReportProgress(0);
    const QFileInfo source(QDir::cleanPath(fileName));
    const bool recovery = source.isDir();
    InitSteps(recovery ? QStringLiteral("Recovering files...")
                       : QStringLiteral("Extracting files..."),
              QStringLiteral("Loading objects..."), QString());
    StartStep(1);
    QString result;
    TRDescribedPlaces places;
    TRXmlEncoding encoding;
    if (recovery) {
        const QString folder = WithSlash(source.absoluteFilePath());
        // Nothing of a folder that is not what a run leaves, or not the folder the recovery
        // search judged, is opened: it is given up whole.
        if (QString why; !AdoptRecoveryFolder(folder, why))
            return QStringLiteral("Recovering error!") + (why.isEmpty() ? QString() : "\r" + why);
        if (!TempFolder.isEmpty() && TempFolder != folder)
            DeleteTempFolder(TempFolder);
        TempFolder = folder;
    } else if (result = EnsureTempFolder(); result.isEmpty()) {
        TPackFiles package;
        if (!package.Extract(fileName, TempFolder) && !package.Canceled())
            result = package.LastError();
    }
    EndStep(1);
    if (result.isEmpty() && !Canceled()) {
        StartStep(2);
        Path = WithSlash(source.absolutePath());
        FileName = source.fileName();
        result = QFileInfo::exists(TempFolder + DescriptionFile) ? ReadDescription(places, encoding)
                                                                 : LoadRecordedTracks();
    }
    if (!Canceled()) {
        ReportProgress(100);
        EndStep(2);
        // Objects the recorded tracks in the folder added are in no description: the history
        // takes their start as they are now.
        if (result.isEmpty())
            FHistory.InitFromDescription(TempFolder + DescriptionFile, places, encoding);
        SetModified(false);
        if (recovery) {
            FObjectName += QStringLiteral("_r");
            SetModified(true);
        }
    }
    // A folder whose name led elsewhere during the load may have been read in part from
    // another folder: the load is refused.
    if (recovery && result.isEmpty() && !Canceled())
        if (const QString taken = TempFolderTakenAway(TempFolder); !taken.isEmpty())
            result = QStringLiteral("Recovering error!") + "\r" + taken;
    // The project's folder is removed with the project: a recovery that did not load must not
    // take the crashed run's files with it.
    if (recovery && (!result.isEmpty() || Canceled())) {
        FFailedRecovery = OpenTempFolder(TempFolder);
        ReleaseTempFolder(TempFolder);
        TempFolder = NewProjectTempFolder(&FTempFolderError);
    }
    return result;
}
