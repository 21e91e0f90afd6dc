/*
 * Keeps the ownership of the cloud tree: a collection owns its items, an item owns its optional
 * sub-collection, and FCollection points back up without owning.
 */
#include "export/URCloudItems.h"

#include <algorithm>

TRCloudItem::TRCloudItem() = default;
TRCloudItem::~TRCloudItem() = default;

void TRCloudItem::Assign(const TRCloudItem& source) {
    FileName = source.FileName;
    Path = source.Path;
    Size = source.Size;
    ModifiedDate = source.ModifiedDate;
    CreationDate = source.CreationDate;
    ItemType = source.ItemType;
    Tag = source.Tag;
}

// Replacing a folder destroys the previous sub-collection and its items, so pointers into it
// become invalid.
void TRCloudItem::SetFolder(std::unique_ptr<TRCloudItems> folder) {
    FFolder = std::move(folder);
}

TRCloudItems::~TRCloudItems() {
    Clear();
}

void TRCloudItems::Clear() {
    std::vector<std::unique_ptr<TRCloudItem>> doomed = std::move(items_);
    items_.clear();
    // Nested items join the same list, so the depth of the tree costs list space, not call stack.
    while (!doomed.empty()) {
        const std::unique_ptr<TRCloudItem> item = std::move(doomed.back());
        doomed.pop_back();
        // The item's own collection is emptied here, so its destructor has nothing to descend.
        if (TRCloudItems* folder = item->Folder()) {
            for (auto& inner : folder->items_)
                doomed.push_back(std::move(inner));
            folder->items_.clear();
        }
    }
}

TRCloudItem* TRCloudItems::Add() {
    return Insert(Count());
}

TRCloudItem* TRCloudItems::Insert(int index) {
    const int at = std::clamp(index, 0, Count());
    // The virtual GetItemClass picks the class that the casts in TRCloudItemsOf rely on. Items are
    // allocated singly, so returned pointers survive growth of the vector.
    TRCloudItem* item = items_.insert(items_.begin() + at, GetItemClass())->get();
    item->FCollection = this;
    return item;
}

int TRCloudItems::IndexOf(const TRCloudItem* item) const {
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [item](const auto& held) { return held.get() == item; });
    return found == items_.end() ? -1 : int(found - items_.begin());
}

std::unique_ptr<TRCloudItem> TRCloudItems::GetItemClass() const {
    return std::make_unique<TRCloudItem>();
}
