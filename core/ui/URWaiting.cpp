/*
 * Builds a stay-on-top dialog that registers itself through InstallWaiting for as long as it
 * lives. Execute empties the information line before showing the form, so no text from an earlier
 * wait appears.
 */
#include "core/ui/URWaiting.h"

#include "core/ui/URShowNow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

TRWaiting::TRWaiting(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      icon_(new QLabel(this)), lbtext_(new QLabel("Please wait", this)), lbinfo_(new QLabel(this)) {
    setObjectName("TRWaiting");
    setWindowTitle("Tavrin");
    resize(400, 120);
    icon_->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
    QFont bold = lbtext_->font();
    bold.setBold(true);
    lbtext_->setFont(bold);
    auto* lines = new QVBoxLayout;
    lines->addWidget(lbtext_);
    lines->addWidget(lbinfo_);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(icon_);
    layout->addLayout(lines, 1);
    InstallWaiting(this);
}

TRWaiting::~TRWaiting() {
    // Another form may have been installed since, and its registration must survive this one's
    // end.
    if (InstalledWaiting() == this)
        InstallWaiting(nullptr);
}

void TRWaiting::Execute() {
    lbinfo_->clear();
    ShowNow(*this);
}

void TRWaiting::UpdateInfo(const QString& info) {
    lbinfo_->setText(info);
    lbinfo_->repaint();
    // Handlers, those for user input included, run inside this call, so the caller can be
    // re-entered.
    QApplication::processEvents();
}

QString TRWaiting::info() const {
    return lbinfo_->text();
}
