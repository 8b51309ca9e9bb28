/*
 * Turns the scene tree of one engine into a sorted list of draw items and paints it through the
 * shared Painter. DrawWorld fixes the viewport, camera position and zoom first, because every
 * later step converts through those members. It then paints the ground, collects items recursively
 * with their composed poses, sorts them and draws them one by one. World canvases and a vignette
 * follow on top. Sprites of effect order also add their opacity to a coarse grid while they are
 * drawn, and the grid is summed into the frame's statistics afterwards.
 */
#include "app/window/Renderer.h"

#include <algorithm>
#include <cmath>

#include "app/window/ArtLibrary.h"
#include "app/window/TextCache.h"
#include "app/window/UiRenderer.h"
#include "platform/core/Engine.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "platform/render/Line.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"

namespace kelvane::window {

namespace {
constexpr float kRefWidth = 1280, kRefHeight = 800;
constexpr int kOverlayOrder = 1 << 20;  // lines and trails: over the sprites of their group
constexpr int kCell = 8;                // reference pixels per effect-coverage cell
// With 8-pixel cells the 1280 x 800 screen becomes a grid of 160 x 100, or 16000 cells.
constexpr int kCellsX = int(kRefWidth) / kCell, kCellsY = int(kRefHeight) / kCell;

Rgba ToRgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

// The smaller of the two ratios wins, so the whole reference screen fits. A 1600 x 800 window
// gives min(1.25, 1) = 1 and bars of 160 pixels left and right.
Viewport Viewport::Fit(int w, int h) {
    Viewport v;
    v.windowWidth = w;
    v.windowHeight = h;
    v.scale = std::min(float(w) / kRefWidth, float(h) / kRefHeight);
    // A window of zero width or height would give scale 0, and ToReference divides by the scale.
    if (v.scale <= 0) v.scale = 1;
    v.x = (float(w) - kRefWidth * v.scale) / 2;
    v.y = (float(h) - kRefHeight * v.scale) / 2;
    return v;
}

// The references and the art pointer are kept, not owned, so those objects must outlive the
// renderer. A null art library means that sprites are drawn as vector shapes.
Renderer::Renderer(Painter& painter, const ShapeLibrary& shapes, TextCache& text, UiRenderer& ui, ArtLibrary* art)
    : painter_(painter), shapes_(shapes), text_(text), ui_(ui), art_(art) {}

// Goes through reference pixels with y up; ToWindow then flips y and adds the letterbox offset.
// With a view height of 10 the width is 16, so a point 8 units right of the camera lands on
// reference x 1280. Valid once DrawWorld has set the camera and viewport members.
P2 Renderer::WorldToWindow(Vector2 w) const {
    const float viewWidth = viewHeight_ * (kRefWidth / kRefHeight);
    Vector2 ref{((w.x - cameraPos_.x) / viewWidth + 0.5f) * kRefWidth,
                ((w.y - cameraPos_.y) / viewHeight_ + 0.5f) * kRefHeight};
    return view_.ToWindow(ref);
}

// Walks the tree parent first and appends to out. The group order and id are passed by value, so a
// sorting group applies to its object and the descendants but does not leak to siblings. An
// inactive object or a canvas ends the walk for its whole subtree.
void Renderer::Collect(GameObject& g, const Pose& parent, int groupOrder, ObjectId groupId, std::vector<Item>& out) {
    if (!g.activeInHierarchy()) return;
    if (g.GetComponent<Canvas>()) return;  // UI trees are drawn by the UI renderer
    const Transform& t = g.transform();
    Pose pose;
    Vector3 lp = t.localPosition();
    // The parent's scale stretches the local offset before the parent's rotation turns it;
    // swapping the two would misplace children under a non-uniform scale.
    Vector2 rotated = Mathf::Rotate({lp.x * parent.scale.x, lp.y * parent.scale.y}, parent.rotation);
    pose.position = parent.position + rotated;
    pose.rotation = parent.rotation + t.localEulerAngles().z;
    Vector3 ls = t.localScale();
    pose.scale = {parent.scale.x * ls.x, parent.scale.y * ls.y};

    // A separate first pass finds the sorting group before items are made, so it also covers
    // sprites listed ahead of it among the components.
    bool body = false;
    for (auto& c : g.components()) {
        Behaviour* b = c.get();
        if (auto* sg = dynamic_cast<SortingGroup*>(b)) {
            if (sg->enabled()) {
                groupOrder = sg->sortingOrder;
                groupId = g.id();
            }
        } else if (auto* rb = dynamic_cast<Rigidbody2D*>(b)) {
            body = rb->bodyType != RigidbodyType2D::Static;
        }
    }
    // Remembers where this object's items begin, so that the shadow code below can measure its own
    // sprites and those of its descendants.
    const size_t start = out.size();
    for (auto& c : g.components()) {
        Behaviour* b = c.get();
        if (!b->enabled()) continue;
        Item item;
        item.groupOrder = groupOrder;
        item.groupId = groupId;
        item.component = b;
        item.pose = pose;
        // The number is used up even by components that draw nothing; gaps do no harm because only
        // the order of the numbers counts.
        item.seq = sequence_++;
        if (auto* sr = dynamic_cast<SpriteRenderer*>(b)) {
            item.kind = Item::Sprite;
            item.order = sr->sortingOrder;
        } else if (dynamic_cast<kelvane::Line*>(b)) {
            item.kind = Item::Line;
            item.order = kOverlayOrder;
        } else if (dynamic_cast<TrailRenderer*>(b)) {
            item.kind = Item::Trail;
            // One below the lines, so a trail passes under the lines of its group.
            item.order = kOverlayOrder - 1;
        } else {
            continue;
        }
        out.push_back(item);
    }
    for (Transform* child : t.children()) Collect(child->gameObject(), pose, groupOrder, groupId, out);

    if (!body) return;
    // A soft shadow at the feet of a moving body, under its lowest sprite.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f;
    // Stays at INT32_MAX when no visible sprite is found, and then no shadow is made.
    int minOrder = INT32_MAX;
    for (size_t i = start; i < out.size(); ++i) {
        const Item& it = out[i];
        if (it.kind != Item::Sprite) continue;
        auto* sr = static_cast<const SpriteRenderer*>(it.component);
        if (sr->color.a <= 0.01f) continue;
        // Half extents from size and scale alone; rotation is ignored, so the shadow keeps its
        // width while a sprite spins.
        float hw = std::fabs(sr->size.x * it.pose.scale.x) / 2, hh = std::fabs(sr->size.y * it.pose.scale.y) / 2;
        minX = std::min(minX, it.pose.position.x - hw);
        maxX = std::max(maxX, it.pose.position.x + hw);
        minY = std::min(minY, it.pose.position.y - hh);
        minOrder = std::min(minOrder, sr->sortingOrder);
    }
    if (minOrder == INT32_MAX) return;
    Item shadow;
    shadow.kind = Item::Shadow;
    shadow.groupOrder = groupOrder;
    shadow.groupId = groupId;
    shadow.order = minOrder;
    // Other items have phase 1, so at an equal order the shadow sorts beneath the sprite it
    // belongs to.
    shadow.phase = 0;
    shadow.seq = out[start].seq;
    // The cap stops very wide bodies from casting huge shadows. A body 2 units wide gets radii
    // 0.84 and 0.3, centred 0.08 above its lowest edge.
    float width = std::min(maxX - minX, 4.0f);
    shadow.center = {(minX + maxX) / 2, minY + width * 0.04f};
    shadow.rx = width * 0.42f;
    shadow.ry = width * 0.15f;
    out.push_back(shadow);
}

void Renderer::DrawBackground(const Camera* camera, const Viewport& view) {
    Color bg = camera ? camera->backgroundColor : Color{0.12f, 0.14f, 0.2f, 1};
    SDL_Renderer* r = painter_.renderer();
    // Outside the reference screen (letterbox): a darker shade of the same colour.
    SDL_SetRenderDrawColor(r, Uint8(bg.r * 150), Uint8(bg.g * 150), Uint8(bg.b * 150), 255);
    SDL_RenderClear(r);
    Rgba base = ToRgba(bg);
    // A translucent camera colour would otherwise let the darker letterbox shade show through the
    // stage.
    base.a = 1;
    painter_.FillRect(view.x, view.y, kRefWidth * view.scale, kRefHeight * view.scale, base);
    if (!camera) return;
    // A quiet checkerboard of 2 x 2 world units: the ground reads as tiled even where nothing is.
    const float cell = 2.0f;
    const float viewWidth = viewHeight_ * (kRefWidth / kRefHeight);
    // Cell indices covering the view plus a spare cell on each side. With the camera at 0 and a 16
    // x 10 view, x runs from -5 to 4 and y from -4 to 3, which is 80 cells.
    int x0 = int(std::floor((cameraPos_.x - viewWidth / 2) / cell)) - 1;
    int x1 = int(std::ceil((cameraPos_.x + viewWidth / 2) / cell)) + 1;
    int y0 = int(std::floor((cameraPos_.y - viewHeight_ / 2) / cell)) - 1;
    int y1 = int(std::ceil((cameraPos_.y + viewHeight_ / 2) / cell)) + 1;
    // Far zoomed out the cells become tiny and numerous, so the pattern is dropped and the plain
    // colour stays.
    if ((x1 - x0) * (y1 - y0) > 4000) return;
    Rgba light = base.Mix({1, 1, 1, 1}, 0.035f);
    for (int cy = y0; cy < y1; ++cy)
        for (int cx = x0; cx < x1; ++cx) {
            if (((cx + cy) & 1) == 0) continue;
            // World y points up and window y down, so the cell's top-left corner comes from its
            // upper edge, cy + 1.
            P2 a = WorldToWindow({float(cx) * cell, float(cy + 1) * cell});
            P2 b = WorldToWindow({float(cx + 1) * cell, float(cy) * cell});
            // Clipped to the reference screen, or the spare cells would paint over the letterbox
            // bars.
            float left = std::max(a.x, view.x), top = std::max(a.y, view.y);
            float right = std::min(b.x, view.x + kRefWidth * view.scale),
                  bottom = std::min(b.y, view.y + kRefHeight * view.scale);
            if (right > left && bottom > top) painter_.FillRect(left, top, right - left, bottom - top, light);
        }
}

void Renderer::DrawItem(const Item& item, Engine& engine, float time) {
    switch (item.kind) {
        case Item::Shadow: {
            P2 c = WorldToWindow(item.center);
            float rx = item.rx * ppu_, ry = item.ry * ppu_;
            // Shadows under one pixel in radius are neither drawn nor counted.
            if (rx < 1) return;
            std::vector<P2> pts;
            EllipseOutline(rx, ry, Painter::SegmentsFor(rx), pts, c);
            painter_.FillGradient(c, pts.data(), int(pts.size()), {0, 0, 0, 0.38f}, {0, 0, 0, 0});
            ++stats_.shadows;
            return;
        }
        case Item::Sprite: DrawSprite(item, time); return;
        case Item::Line: {
            auto* line = static_cast<const kelvane::Line*>(item.component);
            std::vector<Vector3> world = line->WorldPoints();
            if (world.size() < 2) return;
            std::vector<P2> pts;
            for (const Vector3& w : world) pts.push_back(WorldToWindow(w.xy()));
            Rgba c = ToRgba(line->color);
            painter_.Polyline(pts.data(), int(pts.size()), std::max(line->width * ppu_, 1.5f), &c, true);
            return;
        }
        case Item::Trail: {
            auto* trail = static_cast<const TrailRenderer*>(item.component);
            const auto& points = trail->trailPoints();
            // A stroke needs two points, and the lifetime is a divisor below.
            if (points.size() < 2 || trail->time <= 0) return;
            std::vector<P2> pts;
            std::vector<Rgba> colors;
            const double now = engine.time().time;
            Rgba c = ToRgba(trail->color);
            for (const auto& tp : points) {
                // Age as a fraction of the lifetime: a point 0.2 s old in a 0.5 s trail has age
                // 0.4 and keeps 60% of the alpha.
                float age = float((now - tp.time) / trail->time);
                pts.push_back(WorldToWindow(tp.position.xy()));
                colors.push_back(c.WithAlpha(c.a * std::clamp(1 - age, 0.0f, 1.0f)));
            }
            painter_.Polyline(pts.data(), int(pts.size()), std::max(trail->width * ppu_, 1.5f), colors.data(), false);
            return;
        }
    }
}

void Renderer::DrawSprite(const Item& item, float time) {
    auto* sr = static_cast<const SpriteRenderer*>(item.component);
    Rgba color = ToRgba(sr->DrawColor());
    if (color.a <= 0.002f) return;
    const Pose& p = item.pose;
    // A flip negates an axis of the map, so pictures and shapes are mirrored without code of their
    // own.
    float fx = sr->flipX ? -1.0f : 1.0f, fy = sr->flipY ? -1.0f : 1.0f;
    Vector2 ax = Mathf::Rotate({sr->size.x * p.scale.x * fx, 0}, p.rotation);
    Vector2 ay = Mathf::Rotate({0, sr->size.y * p.scale.y * fy}, p.rotation);
    Affine a;
    a.origin = WorldToWindow(p.position);
    // Directions need only the pixel scale and the y flip; the camera and letterbox offsets are
    // already in the origin.
    a.ax = {ax.x * ppu_, -ax.y * ppu_};
    a.ay = {ay.x * ppu_, -ay.y * ppu_};
    // Half extents of the box around the rotated sprite. For 100 x 40 pixels turned by 90 degrees
    // they are 20 and 50.
    float ex = (std::fabs(a.ax.x) + std::fabs(a.ay.x)) / 2, ey = (std::fabs(a.ax.y) + std::fabs(a.ay.y)) / 2;
    if (a.origin.x + ex < 0 || a.origin.x - ex > float(view_.windowWidth) || a.origin.y + ey < 0 ||
        a.origin.y - ey > float(view_.windowHeight)) {
        ++stats_.culled;
        return;
    }
    ++stats_.sprites;
    // When the library reports that it drew nothing, control falls through to the vector shape
    // below.
    if (art_ && art_->Draw(painter_, sr->sprite, a, color)) {
        if (sr->sortingOrder >= kEffectOrder) MarkEffect(a, color.a * art_->Opacity(sr->sprite));
        ++stats_.pictures;
        return;
    }
    if (sr->sortingOrder >= kEffectOrder) MarkEffect(a, color.a);
    ShapeStyle style;
    style.time = time;
    // The outline follows the zoom within limits: 80 pixels per unit give 1.76, and from 100
    // upwards it stays at 2.2.
    style.outlineWidth = std::clamp(ppu_ * 0.022f, 1.0f, 2.2f);
    shapes_.Draw(painter_, shapes_.Find(sr->sprite), a, color, style);
}

// Adds an effect's opacity to the cells its ellipse covers (cell centres in reference pixels).
void Renderer::MarkEffect(const Affine& a, float alpha) {
    ++stats_.effects;
    if (effectCells_.empty()) return;
    const float det = a.ax.x * a.ay.y - a.ay.x * a.ax.y;
    // A sprite flattened to a line has no area, and the inverse map below divides by the
    // determinant.
    if (std::fabs(det) < 1e-6f) return;
    const float ex = (std::fabs(a.ax.x) + std::fabs(a.ay.x)) / 2, ey = (std::fabs(a.ax.y) + std::fabs(a.ay.y)) / 2;
    const float s = view_.scale * kCell;
    // Clamping to the grid keeps the cell index in range for effects partly off screen; one wholly
    // outside leaves the range empty or fails the ellipse test.
    const int x0 = std::max(0, int((a.origin.x - ex - view_.x) / s)),
              x1 = std::min(kCellsX - 1, int((a.origin.x + ex - view_.x) / s));
    const int y0 = std::max(0, int((a.origin.y - ey - view_.y) / s)),
              y1 = std::min(kCellsY - 1, int((a.origin.y + ey - view_.y) / s));
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) {
            // The cell centre in the sprite's unit space: inside the ellipse when |u| <= 0.5.
            const float px = view_.x + (float(cx) + 0.5f) * s - a.origin.x,
                        py = view_.y + (float(cy) + 0.5f) * s - a.origin.y;
            // Inverts the affine map. For an unrotated 80 x 80 sprite, a cell centre 20 pixels to
            // the right gives u = 0.25 and v = 0, which is inside.
            const float u = (px * a.ay.y - py * a.ay.x) / det, v = (py * a.ax.x - px * a.ax.y) / det;
            // Opacities add up, so two overlapping effects of 0.2 together pass the 0.3 threshold
            // although neither does alone.
            if (u * u + v * v <= 0.25f) effectCells_[size_t(cy * kCellsX + cx)] += alpha;
        }
}

float Renderer::EffectCoverage() const {
    if (effectCells_.empty()) return 0;
    size_t covered = 0;
    for (float v : effectCells_) covered += v >= kEffectCoverAlpha ? 1 : 0;
    return float(covered) / float(effectCells_.size());
}

void Renderer::DrawWorldCanvases(Engine& engine, const Viewport& view) {
    UiSystem* ui = engine.Find<UiSystem>();
    if (!ui) ui = &engine.Get<UiSystem>();
    std::vector<UiElement> elements = ui->WorldElements();
    size_t i = 0;
    // Handles each run of neighbouring elements with the same canvas as one batch, from i up to
    // but not including j.
    while (i < elements.size()) {
        const Canvas* canvas = elements[i].canvas;
        size_t j = i;
        while (j < elements.size() && elements[j].canvas == canvas) ++j;
        if (canvas) {
            // Three mapped points, the origin and one step along each axis, define the whole
            // canvas-to-window map, including its scale and y flip.
            P2 o = WorldToWindow(canvas->CanvasToWorld({0, 0}).xy());
            P2 x = WorldToWindow(canvas->CanvasToWorld({1, 0}).xy());
            P2 y = WorldToWindow(canvas->CanvasToWorld({0, 1}).xy());
            Affine a{o, {x.x - o.x, x.y - o.y}, {y.x - o.x, y.y - o.y}};
            // Skip canvases far outside the window.
            if (o.x > -400 && o.y > -400 && o.x < float(view.windowWidth) + 400 &&
                o.y < float(view.windowHeight) + 400) {
                ui_.DrawElements(engine, elements, i, j, a, true);
                ++stats_.worldCanvases;
            }
        }
        i = j;
    }
}

void Renderer::DrawWorld(Engine& engine, const Viewport& view, float time) {
    stats_ = {};
    view_ = view;
    Camera* camera = Camera::main(engine);
    if (camera) {
        cameraPos_ = camera->transform().position().xy();
        // The orthographic size is half the view height: size 5 shows 10 units, or 80 pixels per
        // unit at scale 1. The lower bound keeps the divisions by viewHeight_ finite.
        viewHeight_ = std::max(0.01f, 2 * camera->orthographicSize);
    }
    ppu_ = kRefHeight * view.scale / viewHeight_;
    DrawBackground(camera, view);
    if (!camera) {
        painter_.Flush();
        return;
    }
    items_.clear();
    // Must be cleared before the items are drawn, or the coverage of earlier frames would add up.
    effectCells_.assign(size_t(kCellsX * kCellsY), 0.0f);
    sequence_ = 0;
    Pose root;
    for (GameObject* g : engine.roots()) Collect(*g, root, 0, 0, items_);
    // Group first, then order within it, then shadow before sprite. The sequence number keeps tree
    // order among otherwise equal sprites, which std::sort alone would not guarantee.
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.groupOrder != b.groupOrder) return a.groupOrder < b.groupOrder;
        if (a.groupId != b.groupId) return a.groupId < b.groupId;
        if (a.order != b.order) return a.order < b.order;
        if (a.phase != b.phase) return a.phase < b.phase;
        return a.seq < b.seq;
    });
    for (const Item& item : items_) DrawItem(item, engine, time);
    // Read only after the item loop, since drawing the sprites is what fills the grid.
    stats_.effectCoverage = EffectCoverage();
    DrawWorldCanvases(engine, view);

    // A soft vignette keeps the eye on the middle of the stage.
    const float w = kRefWidth * view.scale, h = kRefHeight * view.scale;
    P2 c{view.x + w / 2, view.y + h / 2};
    // Corners and edge midpoints of the reference screen in order around it, so the darkening
    // leaves the letterbox bars alone.
    P2 rim[8] = {{view.x, view.y},         {c.x, view.y},     {view.x + w, view.y}, {view.x + w, c.y},
                 {view.x + w, view.y + h}, {c.x, view.y + h}, {view.x, view.y + h}, {view.x, c.y}};
    painter_.FillGradient(c, rim, 8, {0, 0, 0, 0}, {0, 0, 0, 0.22f});
    painter_.Flush();
}

}  // namespace kelvane::window
