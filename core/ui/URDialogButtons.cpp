#include "core/ui/URDialogButtons.h"

#include <QDialog>
#include <QPushButton>

std::pair<QPushButton*, QPushButton*> MakeDialogButtons(QDialog* dialog, QWidget* parent,
                                                        const QString& caption, int& tag) {
    auto* confirm = new QPushButton(caption, parent);
    confirm->setObjectName("btn" + caption);
    confirm->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), parent);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, &tag] {
        tag = 1;
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, &tag] {
        tag = 0;
        dialog->reject();
    });
    return {confirm, cancel};
}
