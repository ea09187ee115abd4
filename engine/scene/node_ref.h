#pragma once
// NodeRef<T>: the weak handle to a node that lists and fields keep across frames.
//
//   engine::NodeRef<Node3D> target = node;     // id + generation
//   if (Node3D* t = target.get()) ...          // null once the node was freed (or is not a T)
//
// A NodeRef to a freed node stays null even after its id slot is reused by a new node.
#include "engine/core/object.h"

namespace engine {

class Node;

template <class T = Node>
using NodeRef = ObjRef<T>;

}  // namespace engine
