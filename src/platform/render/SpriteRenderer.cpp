/*
 * Works out the colour and group order a sprite is drawn with. DrawColor tints the sprite's colour
 * with materialColor(), which prefers a colour set on this renderer and otherwise looks the
 * material up by name.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/MaterialLibrary.h"

namespace kelvane {

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("material", &SpriteRenderer::material)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("size", &SpriteRenderer::size);
}

void SortingGroup::Reflect(TypeBuilder<SortingGroup>& t) { t.Field("sortingOrder", &SortingGroup::sortingOrder); }

void SpriteRenderer::SetMaterial(std::string name) {
    material = std::move(name);
    // Without this, a colour set earlier would keep hiding the newly named material.
    ownMaterialColor_ = false;
}

void SpriteRenderer::SetMaterialColor(Color c) {
    materialColor_ = c;
    ownMaterialColor_ = true;
}

Color SpriteRenderer::materialColor() const {
    if (ownMaterialColor_) return materialColor_;
    if (material.empty()) return Color::white();
    MaterialLibrary* lib = engine().Find<MaterialLibrary>();
    // The library is created on first need, by the first renderer that names a material.
    if (!lib) lib = &engine().Get<MaterialLibrary>();
    return lib->ColorOf(material);
}

Color SpriteRenderer::DrawColor() const {
    Color m = materialColor();
    // Channels multiply, alpha included: 0.5 times 0.5 draws at 0.25, and white changes nothing.
    return {color.r * m.r, color.g * m.g, color.b * m.b, color.a * m.a};
}

int SpriteRenderer::SortingGroupOrder() const {
    SortingGroup* g = gameObject().GetComponentInParent<SortingGroup>();
    // No group sorts the same as a group of order 0.
    return g ? g->sortingOrder : 0;
}

}  // namespace kelvane
