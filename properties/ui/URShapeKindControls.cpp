/*
 * Links a gallery, a slider and a dial into one control for picking a kind and its adjust value.
 * Fill loads the gallery, and Select or SelectedKind then passes the chosen catalogue row to
 * ShowKind, which decides whether the slider, the dial or neither is on show. Roundness and
 * ShowAngle go by that visibility, so after a new choice in the gallery SelectedKind has to run
 * before them.
 */
#include "properties/ui/URShapeKindControls.h"

#include "core/ui/URDial.h"
#include "core/ui/URStyle.h"
#include "objects/URShapeKinds.h"
#include "properties/ui/URGalleryMenu.h"

#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <cmath>

// The tail walks the rectangle's corners counter-clockwise, a quarter of the dial for each
// eighth of the range: bottom-right at 135 degrees, bottom-left 225, top-left 315, top-right 45.
int BalloonAngle(double a, int current) {
    double d;
    // Example: 0.0625 lies halfway through the first eighth, so 0.0625 * 90 / 0.125 + 135 = 180,
    // the middle of the bottom edge.
    if (a >= 0 && a < 0.125)
        d = a * 90 / 0.125 + 135;
    else if (a >= 0.125 && a < 0.25)
        d = (a - 0.125) * 90 / 0.125 + 225;
    else if (a >= 0.25 && a < 0.375) {
        d = (a - 0.25) * 90 / 0.125 + 315;
        // This quarter passes through the top: 0.34375 gives 382.5, brought back to 22.5 and
        // rounded to 23. Exactly 360 stays 360.
        if (d > 360)
            d -= 360;
    } else if (a >= 0.375 && a <= 0.5)
        d = (a - 0.375) * 90 / 0.125 + 45;
    else
        return current;
    return int(std::lround(d));
}

double BalloonRoundness(int d) {
    if (d >= 135 && d < 225)
        return (d - 135) * 0.125 / 90;
    if (d >= 225 && d < 315)
        return (d - 225) * 0.125 / 90 + 0.125;
    // Angles below 45 belong to the end of this quarter and are lifted by a full turn: 0 and 360
    // both give 45 * 0.125 / 90 + 0.25 = 0.3125.
    if (d >= 315 || d < 45)
        return ((d < 45 ? d + 360 : d) - 315) * 0.125 / 90 + 0.25;
    return (d - 45) * 0.125 / 90 + 0.375;
}

TRShapeKindControls::TRShapeKindControls(QWidget* parent, QWidget* owner)
    : QObject(parent), FButton(new QToolButton(parent)), FGallery(new TRGalleryMenu(owner)),
      FAdjust(new QSlider(Qt::Horizontal, parent)), FAdjustMenu(new QMenu(owner)),
      FAngle(new TRDial(parent)) {
    FButton->setObjectName("btnShape");
    FButton->setIconSize(QSize(Scaled(20, parent), Scaled(14, parent)));
    FButton->setCursor(Qt::PointingHandCursor);
    FGallery->setObjectName("gmShape");
    FGallery->SetColumns(5);
    FAdjust->setObjectName("roundness");
    // Roundness divides by 100, so 0 to 50 covers 0 to 0.5.
    FAdjust->setRange(0, 50);
    FAdjust->setToolTip("Adjust");
    FAdjust->setContextMenuPolicy(Qt::CustomContextMenu);
    FAdjustMenu->setObjectName("pmadjust");
    for (int percent : {0, 25, 50, 75, 100}) {
        QAction* item = FAdjustMenu->addAction(QString("%1%").arg(percent));
        item->setData(percent);
        connect(item, &QAction::triggered, this, [this, percent] {
            FAdjust->setValue(percent / 2); // "100%" is the track bar's maximum, 50
        });
    }
    FAngle->setObjectName("edShapeAngle");
    FAngle->SetRange(0, 360);
    FAngle->SetDefaultValue(0);
    FAngle->SetPresets({0, 45, 90, 135, 180, 225, 270, 315});
    FAngle->setToolTip("Angle");
    connect(FButton, &QToolButton::clicked, this,
            [this] { FGallery->Popup(FButton->mapToGlobal(QPoint(0, FButton->height()))); });
    connect(FGallery, &TRGalleryMenu::Changed, this, &TRShapeKindControls::Changed);
    connect(FAdjust, &QSlider::valueChanged, this, &TRShapeKindControls::AdjustChanged);
    connect(FAdjust, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FAdjustMenu->popup(FAdjust->mapToGlobal(at)); });
    connect(FAngle, &TRDial::Changed, this, &TRShapeKindControls::Changed);
}

void TRShapeKindControls::Fill(TRObjectType type, const QList<QIcon>* large,
                               const QList<QIcon>* small) {
    FSmall = small;
    // AddItem reads its icon from the list set here, so this comes before the items are added.
    FGallery->SetImages(large);
    FGallery->Clear();
    for (int row = 0; row < ShapeKindCount; ++row)
        if (ShapeKinds[row].AllowedFor[type])
            FGallery->AddItem(row, QString::fromLatin1(ShapeKinds[row].Name));
}

void TRShapeKindControls::ShowKind(int row) {
    const TRShapeKind& kind = ShapeKinds[row];
    FButton->setIcon(FSmall && row < FSmall->size() ? (*FSmall)[row] : QIcon());
    FButton->setToolTip(QString::fromLatin1(kind.Name));
    FAdjust->setVisible(FAdjustable && kind.HasAdjust);
    FAdjust->setToolTip(QString::fromLatin1(kind.AdjustCaption));
    // The hint set just above is read back as the caption, so the order matters: the dial shows
    // only for a kind without HasAdjust whose caption is "Angle".
    FAngle->setVisible(FAdjustable && !kind.HasAdjust &&
                       FAdjust->toolTip() == QLatin1String("Angle"));
}

void TRShapeKindControls::Select(const QString& name) {
    if (FGallery->ItemCount() == 0)
        return;
    int item = 0;
    for (int i = 0; i < FGallery->ItemCount(); ++i)
        if (FGallery->Hint(i) == name) {
            item = i;
            break;
        }
    FGallery->SetSelectedIndex(item);
    ShowKind(FGallery->ImageIndex(item));
}

QString TRShapeKindControls::SelectedKind() {
    if (FGallery->ItemCount() == 0)
        return {};
    int item = FGallery->SelectedIndex();
    if (item < 0 || item >= FGallery->ItemCount())
        item = 0;
    const int row = FGallery->ImageIndex(item);
    ShowKind(row);
    return QString::fromLatin1(ShapeKinds[row].Name);
}

float TRShapeKindControls::Roundness(float current) const {
    // isHidden tells what ShowKind set on the control itself; isVisible would also be false while
    // a parent is not shown.
    if (!FAdjust->isHidden())
        return float(FAdjust->value() / 100.0);
    if (!FAngle->isHidden())
        return float(BalloonRoundness(FAngle->Value()));
    return current;
}

void TRShapeKindControls::ShowAngle(float roundness) {
    if (!FAngle->isHidden())
        FAngle->SetValue(BalloonAngle(roundness, FAngle->Value()));
}

void TRShapeKindControls::Layout(int left, int top, int right, int height) {
    FButton->setGeometry(left, top, Scaled(40, FButton), height);
    // QRect::right() is left + width - 1, hence the + 1. The slider and the dial share this place,
    // as ShowKind never shows both.
    const int adjustLeft = FButton->geometry().right() + 1 + Scaled(12, FButton);
    FAdjust->setGeometry(adjustLeft, top, qMax(height, right - adjustLeft), height);
    FAngle->setGeometry(adjustLeft, top, height, height);
}
