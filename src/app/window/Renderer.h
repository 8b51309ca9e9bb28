#pragma once
// Draws one engine's world into the window: the main camera's view (its transform's position,
// so camera shake moves it) over a gently tiled ground, every enabled SpriteRenderer as its
// picture from the art library, or as a vector shape when it has none (material colour x sprite
// colour, flips, scale, rotation, sorting groups and orders),
// soft shadows under moving bodies, lines and fading trails, then the world-space canvases
// (overhead bars and names). The screen-space UI is drawn by UiRenderer over it.
//
// The game's screen is the 1280 x 800 reference screen; the window shows it scaled to fit and
// centred (letterboxed when the window has another aspect), so world, UI and pointer input all
// agree with the engine's Camera and UI coordinates.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "app/window/Painter.h"
#include "app/window/ShapeLibrary.h"
#include "platform/core/Math.h"

namespace kelvane {
class Engine;
class GameObject;
class Behaviour;
class Camera;
}  // namespace kelvane

namespace kelvane::window {

class ArtLibrary;
class TextCache;
class UiRenderer;

// The reference screen inside the window.
struct Viewport {
    float x = 0, y = 0, scale = 1;  // window pixels of the reference screen's top-left corner and per reference pixel
    int windowWidth = 1280, windowHeight = 800;

    static Viewport Fit(int windowWidth, int windowHeight);
    // Reference pixels (y up) to window pixels (y down) and back.
    P2 ToWindow(Vector2 ref) const { return {x + ref.x * scale, y + (800.0f - ref.y) * scale}; }
    Vector2 ToReference(float wx, float wy) const { return {(wx - x) / scale, 800.0f - (wy - y) / scale}; }
};

struct WorldStats {
    int sprites = 0;
    int pictures = 0;  // sprites drawn from the art library
    int culled = 0;
    int shadows = 0;
    int worldCanvases = 0;
    int effects = 0;
    // Share of the reference screen that effects cover: cells of 8 x 8 reference pixels under at
    // least kEffectCoverAlpha of effect opacity, each effect counted as the ellipse of its rectangle
    // at its colour's alpha times how much of that ellipse its picture hides.
    float effectCoverage = 0;
};

// Sprites at or above this draw order are effects (smoke, rings, sparks, hit objects).
constexpr int kEffectOrder = 40;
constexpr float kEffectCoverAlpha = 0.3f;

class Renderer {
public:
    Renderer(Painter& painter, const ShapeLibrary& shapes, TextCache& text, UiRenderer& ui, ArtLibrary* art = nullptr);

    // Clears the window and draws the world of the engine's main camera; without a camera only
    // the background is drawn.
    void DrawWorld(Engine& engine, const Viewport& view, float time);
    const WorldStats& stats() const { return stats_; }

private:
    struct Pose {
        Vector2 position;
        float rotation = 0;
        Vector2 scale{1, 1};
    };
    struct Item {
        enum Kind { Sprite, Shadow, Line, Trail } kind = Sprite;
        int groupOrder = 0;
        uint64_t groupId = 0;
        int order = 0;
        int phase = 1;
        int seq = 0;
        const Behaviour* component = nullptr;
        Pose pose;
        Vector2 center;  // shadows
        float rx = 0, ry = 0;
    };

    void Collect(GameObject& g, const Pose& parent, int groupOrder, uint64_t groupId, std::vector<Item>& out);
    void DrawBackground(const Camera* camera, const Viewport& view);
    void DrawItem(const Item& item, Engine& engine, float time);
    void DrawWorldCanvases(Engine& engine, const Viewport& view);
    void DrawSprite(const Item& item, float time);
    void MarkEffect(const Affine& a, float alpha);
    float EffectCoverage() const;
    P2 WorldToWindow(Vector2 w) const;

    Painter& painter_;
    const ShapeLibrary& shapes_;
    TextCache& text_;
    UiRenderer& ui_;
    ArtLibrary* art_;
    Viewport view_;
    Vector2 cameraPos_;
    float viewHeight_ = 10;  // world units
    float ppu_ = 80;         // window pixels per world unit
    int sequence_ = 0;
    WorldStats stats_;
    std::vector<Item> items_;
    std::vector<float> effectCells_;  // opacity of effects per cell of the reference screen
};

}  // namespace kelvane::window
