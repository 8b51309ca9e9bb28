#pragma once

namespace kelvane {
// Registers the drawing component types (SpriteRenderer, SortingGroup, Camera, Line,
// TrailRenderer). Registering twice is harmless.
void RegisterRenderComponents();
}  // namespace kelvane
