/*
 * Builds a fixed set of named vector shapes and paints them with one colour chosen by the caller.
 * A shape is a list of parts in a unit space about one wide, centred on the origin, and parts are
 * painted in list order, so later ones cover earlier ones. Drawing places each part with its own
 * transform, makes its outline in unit space, cuts it for a partial fill, maps it to pixels and
 * paints a fan from its centre. The constructor fills the table; lookups fall back to a plain
 * square, so a caller always gets something to draw.
 */
#include "app/window/ShapeLibrary.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kelvane::window {

namespace {

constexpr float kPi = 3.14159265358979f;
const Rgba kEyeWhite{0.97f, 0.97f, 0.95f, 1};
const Rgba kPupil{0.08f, 0.08f, 0.12f, 1};

float Length(P2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Walks 2 * tips points round the circle, alternating the two radii. With 5 tips the step is 36
// degrees, and the default phase puts the first tip straight up at (0, outer).
std::vector<P2> StarPoints(int tips, float outer, float inner, float phase = 90) {
    std::vector<P2> pts;
    for (int i = 0; i < tips * 2; ++i) {
        float r = i % 2 == 0 ? outer : inner;
        float a = (phase + 180.0f * float(i) / float(tips)) * kPi / 180.0f;
        pts.push_back({std::cos(a) * r, std::sin(a) * r});
    }
    return pts;
}

// The scale is the full width and height, not a radius: the unit ellipse has radius 0.5, so a
// scale of {1, 1} spans the whole unit square.
ShapePart Ell(P2 off, P2 sc, float shade = 1) {
    ShapePart p;
    p.kind = PartKind::Ellipse;
    p.offset = off;
    p.scale = sc;
    p.shade = shade;
    return p;
}

// The radius is a fraction of the shorter side as drawn, so 0.5 gives fully round ends.
ShapePart Box(P2 off, P2 sc, float radius = 0.18f, float shade = 1) {
    ShapePart p;
    p.kind = PartKind::RoundRect;
    p.offset = off;
    p.scale = sc;
    p.param = radius;
    p.shade = shade;
    return p;
}

// Points given in the shape's own unit space.
ShapePart Poly(std::vector<P2> pts, float shade = 1) {
    // The points are moved so that their average is the part's origin, and the average becomes the
    // offset. Draw() uses that origin as the centre of its fan and of its pie cuts, and the part
    // turns about it. The triangle (0, 0.5), (0.5, -0.5), (-0.5, -0.5) gets the offset (0, -0.167)
    // and its top point becomes (0, 0.667). The list must not be empty, as its size is the
    // divisor.
    ShapePart p;
    p.kind = PartKind::Polygon;
    P2 c{0, 0};
    for (P2 q : pts) c = {c.x + q.x, c.y + q.y};
    c = {c.x / float(pts.size()), c.y / float(pts.size())};
    for (P2& q : pts) q = {q.x - c.x, q.y - c.y};
    p.points = std::move(pts);
    p.offset = c;
    p.shade = shade;
    return p;
}

// Such a part keeps this colour whatever the caller passes to Draw(); only the caller's alpha
// still affects it.
ShapePart Fixed(ShapePart p, Rgba c) {
    p.fixedColor = true;
    p.color = c;
    return p;
}

// r is the full width of an eye, since it is used as the ellipse's scale. Both pupils shift the
// same way, right and down, so the eyes look in one direction. The parts are appended, so call
// this after the parts the eyes must lie on.
void AddEyes(Shape& s, float y, float dx, float r, float pupil = 0.55f) {
    for (float side : {-1.0f, 1.0f}) {
        s.parts.push_back(Fixed(Ell({side * dx, y}, {r, r}), kEyeWhite));
        s.parts.push_back(Fixed(Ell({side * dx + 0.01f, y - 0.01f}, {r * pupil, r * pupil}), kPupil));
    }
}

// A small person: legs, body, head, eyes and a hat that tells the kinds apart.
Shape Person(const std::string& name, std::vector<ShapePart> hat, float bodyShade = 0.85f) {
    Shape s;
    s.name = name;
    // The order is back to front: legs, body, head, eyes, hat. The head has a fixed colour, so the
    // caller's colour shows on the clothes and on hat parts that are not fixed.
    s.parts.push_back(Box({-0.1f, -0.38f}, {0.14f, 0.2f}, 0.4f, 0.55f));
    s.parts.push_back(Box({0.1f, -0.38f}, {0.14f, 0.2f}, 0.4f, 0.55f));
    s.parts.push_back(Box({0, -0.14f}, {0.44f, 0.38f}, 0.3f, bodyShade));
    s.parts.push_back(Fixed(Ell({0, 0.16f}, {0.44f, 0.42f}), {1.0f, 0.86f, 0.72f, 1}));
    AddEyes(s, 0.16f, 0.09f, 0.09f);
    for (auto& h : hat) s.parts.push_back(h);
    return s;
}

// Keeps the points of a polygon on the inner side of a half-plane a*x + b*y <= c.
std::vector<P2> ClipHalfPlane(const std::vector<P2>& in, float a, float b, float c) {
    // Goes round the edges, keeping each inside point and adding the crossing point of each edge
    // that changes side. With dp = -1 and dq = 3, t is 0.25, a quarter of the way from p to q. A
    // corner exactly on the line can come out twice, and an outline wholly outside gives an empty
    // list, which Draw() skips.
    std::vector<P2> out;
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        P2 p = in[i], q = in[(i + 1) % n];
        float dp = a * p.x + b * p.y - c, dq = a * q.x + b * q.y - c;
        if (dp <= 0) out.push_back(p);
        if ((dp < 0) != (dq < 0) && dp != dq) {
            float t = dp / (dp - dq);
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    return out;
}

// The farthest boundary point of a star-shaped outline along a ray from the origin.
P2 RayHit(const std::vector<P2>& poly, P2 dir) {
    // Solves t * dir = a + u * e for each edge, where t is the distance along the ray and u the
    // place on the edge. Starting at 0 drops hits behind the origin. When nothing is hit the
    // result is the origin itself.
    float best = 0;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        P2 a = poly[i], b = poly[(i + 1) % n];
        P2 e{b.x - a.x, b.y - a.y};
        float den = dir.x * e.y - dir.y * e.x;
        // Edges parallel to the ray would divide by almost zero; their neighbours supply the hit.
        if (std::fabs(den) < 1e-9f) continue;
        float t = (a.x * e.y - a.y * e.x) / den;
        float u = (a.x * dir.y - a.y * dir.x) / den;
        // The small slack on u keeps a ray through a corner from slipping between two edges by
        // rounding.
        if (t > best && u >= -1e-4f && u <= 1 + 1e-4f) best = t;
    }
    return {dir.x * best, dir.y * best};
}

// Angle 0 points along +y, where radial fills begin. A quarter turn gives (1, 0) clockwise and
// (-1, 0) otherwise.
P2 RadialDir(float t, bool clockwise) {
    float s = std::sin(t), c = std::cos(t);
    return clockwise ? P2{s, c} : P2{-s, c};
}

Affine PartAffine(const Affine& shape, const ShapePart& part, float extraRotation, float extraScale) {
    // The offset is applied before the rotation and scale, so spin and pulse act about the part's
    // own centre and do not move that centre within the shape.
    Affine a = shape.Offset(part.offset);
    float rot = (part.rotation + extraRotation) * kPi / 180.0f;
    if (rot != 0) {
        float c = std::cos(rot), s = std::sin(rot);
        // Both new axes are computed from the old ones before either is stored. At 90 degrees the
        // x axis becomes the old y axis and the y axis the old x axis negated.
        P2 ax{a.ax.x * c + a.ay.x * s, a.ax.y * c + a.ay.y * s};
        P2 ay{-a.ax.x * s + a.ay.x * c, -a.ax.y * s + a.ay.y * c};
        a.ax = ax;
        a.ay = ay;
    }
    return a.Scaled(part.scale.x * extraScale, part.scale.y * extraScale);
}

// The size in pixels only decides the corner radius and the number of points; the result stays in
// unit space. The round rectangle appends to out, so the caller clears it first.
void UnitOutline(const ShapePart& part, float widthPx, float heightPx, float maxCorner, std::vector<P2>& out) {
    switch (part.kind) {
        case PartKind::Ellipse:
        case PartKind::Ring:
            EllipseOutline(0.5f, 0.5f, Painter::SegmentsFor(std::max(widthPx, heightPx) * 0.5f), out);
            break;
        case PartKind::RoundRect: {
            float r = std::min(part.param * std::min(widthPx, heightPx), maxCorner);
            // The pixel radius is divided by width and height separately, so corners stay circular
            // on a part that is not square. A 100 by 40 part with param 0.5 and no tighter cap has
            // r = 20, rx = 0.2 and ry = 0.5.
            float rx = widthPx > 0 ? r / widthPx : 0, ry = heightPx > 0 ? r / heightPx : 0;
            int seg = std::clamp(int(r / 2.5f), 2, 8);
            // Below 0.8 pixels rounding would not show, so four plain corners do.
            if (r < 0.8f) {
                out.insert(out.end(), {{0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}});
                break;
            }
            const P2 centers[4] = {
                {0.5f - rx, 0.5f - ry}, {-0.5f + rx, 0.5f - ry}, {-0.5f + rx, -0.5f + ry}, {0.5f - rx, -0.5f + ry}};
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i <= seg; ++i) {
                    // Each corner sweeps a quarter turn, both ends included; the straight sides
                    // are the joins between one corner's last point and the next one's first.
                    float a = (float(k) + float(i) / float(seg)) * kPi / 2;
                    out.push_back({centers[k].x + std::cos(a) * rx, centers[k].y + std::sin(a) * ry});
                }
            break;
        }
        case PartKind::Polygon:
        case PartKind::Spark: out = part.points; break;
    }
}

}  // namespace

// A shape added under a name already in use replaces the earlier one. Names need to be lower case
// for the second lookup in Find() to reach them.
void ShapeLibrary::Add(Shape s) {
    std::string key = s.name;
    shapes_[key] = std::move(s);
}

ShapeLibrary::ShapeLibrary() {
    fallback_.name = "square";
    fallback_.shine = true;
    fallback_.parts.push_back(Box({0, 0}, {1, 1}, 0.16f));

    Add(fallback_);
    {
        // The square with tighter corners: 12 pixels instead of 16 on a 100 pixel side, before the
        // style's cap.
        Shape tile = fallback_;
        tile.name = "tile";
        tile.parts[0].param = 0.12f;
        Add(tile);
    }
    Add({"circle", {Ell({0, 0}, {1, 1})}, true, true});
    Add({"capsule", {Box({0, 0}, {1, 1}, 0.5f)}, true, true});
    Add({"diamond", {Poly({{0, 0.5f}, {0.5f, 0}, {0, -0.5f}, {-0.5f, 0}})}, true, true});
    Add({"triangle", {Poly({{0, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}})}, true, false});
    {
        std::vector<P2> hex;
        // Corners lie at 0, 60, 120 degrees and so on, so the hexagon is 1 wide but only about
        // 0.87 high.
        for (int i = 0; i < 6; ++i)
            hex.push_back({0.5f * std::cos(kPi / 3 * float(i)), 0.5f * std::sin(kPi / 3 * float(i))});
        Add({"hexagon", {Poly(hex)}, true, true});
    }
    Add({"star", {Poly(StarPoints(5, 0.5f, 0.22f))}, true, true});
    {
        ShapePart ring;
        ring.kind = PartKind::Ring;
        // The hole's share of the outer radius: the band runs from 0.36 to 0.5.
        ring.param = 0.72f;
        Add({"ring", {ring}, false, false});
    }
    {
        // A flash of light: four long rays and four short ones, slowly turning.
        ShapePart spark;
        spark.kind = PartKind::Spark;
        // Each tip is followed by a point near the centre, 22.5 degrees further on, which makes
        // the rays thin. Even rays reach 0.5 and odd ones 0.26. The points are already centred on
        // the origin, so they need no recentring by Poly().
        for (int i = 0; i < 8; ++i) {
            float tip = i % 2 == 0 ? 0.5f : 0.26f;
            float a = kPi / 4 * float(i) + kPi / 2;
            float b = a + kPi / 8;
            spark.points.push_back({std::cos(a) * tip, std::sin(a) * tip});
            spark.points.push_back({std::cos(b) * 0.09f, std::sin(b) * 0.09f});
        }
        Shape s{"spark", {spark}, false, false};
        // In degrees per unit of style.time; the pulse swings the size between 0.94 and 1.06.
        s.spin = 40;
        s.pulse = 0.06f;
        Add(s);
    }
    // The outline has inward corners, but each of its points can be seen from the centre, which is
    // what lets a single fan fill it.
    Add({"cross",
         {Poly({{0.16f, 0.5f},
                {-0.16f, 0.5f},
                {-0.16f, 0.16f},
                {-0.5f, 0.16f},
                {-0.5f, -0.16f},
                {-0.16f, -0.16f},
                {-0.16f, -0.5f},
                {0.16f, -0.5f},
                {0.16f, -0.16f},
                {0.5f, -0.16f},
                {0.5f, 0.16f},
                {0.16f, 0.16f}})},
         true,
         false});
    Add({"cloud",
         {Ell({-0.26f, -0.08f}, {0.46f, 0.5f}, 0.92f), Ell({0.26f, -0.06f}, {0.5f, 0.52f}, 0.92f),
          Ell({0, 0.1f}, {0.6f, 0.66f}), Box({0, -0.2f}, {0.9f, 0.36f}, 0.5f, 0.92f)},
         false,
         false});
    Add({"heart",
         {Ell({-0.2f, 0.12f}, {0.52f, 0.5f}), Ell({0.2f, 0.12f}, {0.52f, 0.5f}),
          Poly({{-0.46f, 0.06f}, {0.46f, 0.06f}, {0, -0.5f}})},
         false,
         true});

    // Creatures.
    {
        Shape s{"slime",
                {Poly({{-0.5f, -0.4f},
                       {-0.46f, -0.05f},
                       {-0.32f, 0.26f},
                       {-0.12f, 0.42f},
                       {0.12f, 0.42f},
                       {0.32f, 0.26f},
                       {0.46f, -0.05f},
                       {0.5f, -0.4f},
                       {0, -0.46f}})},
                true,
                true};
        AddEyes(s, 0.02f, 0.16f, 0.16f);
        Add(s);
    }
    {
        // The darker wings come first so that the body, whose outline includes the ears, covers
        // their middle.
        Shape s{"bat",
                {Poly({{0, 0.12f},
                       {0.5f, 0.34f},
                       {0.42f, 0.02f},
                       {0.3f, -0.12f},
                       {0.18f, 0.0f},
                       {0, -0.2f},
                       {-0.18f, 0.0f},
                       {-0.3f, -0.12f},
                       {-0.42f, 0.02f},
                       {-0.5f, 0.34f}},
                      0.75f),
                 Poly({{-0.14f, 0.2f},
                       {-0.1f, 0.38f},
                       {-0.02f, 0.24f},
                       {0.02f, 0.24f},
                       {0.1f, 0.38f},
                       {0.14f, 0.2f},
                       {0.14f, -0.08f},
                       {-0.14f, -0.08f}})},
                true,
                false};
        AddEyes(s, 0.12f, 0.06f, 0.07f);
        Add(s);
    }
    {
        Shape s{"wolf",
                {Poly({{-0.4f, -0.05f},
                       {-0.38f, 0.5f},
                       {-0.16f, 0.26f},
                       {0.16f, 0.26f},
                       {0.38f, 0.5f},
                       {0.4f, -0.05f},
                       {0.2f, -0.36f},
                       {0, -0.46f},
                       {-0.2f, -0.36f}}),
                 Ell({0, -0.26f}, {0.34f, 0.24f}, 1.25f), Fixed(Ell({0, -0.18f}, {0.1f, 0.07f}), kPupil)},
                true,
                true};
        AddEyes(s, 0.05f, 0.16f, 0.12f);
        Add(s);
    }
    // Both names get the same drawing; only the colour passed to Draw() can tell them apart.
    for (const char* name : {"boar", "pig"}) {
        Shape s{
            name,
            {Ell({-0.3f, 0.3f}, {0.24f, 0.3f}, 0.8f), Ell({0.3f, 0.3f}, {0.24f, 0.3f}, 0.8f),
             Ell({0, 0}, {0.92f, 0.82f}), Ell({0, -0.16f}, {0.36f, 0.24f}, 1.2f),
             Fixed(Ell({-0.06f, -0.16f}, {0.07f, 0.09f}), kPupil), Fixed(Ell({0.06f, -0.16f}, {0.07f, 0.09f}), kPupil),
             Fixed(Poly({{-0.26f, -0.24f}, {-0.2f, -0.42f}, {-0.16f, -0.24f}}), kEyeWhite),
             Fixed(Poly({{0.16f, -0.24f}, {0.2f, -0.42f}, {0.26f, -0.24f}}), kEyeWhite)},
            true,
            true};
        AddEyes(s, 0.1f, 0.18f, 0.09f);
        Add(s);
    }
    {
        Shape s{"goblin",
                {Poly({{-0.2f, 0.1f}, {-0.5f, 0.3f}, {-0.22f, -0.08f}}, 0.85f),
                 Poly({{0.2f, 0.1f}, {0.5f, 0.3f}, {0.22f, -0.08f}}, 0.85f),
                 Box({0, -0.32f}, {0.5f, 0.34f}, 0.3f, 0.6f), Ell({0, 0.06f}, {0.52f, 0.56f})},
                true,
                true};
        AddEyes(s, 0.1f, 0.11f, 0.11f);
        Add(s);
    }
    {
        Shape s{"caterpillar",
                {Ell({-0.34f, -0.14f}, {0.3f, 0.3f}, 0.8f), Ell({-0.12f, -0.1f}, {0.32f, 0.32f}, 0.95f),
                 Ell({0.1f, -0.06f}, {0.34f, 0.34f}, 0.8f), Ell({0.3f, 0.06f}, {0.4f, 0.4f})},
                true,
                true};
        AddEyes(s, 0.1f, 0.08f, 0.08f);
        // AddEyes() centres the eyes on x = 0, while the head segment sits at x = 0.3. The shift
        // finds the eyes by their fixed colour, so any other fixed part added before this loop
        // would move too.
        for (auto& p : s.parts)
            if (p.fixedColor) p.offset.x += 0.3f;
        Add(s);
    }
    {
        Shape s{"ghost",
                {Poly({{-0.4f, -0.5f},
                       {-0.42f, 0.1f},
                       {-0.3f, 0.38f},
                       {0, 0.5f},
                       {0.3f, 0.38f},
                       {0.42f, 0.1f},
                       {0.4f, -0.5f},
                       {0.22f, -0.36f},
                       {0.08f, -0.5f},
                       {-0.08f, -0.36f},
                       {-0.22f, -0.5f}})},
                true,
                true};
        // Plain dark ovals instead of AddEyes(), which would add whites.
        s.parts.push_back(Fixed(Ell({-0.13f, 0.12f}, {0.12f, 0.16f}), kPupil));
        s.parts.push_back(Fixed(Ell({0.13f, 0.12f}, {0.12f, 0.16f}), kPupil));
        Add(s);
    }
    {
        Shape s{"bear",
                {Ell({-0.3f, 0.32f}, {0.28f, 0.28f}, 0.8f), Ell({0.3f, 0.32f}, {0.28f, 0.28f}, 0.8f),
                 Ell({0, 0}, {0.86f, 0.8f}), Ell({0, -0.16f}, {0.36f, 0.28f}, 1.3f),
                 Fixed(Ell({0, -0.1f}, {0.12f, 0.08f}), kPupil)},
                true,
                true};
        // Larger pupils than the default: 0.063 wide instead of about 0.05.
        AddEyes(s, 0.08f, 0.16f, 0.09f, 0.7f);
        Add(s);
    }
    {
        Shape s{"skull", {Ell({0, 0.08f}, {0.8f, 0.72f}), Box({0, -0.3f}, {0.46f, 0.26f}, 0.2f)}, true, false};
        s.parts.push_back(Fixed(Ell({-0.16f, 0.08f}, {0.2f, 0.22f}), kPupil));
        s.parts.push_back(Fixed(Ell({0.16f, 0.08f}, {0.2f, 0.22f}), kPupil));
        Add(s);
    }

    // Items and effects.
    for (const char* name : {"chest", "box"}) {
        // The lid spans y from 0.14 to 0.42 and covers the top of the body. The lock, from 0 to
        // 0.2, comes last so that it lies across the lid's lower edge.
        Shape s{name,
                {Box({0, -0.08f}, {1, 0.8f}, 0.12f), Box({0, 0.28f}, {1, 0.28f}, 0.2f, 0.8f),
                 Fixed(Box({0, 0.1f}, {0.16f, 0.2f}, 0.2f), {1.0f, 0.85f, 0.3f, 1})},
                true,
                true};
        Add(s);
    }
    // The bone comes first so that the meat hides its inner end.
    Add({"meat",
         {Fixed(Box({0.3f, -0.3f}, {0.36f, 0.12f}, 0.5f), kEyeWhite), Ell({-0.08f, 0.08f}, {0.76f, 0.62f})},
         true,
         true});
    // Drawn pointing along +x, as is the fireball; a caller aims it through the transform.
    Add({"arrow",
         {Box({-0.1f, 0}, {0.8f, 0.1f}, 0.5f, 0.8f), Poly({{0.5f, 0}, {0.24f, 0.2f}, {0.24f, -0.2f}}),
          Poly({{-0.5f, 0.14f}, {-0.32f, 0}, {-0.5f, -0.14f}, {-0.38f, 0}}, 1.2f)},
         true,
         false});
    {
        // The pale core has an alpha of 0.9, which Draw() multiplies by the caller's: at 0.5 it is
        // painted at 0.45.
        Shape s{"fireball",
                {Poly({{0.5f, 0}, {0.1f, 0.32f}, {-0.3f, 0.3f}, {-0.5f, 0}, {-0.3f, -0.3f}, {0.1f, -0.32f}}),
                 Fixed(Ell({-0.16f, 0}, {0.4f, 0.4f}), {1, 0.95f, 0.7f, 0.9f})},
                false,
                false};
        s.pulse = 0.08f;
        Add(s);
    }
    Add({"bomb",
         {Ell({0, -0.08f}, {0.84f, 0.84f}), Box({0.18f, 0.32f}, {0.18f, 0.16f}, 0.2f, 0.7f),
          Fixed(Ell({0.28f, 0.44f}, {0.14f, 0.14f}), {1, 0.7f, 0.2f, 1})},
         true,
         true});
    Add({"note",
         {Ell({-0.12f, -0.3f}, {0.42f, 0.3f}), Box({0.06f, 0.06f}, {0.08f, 0.76f}, 0.4f),
          Poly({{0.04f, 0.44f}, {0.36f, 0.24f}, {0.36f, 0.1f}, {0.04f, 0.3f}})},
         true,
         false});
    Add({"shield", {Poly({{-0.44f, 0.44f}, {0.44f, 0.44f}, {0.4f, -0.1f}, {0, -0.5f}, {-0.4f, -0.1f}})}, true, true});
    // The blade points along +y, unlike the arrow. The guard and grip are separate, darker parts
    // painted over its lower end.
    Add({"sword",
         {Poly({{0, 0.5f}, {0.08f, 0.36f}, {0.08f, -0.22f}, {-0.08f, -0.22f}, {-0.08f, 0.36f}}),
          Box({0, -0.24f}, {0.4f, 0.07f}, 0.4f, 0.7f), Box({0, -0.38f}, {0.08f, 0.22f}, 0.4f, 0.6f)},
         true,
         false});

    // Character kinds: one person each, told apart by the hat.
    auto hat = [](std::vector<P2> pts, float shade) { return Poly(std::move(pts), shade); };
    // The head's top is at y = 0.37, so hats begin lower than that to sit on it. Some rise past
    // the unit square, such as the mage's tip at 0.62, so a person can paint slightly outside its
    // box.
    Add(Person("knight", {Box({0, 0.3f}, {0.5f, 0.26f}, 0.4f, 0.9f), Box({0, 0.22f}, {0.36f, 0.05f}, 0.3f, 0.5f)}));
    Add(Person("mage", {hat({{-0.3f, 0.28f}, {0.3f, 0.28f}, {0.06f, 0.5f}, {0.1f, 0.62f}, {-0.04f, 0.5f}}, 0.8f)}));
    Add(Person("archer", {hat({{-0.26f, 0.24f}, {-0.2f, 0.4f}, {0.16f, 0.42f}, {0.34f, 0.5f}, {0.26f, 0.24f}}, 0.7f)}));
    Add(Person("cleric", {Fixed(Box({0, 0.42f}, {0.06f, 0.2f}, 0.2f), {1, 0.9f, 0.4f, 1}),
                          Fixed(Box({0, 0.45f}, {0.18f, 0.05f}, 0.2f), {1, 0.9f, 0.4f, 1})}));
    Add(Person("monk", {Ell({0, 0.34f}, {0.2f, 0.14f}, 0.7f)}));
    Add(Person(
        "berserker",
        {hat({{-0.22f, 0.3f}, {-0.34f, 0.5f}, {-0.1f, 0.36f}, {0.1f, 0.36f}, {0.34f, 0.5f}, {0.22f, 0.3f}}, 0.75f)}));
    Add(Person("poet", {hat({{-0.28f, 0.26f}, {0.22f, 0.3f}, {0.34f, 0.4f}, {-0.1f, 0.4f}}, 0.7f)}));
    Add(Person("summoner", {hat({{-0.28f, 0.24f}, {0, 0.52f}, {0.28f, 0.24f}}, 0.6f)}));
    Add(Person("weather", {Ell({0, 0.42f}, {0.56f, 0.1f}, 0.7f), Ell({0, 0.48f}, {0.26f, 0.14f}, 0.7f)}));
    Add(Person("bombman", {Fixed(Ell({0.18f, 0.4f}, {0.12f, 0.12f}), {1, 0.6f, 0.2f, 1})}));
}

// Exact match only: Has("Circle") is false although Find("Circle") returns the circle.
bool ShapeLibrary::Has(std::string_view name) const { return shapes_.count(std::string(name)) != 0; }

// The exact name is tried before the lower-case one, and an unknown name gives the square. The
// reference points into the library, so it must not outlive it.
const Shape& ShapeLibrary::Find(std::string_view name) const {
    auto it = shapes_.find(std::string(name));
    if (it != shapes_.end()) return it->second;
    // Names are matched without regard to case ("Circle", "Knight").
    std::string lower(name);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    it = shapes_.find(lower);
    return it != shapes_.end() ? it->second : fallback_;
}

std::vector<std::string> ShapeLibrary::Names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : shapes_) out.push_back(k);
    // Sorted here so that the result does not depend on the order the container keeps.
    std::sort(out.begin(), out.end());
    return out;
}

void ShapeLibrary::Draw(Painter& painter, const Shape& shape, const Affine& unit, Rgba color, const ShapeStyle& style,
                        const ShapeFill& fill) const {
    if (color.a <= 0.002f) return;
    // In degrees: a spin of 40 at time 2 gives 80. A shape with neither spin nor pulse gets 0 and
    // 1 here and so stays still.
    const float rotation = shape.spin * style.time;
    const float scale = 1 + shape.pulse * std::sin(style.time * 6.0f);
    std::vector<P2> outline, pixels;
    for (const ShapePart& part : shape.parts) {
        Affine a = PartAffine(unit, part, rotation, scale);
        // The lengths of the transformed axes are the part's width and height in pixels, and the
        // size limits below are measured against them.
        const float w = Length(a.ax), h = Length(a.ay);
        // Both sides must be tiny to skip a part, so a long, thin one is still painted.
        if (w < 0.3f && h < 0.3f) continue;
        Rgba c = part.fixedColor ? part.color.WithAlpha(part.color.a * color.a) : color.Scaled(part.shade);
        outline.clear();
        UnitOutline(part, w, h, style.maxCornerPixels, outline);

        if (part.kind == PartKind::Ring) {
            // The limits keep both a hole and a band, whatever param holds.
            const float inner = std::clamp(part.param, 0.05f, 0.98f);
            int n = Painter::SegmentsFor(std::max(w, h) * 0.5f);
            float sweep = 2 * kPi;
            bool open = false;
            if (fill.active() && fill.method == 2) {
                sweep *= std::max(fill.amount, 0.0f);
                open = true;
                // The point count shrinks with the sweep: 40 segments at an amount of 0.25 give 12
                // points. At least 2 are needed, since the open case divides by n - 1.
                n = std::max(2, int(float(n) * fill.amount) + 2);
            }
            if (sweep <= 0) continue;
            std::vector<P2> in, out;
            for (int i = 0; i < n; ++i) {
                // An open arc includes both its ends, hence n - 1. A full ring divides by n,
                // because its last point would repeat the first, and FillBand is told to close it.
                float t = open ? sweep * float(i) / float(n - 1) : sweep * float(i) / float(n);
                P2 d = open ? RadialDir(t, fill.clockwise) : P2{std::cos(t), std::sin(t)};
                in.push_back(a.Map({d.x * 0.5f * inner, d.y * 0.5f * inner}));
                out.push_back(a.Map({d.x * 0.5f, d.y * 0.5f}));
            }
            painter.FillBand(in.data(), out.data(), n, c, !open);
            continue;
        }

        bool clipped = false;
        if (fill.active()) {
            clipped = true;
            float amount = std::max(fill.amount, 0.0f);
            if (amount <= 0) continue;
            if (fill.method == 0) {
                // Unit x runs from -0.5 to 0.5, so the cut lies at amount - 0.5. An amount of 0.3
                // keeps x <= -0.2, or x >= 0.2 when origin is 1. Method 1 does the same along y.
                outline = fill.origin == 1 ? ClipHalfPlane(outline, -1, 0, amount - 0.5f)
                                           : ClipHalfPlane(outline, 1, 0, amount - 0.5f);
            } else if (fill.method == 1) {
                outline = fill.origin == 1 ? ClipHalfPlane(outline, 0, -1, amount - 0.5f)
                                           : ClipHalfPlane(outline, 0, 1, amount - 0.5f);
            } else {
                // The pie is the centre followed by boundary points from straight up through the
                // filled angle. An amount of 0.25 gives 18 points over 90 degrees. With k at least
                // 3 the divisor k - 1 is never 0.
                std::vector<P2> pie{{0, 0}};
                int k = std::max(3, int(64 * amount) + 2);
                for (int i = 0; i < k; ++i)
                    pie.push_back(
                        RayHit(outline, RadialDir(2 * kPi * amount * float(i) / float(k - 1), fill.clockwise)));
                outline = std::move(pie);
            }
        }
        // A cut can leave nothing of a part, and a fan needs three points.
        if (outline.size() < 3) continue;
        P2 center{0, 0};
        // After a cut the origin may lie outside what is left, as when only x <= -0.2 remains, so
        // the fan starts from the average of the remaining points.
        if (clipped) {
            for (P2 p : outline) center = {center.x + p.x, center.y + p.y};
            center = {center.x / float(outline.size()), center.y / float(outline.size())};
        }
        pixels.resize(outline.size());
        for (size_t i = 0; i < outline.size(); ++i) pixels[i] = a.Map(outline[i]);
        const float minSide = std::min(w, h);
        // The band is painted before the fill, which then covers whatever lies inside the shape.
        // Cut parts get none, and neither do parts under 5 pixels, where it would swamp the
        // colour.
        if (shape.outline && !clipped && style.outlineWidth > 0 && minSide >= 5)
            painter.OutlineBand(
                pixels.data(), int(pixels.size()), style.outlineWidth,
                Rgba{c.r * style.outlineDarken, c.g * style.outlineDarken, c.b * style.outlineDarken, c.a * 0.85f});
        painter.FillFan(a.Map(center), pixels.data(), int(pixels.size()), c);
        if (shape.shine && style.allowShine && !clipped && minSide >= 14 && !part.fixedColor) {
            // The gloss is the outline squeezed to 0.8 of its width and 0.4 of its height, then
            // raised: y from -0.5 to 0.5 becomes 0.04 to 0.44, the upper half. Fixed parts such as
            // eyes are left without it.
            for (size_t i = 0; i < outline.size(); ++i)
                pixels[i] = a.Map({outline[i].x * 0.8f, outline[i].y * 0.4f + 0.24f});
            painter.FillFan(a.Map({0, 0.24f}), pixels.data(), int(pixels.size()),
                            c.Mix({1, 1, 1, c.a}, 0.5f).WithAlpha(c.a * 0.22f), 2.0f);
        }
    }
}

}  // namespace kelvane::window
