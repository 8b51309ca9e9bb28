#pragma once
// A sprite drawn at its object's transform: a sprite or shape name the renderer draws as a clean
// vector shape, a tint colour, a material, a draw order and flips. The drawn colour is the tint
// times the material colour; SetMaterialColor gives this renderer its own material colour (the
// shared material stays as it is) until the next SetMaterial.
// Disabling the component hides the sprite.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class SpriteRenderer : public Behaviour {
public:
    std::string sprite;
    Color color;
    std::string material;
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    Vector2 size{1, 1};  // world units before the transform's scale

    void SetMaterial(std::string name);
    void SetMaterialColor(Color c);
    // The material colour this renderer draws with (its own one, or the shared material's).
    Color materialColor() const;
    bool hasOwnMaterialColor() const { return ownMaterialColor_; }
    Color DrawColor() const;
    // Draw order: a SortingGroup on the object or an ancestor decides first, then sortingOrder.
    int SortingGroupOrder() const;

    static void Reflect(TypeBuilder<SpriteRenderer>& t);

private:
    Color materialColor_;
    bool ownMaterialColor_ = false;
};

// Draws every sprite below it as one group at its own order.
class SortingGroup : public Behaviour {
public:
    int sortingOrder = 0;
    static void Reflect(TypeBuilder<SortingGroup>& t);
};

}  // namespace kelvane
