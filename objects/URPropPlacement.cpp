#include "objects/URPropPlacement.h"

#include "core/URXmlOut.h"
#include "core/URXmlValues.h"
#include "graphics/URCEOpacity.h"
#include "graphics/UREffectGroup.h"
#include "platform/render/StandardEffects.h"

#include <algorithm>
#include <array>

using namespace platform::render;

namespace {

double Lerp(double from, double to, float pos) {
    return from + pos * (to - from);
}

void AppendSize(TRXmlOut& out, const QString& name, const QSizeF& size) {
    out.Start(name);
    out.Float(QLatin1String("Width"), size.width());
    out.Float(QLatin1String("Height"), size.height());
    out.End();
}

// What a file may place: coordinates and sizes far beyond any canvas but far from the float
// limits, so that the placement's matrices and bitmaps stay finite; turns of up to one round
// either way (the dial offers half of that); scales well past what the editor offers, mirrored
// or not.
constexpr float MaxPlacementCoordinate = 1e6f;
constexpr float MaxPlacementTurn = 360;
constexpr float MaxPlacementScale = 10;

// A float child element held to -limit..limit; a missing or damaged one keeps `value`.
void ReadHeldElement(const TRXmlNode& parent, QLatin1String name, float& value, float limit) {
    if (XmlReadFloatElement(parent, name, value))
        value = std::clamp(value, -limit, limit);
}

// The attribute `name` held to -MaxPlacementCoordinate..MaxPlacementCoordinate; a missing or
// damaged one keeps `value`. Read at the precision it is written with: the sizes the frame
// writes (a scaled size divided by the scale) are no floats.
void ReadCoordinate(const TRXmlNode& element, QLatin1String name, qreal& value) {
    const std::optional<QStringView> text = element.Attribute(name);
    double read = 0;
    if (text && TextToFloat(*text, element.Decimal(), read))
        value = std::clamp(read, -double(MaxPlacementCoordinate), double(MaxPlacementCoordinate));
}

void ReadSize(const TRXmlNode& parent, QLatin1String name, QSizeF& size) {
    const TRXmlNode element = parent.FirstChild(name);
    ReadCoordinate(element, QLatin1String("Width"), size.rwidth());
    ReadCoordinate(element, QLatin1String("Height"), size.rheight());
}

} // namespace

TRPropPlacement::TRPropPlacement() : TRPropBase(ptPlacement, false, true, true) {}

void TRPropPlacement::EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const {
    const auto* target = dynamic_cast<const TRPropPlacement*>(to);
    auto* result = dynamic_cast<TRPropPlacement*>(destination);
    if (!target || !result)
        return;
    result->FPosition = QPointF(Lerp(FPosition.x(), target->FPosition.x(), pos),
                                Lerp(FPosition.y(), target->FPosition.y(), pos));
    result->FSize = QSizeF(Lerp(FSize.width(), target->FSize.width(), pos),
                           Lerp(FSize.height(), target->FSize.height(), pos));
    result->FRotationX = Lerp(FRotationX, target->FRotationX, pos);
    result->FRotationY = Lerp(FRotationY, target->FRotationY, pos);
    result->FRotationZ = Lerp(FRotationZ, target->FRotationZ, pos);
    result->FOpacity = Lerp(FOpacity, target->FOpacity, pos);
    result->FScale = Lerp(FScale, target->FScale, pos);
    result->FIntrinsicRotations = FIntrinsicRotations;
    result->FAspectRatio = FAspectRatio;
    result->FOriginalSize = FOriginalSize;
    result->FLocked = true;
}

void TRPropPlacement::WriteChildren(TRXmlOut& out) const {
    out.Start(QStringLiteral("Position"));
    out.Float(QLatin1String("X"), FPosition.x());
    out.Float(QLatin1String("Y"), FPosition.y());
    out.End();
    AppendSize(out, QStringLiteral("Size"), FSize);
    out.FloatElement(QStringLiteral("RotationX"), FRotationX);
    out.FloatElement(QStringLiteral("RotationY"), FRotationY);
    out.FloatElement(QStringLiteral("RotationZ"), FRotationZ);
    // The flag is reset whenever the rotation matrix is computed, so it is always saved off.
    out.BoolElement(QStringLiteral("IntrinsicRotations"), false);
    out.FloatElement(QStringLiteral("Opacity"), FOpacity);
    out.FloatElement(QStringLiteral("Scale"), FScale);
    out.BoolElement(QStringLiteral("AspectRatio"), FAspectRatio);
    AppendSize(out, QStringLiteral("OriginalSize"), FOriginalSize);
    out.BoolElement(QStringLiteral("Locked"), FLocked);
}

void TRPropPlacement::ReadXml(const TRXmlNode& element, bool paste) {
    TRPropBase::ReadXml(element, paste);
    const TRXmlNode position = element.FirstChild(QLatin1String("Position"));
    ReadCoordinate(position, QLatin1String("X"), FPosition.rx());
    ReadCoordinate(position, QLatin1String("Y"), FPosition.ry());
    ReadSize(element, QLatin1String("Size"), FSize);
    ReadHeldElement(element, QLatin1String("RotationX"), FRotationX, MaxPlacementTurn);
    ReadHeldElement(element, QLatin1String("RotationY"), FRotationY, MaxPlacementTurn);
    // "Rotation" is the older name of the in-plane rotation.
    ReadHeldElement(element, QLatin1String("Rotation"), FRotationZ, MaxPlacementTurn);
    ReadHeldElement(element, QLatin1String("RotationZ"), FRotationZ, MaxPlacementTurn);
    XmlReadBoolElement(element, QLatin1String("IntrinsicRotations"), FIntrinsicRotations);
    if (XmlReadFloatElement(element, QLatin1String("Opacity"), FOpacity))
        FOpacity = std::clamp(FOpacity, 0.0f, 1.0f);
    ReadHeldElement(element, QLatin1String("Scale"), FScale, MaxPlacementScale);
    XmlReadBoolElement(element, QLatin1String("AspectRatio"), FAspectRatio);
    ReadSize(element, QLatin1String("OriginalSize"), FOriginalSize);
    XmlReadBoolElement(element, QLatin1String("Locked"), FLocked);
}

QSizeF TRPropPlacement::GetScaledSize() const {
    return FSize * FScale;
}

void TRPropPlacement::SetScaledSize(const QSizeF& value) {
    if (FScale != 0)
        FSize = value / FScale;
}

QRectF TRPropPlacement::GetBoundsRect() const {
    const QSizeF scaled = GetScaledSize();
    return QRectF(-scaled.width() / 2, -scaled.height() / 2, scaled.width(), scaled.height());
}

QRectF TRPropPlacement::GetZeroBoundsRect() const {
    return QRectF(QPointF(0, 0), GetScaledSize());
}

bool TRPropPlacement::HasRotations() const {
    return FRotationX != 0 || FRotationY != 0 || FRotationZ != 0;
}

Matrix3x2 TRPropPlacement::GetTransformMatrix() const {
    return Matrix3x2::translation(float(FPosition.x()), float(FPosition.y()));
}

Matrix3x2 TRPropPlacement::GetTransformMatrixWithRZ() const {
    return Matrix3x2::rotation(FRotationZ) * GetTransformMatrix();
}

Matrix4x4 TRPropPlacement::GetRotationsMatrix() const {
    FIntrinsicRotations = false;
    return Matrix4x4::rotationX(FRotationX) * Matrix4x4::rotationY(FRotationY) *
           Matrix4x4::rotationZ(FRotationZ);
}

Matrix4x4 TRPropPlacement::SceneProjection() const {
    return GetRotationsMatrix() *
           Matrix4x4::translation(float(FPosition.x()), float(FPosition.y()), 0) *
           Matrix4x4::perspectiveProjection(ProjectionDepth);
}

TRTransformedPoints TRPropPlacement::GetTransformedPoints(float deltaBorder) const {
    const QRectF r = GetBoundsRect().adjusted(-deltaBorder, -deltaBorder, deltaBorder, deltaBorder);
    TRTransformedPoints points{QPointF(0, 0), r.topLeft(), r.topRight(), r.bottomRight(),
                               r.bottomLeft()};
    if (!HasRotations())
        return points;
    const Matrix4x4 m = SceneProjection();
    for (QPointF& p : points) {
        const double x = p.x(), y = p.y();
        const double w = std::max(x * m.m[0][3] + y * m.m[1][3] + m.m[3][3], double(MinProjectedW));
        p = QPointF((x * m.m[0][0] + y * m.m[1][0] + m.m[3][0]) / w - FPosition.x(),
                    (x * m.m[0][1] + y * m.m[1][1] + m.m[3][1]) / w - FPosition.y());
    }
    return points;
}

TRHitScene TRPropPlacement::TestHitOnScene(int x, int y, const Matrix3x2* matrix,
                                           float deltaBorder) const {
    const Matrix3x2 m = matrix ? GetTransformMatrix() * *matrix : GetTransformMatrix();
    const TRTransformedPoints points = GetTransformedPoints(deltaBorder);
    std::array<PointF, 5> corners;
    for (std::size_t i = 0; i < 4; ++i)
        corners[i] = m.transformPoint(PointF{float(points[i + 1].x()), float(points[i + 1].y())});
    corners[4] = corners[0];
    int negative = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const double x1 = corners[i].x, y1 = corners[i].y;
        const double x2 = corners[i + 1].x, y2 = corners[i + 1].y;
        if (x * (y1 - y2) - y * (x1 - x2) + x1 * y2 - y1 * x2 < 0)
            ++negative;
    }
    return negative == 0 || negative == 4 ? hsObject : hsNone;
}

ImagePtr TRPropPlacement::DrawRotations(const ImagePtr& input, int width, int height) const {
    if (!HasRotations() || !input)
        return input;
    const EffectPtr& effect = SceneEffect(FTransform3DEffect, effects::Transform3D);
    if (!effect)
        return input;
    const float w = float(width), h = float(height);
    const float px = float(FPosition.x()), py = float(FPosition.y());
    const Matrix4x4 m = Matrix4x4::translation(-w / 2, -h / 2, 0) * SceneProjection() *
                        Matrix4x4::translation(w / 2, h / 2, 0) *
                        Matrix4x4::translation(-px, -py, 0);
    effect->setInput(0, input);
    effect->setValue(effects::Transform3DMatrix, m);
    effect->setValue(effects::Transform3DInterpolation, uint32_t(Interpolation::Cubic));
    return effect->output();
}

ImagePtr TRPropPlacement::DrawOpacity(const ImagePtr& input, float trOpacity) const {
    const EffectPtr& effect = SceneEffect(FOpacityEffect, CLSID_CEOpacity);
    if (!effect || !input)
        return input;
    effect->setInput(0, input);
    effect->setValue(0, FOpacity * trOpacity);
    return effect->output();
}
