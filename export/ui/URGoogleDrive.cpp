/*
 * Runs a page-by-page dialog as a state machine over a worker thread: button clicks post CT_
 * commands through Post, the worker answers with CN_ notifications that arrive as Qt events, and
 * Notify picks the next page or the next command. A run goes from Start through sign-in to the
 * folder tree, then the upload page and the links or the error page. Tree nodes carry bare
 * pointers to the Drive client's items, so the tree must be rebuilt whenever those lists are. The
 * signed-in name and last upload folder are kept in SettingsRecord, which lets the next run show
 * the account and preselect the folder.
 */
#include "export/ui/URGoogleDrive.h"

#include "core/URDriveUpload.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "core/ui/URMessageBox.h"
#include "core/ui/URStyle.h"
#include "export/URCloudGoogleDrive.h"
#include "export/URCloudThread.h"
#include "export/ui/URCloudItem.h"
#include "export/ui/URCloudItemLinks.h"
#include "platform/system/Messages.h"
#include "platform/system/Shell.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The item pointer is stored in the node under this role as an integer; the root stores zero.
constexpr int ItemRole = Qt::UserRole;
// The image number is stored beside the icon because a QIcon cannot be asked later which picture
// it holds.
constexpr int ImageRole = Qt::UserRole + 1;

// Line ends are bare "\r" here, so the text has to pass through WithLineBreaks before a label
// shows it.
const QString AuthorizeText =
    "Tavrin needs permission to upload videos to your Google Drive.\r"
    "Once authorized, you will be able to upload, delete, share, and edit files created with "
    "Tavrin.\r\r"
    "The authorization process happens exclusively in your browser. We do not handle any of your "
    "sensitive information. You can always see or remove access in your Google Account.";

// These labels share one object name, so a single style sheet selector can address them together;
// it does not identify one label.
QLabel* CaptionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName("caption");
    return label;
}

// The text is taken by value because QString::replace changes its object in place. Every
// occurrence is replaced, and a text without the pattern comes back unchanged.
QString ReplacedIgnoringCase(QString text, const QString& from, const QString& to) {
    return text.replace(from, to, Qt::CaseInsensitive);
}

// A null item gives false, so the root node, which carries no item, is not a folder by this test
// and callers handle it separately.
bool IsFolderItem(const TRGoogleDriveItem* item) {
    return item && item->ItemType == TRCloudItemType::ciFolder;
}

// The wizard lives on the stack, so each upload starts with new pages and a new command list, and
// the destructor runs as soon as the modal loop has ended.
void RunGoogleDriveWizard(const QString& fileName) {
    TGoogleDrive wizard;
    wizard.ExecuteGoogleDrive(fileName);
}

} // namespace

// The blank test trims, but a name that is used keeps its spaces. With the local file "talk.mp4",
// a typed "Lecture" becomes "Lecture.mp4", "Lecture.mov" stays as it is, and "  " gives
// "talk.mp4".
QString DriveUploadName(const QString& typed, const QString& localFile) {
    if (typed.trimmed().isEmpty())
        return QFileInfo(localFile).fileName();
    if (ExtractFileExt(typed).trimmed().isEmpty())
        return typed + ExtractFileExt(QFileInfo(localFile).fileName());
    return typed;
}

// Zero and negative values give an empty text. For example, 45 gives "45 seconds remaining", and
// 125 gives 125 / 60 = 2 and 125 % 60 = 5, so "2 minutes and 5 seconds remaining".
QString DriveRemainingText(qint64 seconds) {
    // Narrowing restores the sign of a value that was widened as unsigned: 4294967295 becomes -1
    // and so counts as no estimate.
    const qint32 s = static_cast<qint32>(seconds);
    if (s <= 0)
        return {};
    const qint32 minutes = s / 60;
    if (minutes == 0)
        return QString("%1 seconds remaining").arg(s % 60);
    return QString("%1 minutes and %2 seconds remaining").arg(minutes).arg(s % 60);
}

// A quota of zero or less leaves the bracketed size out, so the caption ends after the user name.
QString DriveCaption(const QString& userName, qint64 quota) {
    QString caption = TGoogleDrive::Caption + ": " + userName;
    if (quota > 0)
        caption += " [ " + FormatFileSize(quota) + " ]";
    return caption;
}

void InstallGoogleDriveWizard() {
    InstallDriveUploader(&RunGoogleDriveWizard);
}

// Building.

TGoogleDrive::TGoogleDrive(QWidget* parent) : QDialog(parent), pages(new QStackedWidget(this)) {
    // The page builders only create widgets and connections; the worker and the two prompt dialogs
    // come later, in Start. The builders have to run first because Start writes to widgets of
    // several pages.
    setObjectName("TGoogleDrive");
    setWindowTitle(Caption);
    setStyleSheet(CloudFormStyleSheet());
    setFixedSize(Scaled(600, this), Scaled(421, this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages);
    BuildStartPage();
    BuildMessagePage();
    BuildAuthorizePage();
    BuildSelectFolderPage();
    BuildUploadPage();
    BuildFinalPage();
    BuildErrorPage();
}

// Covers a wizard that is destroyed without having been closed. After a normal close the worker
// may still be marked as working, in which case the stop request is simply sent again.
TGoogleDrive::~TGoogleDrive() {
    StopWorker();
}

// The stack widget becomes the page's owner, so the page pointers kept in the wizard are never
// deleted by hand.
QWidget* TGoogleDrive::AddPage(const QString& name) {
    auto* page = new QWidget(pages);
    page->setObjectName(name);
    pages->addWidget(page);
    return page;
}

void TGoogleDrive::BuildStartPage() {
    pageStart = AddPage("pageStart");
    QVBoxLayout* content = PageContent(pageStart);
    lbfilename = new QLabel(pageStart);
    lbfilename->setObjectName("lbfilename");
    edName = new QLineEdit(pageStart);
    edName->setObjectName("edName");
    edDescription = new QPlainTextEdit(pageStart);
    edDescription->setObjectName("edDescription");
    // A description is prose: its lines wrap at the box's width and never scroll sideways.
    edDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edDescription->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    content->addWidget(CaptionLabel("File Name", pageStart));
    content->addWidget(lbfilename);
    content->addSpacing(Scaled(8, this));
    content->addWidget(CaptionLabel("Name", pageStart));
    content->addWidget(edName);
    content->addSpacing(Scaled(8, this));
    content->addWidget(CaptionLabel("Description", pageStart));
    content->addWidget(edDescription, 1);
    // This logout button belongs to the start page and acts at once, while btnLogout on the folder
    // page goes through the worker.
    btnLogoutS = CloudButton("Logout", "btnLogoutS", pageStart);
    btnBrowse = CloudButton("Browse", "btnBrowse", pageStart);
    btnCancel = CloudButton("Cancel", "btnCancel", pageStart);
    AddBottomBar(pageStart, {btnLogoutS}, {btnBrowse, btnCancel});
    connect(btnBrowse, &QPushButton::clicked, this, &TGoogleDrive::btnBrowseClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(btnLogoutS, &QPushButton::clicked, this, &TGoogleDrive::btnLogoutSClick);
}

void TGoogleDrive::BuildMessagePage() {
    pageMessage = AddPage("pageMessage");
    QVBoxLayout* content = PageContent(pageMessage);
    lbDescription = new QLabel(pageMessage);
    lbDescription->setObjectName("lbDescription");
    lbDescription->setFont(StyleFont(11));
    // The bar's range is left to SetActivity, which turns it into a moving or a resting bar.
    activityBar = new QProgressBar(pageMessage);
    activityBar->setObjectName("activityBar");
    content->addStretch();
    content->addWidget(lbDescription);
    content->addSpacing(Scaled(6, this));
    content->addWidget(activityBar);
    content->addStretch();
}

void TGoogleDrive::BuildAuthorizePage() {
    pageAuthorize = AddPage("pageAuthorize");
    QVBoxLayout* content = PageContent(pageAuthorize);
    lbAuthorize = new QLabel(pageAuthorize);
    lbAuthorize->setObjectName("lbAuthorize");
    lbAuthorize->setWordWrap(true);
    lbAuthorize->setFont(StyleFont(10));
    content->addStretch();
    content->addWidget(lbAuthorize);
    content->addStretch();
    btnAuthorize = CloudButton("Authorize", "btnAuthorize", pageAuthorize);
    AddBottomBar(pageAuthorize, {}, {btnAuthorize});
    connect(btnAuthorize, &QPushButton::clicked, this, &TGoogleDrive::btnAuthorizeClick);
}

void TGoogleDrive::BuildSelectFolderPage() {
    pageSelectFolder = AddPage("pageSelectFolder");
    QWidget* page = pageSelectFolder;
    QVBoxLayout* content = PageContent(page);
    lbfilename2 = new QLabel(page);
    lbfilename2->setObjectName("lbfilename2");
    lbDestination = new QLabel(page);
    lbDestination->setObjectName("lbDestination");
    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(Scaled(12, this));
    facts->addWidget(CaptionLabel("File Name", page), 0, 0);
    facts->addWidget(lbfilename2, 0, 1);
    facts->addWidget(CaptionLabel("Upload To", page), 1, 0);
    facts->addWidget(lbDestination, 1, 1);
    facts->setColumnStretch(1, 1);
    content->addLayout(facts);
    content->addSpacing(Scaled(6, this));
    btnNewFolder = CloudGlyphButton(TRCloudIcon::NewFolder, "New Folder", "btnNewFolder", page);
    btnLink = CloudGlyphButton(TRCloudIcon::Link, "Get Link", "btnLink", page);
    btnRename = CloudGlyphButton(TRCloudIcon::Rename, "Rename", "btnRename", page);
    btnDelete = CloudGlyphButton(TRCloudIcon::Delete, "Delete", "btnDelete", page);
    auto* tools = new QHBoxLayout;
    tools->addWidget(CaptionLabel("Select folder:", page));
    tools->addStretch();
    for (QToolButton* button : {btnNewFolder, btnLink, btnRename, btnDelete})
        tools->addWidget(button);
    content->addLayout(tools);
    TreeView = new QTreeWidget(page);
    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setRootIsDecorated(false);
    TreeView->setIndentation(Scaled(23, this));
    // Editing in place is off, so a name in the tree changes only through btnRenameClick, which
    // asks the Drive client first.
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setIconSize(QSize(Scaled(18, this), Scaled(18, this)));
    content->addWidget(TreeView, 1);
    btnLogout = CloudButton("Logout", "btnLogout", page);
    btnUpload = CloudButton("Upload", "btnUpload", page);
    AddBottomBar(page, {btnLogout}, {btnUpload});
    // The current-item signal also fires for keyboard moves and for changes made by code, so the
    // destination line follows the selection however it moved. TreeViewClick must therefore cope
    // with having no current item.
    connect(TreeView, &QTreeWidget::currentItemChanged, this, &TGoogleDrive::TreeViewClick);
    // Expanding and collapsing both lead to the same update, which reads the node's present state
    // instead of being told which of the two happened.
    connect(TreeView, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem* node) { UpdateNodeImage(node); });
    connect(TreeView, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem* node) { UpdateNodeImage(node); });
    connect(btnNewFolder, &QToolButton::clicked, this, &TGoogleDrive::btnNewFolderClick);
    connect(btnLink, &QToolButton::clicked, this, &TGoogleDrive::btnLinkClick);
    connect(btnRename, &QToolButton::clicked, this, &TGoogleDrive::btnRenameClick);
    connect(btnDelete, &QToolButton::clicked, this, &TGoogleDrive::btnDeleteClick);
    connect(btnLogout, &QPushButton::clicked, this, &TGoogleDrive::btnLogoutClick);
    connect(btnUpload, &QPushButton::clicked, this, &TGoogleDrive::btnUploadClick);
}

void TGoogleDrive::BuildUploadPage() {
    pageUpload = AddPage("pageUpload");
    QVBoxLayout* content = PageContent(pageUpload);
    lbUploading = new QLabel("Uploading...", pageUpload);
    lbUploading->setObjectName("lbUploading");
    lbUploading->setFont(StyleFont(11));
    progressbar = new QProgressBar(pageUpload);
    progressbar->setObjectName("progressbar");
    // Progress passes percentages straight to this bar; QProgressBar ignores values outside its
    // range.
    progressbar->setRange(0, 100);
    lbRemaining = new QLabel(pageUpload);
    lbRemaining->setObjectName("lbRemaining");
    lbRemaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    content->addStretch();
    content->addWidget(lbUploading);
    content->addSpacing(Scaled(6, this));
    content->addWidget(progressbar);
    content->addWidget(lbRemaining);
    content->addStretch();
    btnCancelUpload = CloudButton("Cancel", "btnCancelUpload", pageUpload);
    AddBottomBar(pageUpload, {}, {btnCancelUpload});
    connect(btnCancelUpload, &QPushButton::clicked, this, &TGoogleDrive::btnCancelUploadClick);
}

void TGoogleDrive::BuildFinalPage() {
    pageFinal = AddPage("pageFinal");
    QVBoxLayout* content = PageContent(pageFinal);
    content->setContentsMargins(Scaled(24, this), Scaled(40, this), Scaled(24, this),
                                Scaled(16, this));
    // The row object is kept by the wizard because UploadDone fills it long after the page was
    // built; its grid is placed in the page's layout here.
    finalLinks = std::make_unique<TRCloudLinkRows>(pageFinal);
    content->addLayout(finalLinks->grid);
    content->addStretch();
    btnFinalClose = CloudButton("Close", "btnFinalClose", pageFinal);
    AddBottomBar(pageFinal, {}, {btnFinalClose});
    connect(btnFinalClose, &QPushButton::clicked, this, &QDialog::close);
}

void TGoogleDrive::BuildErrorPage() {
    pageError = AddPage("pageError");
    QVBoxLayout* content = PageContent(pageError);
    lberror = new QLabel(pageError);
    lberror->setObjectName("lberror");
    lberror->setWordWrap(true);
    lberror->setFont(StyleFont(10));
    // Selectable text lets the user copy a service's error message.
    lberror->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* row = new QHBoxLayout;
    row->setSpacing(Scaled(16, this));
    row->addWidget(CloudIconLabel(TRCloudIcon::Error, 40, pageError), 0, Qt::AlignTop);
    row->addWidget(lberror, 1);
    content->addStretch();
    content->addLayout(row);
    content->addStretch();
    btnClose = CloudButton("Close", "btnClose", pageError);
    AddBottomBar(pageError, {}, {btnClose});
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

// Running.

void TGoogleDrive::ExecuteGoogleDrive(const QString& fileName) {
    Start(fileName);
    exec();
    Finish();
}

// Prepares one run and leaves the start page showing; no command is posted until the user presses
// Browse.
void TGoogleDrive::Start(const QString& fileName) {
    FFileName = fileName;
    FItemForm = std::make_unique<TRCloudItemForm>();
    FLinksForm = std::make_unique<TRCloudItemLinksForm>();
    // Set before the worker exists so that closing the dialog at any later moment sends the stop
    // request; CN_THREADENDED clears it.
    FThreadWorking = true;
    FCloudThread = new TRCloudThread(this);
    FCloudThread->SetStorageType(StorageGoogleDrive);
    FCloudThread->FileName = fileName;
    const QFileInfo file(fileName);
    // The last extension is left out of the suggested name and DriveUploadName adds it again:
    // "talk.mp4" is shown as "talk" and uploaded as "talk.mp4".
    edName->setText(file.completeBaseName());
    // A saved user name stands for an earlier sign-in; without one there is no account to log out
    // of.
    btnLogoutS->setEnabled(!SettingsRecord.GoogleDriveUser.isEmpty());
    lbfilename->setText(file.fileName() + " [ " + FormatFileSize(FileSizeOf(fileName)) + " ]");
    SetActivity(false);
    pages->setCurrentWidget(pageStart);
    // Every page that waits for the user makes its main button the default, so Enter always acts
    // on the visible page.
    btnBrowse->setDefault(true);
    const QString user = SettingsRecord.GoogleDriveUser.text();
    setWindowTitle(user.isEmpty() ? Caption : Caption + ": " + user);
    CenterOnMainForm(this);
}

void TGoogleDrive::Finish() {
    FItemForm.reset();
    FLinksForm.reset();
}

// The page buttons, Escape and the title bar's close button all end here through QDialog, which
// makes this the one place that has to stop the worker on closing.
void TGoogleDrive::done(int result) {
    StopWorker();
    QDialog::done(result);
}

// Does nothing before Start or after the worker has ended. It asks and returns without waiting,
// and it leaves FThreadWorking set, so closing and then destroying the wizard can post CT_QUIT
// twice.
void TGoogleDrive::StopWorker() {
    if (!FThreadWorking || !FCloudThread)
        return;
    // The cancel flag comes first so that a running upload can notice it; the quit command alone
    // would wait in the queue behind that upload.
    FCloudThread->SetUserCancel(true);
    FCloudThread->Terminate();
    Post(CT_QUIT);
}

// Needs a live worker, which StopWorker and Notify check beforehand and the buttons rely on Start
// for.
void TGoogleDrive::Post(int command) {
    FCommands.push_back(command);
    FCloudThread->Post(command);
}

// Created on first use and then reused. The wizard is its Qt parent and deletes it.
TRMessageBox* TGoogleDrive::MessageBox() {
    if (!FMessageBox)
        FMessageBox = new TRMessageBox(this);
    return FMessageBox;
}

// Gives null before Start, after the worker object is gone, or when its storage is of another
// kind. FCloudThread is a QPointer, so it turns null by itself when the thread object is deleted.
TRGoogleDrive* TGoogleDrive::Drive() const {
    return FCloudThread ? dynamic_cast<TRGoogleDrive*>(FCloudThread->Storage()) : nullptr;
}

// Worker notifications come through the event queue, so Notify runs on the dialog's own thread and
// may touch widgets. The type test must precede the cast, since other events are not PostedMessage
// objects.
bool TGoogleDrive::event(QEvent* event) {
    if (event->type() != platform::system::PostedMessage::eventType())
        return QDialog::event(event);
    const auto* posted = static_cast<platform::system::PostedMessage*>(event);
    Notify(posted->message, posted->wParam, posted->lParam);
    return true;
}

void TGoogleDrive::Notify(int message, qint64 wParam, qint64 lParam) {
    // Handled ahead of the error page test, so the end of the worker closes the wizard from any
    // page. The flag is cleared before close because close leads to done and StopWorker, which
    // would otherwise post to a worker that has ended.
    if (message == CN_THREADENDED) {
        FThreadWorking = false;
        close();
        return;
    }
    // The error page only closes: a late notification of the failed step changes nothing.
    if (pages->currentWidget() == pageError || !FCloudThread || !Drive())
        return;
    switch (message) {
    // A stored sign-in goes straight to the account request; CN_NEEDLOGIN takes the longer way
    // through the browser and joins the same request at CN_AUTHORIZED.
    case CN_LOGGEDIN:
        Post(CT_GETACCOUNT);
        break;
    case CN_NEEDLOGIN:
        ShowMessage("Logging in...");
        Post(CT_AUTHORIZE);
        break;
    // The browser is not opened yet: the page waits for the Authorize button, which opens the
    // client's address.
    case CN_AUTHPAGE:
        SetActivity(false);
        lbAuthorize->setText(WithLineBreaks(AuthorizeText));
        pages->setCurrentWidget(pageAuthorize);
        btnAuthorize->setDefault(true);
        break;
    case CN_AUTHCODE:
        ShowMessage("Retrieving data...");
        // Paints the new text at once instead of waiting for the event loop to get round to it.
        repaint();
        break;
    case CN_AUTHORIZED:
        BringToFront();
        ShowMessage("Retrieving data......");
        Post(CT_GETACCOUNT);
        break;
    case CN_AUTHFAILED:
        BringToFront();
        ShowError("Authorization error.\r\n\r\n" + Drive()->ErrorMessage);
        break;
    case CN_ACCOUNTREADY:
        AccountReady();
        break;
    case CN_PROGRESS:
        Progress(wParam, lParam);
        break;
    // The bytes are sent but the links are not ready, so the wizard shows a busy page until
    // CN_UPLOADDONE.
    case CN_UPLOADED:
        ShowMessage("Retrieving data......");
        break;
    case CN_UPLOADDONE:
        UploadDone();
        break;
    case CN_UPLOADCANCELLED:
        ShowError("Upload Cancelled");
        break;
    case CN_UPLOADFAILED:
        ShowError("Upload Failed:\r\n" + Drive()->ErrorMessage);
        break;
    case CN_CONNECTIONERROR:
        ShowError("No Internet Connection.");
        break;
    // Logging out starts the sign-in check again in the same window, which leads back to the
    // authorize page or to the folders.
    case CN_LOGGEDOUT:
        Post(CT_CHECKLOGIN);
        break;
    default:
        break;
    }
}

void TGoogleDrive::SetActivity(bool on) {
    // A range of 0 to 0 makes QProgressBar show endless movement; 0 to 1 with the value 0 shows an
    // empty, resting bar.
    activityBar->setRange(0, on ? 0 : 1);
    activityBar->setValue(0);
}

void TGoogleDrive::ShowMessage(const QString& text) {
    lbDescription->setText(text);
    SetActivity(true);
    pages->setCurrentWidget(pageMessage);
}

// This page is final: Notify ignores later notifications once it is showing, apart from the
// worker's end, so the user can only close and start over.
void TGoogleDrive::ShowError(const QString& text) {
    SetActivity(false);
    lberror->setText(WithLineBreaks(text));
    pages->setCurrentWidget(pageError);
    btnClose->setDefault(true);
}

// Back from the browser: the window manager is asked to activate the wizard.
void TGoogleDrive::BringToFront() {
    if (isActiveWindow())
        return;
    raise();
    activateWindow();
}

// Runs after the first sign-in and again after a logout followed by a new one, so it refreshes the
// caption, the saved name and the whole tree each time.
void TGoogleDrive::AccountReady() {
    SetActivity(false);
    setWindowTitle(DriveCaption(Drive()->UserName, Drive()->Quota));
    lbfilename2->setText(lbfilename->text());
    SettingsRecord.GoogleDriveUser.setText(Drive()->UserName);
    // The page has to be current before the tree is built, because FocusTree gives focus only to a
    // visible tree.
    pages->setCurrentWidget(pageSelectFolder);
    btnUpload->setDefault(true);
    ShowDriveTree();
}

void TGoogleDrive::Progress(qint64 percent, qint64 seconds) {
    progressbar->setValue(static_cast<int>(percent));
    const QString remaining = DriveRemainingText(seconds);
    lbRemaining->setText(remaining);
    // The label is hidden when there is no estimate, and comes back when a later notification
    // carries one.
    lbRemaining->setVisible(!remaining.isEmpty());
}

void TGoogleDrive::UploadDone() {
    finalLinks->SetLinks(FCloudThread->DownloadLink(), FCloudThread->ShareLink(),
                         FCloudThread->MediaLink());
    pages->setCurrentWidget(pageFinal);
    btnFinalClose->setDefault(true);
}

// Buttons.

void TGoogleDrive::btnBrowseClick() {
    ShowMessage("Logging in...");
    Post(CT_CHECKLOGIN);
}

// Runs before any command has been posted, so it calls the client directly and stays on the start
// page. The saved name is cleared even when there is no client.
void TGoogleDrive::btnLogoutSClick() {
    if (TRGoogleDrive* drive = Drive()) {
        drive->LogOut();
        drive->UserName.clear();
    }
    SettingsRecord.GoogleDriveUser.clear();
    btnLogoutS->setEnabled(false);
    setWindowTitle(Caption);
}

void TGoogleDrive::btnAuthorizeClick() {
    ShowMessage("Logging in...");
    platform::system::openUrl(Drive()->AuthURL());
}

// The local traces of the account go first and the worker does the logout itself; its CN_LOGGEDOUT
// reply then continues the sequence.
void TGoogleDrive::btnLogoutClick() {
    ShowMessage("Logging out...");
    Drive()->UserName.clear();
    SettingsRecord.GoogleDriveUser.clear();
    setWindowTitle(Caption);
    Post(CT_LOGOUT);
}

void TGoogleDrive::btnUploadClick() {
    // Only the folder ID is used here; the node matters to btnNewFolderClick.
    const auto [folder, node] = GetTargetFolder();
    // The worker's fields must be complete before CT_UPLOAD is posted, since the worker may begin
    // reading them right away.
    FCloudThread->Folder = folder;
    FCloudThread->ResourceName = DriveUploadName(edName->text(), FFileName);
    FCloudThread->ResourceDescription = edDescription->toPlainText();
    // Saved when the upload starts, not when it succeeds, so a cancelled upload is remembered too;
    // AddTreeNodes looks for this ID next time.
    SettingsRecord.GoogleDriveFolder.setText(folder);
    progressbar->setValue(0);
    lbRemaining->hide();
    btnCancelUpload->setEnabled(true);
    pages->setCurrentWidget(pageUpload);
    btnCancelUpload->setDefault(true);
    Post(CT_UPLOAD);
}

void TGoogleDrive::btnCancelUploadClick() {
    // Cancelling only raises a flag. The page stays until the worker reports CN_UPLOADCANCELLED or
    // another result, and the disabled button shows that the request was taken.
    btnCancelUpload->setEnabled(false);
    FCloudThread->SetUserCancel(true);
}

// The tree.

TRGoogleDriveItem* TGoogleDrive::NodeItem(const QTreeWidgetItem* node) {
    // The node does not own the item, so deleting a node leaves the item alone. A null node and
    // the root both give null, which callers treat alike.
    return node ? reinterpret_cast<TRGoogleDriveItem*>(node->data(0, ItemRole).value<quintptr>())
                : nullptr;
}

int TGoogleDrive::NodeImage(const QTreeWidgetItem* node) {
    return node ? node->data(0, ImageRole).toInt() : DriveNoImage;
}

// A null parent makes a top-level node. A null item marks the root, which gets a folder picture
// like real folders, while files get none.
QTreeWidgetItem* TGoogleDrive::AddNode(QTreeWidgetItem* parent, const QString& text,
                                       TRGoogleDriveItem* item) {
    auto* node =
        parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(TreeView, {text});
    node->setData(0, ItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    SetNodeImage(node, !item || IsFolderItem(item) ? DriveFolderClosedImage : DriveNoImage);
    return node;
}

void TGoogleDrive::SetNodeImage(QTreeWidgetItem* node, int image) {
    node->setData(0, ImageRole, image);
    if (image == DriveNoImage)
        node->setIcon(0, QIcon());
    else
        node->setIcon(0, CloudIcon(image == DriveFolderOpenImage ? TRCloudIcon::FolderOpen
                                                                 : TRCloudIcon::FolderClosed));
}

// A folder shows open while it is expanded with something in it.
void TGoogleDrive::UpdateNodeImage(QTreeWidgetItem* node) {
    // Files have no image, and this test keeps them from being given a folder picture.
    if (NodeImage(node) == DriveNoImage)
        return;
    const bool open = node->isExpanded() && node->childCount() > 0;
    SetNodeImage(node, open ? DriveFolderOpenImage : DriveFolderClosedImage);
}

// Rebuilds the tree from the client's current lists. If the saved folder is found it is selected
// and brought into view, otherwise the root is selected, so there is a current node afterwards.
void TGoogleDrive::ShowDriveTree() {
    TreeView->clear();
    QTreeWidgetItem* root = AddNode(nullptr, TRGoogleDrive::RootFolderName, nullptr);
    AddTreeNodes(root, *Drive()->GDrive());
    // Expanded after its children exist: the expand signal updates the picture, and a node that is
    // still empty would keep the closed one.
    root->setExpanded(true);
    if (QTreeWidgetItem* selected = TreeView->currentItem()) {
        // Opens every folder above the selection, since a node inside a collapsed parent cannot be
        // seen.
        for (QTreeWidgetItem* above = selected->parent(); above; above = above->parent())
            above->setExpanded(true);
        selected->setExpanded(true);
        TreeView->scrollToItem(selected);
    } else {
        TreeView->setCurrentItem(root);
    }
    TreeViewClick();
    FocusTree();
}

// Walks the lists depth first, adding one node per item. Files end the walk, and a folder without
// a child list is left as a leaf.
void TGoogleDrive::AddTreeNodes(QTreeWidgetItem* parent, const TRGoogleDriveItems& items) {
    const QString previous = SettingsRecord.GoogleDriveFolder.text();
    for (int i = 0; i < items.Count(); ++i) {
        TRGoogleDriveItem* item = items.Items(i);
        QTreeWidgetItem* node = AddNode(parent, item->FileName, item);
        if (!IsFolderItem(item))
            continue;
        // Compared by ID, so a folder renamed since the last upload is still found.
        if (!previous.isEmpty() && item->ID == previous)
            TreeView->setCurrentItem(node);
        if (auto* children = static_cast<TRGoogleDriveItems*>(item->Folder()))
            AddTreeNodes(node, *children);
    }
}

// Builds the path from the root down by recursion and leaves file names out. With root R, folder A
// in it and f.mp4 in A, both A and f.mp4 give "R > A", while R gives "R".
QString TGoogleDrive::GetNodePath(const QTreeWidgetItem* node) const {
    if (!node)
        return {};
    const TRGoogleDriveItem* item = NodeItem(node);
    if (!item)
        return node->text(0);
    if (IsFolderItem(item))
        return GetNodePath(node->parent()) + " > " + node->text(0);
    return GetNodePath(node->parent());
}

std::pair<QString, QTreeWidgetItem*> TGoogleDrive::GetTargetFolder() const {
    // The root is the answer unless the selection says otherwise, which covers both an empty
    // selection and the root itself.
    std::pair<QString, QTreeWidgetItem*> target{Drive()->RootFolderID, TreeView->topLevelItem(0)};
    QTreeWidgetItem* selected = TreeView->currentItem();
    const TRGoogleDriveItem* item = NodeItem(selected);
    if (!item)
        return target;
    if (IsFolderItem(item))
        return {item->ID, selected};
    // A selected file stands for the folder around it. If that parent is the root it carries no
    // item, and the root's ID from above remains in place.
    target.second = selected->parent();
    if (const TRGoogleDriveItem* parent = NodeItem(target.second))
        target.first = parent->ID;
    return target;
}

void TGoogleDrive::TreeViewClick() {
    QTreeWidgetItem* selected = TreeView->currentItem();
    lbDestination->setText(GetNodePath(selected));
    // The root cannot be renamed or deleted, as it carries no item. New Folder and Get Link stay
    // enabled because they handle the root.
    const bool carriesItem = NodeItem(selected) != nullptr;
    btnRename->setEnabled(carriesItem);
    btnDelete->setEnabled(carriesItem);
}

void TGoogleDrive::FocusTree() {
    if (TreeView->isVisible() && TreeView->isEnabled())
        TreeView->setFocus();
}

// Folder operations.

void TGoogleDrive::ShowServiceError() {
    MessageBox()->Execute(WithLineBreaks(Drive()->ErrorMessage), TRMessageBox::MB_OK,
                          TRMessageBox::MB_ICONERROR);
}

void TGoogleDrive::btnNewFolderClick() {
    if (!TreeView->currentItem())
        return;
    // An empty answer, also one made of spaces, means that nothing is created.
    const QString name = FItemForm->ExecuteNewFolder().trimmed();
    if (!name.isEmpty()) {
        const auto [folder, node] = GetTargetFolder();
        // The call runs on the dialog's thread, so the window does not respond until the service
        // has answered. A null result means failure, with the reason in ErrorMessage.
        if (TRGoogleDriveItem* item = Drive()->CreateFolderEx(folder, name)) {
            QTreeWidgetItem* added = AddNode(node, item->FileName, item);
            node->setExpanded(true);
            // Needed when the folder was already expanded: setExpanded then sends no signal, and
            // the picture has to change by hand once the first child is there.
            UpdateNodeImage(node);
            // Selecting the new folder makes it the target of the next upload.
            TreeView->setCurrentItem(added);
            added->setExpanded(true);
            TreeViewClick();
        } else {
            ShowServiceError();
        }
    }
    FocusTree();
}

std::pair<QTreeWidgetItem*, TRGoogleDriveItem*> TGoogleDrive::SelectedItem() const {
    QTreeWidgetItem* node = TreeView->currentItem();
    return {node, NodeItem(node)};
}

void TGoogleDrive::btnRenameClick() {
    const auto [node, item] = SelectedItem();
    if (!item)
        return;
    const QString name = FItemForm->ExecuteRename(node->text(0)).trimmed();
    if (!name.isEmpty()) {
        // The node's text and the item's name change only after the service has agreed, so a
        // failure leaves the tree matching the drive.
        if (Drive()->Rename(item, name)) {
            node->setText(0, name);
            item->FileName = name;
            // The current node is the same as before, so no signal arrives and the destination
            // path would still show the old name.
            TreeViewClick();
        } else {
            ShowServiceError();
        }
    }
    FocusTree();
}

void TGoogleDrive::btnDeleteClick() {
    const auto [node, item] = SelectedItem();
    if (!item)
        return;
    // For a folder named Talks this reads "Are you sure you want to permanently Delete the
    // folder?" with Talks on the next line.
    const QString text = "Are you sure you want to permanently Delete the " +
                         QString(IsFolderItem(item) ? "folder" : "file") + "?\r" + node->text(0) +
                         "\r";
    if (MessageBox()->Execute(WithLineBreaks(text), TRMessageBox::MB_YESNO,
                              TRMessageBox::MB_ICONWARNING, cmDelete) == TRMessageBox::IDYES) {
        // The item is not used after this call; the rest of the branch works with the node alone.
        if (Drive()->Delete(item)) {
            // The parent is read before the node is deleted. Deleting the node also removes the
            // nodes below it, and the selection then moves up to the parent.
            QTreeWidgetItem* parent = node->parent();
            delete node;
            TreeView->setCurrentItem(parent);
            if (parent)
                parent->setExpanded(true);
            TreeViewClick();
        } else {
            ShowServiceError();
        }
    }
    FocusTree();
}

void TGoogleDrive::btnLinkClick() {
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!node)
        return;
    if (const TRGoogleDriveItem* item = NodeItem(node)) {
        const QString download = item->DownloadURL;
        // Two of the three links are derived by text: a share link ending in "usp=drivesdk" gets
        // "usp=sharing", and the media link is the download link with "export=download" turned
        // into "export=view".
        FLinksForm->ExecuteLinks(download,
                                 ReplacedIgnoringCase(item->Link, "usp=drivesdk", "usp=sharing"),
                                 ReplacedIgnoringCase(download, "export=download", "export=view"));
    } else {
        // The root has no item to read from, so the client's own links for the root folder are
        // shown.
        FLinksForm->ExecuteLinks(Drive()->RootDlLink, Drive()->RootShLink, Drive()->RootMediaLink);
    }
    FocusTree();
}
