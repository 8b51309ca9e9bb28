#pragma once
// Marks the container whose children are the stage's tiles. The match manager's tile list keeps
// the same order as the container's children: a tile's sibling index is its index in that list,
// and characters name tiles by that index when they replicate a claim.
#include <vector>

#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Ground;

class Grounds : public Behaviour {
public:
    // The tiles under this container in sibling order (a child without a tile gives a null entry,
    // so indices stay sibling indices).
    std::vector<Ground*> Tiles() const;

    static void Reflect(TypeBuilder<Grounds>& t);
};

}  // namespace kelvane
