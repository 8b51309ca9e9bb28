/*
 * Turns shapes into coloured triangles and collects them in vertices_ and indices_ until Flush
 * sends them to SDL in one call. SDL's geometry has no smoothing of its own here, so most shapes
 * get a thin fringe that fades to transparent along their edges. The filled shapes build an
 * outline and end in FillFan, while outlines go through FillBand. Drawing a texture flushes first,
 * which keeps everything in the order it was asked for; shapes added last need a final Flush to
 * appear.
 */
#include "app/window/Painter.h"

#include <algorithm>
#include <cmath>

namespace kelvane::window {

namespace {

constexpr float kPi = 3.14159265358979f;

// Values outside 0 to 1 are clamped, and adding 0.5 rounds to the nearest step: 0.5 becomes 128.
SDL_Color ToSdl(Rgba c) {
    auto u = [](float v) { return Uint8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {u(c.r), u(c.g), u(c.b), u(c.a)};
}

// A vector of almost no length gives zero, not a division by zero; MiterNormals tests for that
// result.
P2 Normalized(P2 v) {
    float m = std::sqrt(v.x * v.x + v.y * v.y);
    return m > 1e-6f ? P2{v.x / m, v.y / m} : P2{0, 0};
}

// Outward miter normals of a closed outline (length chosen so the fringe keeps its width).
void MiterNormals(const P2* p, int n, std::vector<P2>& out) {
    out.resize(size_t(n));
    float area = 0;
    for (int i = 0; i < n; ++i) {
        const P2& a = p[i];
        const P2& b = p[(i + 1) % n];
        // Sums to twice the signed area, whose sign tells which way the outline runs. Through side
        // the normals then point outward for either direction.
        area += a.x * b.y - b.x * a.y;
    }
    const float side = area >= 0 ? 1.0f : -1.0f;
    for (int i = 0; i < n; ++i) {
        P2 prev = p[(i + n - 1) % n], cur = p[i], next = p[(i + 1) % n];
        P2 e1 = Normalized({cur.x - prev.x, cur.y - prev.y});
        P2 e2 = Normalized({next.x - cur.x, next.y - cur.y});
        P2 n1{e1.y * side, -e1.x * side}, n2{e2.y * side, -e2.x * side};
        P2 m = Normalized({n1.x + n2.x, n1.y + n2.y});
        // The two edge normals cancel where the outline folds straight back on itself; the next
        // edge's normal stands in.
        if (m.x == 0 && m.y == 0) m = n2;
        float d = m.x * n2.x + m.y * n2.y;
        // Lengthens the corner normal so that both edges move by a full unit: at a right angle d
        // is about 0.707 and k about 1.414, so the corner (0, 0) of a square gets (-1, -1). The
        // floor of 0.35 limits sharp corners to about 2.86 units.
        float k = 1.0f / std::max(d, 0.35f);
        out[size_t(i)] = {m.x * k, m.y * k};
    }
}

}  // namespace

// A radius of 40 gives 36 segments; small circles keep at least 10, and from a radius of about 107
// on the count stays at 96.
int Painter::SegmentsFor(float radiusPixels) {
    int s = int(radiusPixels * 0.9f);
    return std::clamp(s, 10, 96);
}

// Returns the index of the new vertex in the current batch. Flush empties the batch, so an index
// must not be kept across it.
int Painter::Vertex(P2 p, Rgba c) {
    SDL_Vertex v;
    v.position = {p.x, p.y};
    v.color = ToSdl(c);
    v.tex_coord = {0, 0};
    vertices_.push_back(v);
    return int(vertices_.size()) - 1;
}

// Every triangle of the body starts at center, so the whole outline has to be visible from there;
// a shape with deep notches would fill wrongly. The feather lies half inside and half outside the
// outline, so the apparent size stays the same.
void Painter::FillFan(P2 center, const P2* outline, int n, Rgba color, float feather) {
    if (n < 3 || color.a <= 0.002f) return;
    std::vector<P2> normals;
    MiterNormals(outline, n, normals);
    const float h = feather * 0.5f;
    Rgba clear = color.WithAlpha(0);
    int c = Vertex(center, color);
    int base = int(vertices_.size());
    for (int i = 0; i < n; ++i) {
        const P2& p = outline[i];
        const P2& m = normals[size_t(i)];
        Vertex({p.x - m.x * h, p.y - m.y * h}, color);
        Vertex({p.x + m.x * h, p.y + m.y * h}, clear);
    }
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        // Vertices alternate solid inner (even offset) and clear outer (odd offset); each edge
        // takes one body triangle and two for the fringe.
        int in0 = base + 2 * i, out0 = in0 + 1, in1 = base + 2 * j, out1 = in1 + 1;
        indices_.insert(indices_.end(), {c, in0, in1, in0, out0, in1, in1, out0, out1});
    }
}

// Has no fringe, so the rim is a hard edge unless rimColor itself is transparent.
void Painter::FillGradient(P2 center, const P2* outline, int n, Rgba centerColor, Rgba rimColor) {
    if (n < 3) return;
    int c = Vertex(center, centerColor);
    int base = int(vertices_.size());
    for (int i = 0; i < n; ++i) Vertex(outline[i], rimColor);
    for (int i = 0; i < n; ++i) indices_.insert(indices_.end(), {c, base + i, base + (i + 1) % n});
}

// inner[i] and outer[i] must be matching points, since the line between them gives the direction
// of the fringe at both edges.
void Painter::FillBand(const P2* inner, const P2* outer, int n, Rgba color, bool closed) {
    if (n < 2 || color.a <= 0.002f) return;
    Rgba clear = color.WithAlpha(0);
    // Inner fringe, solid band, outer fringe: four rings of vertices.
    std::vector<P2> dir(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) dir[size_t(i)] = Normalized({outer[i].x - inner[i].x, outer[i].y - inner[i].y});
    int base = int(vertices_.size());
    for (int i = 0; i < n; ++i) {
        P2 d = dir[size_t(i)];
        Vertex({inner[i].x - d.x * 0.5f, inner[i].y - d.y * 0.5f}, clear);
        Vertex({inner[i].x + d.x * 0.5f, inner[i].y + d.y * 0.5f}, color);
        Vertex({outer[i].x - d.x * 0.5f, outer[i].y - d.y * 0.5f}, color);
        Vertex({outer[i].x + d.x * 0.5f, outer[i].y + d.y * 0.5f}, clear);
    }
    // A closed band has one more piece, from the last point back to the first; an open one stops
    // before it and its ends stay hard.
    int segs = closed ? n : n - 1;
    for (int i = 0; i < segs; ++i) {
        // Each point owns four vertices in a row, so point i starts at base + 4 * i. The three
        // strips between them are the inner fringe, the solid part and the outer fringe.
        int a = base + 4 * i, b = base + 4 * ((i + 1) % n);
        for (int k = 0; k < 3; ++k)
            indices_.insert(indices_.end(), {a + k, a + k + 1, b + k, a + k + 1, b + k + 1, b + k});
    }
}

// The band grows outward from the outline, which forms its inner edge, so it does not cover the
// shape inside.
void Painter::OutlineBand(const P2* outline, int n, float width, Rgba color) {
    if (n < 3 || width <= 0 || color.a <= 0.002f) return;
    std::vector<P2> normals;
    MiterNormals(outline, n, normals);
    std::vector<P2> outer(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        outer[size_t(i)] = {outline[i].x + normals[size_t(i)].x * width, outline[i].y + normals[size_t(i)].y * width};
    FillBand(outline, outer.data(), n, color, true);
}

void Painter::FillRect(float x, float y, float w, float h, Rgba color) {
    if (w <= 0 || h <= 0) return;
    P2 pts[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    FillFan({x + w / 2, y + h / 2}, pts, 4, color);
}

void Painter::FillRoundRect(float x, float y, float w, float h, float radius, Rgba color) {
    if (w <= 0 || h <= 0) return;
    // Limited to half the shorter side, so opposite corners cannot overlap. A radius under 0.75
    // would hardly show, and the plain rectangle takes fewer vertices.
    radius = std::min({radius, w / 2, h / 2});
    if (radius < 0.75f) return FillRect(x, y, w, h, color);
    scratch_.clear();
    // A radius of 12 gives 6 segments per corner, which makes 28 outline points.
    RoundRectOutline(w, h, radius, std::clamp(int(radius / 2), 3, 10), scratch_, {x + w / 2, y + h / 2});
    std::vector<P2> pts = scratch_;
    FillFan({x + w / 2, y + h / 2}, pts.data(), int(pts.size()), color);
}

void Painter::FillCircle(P2 c, float r, Rgba color) {
    if (r <= 0.1f) return;
    scratch_.clear();
    EllipseOutline(r, r, SegmentsFor(r), scratch_, c);
    std::vector<P2> pts = scratch_;
    FillFan(c, pts.data(), int(pts.size()), color);
}

// colors needs one entry per point, or just one when sameColor is set.
void Painter::Polyline(const P2* pts, int n, float width, const Rgba* colors, bool sameColor) {
    if (n < 2) return;
    // Lines thinner than one unit are drawn one unit wide.
    const float h = std::max(width, 1.0f) * 0.5f;
    std::vector<P2> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // An inner point takes its direction from the neighbour before it to the one after, so
        // both pieces share the same edge there. For (0, 0), (10, 0), (10, 10) the middle one
        // points along the diagonal. The clamped indices make the end points use their only
        // neighbour.
        P2 a = pts[std::max(i - 1, 0)], b = pts[std::min(i + 1, n - 1)];
        P2 d = Normalized({b.x - a.x, b.y - a.y});
        left[size_t(i)] = {pts[i].x - d.y * h, pts[i].y + d.x * h};
        right[size_t(i)] = {pts[i].x + d.y * h, pts[i].y - d.x * h};
    }
    int base = int(vertices_.size());
    for (int i = 0; i < n; ++i) {
        Rgba c = sameColor ? colors[0] : colors[i];
        P2 mid{pts[i].x, pts[i].y};
        P2 dl = Normalized({left[size_t(i)].x - mid.x, left[size_t(i)].y - mid.y});
        Vertex({left[size_t(i)].x + dl.x * 0.5f, left[size_t(i)].y + dl.y * 0.5f}, c.WithAlpha(0));
        Vertex({left[size_t(i)].x - dl.x * 0.5f, left[size_t(i)].y - dl.y * 0.5f}, c);
        // dl points from the middle to the left, so on the right side adding it moves inward, to
        // the solid colour, and subtracting it moves outward, to the clear one.
        Vertex({right[size_t(i)].x + dl.x * 0.5f, right[size_t(i)].y + dl.y * 0.5f}, c);
        Vertex({right[size_t(i)].x - dl.x * 0.5f, right[size_t(i)].y - dl.y * 0.5f}, c.WithAlpha(0));
    }
    for (int i = 0; i + 1 < n; ++i) {
        int a = base + 4 * i, b = a + 4;
        for (int k = 0; k < 3; ++k)
            indices_.insert(indices_.end(), {a + k, a + k + 1, b + k, a + k + 1, b + k + 1, b + k});
    }
}

void Painter::Texture(SDL_Texture* tex, const SDL_FRect& dst, Rgba mod, const SDL_Rect* src) {
    if (!tex) return;
    // Shapes still waiting were asked for earlier and must be drawn below the texture.
    Flush();
    SDL_Color c = ToSdl(mod);
    // These settings stay on the texture after the call, so both are set on every draw.
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopyF(renderer_, tex, src, &dst);
}

// The affine maps a unit square centred on the origin, so the texture may be turned or skewed,
// which Texture cannot do.
void Painter::TextureQuad(SDL_Texture* tex, const Affine& a, Rgba mod) {
    if (!tex || mod.a <= 0.002f) return;
    Flush();
    const SDL_Color c = ToSdl(mod);
    // Unit space is y up; the texture's first row is its top.
    const P2 corners[4] = {a.Map({-0.5f, 0.5f}), a.Map({0.5f, 0.5f}), a.Map({0.5f, -0.5f}), a.Map({-0.5f, -0.5f})};
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {{corners[i].x, corners[i].y}, c, uv[i]};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, tex, v, 4, indices, 6);
    drawnVertices_ += 4;
}

// Draws without a texture, since the vertices carry only colours. Clearing the vectors keeps their
// memory for the next batch, and with nothing waiting no draw call is made.
void Painter::Flush() {
    if (!indices_.empty())
        SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), int(vertices_.size()), indices_.data(),
                           int(indices_.size()));
    drawnVertices_ += vertices_.size();
    vertices_.clear();
    indices_.clear();
}

// Appends to out without clearing it, so callers empty it first. The first point is not repeated
// at the end; the fill methods close the outline themselves.
void EllipseOutline(float rx, float ry, int segments, std::vector<P2>& out, P2 c) {
    for (int i = 0; i < segments; ++i) {
        float a = 2 * kPi * float(i) / float(segments);
        out.push_back({c.x + std::cos(a) * rx, c.y + std::sin(a) * ry});
    }
}

void RoundRectOutline(float w, float h, float radius, int cornerSegments, std::vector<P2>& out, P2 c) {
    radius = std::max(0.0f, std::min({radius, w / 2, h / 2}));
    // Falls back to the four corners in the same turning order as the rounded outline.
    if (radius < 1e-4f || cornerSegments < 1) {
        out.insert(out.end(), {{c.x + w / 2, c.y + h / 2},
                               {c.x - w / 2, c.y + h / 2},
                               {c.x - w / 2, c.y - h / 2},
                               {c.x + w / 2, c.y - h / 2}});
        return;
    }
    // Half distances between the centres of the corner arcs: 100 by 40 with radius 10 gives hx =
    // 40 and hy = 10.
    const float hx = w / 2 - radius, hy = h / 2 - radius;
    const P2 centers[4] = {{hx, hy}, {-hx, hy}, {-hx, -hy}, {hx, -hy}};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i <= cornerSegments; ++i) {
            // Corner k covers the quarter turn that starts at k * 90 degrees, with both ends
            // included. That is cornerSegments + 1 points each, and the straight sides come from
            // joining one arc's end to the next one's start.
            float a = (float(k) + float(i) / float(cornerSegments)) * kPi / 2;
            out.push_back({c.x + centers[k].x + std::cos(a) * radius, c.y + centers[k].y + std::sin(a) * radius});
        }
    }
}

}  // namespace kelvane::window
