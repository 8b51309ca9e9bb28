#pragma once
// Anti-aliased 2D geometry on an SDL renderer. Shapes are filled as triangle fans with a thin
// transparent fringe along their outline, batched into one SDL_RenderGeometry call until a
// texture has to be drawn (Flush keeps the drawing order). Coordinates are window pixels, y down.
#include <SDL.h>

#include <vector>

namespace kelvane::window {

struct P2 {
    float x = 0, y = 0;
};

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
    Rgba Scaled(float k) const { return {r * k, g * k, b * k, a}; }
    Rgba WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    Rgba Mix(Rgba o, float t) const {
        return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
    }
};

// Maps a shape's unit space to pixels: p' = origin + x * ax + y * ay.
struct Affine {
    P2 origin, ax{1, 0}, ay{0, 1};
    P2 Map(P2 p) const { return {origin.x + p.x * ax.x + p.y * ay.x, origin.y + p.x * ax.y + p.y * ay.y}; }
    // Scales the unit axes (shrinks or grows the shape about its origin).
    Affine Scaled(float sx, float sy) const { return {origin, {ax.x * sx, ax.y * sx}, {ay.x * sy, ay.y * sy}}; }
    Affine Offset(P2 unit) const { return {Map(unit), ax, ay}; }
};

class Painter {
public:
    explicit Painter(SDL_Renderer* renderer) : renderer_(renderer) {}

    // A shape whose outline is star-shaped about center (every point of it sees the centre):
    // convex polygons, stars, crosses, circles. The edge is feathered over `feather` pixels.
    void FillFan(P2 center, const P2* outline, int n, Rgba color, float feather = 1.0f);
    // The same with a colour blend from the centre to the rim and no fringe (shadows, glows).
    void FillGradient(P2 center, const P2* outline, int n, Rgba centerColor, Rgba rimColor);
    // A band between two outlines of the same point count (rings, outlines).
    void FillBand(const P2* inner, const P2* outer, int n, Rgba color, bool closed = true);
    // A band of `width` pixels just outside an outline (shape outlines).
    void OutlineBand(const P2* outline, int n, float width, Rgba color);
    void FillRect(float x, float y, float w, float h, Rgba color);
    void FillRoundRect(float x, float y, float w, float h, float radius, Rgba color);
    void FillCircle(P2 c, float r, Rgba color);
    // A stroke through the points with the given width in pixels.
    void Polyline(const P2* pts, int n, float width, const Rgba* colors, bool sameColor);

    // Draws a texture at a destination rectangle, after the geometry queued so far.
    void Texture(SDL_Texture* tex, const SDL_FRect& dst, Rgba mod, const SDL_Rect* src = nullptr);
    // Draws a whole texture onto the unit square of an affine map (rotation, flips and
    // non-uniform scale included), tinted by mod, after the geometry queued so far.
    void TextureQuad(SDL_Texture* tex, const Affine& unitToPixels, Rgba mod);
    void Flush();

    size_t vertexCount() const { return drawnVertices_; }
    void ResetStats() { drawnVertices_ = 0; }
    SDL_Renderer* renderer() const { return renderer_; }

    static int SegmentsFor(float radiusPixels);

private:
    int Vertex(P2 p, Rgba c);
    SDL_Renderer* renderer_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<P2> scratch_;
    size_t drawnVertices_ = 0;
};

// Outlines in unit space (centred on the origin, spanning -0.5..0.5 unless said otherwise).
void EllipseOutline(float rx, float ry, int segments, std::vector<P2>& out, P2 c = {});
void RoundRectOutline(float w, float h, float radius, int cornerSegments, std::vector<P2>& out, P2 c = {});

}  // namespace kelvane::window
