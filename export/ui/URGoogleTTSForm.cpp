/*
 * Runs one speech conversion on a cloud worker and holds the caller until it is over.
 * ExecuteGoogleTTS creates the worker, hands it the request and then blocks in one of two loops:
 * the dialog's own exec() when the key must be asked for, or the bare event loop FUnseen when it
 * need not. The worker's answers arrive as posted messages in event(), which records the outcome
 * in FResult and ends whichever loop is running. An error met during the unseen wait opens the
 * dialog afterwards on its error page. Both paths finish in StopWorker, so a dialog closed early
 * also cancels the request.
 */
#include "export/ui/URGoogleTTSForm.h"

#include "core/ui/URStyle.h"
#include "export/URCloudEndpoints.h"
#include "export/URCloudThread.h"
#include "export/ui/URCloudFormKit.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString PricingPage = QStringLiteral("https://cloud.google.com/text-to-speech/pricing");

// An address in the accent colour, kept on one line.
QString Link(const QString& url) {
    // The two-argument arg() fills all places in one pass, so a percent sequence inside an address
    // is not mistaken for a place marker.
    return QStringLiteral("<a href=\"%1\" style=\"color:%2; white-space:nowrap\">%1</a>")
        .arg(url.toHtmlEscaped(), QColor(TRStyleColors::Highlight).name());
}

QLabel* HtmlLabel(const QString& name, const QString& html, QWidget* parent) {
    auto* label = new QLabel(html, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The addresses are long: the text breaks before them rather than run off the form.
    label->setWordWrap(true);
    // A QLabel does not open links itself unless told to; it emits linkActivated, and the handler
    // passes the address on.
    QObject::connect(label, &QLabel::linkActivated, label,
                     [](const QString& url) { OpenCloudLink(url); });
    return label;
}

} // namespace

// The stack is created before the body runs because every page is built as its child.
TGoogleTTSForm::TGoogleTTSForm(QWidget* parent) : QDialog(parent), pages(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("TGoogleTTSForm"));
    setWindowTitle(QStringLiteral("Tavrin"));
    setStyleSheet(CloudFormStyleSheet());
    setFixedSize(Scaled(600, this), Scaled(200, this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages);
    BuildMessagePage();
    BuildErrorPage();
    BuildKeyPage();
}

// After a finished ExecuteGoogleTTS this finds nothing to do, since StopWorker has already run
// there.
TGoogleTTSForm::~TGoogleTTSForm() {
    StopWorker();
}

void TGoogleTTSForm::BuildMessagePage() {
    pageMessage = new QWidget(pages);
    pageMessage->setObjectName(QStringLiteral("pageMessage"));
    pages->addWidget(pageMessage);
    QVBoxLayout* content = PageContent(pageMessage);
    lbDescription = new QLabel(pageMessage);
    lbDescription->setObjectName(QStringLiteral("lbDescription"));
    lbDescription->setFont(StyleFont(11));
    activityBar = new QProgressBar(pageMessage);
    activityBar->setObjectName(QStringLiteral("activityBar"));
    activityBar->setTextVisible(false);
    content->addStretch();
    content->addWidget(lbDescription);
    content->addWidget(activityBar);
    content->addStretch();
}

void TGoogleTTSForm::BuildErrorPage() {
    pageError = new QWidget(pages);
    pageError->setObjectName(QStringLiteral("pageError"));
    pages->addWidget(pageError);
    QVBoxLayout* content = PageContent(pageError);
    auto* row = new QHBoxLayout;
    row->setSpacing(Scaled(16, this));
    row->addWidget(CloudIconLabel(TRCloudIcon::Error, 40, pageError), 0, Qt::AlignTop);
    lberror = new QLabel(pageError);
    lberror->setObjectName(QStringLiteral("lberror"));
    lberror->setWordWrap(true);
    lberror->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(lberror, 1);
    content->addLayout(row, 1);
    btnClose = CloudButton(QStringLiteral("Close"), QStringLiteral("btnClose"), pageError);
    AddBottomBar(pageError, {}, {btnClose});
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TGoogleTTSForm::BuildKeyPage() {
    pageKey = new QWidget(pages);
    pageKey->setObjectName(QStringLiteral("pageKey"));
    pages->addWidget(pageKey);
    QVBoxLayout* content = PageContent(pageKey);
    lbpl = new QLabel(QStringLiteral("Enrich your video with custom Text-to-Speech from Google:"),
                      pageKey);
    lbpl->setObjectName(QStringLiteral("lbpl"));
    lbpl->setFont(StyleFont(10, true));
    auto* keyRow = new QHBoxLayout;
    lbkey = new QLabel(QStringLiteral("API key"), pageKey);
    lbkey->setObjectName(QStringLiteral("lbkey"));
    edKey = new QLineEdit(pageKey);
    edKey->setObjectName(QStringLiteral("edKey"));
    keyRow->addWidget(lbkey);
    keyRow->addWidget(edKey, 1);
    const QString help =
        CloudBaseAddress(TRCloudEndpoint::Vendor) + QStringLiteral("/help/text_to_speech.htm");
    lbinfo2 = HtmlLabel(QStringLiteral("lbinfo2"),
                        QStringLiteral("Follow the instructions on the support page [") +
                            Link(help) + QStringLiteral("]"),
                        pageKey);
    lbinfo3 = HtmlLabel(QStringLiteral("lbinfo3"),
                        QStringLiteral("to activate your free 5 million characters/month [") +
                            Link(PricingPage) + QStringLiteral("]."),
                        pageKey);
    content->addWidget(lbpl);
    content->addLayout(keyRow);
    content->addWidget(lbinfo2);
    content->addWidget(lbinfo3);
    content->addStretch();
    btnContinueKey =
        CloudButton(QStringLiteral("Continue"), QStringLiteral("btnContinueKey"), pageKey);
    // As the default button it also answers Enter typed in the key field.
    btnContinueKey->setDefault(true);
    AddBottomBar(pageKey, {}, {btnContinueKey});
    connect(btnContinueKey, &QPushButton::clicked, this, &TGoogleTTSForm::btnContinueKeyClick);
}

// A range of 0 to 0 makes a QProgressBar show endless activity, so the bar moves on the message
// page; 0 to 1 puts it at rest on the others.
void TGoogleTTSForm::ShowPage(QWidget* page) {
    activityBar->setRange(0, page == pageMessage ? 0 : 1);
    pages->setCurrentWidget(page);
}

bool TGoogleTTSForm::ExecuteGoogleTTS(const QString& AFilename, const QString& AText,
                                      const QString& ALanguage, const QString& AVoice,
                                      const QString& ARate, const QString& AVolume) {
    // The flags are reset for each run, so that an earlier result or error does not leak into this
    // one.
    FResult = false;
    FErrorShown = false;
    FThreadWorking = true;
    FCloudThread = new TRCloudThread(this);
    FCloudThread->SetStorageType(StorageTextToSpeech);
    TRCloudStorage* client = FCloudThread->Storage();
    // The tokens must be loaded before the key is tested below, or a stored key would look
    // missing.
    if (client)
        client->LoadTokens();
    FCloudThread->gfilename = AFilename;
    FCloudThread->gtext = AText;
    FCloudThread->glang = ALanguage;
    FCloudThread->gvoice = AVoice;
    FCloudThread->grate = ARate;
    FCloudThread->gvolume = AVolume;
    CenterOnMainForm(this);
    // A key of blanks counts as missing. Without a client there is nowhere to store a key, so that
    // case goes straight to the conversion.
    if (client && client->App().Key.trimmed().isEmpty()) {
        ShowPage(pageKey);
        exec();
    } else {
        StartConverting();
        FUnseen.exec();
        // ShowError has already chosen the error page and ended the unseen wait; exec() now shows
        // it until the user closes it.
        if (FErrorShown)
            exec();
    }
    StopWorker();
    return FResult;
}

TRCloudThread* TGoogleTTSForm::CloudThread() const {
    return FCloudThread;
}

// Expects the worker's request fields to be filled. On the unseen path the page is chosen too,
// though the form is not on screen.
void TGoogleTTSForm::StartConverting() {
    lbDescription->setText(QStringLiteral("Converting..."));
    ShowPage(pageMessage);
    FCloudThread->Post(CT_TTSCONVERT);
}

void TGoogleTTSForm::btnContinueKeyClick() {
    if (TRCloudStorage* client = FCloudThread ? FCloudThread->Storage() : nullptr) {
        // The key is saved before the conversion starts rather than after it succeeds. The dialog
        // stays open and moves on to the message page.
        client->App().Key = edKey->text().trimmed();
        client->SaveTokens();
    }
    StartConverting();
}

void TGoogleTTSForm::ShowError(const QString& text) {
    lberror->setText(text);
    ShowPage(pageError);
    // During the unseen wait the form is not on screen, so the error is only noted and the wait
    // ended. In a shown dialog the change of page is enough.
    if (FUnseen.isRunning()) {
        FErrorShown = true;
        FUnseen.quit();
    }
}

// The conversion is over: the unseen wait or the shown form ends.
void TGoogleTTSForm::Finish() {
    if (FUnseen.isRunning())
        FUnseen.quit();
    else
        close();
}

// Receives the worker's messages. Other events go to QDialog, while a posted message counts as
// handled even when its code is unknown.
bool TGoogleTTSForm::event(QEvent* event) {
    if (event->type() != platform::system::PostedMessage::eventType())
        return QDialog::event(event);
    switch (static_cast<platform::system::PostedMessage*>(event)->message) {
    case CN_CONNECTIONERROR:
        FResult = false;
        ShowError(QStringLiteral("No Internet Connection."));
        break;
    case CN_TTSERROR:
        ShowError(QStringLiteral("Error:\n") + FCloudThread->ErrorMessage);
        break;
    case CN_TTSDONE:
        // Set before Finish, because ExecuteGoogleTTS returns this value once its loop has ended.
        FResult = true;
        Finish();
        break;
    case CN_THREADENDED:
        // Tells StopWorker that no worker is left to cancel. FResult stays as it is, so an end
        // without a preceding CN_TTSDONE counts as a failure.
        FThreadWorking = false;
        Finish();
        break;
    default:
        break;
    }
    return true;
}

// Asks the worker to stop but neither waits for it nor deletes it. Clearing FThreadWorking makes a
// second call, such as the destructor's, do nothing.
void TGoogleTTSForm::StopWorker() {
    if (!FThreadWorking || !FCloudThread)
        return;
    FCloudThread->SetUserCancel(true);
    FCloudThread->Terminate();
    FCloudThread->Post(CT_QUIT);
    FThreadWorking = false;
}
