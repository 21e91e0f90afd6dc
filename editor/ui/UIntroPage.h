#pragma once
// The editor's start page while no project is open: four large buttons to begin work, a page
// viewer over the recordings folder, the recent projects as thumbnail tiles, the exported videos
// folder and the images folder, the file lists' item buttons and folder menus, and the notice
// of a newer program version. The page shown last is kept in the settings.

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QAbstractButton;
class QByteArray;
class QButtonGroup;
class QFileSystemModel;
class QImage;
class QLabel;
class QMenu;
class QPushButton;
class QSize;
class QStackedWidget;
class QThreadPool;
template <typename T> class QFutureWatcher;
class QToolButton;
class QTreeView;

struct TRTileThumbnail;

// One recent-project tile: the package's thumbnail with its duration in the bottom-right
// corner, and the project's name as a button beside it.
class TRRecentTile : public QWidget {
    Q_OBJECT
public:
    // Reads the thumbnail of `package` into `picture` (its bytes, empty for none) and the
    // project's end; false when the package cannot be read (ReadPackageThumbnail's contract).
    using TRThumbnailReader =
        std::function<bool(const QString& package, QByteArray& picture, std::int32_t& timeEnd)>;

    explicit TRRecentTile(QWidget* parent = nullptr);

    // Fills the tile from recent entry `tag` (1..10) at `path`: an existing package shows its
    // name at once and its thumbnail and duration once they are read, away from the UI thread
    // (a package on a slow or hung disk never holds the page); a missing one the not-found text,
    // a blank path hides the tile.
    void Load(const QString& path, int tag);
    // The thumbnails' reader: ReadPackageThumbnail, or another a test installs (an empty one
    // gives ReadPackageThumbnail back).
    static void SetThumbnailReader(TRThumbnailReader reader);
    // The threads the reads run on, the tiles' own: a package on a hung disk holds its own
    // thread, never another tile's read nor the program's other background work.
    static QThreadPool& Readers();
    // The picture of a thumbnail's bytes, decoded to cover `shown`; null when they hold none.
    // The program writes its thumbnails as JPEG, so they are read as that and nothing else, and
    // at a cost bounded whatever they hold (platform::imaging::decodeJpeg): a thumbnail is read
    // at every update of the recent list.
    static QImage DecodeThumbnail(const QByteArray& bytes, QSize shown);

    int Tag() const { return FTag; }
    bool Missing() const { return FMissing; }
    QString Duration() const { return FDuration; }
    bool HasThumbnail() const { return !FThumbnail.isNull(); }
    // True while the package's thumbnail and duration are being read.
    bool Reading() const { return FReading != nullptr; }
    QPushButton* Button() const { return FButton; }
    QWidget* Image() const { return FImage; }

Q_SIGNALS:
    // An existing project's button was clicked.
    void OpenClicked(int tag);
    // A missing project's button was clicked.
    void RemoveClicked(int tag);

private:
    void LoadThumbnail(const QString& path);
    void ShowThumbnail(const TRTileThumbnail& read);
    void PaintImage(QWidget* image);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QWidget* FImage;
    QPushButton* FButton;
    QPixmap FThumbnail;
    // The read of the package now shown, until it ends.
    QFutureWatcher<TRTileThumbnail>* FReading = nullptr;
    QString FDuration;
    int FTag = 0;
    bool FMissing = false;
};

class TRIntroPage : public QWidget {
    Q_OBJECT
public:
    // The viewer's pages in the order of the IntroPage setting.
    enum TRPage { pageRecordings, pageProjects, pageVideos, pageImages };
    enum TRItemButton { ItemPlay, ItemEdit, ItemUpload, ItemDelete };
    static constexpr int TileCount = 8;

    // Opens a file with its program or shows a folder in the file manager.
    using TRPathOpener = std::function<bool(const QString& path)>;

    explicit TRIntroPage(QWidget* parent = nullptr);

    // Rebuilds the eight tiles from the recent projects.
    void UpdateRecentProjects();
    // Removes recent entry `tag` (1..10); later entries move up.
    void RemoveProjectFromRecent(int tag);
    // Rebuilds a folder page's menu from its folder list (existing folders only).
    void PopulateMenuList(TRPage page);
    // Shows an existing folder in its page's list; a missing one changes nothing.
    void SetListFolder(TRPage page, const QString& folder);
    // Reads the list's folder anew: sizes and dates of files that grew since it was read.
    void ReloadList(TRPage page);
    // Opens the page the IntroPage setting names.
    void SetPageIntroViewerPage();
    // Activates a page and stores it in IntroPage.
    void ShowPage(TRPage page);
    // Shows the notice when `latest` is a later version than `own` (never for "error").
    void UpdateVersionNotice(const QString& latest, const QString& own);

    TRPage ActivePage() const;
    // The selected file of the active page's list, or empty.
    QString SelectedPath() const;
    void SetPathOpener(TRPathOpener opener);
    // Opens an existing file with its own program.
    void OpenItem(const QString& path);
    // The item buttons after the selected file went away: they hide with the selection.
    void RefreshItemButtons();

    QTreeView* List(TRPage page) const;
    QFileSystemModel* Model(TRPage page) const;
    QString Folder(TRPage page) const;
    QMenu* FolderMenu(TRPage page) const;
    QAbstractButton* PageButton(TRPage page) const;
    QToolButton* ItemButton(TRItemButton button) const { return FItemButtons[button]; }
    QToolButton* OpenFolderButton() const { return btnOpenItemLocation; }
    QToolButton* FoldersButton() const { return btnListFolders; }
    QMenu* UploadMenu() const { return pmUpload; }
    QLabel* NewVersionLabel() const { return lbnewversion; }
    TRRecentTile* Tile(int index) const { return FTiles[index]; }
    QPushButton* LargeButton(int index) const { return FLargeButtons[index]; }

Q_SIGNALS:
    void QuickRecordClicked();
    void RecordAndEditClicked();
    void OpenProjectClicked();
    void NewBlankProjectClicked();
    // Recent entry `tag` (1..10) is to be opened.
    void RecentProjectClicked(int tag);
    // A tile removed its entry from the recent list.
    void RecentProjectsChanged();
    void EditItemClicked(const QString& file);
    void DeleteItemClicked(const QString& file);

private:
    struct TFolderPage {
        QTreeView* List = nullptr;
        QFileSystemModel* Model = nullptr;
        QMenu* Menu = nullptr;
        QString Folder;
    };

    QWidget* CreateLargeButtons();
    QWidget* CreatePageBar();
    QWidget* CreateItemBar();
    QWidget* CreateProjectsPage();
    QWidget* CreateFolderPage(TRPage page, const QStringList& masks);
    // A fresh file model on the page's list, which reads every entry anew.
    void AttachModel(TRPage page, const QStringList& masks);
    void CreateVersionNotice();
    TFolderPage& FolderPage(TRPage page);
    const TFolderPage& FolderPage(TRPage page) const;
    void ChangePage(int index);
    void ListClick(TRPage page);
    void OpenItemLocation();
    void UploadItem();
    void InstallNewVersion(const QString& link);
    void connectNotify(const QMetaMethod& signal) override;
    void resizeEvent(QResizeEvent* event) override;

    std::array<QPushButton*, 4> FLargeButtons{};
    std::array<QToolButton*, 4> FPageButtons{};
    QButtonGroup* FPageGroup;
    QStackedWidget* pageIntroViewer;
    std::array<TFolderPage, 4> FFolderPages;
    std::array<TRRecentTile*, TileCount> FTiles{};
    std::array<QToolButton*, 4> FItemButtons{};
    QToolButton* btnOpenItemLocation;
    QToolButton* btnListFolders;
    QMenu* pmUpload;
    QLabel* lbnewversion;
    TRPathOpener FOpener;
};
