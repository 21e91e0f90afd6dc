/*
 * Shows where an exported file was left and how large it is, and offers to view it, open its
 * folder or upload it. Prepare builds the text, chooses the visible buttons and stores the file
 * name that the click handlers work on, so it has to come before any click; Execute calls it and
 * then runs the window modally. A web page is treated as a pair: the page itself and the .mp4 of
 * the same base name beside it, which is the one uploaded.
 */
#include "export/ui/URExportSummary.h"

#include "core/URDriveUpload.h"
#include "core/URFormHooks.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URMessageBox.h"
#include "core/ui/URStyle.h"
#include "export/ui/URCloudFormKit.h"
#include "platform/system/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

TRExportSummary* ExportSummary = nullptr;

namespace {

bool IsPage(const QString& fileName) {
    // The suffix is what follows the last dot, compared without case, so "Clip.HTML" is a page and
    // "clip.html.mp4" is not.
    return QFileInfo(fileName).suffix().compare(QStringLiteral("html"), Qt::CaseInsensitive) == 0;
}

QString VideoOfPage(const QString& fileName) {
    const QFileInfo info(fileName);
    // completeBaseName drops only the last suffix: "out/my.clip.html" gives "out/my.clip.mp4".
    return info.path() + '/' + info.completeBaseName() + QStringLiteral(".mp4");
}

QString SizeText(const QString& fileName) {
    return QStringLiteral(" ( Size: ") + FormatFileSize(FileSizeOf(fileName)) +
           QStringLiteral(" )");
}

QString SizeLine(const QString& fileName) {
    return QFileInfo(fileName).fileName() + SizeText(fileName) + QStringLiteral("\r");
}

// `text` as one line of `label` followed by `tail`: too long for the label, it loses its middle,
// so that its beginning, its end and the tail stay in view.
QString ShownLine(const QString& text, const QString& tail, const QLabel& label) {
    const QFontMetrics metrics(label.font());
    // The tail is never shortened, so its width is taken off first: in a label 400 pixels wide, a
    // 90-pixel tail leaves 310 for the text.
    const int room = label.contentsRect().width() - metrics.horizontalAdvance(tail);
    return metrics.elidedText(text, Qt::ElideMiddle, room) + tail + QStringLiteral("\r");
}

QString ShownSizeLine(const QString& fileName, const QLabel& label) {
    return ShownLine(QFileInfo(fileName).fileName(), SizeText(fileName), label);
}

QString Heading(const QString& folderLine, bool page) {
    // `folderLine` brings its own line end, so the one added here leaves a blank line before
    // "File:" or "Files:".
    return QStringLiteral("Folder: \r") + folderLine + QStringLiteral("\r") +
           (page ? QStringLiteral("Files:") : QStringLiteral("File:")) + QStringLiteral("\r");
}

bool ExistingFile(const QString& fileName) {
    // A folder of that name does not count as a file.
    return !fileName.isEmpty() && QFileInfo(fileName).isFile();
}

} // namespace

TRExportSummary::TRExportSummary(QWidget* parent)
    : QDialog(parent), lbtext(new QLabel(this)),
      btnView(CloudButton(QStringLiteral("View"), QStringLiteral("btnView"), this)),
      btnOpen(CloudButton(QStringLiteral("Open Folder"), QStringLiteral("btnOpen"), this)),
      btnUpload(CloudButton(QStringLiteral("Upload"), QStringLiteral("btnUpload"), this)),
      btnClose(CloudButton(QStringLiteral("Close"), QStringLiteral("btnClose"), this)) {
    setObjectName("TRExportSummary");
    setWindowTitle(QStringLiteral("Tavrin"));
    setStyleSheet(CloudFormStyleSheet());
    setFixedSize(Scaled(500, this), Scaled(170, this));
    // Only the first window registers itself; a later one leaves the shared pointer alone, and the
    // destructor clears it only for the window that set it.
    if (!ExportSummary)
        ExportSummary = this;

    auto* icon = new TRGlyphImage(GlyphCheck, this);
    icon->setObjectName("icon");
    icon->SetGlyphColor(QColor(0x00, 0xA1, 0xA1));
    icon->setFixedSize(Scaled(48, this), Scaled(48, this));
    lbtext->setObjectName("lbtext");
    lbtext->setFixedSize(Scaled(400, this), Scaled(100, this));
    lbtext->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbtext->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnUpload->setToolTip(QStringLiteral("Upload to Google Drive"));
    btnClose->setDefault(true);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(Scaled(16, this), Scaled(12, this), Scaled(16, this), 0);
    top->setSpacing(Scaled(16, this));
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(lbtext, 1, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top, 1);
    layout->addWidget(CloudBottomBar(this, {btnView, btnOpen, btnUpload}, {btnClose}));

    connect(btnView, &QPushButton::clicked, this, &TRExportSummary::ViewClick);
    connect(btnOpen, &QPushButton::clicked, this, &TRExportSummary::OpenClick);
    connect(btnUpload, &QPushButton::clicked, this, &TRExportSummary::UploadClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TRExportSummary::~TRExportSummary() {
    if (ExportSummary == this)
        ExportSummary = nullptr;
}

void TRExportSummary::Prepare(const QString& fileName) {
    const QFileInfo info(fileName);
    const bool page = IsPage(fileName);
    const QString folder = info.path() + '/';
    // FText holds the full names and is built with the same line ends as `shown`, so the two are
    // equal unless a name was shortened. That comparison decides whether the label gets a tooltip;
    // a change to the layout of one must be made in the other.
    FText = Heading(folder + QStringLiteral("\r"), page) + SizeLine(fileName);
    // Applies the style sheet to the label now, so that ShownLine measures with the font that will
    // be drawn.
    lbtext->ensurePolished();
    QString shown =
        Heading(ShownLine(folder, {}, *lbtext), page) + ShownSizeLine(fileName, *lbtext);
    if (page) {
        FText += SizeLine(VideoOfPage(fileName));
        shown += ShownSizeLine(VideoOfPage(fileName), *lbtext);
    }
    lbtext->setText(WithLineBreaks(shown));
    // The whole names, where the label had to shorten them.
    lbtext->setToolTip(shown == FText ? QString() : WithLineBreaks(FText));
    FFileName = fileName;
    // Without the file there is nothing to view and no folder to show it in, so both buttons are
    // hidden. This is set on every call because the window can be reused for another file.
    const bool exists = ExistingFile(fileName);
    btnView->setVisible(exists);
    btnOpen->setVisible(exists);
    // The cloud drive's wizard comes with the cloud forms; without it there is no upload.
    btnUpload->setVisible(InstalledDriveUploader() != nullptr);
    // For "clip.mp4" the recorded step is "ExportSummary_.mp4"; a name without a suffix leaves
    // "ExportSummary_".
    SaveLastStep(SettingsRecord, CurrentProject(),
                 QStringLiteral("ExportSummary_") +
                     (info.suffix().isEmpty() ? QString() : '.' + info.suffix()));
}

int TRExportSummary::Execute(const QString& fileName) {
    Prepare(fileName);
    CenterOnMainForm(this);
    raise();
    activateWindow();
    exec();
    return Tag;
}

QString TRExportSummary::UploadFile() const {
    // For "clip.html" this is "clip.mp4", whether or not that video exists; UploadClick checks.
    return IsPage(FFileName) ? VideoOfPage(FFileName) : FFileName;
}

// Only an existing local file is opened or shown, never an address or a missing name.
void TRExportSummary::ViewClick() {
    // The file is tested first, so a missing one ends here without a message and is never passed
    // to a program. The question below appears only when the file exists but could not be opened.
    if (!ExistingFile(FFileName) || platform::system::openFileWithProgram(FFileName))
        return;
    TRMessageBox box(this);
    if (box.Execute(QDir::toNativeSeparators(FFileName) +
                        QStringLiteral(" could not be opened: no program opens it.\r"
                                       "Do you want to open its folder?"),
                    TRMessageBox::MB_YESNO, TRMessageBox::MB_ICONWARNING) == TRMessageBox::IDYES)
        OpenClick();
}

void TRExportSummary::OpenClick() {
    // Tested again because ViewClick also comes here, and the file may have gone while its
    // question was open.
    if (!ExistingFile(FFileName) || platform::system::showInFolder(FFileName))
        return;
    TRMessageBox box(this);
    box.Execute(QDir::toNativeSeparators(QFileInfo(FFileName).absolutePath()) +
                    QStringLiteral(" could not be shown: no program shows folders."),
                TRMessageBox::MB_OK, TRMessageBox::MB_ICONWARNING);
}

void TRExportSummary::UploadClick() {
    const QString file = UploadFile();
    const TRDriveUploader upload = InstalledDriveUploader();
    // Prepare shows the upload button whenever an uploader is installed, without looking at the
    // file, so a missing file is caught here.
    if (!upload || !ExistingFile(file))
        return;
    // Qt does not support exceptions leaving a slot, so a failed upload has to end inside this
    // handler.
    try {
        upload(file);
    } catch (const std::exception&) {
        // The upload reports its own failures; nothing more to do here.
    }
}
