#pragma once
// Draws the UI model: images (shapes with horizontal, vertical and radial fill), labels with
// rich-text colours, buttons with pressed and disabled looks, input fields with their text,
// placeholder and caret, sliders, toggles, the on-screen stick's handle, canvas-group alpha, and
// the modal alert over everything. Screen-space canvases go through the reference-screen
// viewport; world-space canvases are drawn by the world Renderer through their own mapping.
#include <SDL.h>

#include <cstddef>
#include <string>
#include <vector>

#include "app/window/Painter.h"
#include "app/window/ShapeLibrary.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiSystem.h"

namespace kelvane {
class Engine;
struct AlertDialog;
}  // namespace kelvane

namespace kelvane::window {

class TextCache;
struct Viewport;

class UiRenderer {
public:
    UiRenderer(Painter& painter, const ShapeLibrary& shapes, TextCache& text);

    void DrawScreen(Engine& engine, const Viewport& view, float time);
    // Elements [begin, end) of one canvas; `units` maps the canvas's units to window pixels.
    void DrawElements(Engine& engine, const std::vector<UiElement>& elements, size_t begin, size_t end,
                      const Affine& units, bool world);
    void DrawAlert(Engine& engine, const Viewport& view);

    // The alert's panel and button rectangles in reference pixels (y up).
    struct AlertLayout {
        Rect panel;
        std::vector<Rect> buttons;
    };
    static AlertLayout LayoutAlert(const AlertDialog& dialog);

    int elementsDrawn() const { return elementsDrawn_; }
    // Screen images drawn partly filled, and sliders, this frame (loading bars, cooldowns).
    struct FilledImage {
        std::string object;
        float amount = 1;
        SDL_FRect rect{};
    };
    const std::vector<FilledImage>& filledImages() const { return filled_; }

private:
    void DrawElement(Engine& engine, const UiElement& e, const Affine& units, P2 offset, bool world);

    Painter& painter_;
    const ShapeLibrary& shapes_;
    TextCache& text_;
    float time_ = 0;
    int elementsDrawn_ = 0;
    std::vector<FilledImage> filled_;
};

}  // namespace kelvane::window
