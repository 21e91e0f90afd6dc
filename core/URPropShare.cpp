#include "core/URPropShare.h"

#include "core/URPropRegistry.h"
#include "core/URXmlOut.h"
#include "core/URXmlTree.h"
#include "core/URXmlValues.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

// Control characters cannot occur in XML text, so they part names, values and levels.
constexpr QChar NameEnd(1);
constexpr QChar ValueEnd(2);
constexpr QChar ElementEnd(3);

// The element whole: names, attribute values, text and children; with `values` false only
// its names, which is the shape a group's written form gives every element of its kind.
void AppendElement(const TRXmlNode& element, bool values, QString& key) {
    key += element.Name();
    key += NameEnd;
    for (int i = 0; i < element.AttributeCount(); ++i) {
        key += element.AttributeName(i);
        key += NameEnd;
        if (values) {
            key += element.AttributeValue(i);
            key += ValueEnd;
        }
    }
    if (values)
        key += element.Text();
    key += ValueEnd;
    for (TRXmlNode child = element.FirstChild(); !child.IsNull(); child = child.NextSibling())
        AppendElement(child, values, key);
    key += ElementEnd;
}

QString Shape(const TRXmlNode& element) {
    QString shape;
    AppendElement(element, false, shape);
    return shape;
}

// The registration that makes groups of the type, as characters: a content read while another
// class was registered is not the same group.
void AppendCreator(TRPropertyType type, QString& key) {
    auto bits = reinterpret_cast<quintptr>(RegisteredPropertyGroup(type));
    for (std::size_t i = 0; i < sizeof bits / 2; ++i, bits >>= 16)
        key += QChar(char16_t(bits & 0xFFFF));
}

} // namespace

class TRSharedGroups {
public:
    TRPropBase* Acquire(TRPropertyType type, const TRXmlNode& element) {
        thread_local QString key;
        key.resize(0); // keeps its memory, which clear() would let go
        key += QChar(type + 0x20);
        AppendCreator(type, key);
        key += element.Decimal();
        AppendElement(element, true, key);
        const std::lock_guard lock(FMutex);
        if (const auto found = FHeld.find(key); found != FHeld.end())
            return Share(found->second.get());
        // A content is kept at its second reading: one read once costs its hash alone.
        if (FSeen.insert(qHash(key)).second || !Complete(type, element))
            return nullptr;
        std::unique_ptr<TRPropBase> group = CreatePropertyGroup(type);
        group->ReadXml(element, false);
        if (FHeld.size() >= FSweepAt)
            Sweep();
        return Share(FHeld.emplace(key, std::move(group)).first->second.get());
    }

    void Release(TRPropBase* group) { group->FShares.fetch_sub(1, std::memory_order_acq_rel); }

    std::size_t Count() {
        const std::lock_guard lock(FMutex);
        return FHeld.size();
    }

private:
    static TRPropBase* Share(TRPropBase* group) {
        group->FShares.fetch_add(1, std::memory_order_relaxed);
        return group;
    }

    // Whether the element sets every value of the group: it has the shape of the group's
    // written form.
    bool Complete(TRPropertyType type, const TRXmlNode& element) {
        auto& [creator, shape] = FShapes[type];
        if (shape.isEmpty() || creator != RegisteredPropertyGroup(type)) {
            creator = RegisteredPropertyGroup(type);
            const std::unique_ptr<TRPropBase> fresh = CreatePropertyGroup(type);
            shape = Shape(XmlWrittenCopy([&](TRXmlOut& out) { fresh->WriteXml(out); }).Root());
        }
        return Shape(element) == shape;
    }

    // Drops the contents no list holds any more.
    void Sweep() {
        std::erase_if(FHeld, [](const auto& held) {
            return held.second->FShares.load(std::memory_order_acquire) == 0;
        });
        FSweepAt = std::max<std::size_t>(MinSweep, 2 * FHeld.size());
    }

    static constexpr std::size_t MinSweep = 1024;
    std::mutex FMutex;
    std::unordered_map<QString, std::unique_ptr<TRPropBase>> FHeld;
    std::unordered_set<std::size_t> FSeen;
    std::array<std::pair<TRPropCreator, QString>, PropertyTypeCount> FShapes;
    std::size_t FSweepAt = MinSweep;
};

namespace {

// Never destroyed: lists may outlive every other static.
TRSharedGroups& Groups() {
    static TRSharedGroups* const groups = new TRSharedGroups;
    return *groups;
}

} // namespace

TRPropBase* AcquireSharedGroup(TRPropertyType type, const TRXmlNode& element) {
    return Groups().Acquire(type, element);
}

void ReleaseSharedGroup(TRPropBase* group) {
    Groups().Release(group);
}

std::size_t SharedGroupCount() {
    return Groups().Count();
}
