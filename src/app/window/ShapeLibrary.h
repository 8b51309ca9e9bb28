#pragma once
// Vector silhouettes by sprite name. Every sprite and UI image names a shape; the library draws
// it as clean anti-aliased geometry in the sprite's rectangle: simple shapes (circle, square,
// diamond, star, ring, spark, cross, cloud, capsule, tile …) and composite silhouettes for the
// kinds of characters, creatures and items (parts with their own shading and fixed eye colours).
// An unknown name draws as a rounded square, so new content is always visible.
//
// Unit space: the rectangle spans -0.5..0.5 on both axes, y up; the caller's Affine maps it to
// window pixels (so flips, rotation and non-uniform scale come for free).
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/window/Painter.h"

namespace kelvane::window {

enum class PartKind { RoundRect, Ellipse, Polygon, Ring, Spark };

struct ShapePart {
    PartKind kind = PartKind::Ellipse;
    std::vector<P2> points;   // Polygon: star-shaped about (0, 0) of the part
    P2 offset;                // centre of the part in the shape's unit space
    P2 scale{1, 1};           // size of the part relative to the shape
    float rotation = 0;       // degrees, counter-clockwise
    float shade = 1;          // multiplies the sprite colour
    bool fixedColor = false;  // draw `color` instead of the sprite colour (eyes, teeth)
    Rgba color;
    float param = 0.18f;  // RoundRect: corner radius (fraction of the smaller side); Ring: inner radius
};

struct Shape {
    std::string name;
    std::vector<ShapePart> parts;
    bool outline = true;  // a dark rim around each part
    bool shine = false;   // a soft highlight on the upper half
    float spin = 0;       // degrees per second of a gentle animation (sparks)
    float pulse = 0;      // relative size pulse of a gentle animation
};

// How much of an image is shown (UI fill amounts).
struct ShapeFill {
    int method = 0;  // 0 horizontal, 1 vertical, 2 radial from the top
    float amount = 1;
    int origin = 0;
    bool clockwise = true;
    bool active() const { return amount < 0.999f; }
};

struct ShapeStyle {
    float outlineWidth = 1.4f;  // pixels; 0: none
    float outlineDarken = 0.42f;
    bool allowShine = true;
    float time = 0;                // seconds, for animated shapes
    float maxCornerPixels = 1e9f;  // caps the rounding of rounded rectangles (large UI panels)
};

class ShapeLibrary {
public:
    ShapeLibrary();

    // The named shape, or the default rounded square.
    const Shape& Find(std::string_view name) const;
    bool Has(std::string_view name) const;
    std::vector<std::string> Names() const;

    void Draw(Painter& painter, const Shape& shape, const Affine& unitToPixels, Rgba color, const ShapeStyle& style,
              const ShapeFill& fill = {}) const;

private:
    void Add(Shape s);
    std::unordered_map<std::string, Shape> shapes_;
    Shape fallback_;
};

}  // namespace kelvane::window
