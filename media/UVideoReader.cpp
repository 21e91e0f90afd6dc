/*
 * Maps a file's extension to a factory and puts one facade in front of whichever reader that
 * factory makes. The facade's constructor looks up the factory in a shared, locked registry, opens
 * the file and keeps the error text. Later calls pass through IsValid, or Fits for a target,
 * before they reach the reader, so an unusable file yields empty results instead of an access to a
 * missing reader. The base class supplies neutral answers for whatever a reader does not override.
 * An adapter gives the program's own format the same interface.
 */
#include "media/UVideoReader.h"

#include "media/UVideoReaderAVI.h"
#include "media/UVideoReaderGIF.h"
#include "media/UVideoReaderMP4.h"
#include "media/UVideoReaderNP.h"
#include "media/UVideoReaderTVC.h"
#include "media/UVideoReaderWEBP.h"
#include "media/UVideoReaderWMV.h"

#include <QFileInfo>
#include <QHash>
#include <mutex>

namespace {

// The program's own screen-video files behind the common reader interface.
class ScreenVideoReader : public TVideoReader {
public:
    // The description fields are copied only after a successful open; otherwise they keep their
    // defaults and FErrorText carries the inner reader's reason.
    void OpenFile(const QString& fileName, int64_t fileOffset, uint32_t) override {
        FIsValid = reader_.OpenFile(fileName, fileOffset);
        FErrorText = FIsValid ? QString() : reader_.LastError();
        if (!FIsValid)
            return;
        FWidth = reader_.Width();
        FHeight = reader_.Height();
        FFramePS = reader_.FramePS();
        // The format's rate is a whole number, so the exact rate is that number over 1: 25 becomes
        // 25/1.
        FFrameRate = platform::media::Rational{FFramePS, 1};
        FNrFrames = reader_.NrFrames();
        FDurationMs = reader_.DurationMs();
        FUnfinished = reader_.Recovered();
    }
    void GetFrame(uint32_t, int timeMs, uint8_t* dst) override {
        if (FIsValid)
            reader_.GetFrame(timeMs, dst);
    }
    int GetBeginTime(int index) const override { return reader_.GetBeginTime(index); }

private:
    TVideoReaderTVC reader_;
};

template <typename Reader> TVideoReaderFactory factoryOf() {
    return [] { return std::make_unique<Reader>(); };
}

struct ReaderRegistry {
    std::mutex lock;
    QHash<QString, TVideoReaderFactory> factories;

    // No lock is taken here: the object is built as a local static, and the language makes other
    // threads wait until its construction is complete.
    ReaderRegistry() {
        add({".mp4", ".mov", ".m4v"}, factoryOf<TVideoReaderMP4>());
        add({".avi"}, factoryOf<TVideoReaderAVI>());
        add({".wmv", ".wm", ".asf"}, factoryOf<TVideoReaderWMV>());
        add({".mkv", ".webm"}, factoryOf<TVideoReaderNP>());
        add({".gif"}, factoryOf<TVideoReaderGIF>());
        add({".webp"}, factoryOf<TVideoReaderWEBP>());
        add({".tvf"}, factoryOf<ScreenVideoReader>());
    }

    // Takes no lock itself, so a caller on the finished registry must hold it, as RegisterReader
    // does. Keys are stored in lower case, and a repeated extension replaces the earlier factory.
    void add(const QStringList& extensions, const TVideoReaderFactory& factory) {
        for (const QString& extension : extensions)
            factories.insert(extension.toLower(), factory);
    }

    // Expects the extension in lower case, as ExtensionOf gives it. The factory is returned as a
    // copy, so it runs after the lock is released; an unknown extension gives an empty function,
    // which OpenReader tests for.
    TVideoReaderFactory find(const QString& extension) {
        std::lock_guard guard(lock);
        return factories.value(extension);
    }
};

// Built on first use, so a registration made during another file's static initialisation already
// finds the built-in readers in place and can replace them.
ReaderRegistry& registry() {
    static ReaderRegistry instance;
    return instance;
}

} // namespace

void TVideoReader::GetFrame(uint32_t, int, uint8_t*) {}

void TVideoReader::GetFrame(int, const TFrameTarget&) {}

// The work limit is ignored here: the picture is fetched in one go, and true tells the caller not
// to ask again.
bool TVideoReader::GetFrameWithin(int timeMs, const TFrameTarget& target, int64_t) {
    GetFrame(timeMs, target);
    return true;
}

QImage TVideoReader::SharedFrame(int) {
    return {};
}

int TVideoReader::GetBeginTime(int) const {
    return 0;
}

platform::media::Sample TVideoReader::DecodedFrame(int) {
    return {};
}

TVideoReaderEx::TVideoReaderEx(const QString& fileName) : FFileName(fileName) {
    OpenReader();
}

TVideoReaderEx::~TVideoReaderEx() = default;

void TVideoReaderEx::RegisterReader(const QStringList& extensions, TVideoReaderFactory factory) {
    ReaderRegistry& instance = registry();
    std::lock_guard guard(instance.lock);
    instance.add(extensions, factory);
}

// Directories are stripped first, so a dot in a folder name does not count. "Clip.Part2.MP4" gives
// ".mp4", and a name ending in a dot gives just ".".
QString TVideoReaderEx::ExtensionOf(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

void TVideoReaderEx::OpenReader() {
    if (!QFileInfo::exists(FFileName)) {
        FErrorText = QStringLiteral("The file does not exist");
        return;
    }
    const TVideoReaderFactory factory = registry().find(ExtensionOf(FFileName));
    if (!factory) {
        FErrorText = QStringLiteral("No reader for files of this kind");
        return;
    }
    FVideoReader = factory();
    // The reader is kept even when its open fails, so Reader() can return an object while
    // IsValid() is false.
    FVideoReader->OpenFile(FFileName, 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
    FErrorText = FVideoReader->FErrorText;
    // Covers a reader that reports no error but whose values fail IsValid, such as a duration of
    // 0.
    if (FErrorText.isEmpty() && !IsValid())
        FErrorText = QStringLiteral("The file holds no usable picture");
}

// Evaluated anew on every call from the reader's public fields. The side limit is exclusive: 19999
// passes, 20000 does not.
bool TVideoReaderEx::IsValid() const {
    const TVideoReader* reader = FVideoReader.get();
    return reader && reader->FIsValid && reader->FWidth > 0 && reader->FWidth < MaxPictureSide &&
           reader->FHeight > 0 && reader->FHeight < MaxPictureSide && reader->FDurationMs > 0;
}

int TVideoReaderEx::GetWidth() const {
    return IsValid() ? FVideoReader->FWidth : 0;
}

int TVideoReaderEx::GetHeight() const {
    return IsValid() ? FVideoReader->FHeight : 0;
}

int TVideoReaderEx::GetDurationMs() const {
    return IsValid() ? FVideoReader->FDurationMs : 0;
}

platform::media::Rational TVideoReaderEx::GetFrameRate() const {
    return IsValid() ? FVideoReader->FFrameRate : platform::media::Rational{};
}

bool TVideoReaderEx::IsUnfinished() const {
    return IsValid() && FVideoReader->FUnfinished;
}

QString TVideoReaderEx::ErrorText() const {
    return FErrorText;
}

// The buffer's size cannot be checked here; it must hold GetWidth() × 4 × GetHeight() bytes.
void TVideoReaderEx::GetFrame(int timeMs, uint8_t* dst) {
    if (IsValid() && dst)
        FVideoReader->GetFrame(MF_SOURCE_READER_FIRST_VIDEO_STREAM, timeMs, dst);
}

QImage TVideoReaderEx::SharedFrame(int timeMs) {
    return IsValid() ? FVideoReader->SharedFrame(timeMs) : QImage();
}

platform::media::Sample TVideoReaderEx::DecodedFrame(int timeMs) {
    return IsValid() ? FVideoReader->DecodedFrame(timeMs) : platform::media::Sample();
}

void TVideoReaderEx::DecodeAhead() {
    if (IsValid())
        FVideoReader->DecodeAhead();
}

void TVideoReaderEx::StopDecodeAhead() {
    if (IsValid())
        FVideoReader->StopDecodeAhead();
}

// A target may be larger than the picture, but not smaller. For a picture 100 pixels wide, Pitch
// must be at least 400 bytes, which also rules out negative pitches.
bool TVideoReaderEx::Fits(const TFrameTarget& target) const {
    return IsValid() && target.Bits && target.Width >= FVideoReader->FWidth &&
           target.Height >= FVideoReader->FHeight && target.Pitch >= FVideoReader->FWidth * 4;
}

void TVideoReaderEx::GetFrame(int timeMs, const TFrameTarget& target) {
    if (Fits(target))
        FVideoReader->GetFrame(timeMs, target);
}

// An unsuitable target gives true without calling the reader, so a caller that repeats until true
// does not loop forever on a picture that cannot come.
bool TVideoReaderEx::GetFrameWithin(int timeMs, const TFrameTarget& target, int64_t work) {
    return !Fits(target) || FVideoReader->GetFrameWithin(timeMs, target, work);
}
