#pragma once
// The state an object's groups draw from, as bytes: every group's kind, check box and saved
// values as they stand at the object's present time, and the morph of a shape kind between
// two keyframes. Equal bytes mean equal groups, so a kind whose picture depends on nothing else
// can keep its picture while they stay. Far cheaper than saving the groups, which would cost
// more than drawing a small object again.

#include <QByteArray>

class TRObject;

QByteArray GroupsState(TRObject& object);
