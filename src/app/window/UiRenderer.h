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
class Image;
class Text;
class InputField;
class Slider;
class Toggle;
class Joystick;
struct AlertDialog;
}  // namespace kelvane

namespace kelvane::window {

class ArtLibrary;
class TextCache;
struct Viewport;

class UiRenderer {
public:
    // Images whose sprite has a picture in `art` are drawn from it.
    UiRenderer(Painter& painter, const ShapeLibrary& shapes, TextCache& text, ArtLibrary* art = nullptr);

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
    // What every kind of element is drawn with: where, and the look of its button.
    struct Look {
        const UiElement& element;
        const Affine& units;  // canvas units to window pixels
        P2 offset;            // the stick handle's displacement, in canvas units
        bool world = false;
        float pxPerUnit = 1;
        bool button = false;  // the element is a button
        bool enabled = true;  // drawn in its enabled look
        bool pressed = false;
    };
    void DrawElement(Engine& engine, const UiElement& e, const Affine& units, P2 offset, bool world);
    void DrawImage(const Look& look, const Image& image);
    void DrawLabel(const Look& look, const Text& text);
    void DrawInputField(const Look& look, const InputField& field);
    void DrawSlider(const Look& look, const Slider& slider);
    void DrawToggle(const Look& look, const Toggle& toggle);
    void DrawStick(const Look& look, const Joystick& stick);

    Painter& painter_;
    const ShapeLibrary& shapes_;
    TextCache& text_;
    ArtLibrary* art_;
    float time_ = 0;
    int elementsDrawn_ = 0;
    std::vector<FilledImage> filled_;
};

}  // namespace kelvane::window
