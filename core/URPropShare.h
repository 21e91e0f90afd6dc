#pragma once
// Groups read from a description that are equal are held once: the keyframes of many objects
// left at the same values share one group, which no list writes. A list that hands a group out
// for writing copies it first (TRPropList::GetProperty).
//
// A group is shared only when its element sets every value the group writes (the element has
// the shape of the group's own written form), so that what it holds depends on the element
// alone and not on the group it was read into. Contents seen once are only remembered by a
// hash; a content read a second time is kept for sharing.

#include "core/URPropBase.h"

#include <cstddef>

class TRXmlNode;

// A group of `type` holding what reading `element` into a new group gives, with one more
// share taken; nullptr when it cannot be shared (the caller reads a group of its own). Throws
// what the group's reader throws.
TRPropBase* AcquireSharedGroup(TRPropertyType type, const TRXmlNode& element);
// Gives back a share taken by AcquireSharedGroup.
void ReleaseSharedGroup(TRPropBase* group);
// How many contents are held for sharing, whether in use or not.
std::size_t SharedGroupCount();
