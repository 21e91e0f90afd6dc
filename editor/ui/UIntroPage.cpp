/*
 * Builds the start page: four large command buttons, a grid of recent projects and three folder
 * lists that share one bar of item buttons. User actions either leave as signals for the owner to
 * carry out or go to replaceable functions that open paths. Page changes run from a button through
 * the stacked widget to ChangePage, which sets up the shared bar and stores the page in the
 * settings. Tiles read their thumbnails on a thread pool through a cache guarded by a mutex, and
 * the results return to the UI thread through a future watcher.
 */
#include "editor/ui/UIntroPage.h"

#include "core/UPackFiles.h"
#include "core/URDriveUpload.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "core/ui/URDimmer.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URNameTypedIcons.h"
#include "core/ui/URStyle.h"
#include "platform/imaging/JpegDecoder.h"
#include "platform/system/Shell.h"

#include <QButtonGroup>
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDevice>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QSize>
#include <QStackedWidget>
#include <QThreadPool>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace {

// The disabled colour is what a large button shows until connectNotify finds a receiver for its
// command.
const char* const LargeButtonSheet =
    "QPushButton { background: #2B333E; color: #ECEAE8; border: 1px solid #3E4A5A;"
    " border-radius: 6px; text-align: left; padding: 10px 16px; font-size: 11pt; }"
    "QPushButton:hover { border-color: #00A1A1; background: #303a46; }"
    "QPushButton:pressed { background: #00A1A1; }"
    "QPushButton:disabled { color: #7D848C; }";
// The unchecked button already has a transparent bottom border of 2px, so its caption does not
// jump when checking turns that border coloured.
const char* const PageButtonSheet =
    "QToolButton { background: transparent; color: #ECEAE8; border: none;"
    " border-bottom: 2px solid transparent; padding: 6px 14px; }"
    "QToolButton:hover { color: #FFFFFF; }"
    "QToolButton:checked { color: #00A1A1; border-bottom: 2px solid #00A1A1; }";
// The transparent 1px border keeps the glyph still on hover. A popupMode of 1 is MenuButtonPopup,
// which here only the upload button gets; its 13px of extra padding matches the width of the arrow
// part, so glyph and arrow do not overlap.
const char* const ItemButtonSheet =
    "QToolButton { background: transparent; border: 1px solid transparent; border-radius: 3px;"
    " color: #ECEAE8; padding: 3px; }"
    "QToolButton:hover { border-color: #00A1A1; }"
    "QToolButton::menu-indicator { image: none; }"
    // The upload button's arrow part: on the page, as the glyphs are.
    "QToolButton[popupMode=\"1\"] { padding-right: 13px; }"
    "QToolButton::menu-button { background: transparent; border: none; width: 13px; }";
const char* const ListSheet =
    "QTreeView { background: #181D24; color: #ECEAE8; border: 1px solid #3E4A5A;"
    " border-radius: 4px; selection-background-color: #00A1A1; outline: none; }"
    "QTreeView::item { padding: 3px 2px; }"
    "QHeaderView::section { background: #2B333E; color: #B8BEC5; border: none;"
    " border-right: 1px solid #3E4A5A; padding: 4px 6px; }";

// What each folder page lists, "|"-separated as the settings and menus write masks.
QStringList Masks(TRIntroPage::TRPage page) {
    // The position in this array is the TRPage value. The empty second entry stands for the
    // projects page, which lists no folder; without it the videos and images pages would take the
    // wrong masks.
    static const char* const masks[] = {"*.mp4|*.m4a|*.gif|*.webp", "",
                                        "*.mp4|*.m4a|*.wmv|*.gif|*.mp3|*.wav|*.webp",
                                        "*.bmp|*.png|*.gif|*.jpg|*.tif|*.heif|*.webp"};
    return QString(masks[page]).split('|');
}

// A reference to the settings' own list, so PopulateMenuList sees folders added since the page was
// built.
TRStringList11& FolderList(TRIntroPage::TRPage page) {
    if (page == TRIntroPage::pageVideos)
        return SettingsRecord.VideosFolders;
    if (page == TRIntroPage::pageImages)
        return SettingsRecord.ImagesFolders;
    return SettingsRecord.RecordingsFolders;
}

// The project's name: the file name without ".qmb".
QString ProjectName(const QString& path) {
    // Four characters are cut without looking at them: "Trip.qmb" gives "Trip". The file name must
    // therefore have at least four characters.
    return QFileInfo(path).fileName().chopped(4);
}

// The package holds the project's end, its last millisecond: a project of ten seconds ends at
// 9999 and lasts 10000 ms, which is what the tile shows in whole seconds.
QString DurationText(std::int32_t timeEnd) {
    if (timeEnd == 0)
        return {};
    // One more than the largest 32-bit value would overflow, so that value is passed on unchanged.
    // An end of 59999 becomes 60000, a full minute rather than one millisecond short of it.
    return FormatTimeHMS(timeEnd < std::numeric_limits<std::int32_t>::max() ? timeEnd + 1
                                                                            : timeEnd);
}

// There is no lock on the reader. LoadThumbnail copies it on the calling thread before a pool
// thread starts, so it may be replaced only from that same thread.
TRRecentTile::TRThumbnailReader& ThumbnailReader() {
    static TRRecentTile::TRThumbnailReader reader = ReadPackageThumbnail;
    return reader;
}

QToolButton* GlyphButton(int glyph, const QString& hint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(GlyphIcon(glyph, QColor(TRStyleColors::Text)));
    button->setIconSize(QSize(Scaled(20, parent), Scaled(20, parent)));
    button->setToolTip(hint);
    button->setStyleSheet(ItemButtonSheet);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// ---- one recent tile ----

// What a tile shows of its package: the thumbnail and the project's end (0: none shown).
struct TRTileThumbnail {
    // An image and not a pixmap, because it is made on a reading thread and pixmaps belong to the
    // UI thread; ShowThumbnail converts it there.
    QImage Picture;
    std::int32_t TimeEnd = 0;
};

namespace {

// The longest side of a thumbnail that is decoded: the program writes none larger than
// 240 x 135 pixels, and a tile shows it at about that size.
constexpr int MaxThumbnailSide = 2048;

// What a package's file looked like when its thumbnail was read: a package saved again, or
// another file put at its name, differs in one of them.
struct TRPackageStamp {
    // A size of -1 means there was no file, which ReadThumbnail tests before it keeps an entry.
    qint64 Size = -1;
    QDateTime Modified;
    // Catches a file of equal length whose modification time was set back to the old value: that
    // alone changes the metadata time.
    QDateTime Changed;
    bool operator==(const TRPackageStamp&) const = default;
};

// Missing files all get the same default stamp and so compare equal. As ReadThumbnail never keeps
// an entry under that stamp, Find cannot match one for a package that is gone.
TRPackageStamp StampOf(const QString& package) {
    const QFileInfo info(package);
    if (!info.exists())
        return {};
    return {info.size(), info.lastModified(), info.fileTime(QFileDevice::FileMetadataChangeTime)};
}

// The thumbnails read last, by package: an update of the recent list reads again only the
// packages that changed since. Shared by the tiles' reading threads.
class TRThumbnailCache {
public:
    // Returns a copy, so the caller's result stays valid when another thread replaces the entry or
    // empties the cache. The copy is cheap, as an image shares its pixels. A different shown size
    // counts as a miss: a tile on a screen with another pixel ratio needs its picture decoded
    // anew.
    std::optional<TRTileThumbnail> Find(const QString& package, const TRPackageStamp& stamp,
                                        QSize shown) {
        const QMutexLocker lock(&FMutex);
        const auto found = FEntries.find(package);
        if (found == FEntries.end() || found->second.Stamp != stamp || found->second.Shown != shown)
            return std::nullopt;
        return found->second.Read;
    }
    // Entries carry no age, so a full cache is emptied as a whole; the price is reading the listed
    // packages once more. Keeping a package that is already there replaces its entry and empties
    // nothing.
    void Keep(const QString& package, const TRPackageStamp& stamp, QSize shown,
              const TRTileThumbnail& read) {
        const QMutexLocker lock(&FMutex);
        // The recent list names ten packages: a full cache holds packages no longer listed.
        if (FEntries.size() >= MaxEntries && !FEntries.contains(package))
            FEntries.clear();
        FEntries[package] = {stamp, shown, read};
    }
    void Clear() {
        const QMutexLocker lock(&FMutex);
        FEntries.clear();
    }

private:
    struct TEntry {
        TRPackageStamp Stamp;
        QSize Shown;
        TRTileThumbnail Read;
    };
    // Room for several generations of the recent list: with ten tiles, 40 packages.
    static constexpr std::size_t MaxEntries = 4 * TRIntroPage::TileCount;
    // Guards FEntries. It is held for the lookup or the change, not while a package is read, so
    // one slow file does not hold up the other tiles.
    QMutex FMutex;
    std::map<QString, TEntry> FEntries;
};

TRThumbnailCache& ThumbnailCache() {
    static TRThumbnailCache cache;
    return cache;
}

// Runs away from the UI thread: reads the thumbnail's bytes, bounded, and decodes them, all in
// memory; a package unchanged since it was read last is not read again.
TRTileThumbnail ReadThumbnail(const TRRecentTile::TRThumbnailReader& reader, const QString& package,
                              QSize shown) {
    // The stamp is taken before the read. Taken only afterwards, a package saved during the read
    // would have its old picture kept under the new stamp and shown until the next save.
    const TRPackageStamp stamp = StampOf(package);
    if (auto kept = ThumbnailCache().Find(package, stamp, shown))
        return *kept;
    TRTileThumbnail read;
    std::int32_t timeEnd = 0;
    QByteArray picture;
    // A failed read is not kept, so the next update of the tile tries the package again.
    if (!reader(package, picture, timeEnd))
        return read;
    // The time counts even without a picture: the tile then draws its placeholder glyph with the
    // duration over it, and that result is kept too.
    read.TimeEnd = timeEnd;
    if (!picture.isEmpty())
        read.Picture = TRRecentTile::DecodeThumbnail(picture, shown);
    // A package that changed while it was read is read again next time.
    if (stamp.Size >= 0 && StampOf(package) == stamp)
        ThumbnailCache().Keep(package, stamp, shown, read);
    return read;
}

} // namespace

// Uses nothing of a tile, so the reading threads can call it.
QImage TRRecentTile::DecodeThumbnail(const QByteArray& bytes, QSize shown) {
    return platform::imaging::decodeJpeg(bytes, {MaxThumbnailSide, shown});
}

TRRecentTile::TRRecentTile(QWidget* parent)
    : QWidget(parent), FImage(new QWidget(this)), FButton(new QPushButton(this)) {
    FImage->setFixedSize(Scaled(192, this), Scaled(108, this));
    // The picture is a plain widget without a class of its own: the tile's eventFilter paints it
    // and passes its clicks to the name button.
    FImage->installEventFilter(this);
    FImage->setCursor(Qt::PointingHandCursor);
    FButton->setFlat(true);
    FButton->setCursor(Qt::PointingHandCursor);
    FButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Scaled(8, this), Scaled(8, this), Scaled(8, this), Scaled(8, this));
    layout->setSpacing(Scaled(10, this));
    layout->addWidget(FImage);
    layout->addWidget(FButton, 1);
    // A subclass of QWidget paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The selector names the class, so the border and background stay on the tile and are not
    // inherited by the picture and the button inside it.
    setStyleSheet("TRRecentTile { background: #2B333E; border: 1px solid #3E4A5A;"
                  " border-radius: 6px; }");
    // FMissing is read at the click, not at the connection, so this one connection serves
    // whichever package the tile holds by then. The tag tells the page which recent slot is meant.
    connect(FButton, &QPushButton::clicked, this, [this] {
        if (FMissing)
            Q_EMIT RemoveClicked(FTag);
        else
            Q_EMIT OpenClicked(FTag);
    });
}

// Can be called again at any time to show another package. What belonged to the former one is
// cleared before the early return, so a tile given an empty path hides and keeps nothing of it.
void TRRecentTile::Load(const QString& path, int tag) {
    FTag = tag;
    FThumbnail = QPixmap();
    FDuration.clear();
    // A read of the package shown before is no longer this tile's.
    if (FReading) {
        // The watcher is let go but the read itself runs on in its pool thread. Its result no
        // longer reaches the tile, though it may still go into the cache.
        FReading->disconnect(this);
        FReading->deleteLater();
        FReading = nullptr;
    }
    FButton->setToolTip(path);
    // A folder at the path counts as missing too. An empty path does not: that is an unused slot,
    // and the tile is hidden instead.
    FMissing = !path.isEmpty() && !QFileInfo(path).isFile();
    setVisible(!path.isEmpty());
    if (path.isEmpty())
        return;
    QFont font = StyleFont(10, true);
    font.setUnderline(!FMissing);
    FButton->setFont(font);
    const QString color = FMissing ? "#E8A33D" : "#ECEAE8";
    FButton->setStyleSheet(QString("QPushButton { text-align: left; border: none; background:"
                                   " transparent; color: %1; }"
                                   "QPushButton:hover { color: #00A1A1; }")
                               .arg(color));
    if (FMissing) {
        FButton->setText(QFileInfo(path).completeBaseName() + "\nThe project was not found!\n" +
                         "Click to remove it from this panel.");
    } else {
        FButton->setText(ProjectName(path));
        LoadThumbnail(path);
    }
    // Shows the placeholder glyph at once; a thumbnail replaces it when its read ends.
    FImage->update();
}

QThreadPool& TRRecentTile::Readers() {
    // Never destroyed: the end of the program does not wait on a read that hangs.
    static QThreadPool* const readers = [] {
        auto* pool = new QThreadPool;
        // One thread for each tile, so a package on a slow drive does not make the others wait in
        // the queue.
        pool->setMaxThreadCount(TRIntroPage::TileCount);
        return pool;
    }();
    return *readers;
}

// An empty reader brings back ReadPackageThumbnail.
void TRRecentTile::SetThumbnailReader(TRThumbnailReader reader) {
    ThumbnailReader() = reader ? std::move(reader) : TRThumbnailReader(ReadPackageThumbnail);
    // What the reader before read is not this one's.
    ThumbnailCache().Clear();
}

void TRRecentTile::LoadThumbnail(const QString& path) {
    FReading = new QFutureWatcher<TRTileThumbnail>(this);
    // Connected before setFuture, so that a read which ends at once is not missed. The comparison
    // with FReading ignores a watcher that Load has since replaced.
    connect(FReading, &QFutureWatcherBase::finished, this, [this, reading = FReading] {
        if (reading == FReading) {
            FReading = nullptr;
            ShowThumbnail(reading->result());
        }
        // The watcher is still sending its signal here, so it is deleted later from the event loop
        // and not on the spot.
        reading->deleteLater();
    });
    // Decoded at the size the tile shows, in the screen's pixels.
    const QSize shown = FImage->size() * FImage->devicePixelRatio();
    // The reader, path and size are copied into the call, so the thread needs nothing of the tile,
    // which may be reloaded or destroyed meanwhile.
    FReading->setFuture(
        QtConcurrent::run(&Readers(), ReadThumbnail, ThumbnailReader(), path, shown));
}

// Runs on the UI thread, where pixmaps may be made. A null image gives a null pixmap and a time of
// 0 an empty text; PaintImage takes these as signs to draw the glyph and to leave out the
// duration.
void TRRecentTile::ShowThumbnail(const TRTileThumbnail& read) {
    FDuration = DurationText(read.TimeEnd);
    FThumbnail = QPixmap::fromImage(read.Picture);
    FImage->update();
}

bool TRRecentTile::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FImage)
        return QWidget::eventFilter(watched, event);
    // Returning true ends the paint event here, so the widget's own painting does not follow. A
    // painter may be opened on the widget because its paint event is in progress.
    if (event->type() == QEvent::Paint) {
        PaintImage(FImage);
        return true;
    }
    // The picture is the tile's largest target: a click on it does what the name's button does.
    if (event->type() == QEvent::MouseButtonRelease) {
        // A release outside the picture does nothing, so a press can still be taken back by
        // dragging away. Going through click() leaves the choice between opening and removing to
        // the button's one handler.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            FImage->rect().contains(mouse->position().toPoint()))
            FButton->click();
    }
    return QWidget::eventFilter(watched, event);
}

void TRRecentTile::PaintImage(QWidget* image) {
    QPainter painter(image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect r = image->rect();
    painter.fillRect(r, QColor(TRStyleColors::Base));
    if (FThumbnail.isNull()) {
        // The glyph is a square of half the height, centred: 54 pixels in a picture 108 high.
        const int side = r.height() / 2;
        DrawGlyph(painter, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                  FMissing ? GlyphHidden : GlyphKindVideo, QColor(0x3E4A5A));
    } else {
        // Keeps the proportions and centres the rest: a square thumbnail in 192 x 108 becomes 108
        // x 108 with 42 pixels of background on either side.
        const QPixmap scaled =
            FThumbnail.scaled(r.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap((r.width() - scaled.width()) / 2, (r.height() - scaled.height()) / 2,
                           scaled);
    }
    if (FDuration.isEmpty())
        return;
    painter.setFont(StyleFont(8, true));
    // boundingRect is measured from the start of the baseline, so moving it places the text
    // directly. With a text 40 wide, the baseline starts 48 left of the right edge and 6 above the
    // bottom; the text ends 8 from the edge, and the padding of 5 leaves about 3 pixels beside the
    // box.
    const QRect text =
        painter.fontMetrics()
            .boundingRect(FDuration)
            .adjusted(-5, -2, 5, 2)
            .translated(r.bottomRight() -
                        QPoint(painter.fontMetrics().horizontalAdvance(FDuration) + 8, 6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(text, 3, 3);
    painter.setPen(QColor(TRStyleColors::Text));
    painter.drawText(text, Qt::AlignCenter, FDuration);
}

// ---- the page ----

TRIntroPage::TRIntroPage(QWidget* parent)
    : QWidget(parent), FPageGroup(new QButtonGroup(this)), pageIntroViewer(new QStackedWidget),
      pmUpload(new QMenu(this)), lbnewversion(new QLabel(this)),
      FOpener(platform::system::openPath) {
    setObjectName("panelIntro");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(TRStyleColors::Window));
    setPalette(palette);
    auto* right = new QVBoxLayout;
    right->setSpacing(Scaled(8, this));
    auto* bar = new QHBoxLayout;
    bar->addWidget(CreatePageBar());
    bar->addStretch(1);
    bar->addWidget(CreateItemBar());
    right->addLayout(bar);
    // The pages must be added in the order of TRPage, because ChangePage and ActivePage turn the
    // stack's index straight into a page.
    pageIntroViewer->addWidget(CreateFolderPage(pageRecordings, Masks(pageRecordings)));
    pageIntroViewer->addWidget(CreateProjectsPage());
    pageIntroViewer->addWidget(CreateFolderPage(pageVideos, Masks(pageVideos)));
    pageIntroViewer->addWidget(CreateFolderPage(pageImages, Masks(pageImages)));
    right->addWidget(pageIntroViewer, 1);
    auto* layout = new QHBoxLayout(this);
    const int margin = Scaled(24, this);
    // The larger bottom margin leaves a strip for the version notice, which resizeEvent places by
    // hand outside the layout.
    layout->setContentsMargins(margin, margin, margin, margin + Scaled(20, this));
    layout->setSpacing(margin);
    layout->addWidget(CreateLargeButtons());
    layout->addLayout(right, 1);
    // Connected after the pages are added: the first one added becomes current and sends
    // currentChanged, and ChangePage would then write 0 over the stored page before
    // SetPageIntroViewerPage has read it.
    connect(pageIntroViewer, &QStackedWidget::currentChanged, this, &TRIntroPage::ChangePage);
    CreateVersionNotice();
    UpdateRecentProjects();
    for (TRPage page : {pageRecordings, pageVideos, pageImages}) {
        // The menu is filled first, because SetListFolder checks the item of the folder it shows
        // and ListClick takes the tooltip from that item.
        PopulateMenuList(page);
        SetListFolder(page, page == pageVideos   ? GetVideosFolder(SettingsRecord)
                            : page == pageImages ? GetImagesFolder(SettingsRecord)
                                                 : GetRecordingsFolder(SettingsRecord));
    }
    SetPageIntroViewerPage();
    UpdateVersionNotice(ReadLatestVersion(), GetVersionString());
}

QWidget* TRIntroPage::CreateLargeButtons() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Scaled(12, this));
    auto* title = new QLabel("Tavrin", column);
    title->setFont(StyleFont(24, true));
    auto* subtitle = new QLabel("Screen recorder and video editor", column);
    subtitle->setStyleSheet("color: #7D848C;");
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addSpacing(Scaled(16, this));
    // The order must match the commands in connectNotify, which enables FLargeButtons by the same
    // index. A doubled "&" shows one and makes no mnemonic.
    const struct {
        int Glyph;
        const char* Caption;
        void (TRIntroPage::*Signal)();
    } buttons[] = {
        {GlyphRecord, "Quick Record", &TRIntroPage::QuickRecordClicked},
        {GlyphCamera, "Record && Edit", &TRIntroPage::RecordAndEditClicked},
        {GlyphFolderOpen, "Open Project / Video", &TRIntroPage::OpenProjectClicked},
        {GlyphNewProject, "New Blank Project", &TRIntroPage::NewBlankProjectClicked},
    };
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(buttons[i].Caption, column);
        button->setIcon(GlyphIcon(buttons[i].Glyph, QColor(i == 0 ? 0xE0474C : 0x00A1A1)));
        button->setIconSize(QSize(Scaled(28, this), Scaled(28, this)));
        button->setMinimumSize(Scaled(250, this), Scaled(60, this));
        button->setStyleSheet(LargeButtonSheet);
        button->setCursor(Qt::PointingHandCursor);
        // Joins the click to a signal of the page. The sender here is the button, so this does not
        // call the page's connectNotify and the button stays disabled until somebody connects to
        // the page.
        connect(button, &QPushButton::clicked, this, buttons[i].Signal);
        button->setEnabled(false);
        layout->addWidget(button);
        FLargeButtons[i] = button;
    }
    layout->addStretch(1);
    return column;
}

QWidget* TRIntroPage::CreatePageBar() {
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Scaled(4, this));
    const struct {
        const char* Caption;
        const char* Hint;
        int Glyph;
    } pages[] = {
        {"Recordings", "Recorded MP4 videos", GlyphCamera},
        {"Projects", "Recent editing projects", GlyphLibrary},
        {"Videos", "Exported project videos", GlyphKindVideo},
        {"Images", "Exported project images / captured shots", GlyphKindImage},
    };
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(bar);
        button->setText(pages[i].Caption);
        button->setToolTip(pages[i].Hint);
        button->setIcon(GlyphIcon(pages[i].Glyph, QColor(TRStyleColors::Text)));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setFont(StyleFont(10, true));
        button->setStyleSheet(PageButtonSheet);
        button->setCursor(Qt::PointingHandCursor);
        // The id is the TRPage value. The group is exclusive, so checking one button unchecks the
        // former.
        FPageGroup->addButton(button, i);
        layout->addWidget(button);
        FPageButtons[i] = button;
    }
    // idClicked comes from clicks and not from setChecked, so ChangePage can check the button
    // without starting another page change.
    connect(FPageGroup, &QButtonGroup::idClicked, this,
            [this](int id) { ShowPage(static_cast<TRPage>(id)); });
    return bar;
}

QWidget* TRIntroPage::CreateItemBar() {
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Scaled(2, this));
    FItemButtons[ItemPlay] = GlyphButton(GlyphPlay, "Play", bar);
    FItemButtons[ItemEdit] = GlyphButton(GlyphEdit, "Edit", bar);
    FItemButtons[ItemUpload] = GlyphButton(GlyphUpload, "Upload to Google Drive", bar);
    FItemButtons[ItemDelete] = GlyphButton(GlyphDelete, "Delete", bar);
    btnOpenItemLocation = GlyphButton(GlyphFolderOpen, "Open Folder", bar);
    btnListFolders = GlyphButton(GlyphFolder, "", bar);
    btnListFolders->setText("Folders");
    btnListFolders->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The menu itself is set by ChangePage, as each folder page has its own.
    btnListFolders->setPopupMode(QToolButton::InstantPopup);
    for (QToolButton* button : FItemButtons)
        layout->addWidget(button);
    layout->addWidget(btnOpenItemLocation);
    layout->addWidget(btnListFolders);
    // The upload goes through the installed drive uploader; the second drive has no uploader.
    QAction* drive = pmUpload->addAction("Google Drive");
    pmUpload->addAction("Microsoft OneDrive")->setEnabled(false);
    FItemButtons[ItemUpload]->setMenu(pmUpload);
    FItemButtons[ItemUpload]->setPopupMode(QToolButton::MenuButtonPopup);
    connect(drive, &QAction::triggered, this, &TRIntroPage::UploadItem);
    connect(FItemButtons[ItemUpload], &QToolButton::clicked, this, &TRIntroPage::UploadItem);
    // The path is asked for at the click, so the button acts on the file that is current then.
    connect(FItemButtons[ItemPlay], &QToolButton::clicked, this,
            [this] { OpenItem(SelectedPath()); });
    connect(FItemButtons[ItemEdit], &QToolButton::clicked, this,
            [this] { Q_EMIT EditItemClicked(SelectedPath()); });
    connect(FItemButtons[ItemDelete], &QToolButton::clicked, this,
            [this] { Q_EMIT DeleteItemClicked(SelectedPath()); });
    connect(btnOpenItemLocation, &QToolButton::clicked, this, &TRIntroPage::OpenItemLocation);
    return bar;
}

QWidget* TRIntroPage::CreateProjectsPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(Scaled(10, this));
    for (int i = 0; i < TileCount; ++i) {
        auto* tile = new TRRecentTile(page);
        // Filled row by row in two columns: tile 3 goes to row 1, column 1.
        grid->addWidget(tile, i / 2, i % 2);
        connect(tile, &TRRecentTile::OpenClicked, this, &TRIntroPage::RecentProjectClicked);
        connect(tile, &TRRecentTile::RemoveClicked, this, &TRIntroPage::RemoveProjectFromRecent);
        FTiles[i] = tile;
    }
    // The empty row below the tiles takes the spare height. Without it the tiles would stretch, or
    // spread apart when few are shown.
    grid->setRowStretch(TileCount / 2, 1);
    return page;
}

QWidget* TRIntroPage::CreateFolderPage(TRPage page, const QStringList& masks) {
    TFolderPage& folder = FolderPage(page);
    folder.List = new QTreeView;
    // The header has no columns until a model is set, so this must come before column 0 gets its
    // own resize mode.
    AttachModel(page, masks);
    folder.List->setRootIsDecorated(false);
    folder.List->setSortingEnabled(true);
    folder.List->sortByColumn(0, Qt::AscendingOrder);
    folder.List->setStyleSheet(ListSheet);
    // The name takes what the size, type and date leave, so that a date is never cut.
    folder.List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    folder.List->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    folder.List->header()->setStretchLastSection(false);
    folder.Menu = new QMenu(this);
    // The recorder's settings and the exports add folders to the lists while the page stands:
    // the menu is rebuilt from the list each time it opens.
    connect(folder.Menu, &QMenu::aboutToShow, this, [this, page] { PopulateMenuList(page); });
    // The reference is to an element of the page's own FFolderPages, which lives as long as the
    // connection. Model is read at the double click, so a model replaced by AttachModel is
    // followed.
    connect(folder.List, &QTreeView::doubleClicked, this,
            [this, &folder](const QModelIndex& index) { OpenItem(folder.Model->filePath(index)); });
    return folder.List;
}

// Gives the list a fresh model, both when the page is built and on a reload. The current file is
// lost, because the view gets a new selection model with it.
void TRIntroPage::AttachModel(TRPage page, const QStringList& masks) {
    TFolderPage& folder = FolderPage(page);
    QFileSystemModel* former = folder.Model;
    // Fetched before setModel, which makes a new selection model but does not delete the old one;
    // it is deleted below, once the view no longer uses it.
    QItemSelectionModel* formerSelection = folder.List->selectionModel();
    folder.Model = new QFileSystemModel(this);
    // Types from names alone: the list reads no file, whatever the folder holds.
    folder.Model->setIconProvider(&NameTypedIcons());
    folder.Model->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    folder.Model->setNameFilters(masks);
    // Files outside the masks are hidden; by default the model would show them greyed out.
    folder.Model->setNameFilterDisables(false);
    folder.List->setModel(folder.Model);
    // Needed for every new model, since the former connection belongs to the former selection
    // model.
    connect(folder.List->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, page] { ListClick(page); });
    // While the page is being built no folder is chosen yet; SetListFolder sets the root then. On
    // a reload the list returns to its folder here.
    if (!folder.Folder.isEmpty())
        folder.List->setRootIndex(folder.Model->setRootPath(folder.Folder));
    delete formerSelection;
    delete former;
}

void TRIntroPage::ReloadList(TRPage page) {
    // The masks are taken from the present model before AttachModel deletes it.
    AttachModel(page, FolderPage(page).Model->nameFilters());
    // Nothing is current in the new model, so this hides the item buttons if the page is the
    // active one.
    ListClick(page);
}

void TRIntroPage::CreateVersionNotice() {
    lbnewversion->setObjectName("lbnewversion");
    lbnewversion->setTextFormat(Qt::RichText);
    lbnewversion->setStyleSheet("color: #ECEAE8;");
    lbnewversion->hide();
    connect(lbnewversion, &QLabel::linkActivated, this, &TRIntroPage::InstallNewVersion);
}

TRIntroPage::TFolderPage& TRIntroPage::FolderPage(TRPage page) {
    return FFolderPages[page];
}

const TRIntroPage::TFolderPage& TRIntroPage::FolderPage(TRPage page) const {
    return FFolderPages[page];
}

// The settings count recent projects from 1 and the tiles from 0: tile 0 shows slot 1. The tag is
// the slot number, as RemoveProjectFromRecent expects it.
void TRIntroPage::UpdateRecentProjects() {
    for (int i = 0; i < TileCount; ++i)
        FTiles[i]->Load(SettingsRecord.RecentProjects.Slots[i + 1].text(), i + 1);
}

void TRIntroPage::RemoveProjectFromRecent(int tag) {
    if (tag < 1 || tag > 10)
        return;
    auto& slots = SettingsRecord.RecentProjects.Slots;
    // Closes the gap: removing 3 moves slots 4 to 10 into 3 to 9, and slot 10 is then cleared. For
    // 10 the loop does not run and clearing is enough.
    for (int i = tag; i < 10; ++i)
        slots[i] = slots[i + 1];
    slots[10].clear();
    UpdateRecentProjects();
    Q_EMIT RecentProjectsChanged();
}

void TRIntroPage::PopulateMenuList(TRPage page) {
    TFolderPage& folder = FolderPage(page);
    folder.Menu->clear();
    // Folders that no longer exist are left out of the menu but stay in the settings, so one on a
    // drive that is plugged in again returns.
    for (const QString& entry : ListEntries(FolderList(page))) {
        if (entry.isEmpty() || !QFileInfo(entry).isDir())
            continue;
        // Folder names may hold "&": no mnemonics in these captions.
        QAction* item = folder.Menu->addAction(QString(entry).replace('&', "&&"));
        // The real path travels as data, because the caption may differ from it: "R&D" is written
        // as "R&&D". SetListFolder and ListClick read this value.
        item->setData(entry);
        item->setCheckable(true);
        item->setChecked(entry == folder.Folder);
        connect(item, &QAction::triggered, this,
                [this, page, entry] { SetListFolder(page, entry); });
    }
}

// An empty or vanished folder changes nothing, and the list keeps the one it has.
void TRIntroPage::SetListFolder(TRPage page, const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    TFolderPage& list = FolderPage(page);
    list.Folder = folder;
    list.List->setRootIndex(list.Model->setRootPath(folder));
    // Leaves one folder checked. Choosing the folder already shown has just unchecked its item,
    // and this checks it again.
    for (QAction* item : list.Menu->actions())
        item->setChecked(item->data().toString() == folder);
    ListClick(page);
}

void TRIntroPage::SetPageIntroViewerPage() {
    // A stored value outside the pages, such as -1 or 7, falls back to the recordings; 2 gives the
    // videos.
    const int setting = SettingsRecord.IntroPage;
    const TRPage page = setting >= pageProjects && setting <= pageImages
                            ? static_cast<TRPage>(setting)
                            : pageRecordings;
    FPageButtons[page]->setChecked(true);
    // The stack sends no signal when the index stays the same, so ChangePage is called directly;
    // otherwise the bar would never be set up for the first page.
    if (pageIntroViewer->currentIndex() == page)
        ChangePage(page);
    else
        pageIntroViewer->setCurrentIndex(page);
}

void TRIntroPage::ShowPage(TRPage page) {
    FPageButtons[page]->setChecked(true);
    pageIntroViewer->setCurrentIndex(page);
}

// The one place where the shared bar follows the page, reached through the stack's signal however
// the page was changed.
void TRIntroPage::ChangePage(int index) {
    const auto page = static_cast<TRPage>(index);
    FPageButtons[page]->setChecked(true);
    const bool folders = page != pageProjects;
    btnOpenItemLocation->setVisible(folders);
    btnListFolders->setVisible(folders);
    if (folders) {
        btnListFolders->setMenu(FolderPage(page).Menu);
        ListClick(page);
    } else {
        for (QToolButton* button : FItemButtons)
            button->hide();
    }
    // The index equals the TRPage value that SetPageIntroViewerPage reads back at the next start.
    SettingsRecord.IntroPage = index;
}

void TRIntroPage::ListClick(TRPage page) {
    // The item buttons serve all folder pages, so a change in a hidden list must not touch them.
    // The constructor fills three lists while one page is current.
    if (ActivePage() != page)
        return;
    const bool selected = !SelectedPath().isEmpty();
    for (QToolButton* button : FItemButtons)
        button->setVisible(selected);
    // The upload command exists only while an uploader is installed.
    FItemButtons[ItemUpload]->setVisible(selected && InstalledDriveUploader());
    QString checked;
    for (QAction* item : FolderPage(page).Menu->actions())
        if (item->isChecked())
            checked = item->data().toString();
    btnListFolders->setToolTip(checked);
}

TRIntroPage::TRPage TRIntroPage::ActivePage() const {
    return static_cast<TRPage>(pageIntroViewer->currentIndex());
}

// The full path of the current file, or an empty string when there is none; ListClick and
// RefreshItemButtons test for that. The projects page has no list to ask.
QString TRIntroPage::SelectedPath() const {
    const TRPage page = ActivePage();
    if (page == pageProjects)
        return {};
    const TFolderPage& folder = FolderPage(page);
    const QModelIndex index = folder.List->currentIndex();
    return index.isValid() ? folder.Model->filePath(index) : QString();
}

void TRIntroPage::SetPathOpener(TRPathOpener opener) {
    // An empty opener brings back the system's own.
    FOpener = opener ? std::move(opener) : platform::system::openPath;
}

QTreeView* TRIntroPage::List(TRPage page) const {
    return FolderPage(page).List;
}

QFileSystemModel* TRIntroPage::Model(TRPage page) const {
    return FolderPage(page).Model;
}

QString TRIntroPage::Folder(TRPage page) const {
    return FolderPage(page).Folder;
}

QMenu* TRIntroPage::FolderMenu(TRPage page) const {
    return FolderPage(page).Menu;
}

QAbstractButton* TRIntroPage::PageButton(TRPage page) const {
    return FPageButtons[page];
}

void TRIntroPage::OpenItem(const QString& path) {
    // The file may have been deleted or moved since it was listed. An empty path is not a file
    // either and ends here.
    if (QFileInfo(path).isFile())
        FOpener(path);
}

void TRIntroPage::RefreshItemButtons() {
    const TRPage page = ActivePage();
    if (page == pageProjects)
        return;
    const QString selected = SelectedPath();
    // Clearing the current entry of a file that is gone makes SelectedPath empty, and with it the
    // item buttons hide.
    if (!selected.isEmpty() && !QFileInfo::exists(selected))
        FolderPage(page).List->setCurrentIndex({});
    // Called even when the selection stays, since an uploader may have been installed or removed
    // in the meantime.
    ListClick(page);
}

void TRIntroPage::OpenItemLocation() {
    const QString folder = Folder(ActivePage());
    if (ActivePage() != pageProjects && QFileInfo(folder).isDir())
        FOpener(folder);
}

void TRIntroPage::UploadItem() {
    const QString file = SelectedPath();
    const TRDriveUploader uploader = InstalledDriveUploader();
    // Tested again at the click: the buttons were set up earlier, and since then the uploader or
    // the file may have gone.
    if (!uploader || !QFileInfo(file).isFile())
        return;
    RunDimmed(window(), [&] { uploader(file); });
}

void TRIntroPage::UpdateVersionNotice(const QString& latest, const QString& own) {
    // An empty text or "error" stands for a version that could not be read, and then no notice is
    // shown.
    const bool newer = !latest.isEmpty() && latest != "error" && CompareVersions(latest, own) > 0;
    // The label renders rich text, so the version read is escaped and cannot bring in markup. Both
    // values are filled in with one arg() call, so a "%2" inside the version would stay as it is.
    lbnewversion->setText(
        QString("Version %1 is now available! See the full list of new features on "
                "<a style=\"color:#00A1A1\" href=\"%2\">our website</a>.&nbsp;&nbsp;&nbsp;&nbsp;"
                "<a style=\"color:#00A1A1\" href=\"\">Install the new version</a>")
            .arg(latest.toHtmlEscaped(), VendorBaseAddress() + "/changelog"));
    // The size comes first, because resizeEvent works out the position from the label's width and
    // height. It ignores its event argument, so null will do.
    lbnewversion->adjustSize();
    lbnewversion->setVisible(newer);
    resizeEvent(nullptr);
}

void TRIntroPage::InstallNewVersion(const QString& link) {
    // The update is the user's to install: the download page opens in the browser, and the
    // program keeps running with its projects.
    platform::system::openUrl(link.isEmpty() ? VendorBaseAddress() + "/download" : link);
}

// Qt calls this on the sender after each connection to one of its signals.
void TRIntroPage::connectNotify(const QMetaMethod& signal) {
    // A large button whose command nobody carries out stays disabled rather than doing nothing.
    const QMetaMethod commands[] = {
        QMetaMethod::fromSignal(&TRIntroPage::QuickRecordClicked),
        QMetaMethod::fromSignal(&TRIntroPage::RecordAndEditClicked),
        QMetaMethod::fromSignal(&TRIntroPage::OpenProjectClicked),
        QMetaMethod::fromSignal(&TRIntroPage::NewBlankProjectClicked),
    };
    // The index ties each signal to its button, so this order must stay that of
    // CreateLargeButtons.
    for (int i = 0; i < 4; ++i)
        if (signal == commands[i])
            FLargeButtons[i]->setEnabled(true);
}

void TRIntroPage::resizeEvent(QResizeEvent*) {
    const int margin = Scaled(8, this);
    // Keeps the notice in the lower right corner: with a page 1000 wide, a label of 300 and a
    // margin of 24, it starts at 676.
    lbnewversion->move(width() - lbnewversion->width() - Scaled(24, this),
                       height() - lbnewversion->height() - margin);
}
