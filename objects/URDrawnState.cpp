#include "objects/URDrawnState.h"

#include "core/URObject.h"
#include "core/URXmlOut.h"
#include "objects/URColorStops.h"
#include "objects/URPropDrawing.h"
#include "objects/URPropPlacement.h"
#include "objects/URPropShape.h"

namespace {

// Appends every visited value; the visit reads and changes nothing.
class TRStateWriter : public TRPropFieldsOut {
public:
    explicit TRStateWriter(QByteArray& bytes) : FBytes(bytes) {}

    template <class T> void Put(T value) {
        FBytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void Int(const char*, std::int32_t& value) override { Put(value); }
    void Bool(const char*, bool& value) override { Put(value); }
    void Float(const char*, float& value) override { Put(value); }
    void Color(const char*, TColor& value) override { Put(value); }
    void Text(const char*, QString& value) override {
        Put(value.size());
        FBytes.append(reinterpret_cast<const char*>(value.utf16()),
                      value.size() * qsizetype(sizeof(char16_t)));
    }

private:
    QByteArray& FBytes;
};

void PutStops(TRStateWriter& writer, const TRColorStops& stops) {
    writer.Put(stops.GetNrColors());
    for (int i = 0; i < stops.GetNrColors(); ++i) {
        const TRColor stop = stops.GetColor(i);
        writer.Put(stop.Color);
        writer.Put(stop.Position);
        writer.Put(stop.Opacity);
    }
}

void PutPlacement(TRStateWriter& writer, const TRPropPlacement& p) {
    for (const double value :
         {p.FPosition.x(), p.FPosition.y(), p.FSize.width(), p.FSize.height(), double(p.FRotationX),
          double(p.FRotationY), double(p.FRotationZ), double(p.FOpacity), double(p.FScale),
          p.FOriginalSize.width(), p.FOriginalSize.height()})
        writer.Put(value);
    writer.Put(p.FAspectRatio);
    writer.Put(p.FLocked);
}

// The morph between two keyframes' shape kinds, which the group never saves.
void PutMorph(TRStateWriter& writer, const TRPropShape& shape) {
    for (QString name : {shape.AShapeName, shape.BShapeName})
        writer.Text(nullptr, name);
    writer.Put(shape.APos);
}

// What the group draws from beyond its visited fields: the child elements some groups write,
// and the morph of a shape kind.
void PutChildren(TRStateWriter& writer, const TRPropBase& group, QByteArray& bytes) {
    if (const auto* shape = dynamic_cast<const TRPropShape*>(&group))
        PutMorph(writer, *shape);
    if (const auto* p = dynamic_cast<const TRPropPlacement*>(&group))
        PutPlacement(writer, *p);
    else if (const auto* brush = dynamic_cast<const TRPropWithStops<TRPropBase>*>(&group))
        PutStops(writer, brush->FColors);
    else if (const auto* shape = dynamic_cast<const TRPropWithStops<TRPropShape>*>(&group))
        PutStops(writer, shape->FColors);
    else if (dynamic_cast<const TRPropDrawing*>(&group)) {
        QXmlStreamWriter xml(&bytes);
        TRXmlStreamOut out(xml, QChar('.'));
        group.WriteXml(out);
    }
}

} // namespace

QByteArray GroupsState(TRObject& object) {
    QByteArray bytes;
    TRStateWriter writer(bytes);
    for (const TRPropertyType type : ObjectPropertyGroups[object.ObjectType()]) {
        if (type == ptBase)
            break;
        TRPropBase* group = object.GetProperty(type);
        writer.Put(type);
        writer.Put(group != nullptr);
        if (!group)
            continue;
        writer.Put(group->UseCheckBox());
        writer.Put(group->Checked());
        group->VisitFields(writer);
        PutChildren(writer, *group, bytes);
    }
    return bytes;
}
