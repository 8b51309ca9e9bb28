/*
 * Paints the UI elements of a canvas, and a modal alert above them, through a shared Painter.
 * DrawScreen builds the transform from canvas units (y up) to window pixels (y down) and passes
 * the element list to DrawElements, which shifts joystick handles and calls DrawElement. That
 * gathers the button state into a Look and sends each enabled component to the drawing method for
 * its type. Along the way filled_ collects fill amounts of screen images and sliders, and time_
 * drives the caret and animated shapes. DrawAlert works separately and has to come after
 * DrawScreen to cover its output.
 */
#include "app/window/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "app/window/ArtLibrary.h"
#include "app/window/Renderer.h"
#include "app/window/TextCache.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/NativeAlert.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace kelvane::window {

namespace {

// A std::string rather than a literal, so that DrawImage can bind a reference to either this or
// the image's sprite without a copy.
const std::string kSquare = "square";

Rgba ToRgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }

float Len(P2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The unit-space affine of a rectangle in canvas units.
Affine RectAffine(const Affine& units, const Rect& r, P2 offset) {
    // Shapes span -0.5..0.5 about their centre, so the origin goes to the rectangle's middle and
    // the axes grow by its size. With x = 100 and width = 200 the centre is 200, and unit x = 0.5
    // lands on 300, the right edge. The offset is in canvas units.
    P2 c{r.x + r.width / 2 + offset.x, r.y + r.height / 2 + offset.y};
    return {units.Map(c), {units.ax.x * r.width, units.ax.y * r.width}, {units.ay.x * r.height, units.ay.y * r.height}};
}

// Bounding box of a rectangle in window pixels.
SDL_FRect WindowRect(const Affine& units, const Rect& r, P2 offset) {
    // Two opposite corners are enough as long as units has no rotation. The y axis may flip
    // between the spaces, so the smaller coordinate is picked after mapping.
    P2 a = units.Map({r.x + offset.x, r.y + offset.y});
    P2 b = units.Map({r.xMax() + offset.x, r.yMax() + offset.y});
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// Scale of an element's transforms below its root canvas (the canvas's own scale maps its units).
float ElementScale(const GameObject& g, const Canvas* root) {
    // Multiplies the vertical scales from the element upwards, stopping before the root canvas:
    // 1.5 inside a parent of 0.8 gives 1.2. Without a root it runs to the top of the hierarchy.
    // The absolute value keeps a flipped element from producing a negative font size.
    float s = 1;
    for (const Transform* t = &g.transform(); t; t = t->parent()) {
        if (root && &t->gameObject() == &root->gameObject()) break;
        s *= std::fabs(t->localScale().y);
    }
    return s;
}

// Alpha drops to 55% of the colour's own, so an element that is already faded fades further.
Rgba Disabled(Rgba c) {
    float grey = (c.r + c.g + c.b) / 3;
    return Rgba{grey, grey, grey, c.a}.Mix(c, 0.25f).WithAlpha(c.a * 0.55f);
}

}  // namespace

UiRenderer::UiRenderer(Painter& painter, const ShapeLibrary& shapes, TextCache& text, ArtLibrary* art)
    : painter_(painter), shapes_(shapes), text_(text), art_(art) {}

void UiRenderer::DrawElement(Engine& engine, const UiElement& e, const Affine& units, P2 offset, bool world) {
    GameObject& g = *e.object;
    // The length of the mapped y axis is the number of window pixels per canvas unit.
    Look look{e, units, offset, world, Len(units.ay)};
    Button* button = g.GetComponent<Button>();
    look.button = button != nullptr;
    // A Button component that is itself disabled does not grey the element; only an enabled one
    // with interactable off does.
    look.enabled = e.interactable && !(button && button->enabled() && !button->interactable);
    look.pressed = button && button->enabled() && button->pressed();

    // Components paint in list order, so a later one covers an earlier one on the same object.
    for (auto& comp : g.components()) {
        Behaviour* b = comp.get();
        if (!b->enabled()) continue;
        if (auto* image = dynamic_cast<Image*>(b)) DrawImage(look, *image);
        else if (auto* text = dynamic_cast<Text*>(b)) DrawLabel(look, *text);
        else if (auto* field = dynamic_cast<InputField*>(b)) DrawInputField(look, *field);
        else if (auto* slider = dynamic_cast<Slider*>(b)) DrawSlider(look, *slider);
        else if (auto* toggle = dynamic_cast<Toggle*>(b)) DrawToggle(look, *toggle);
        else if (auto* stick = dynamic_cast<Joystick*>(b)) DrawStick(look, *stick);
    }
    (void)engine;
}

void UiRenderer::DrawImage(const Look& look, const Image& image) {
    const UiElement& e = look.element;
    Rgba c = ToRgba(image.color);
    c.a *= e.alpha;
    // Greying applies to buttons only; a plain image on a non-interactable element keeps its
    // colour.
    if (look.button && !look.enabled) c = Disabled(c);
    Affine a = RectAffine(look.units, e.rect, look.offset);
    if (look.pressed) {
        c = c.Scaled(0.8f);
        a = a.Scaled(0.95f, 0.95f);
    }
    ShapeFill fill;
    fill.method = int(image.fillMethod);
    fill.amount = std::clamp(image.fillAmount, 0.0f, 1.0f);
    fill.origin = image.fillOrigin;
    fill.clockwise = image.fillClockwise;
    // Records partly filled screen images with their unpressed rectangle, since the press effect
    // changes only the affine.
    if (!look.world && fill.active())
        filled_.push_back({e.object->name(), fill.amount, WindowRect(look.units, e.rect, look.offset)});
    const std::string& sprite = image.sprite.empty() ? kSquare : image.sprite;
    // A picture where there is one; partly filled images stay shapes, which can be cut.
    if (!fill.active() && art_ && art_->Draw(painter_, sprite, a, c)) return;
    ShapeStyle style;
    style.time = time_;
    style.outlineWidth = 0;
    style.allowShine = false;
    // Caps corners at 12 canvas units but never below 2 pixels: at 1.5 pixels per unit the limit
    // is 18.
    style.maxCornerPixels = std::max(2.0f, 12.0f * look.pxPerUnit);
    shapes_.Draw(painter_, shapes_.Find(sprite), a, c, style, fill);
}

void UiRenderer::DrawLabel(const Look& look, const Text& text) {
    if (text.text.empty()) return;
    const UiElement& e = look.element;
    Color base = text.color;
    // Applied before parsing, so the base colour given to ParseRichText already carries the
    // element's fade.
    base.a *= e.alpha;
    std::vector<TextSpan> spans;
    // Span sizes become ratios to the label's font size, because TextCache scales from a single
    // pixel size: a span of 30 in a label of 20 gets 1.5. A span without a size, or a label size
    // of zero, gets 1.
    if (text.richText) {
        for (const RichSpan& s : ParseRichText(text.text, base, text.bold))
            spans.push_back({s.text, ToRgba(s.color), s.bold, s.italic,
                             s.size > 0 && text.fontSize > 0 ? float(s.size) / float(text.fontSize) : 1.0f});
    } else {
        spans.push_back({text.text, ToRgba(base), text.bold, false, 1});
    }
    if (look.button && !look.enabled)
        for (auto& s : spans) s.color = Disabled(s.color);
    // A font size of 20 at 1.5 pixels per unit and an element scale of 1.2 gives 36 pixels.
    int px = int(std::lround(float(text.fontSize) * look.pxPerUnit * ElementScale(*e.object, e.canvas)));
    // World labels are raised to 12 pixels to stay legible, so the cut-off below 4 affects screen
    // labels only.
    if (look.world) px = std::max(px, 12);
    if (px < 4) return;
    TextLayoutOptions o;
    o.alignment = int(text.alignment);
    o.shadow = look.world || px >= 26;
    text_.Draw(painter_, spans, WindowRect(look.units, e.rect, look.offset), px, o);
}

void UiRenderer::DrawInputField(const Look& look, const InputField& field) {
    const UiElement& e = look.element;
    const float pxPerUnit = look.pxPerUnit;
    SDL_FRect r = WindowRect(look.units, e.rect, look.offset);
    // The default box is painted only if the object has no Image: a border one pixel larger on
    // each side, then the light fill over it.
    if (!e.object->GetComponent<Image>()) {
        painter_.FillRoundRect(r.x - 1, r.y - 1, r.w + 2, r.h + 2, 8 * pxPerUnit, {0.3f, 0.34f, 0.42f, e.alpha});
        painter_.FillRoundRect(r.x, r.y, r.w, r.h, 7 * pxPerUnit, {0.97f, 0.97f, 0.99f, e.alpha});
    }
    if (field.isFocused()) painter_.FillRoundRect(r.x - 2, r.y - 2, r.w + 4, 2, 1, {0.35f, 0.6f, 1.0f, e.alpha});
    // Half the field's height, at least 8: a 40 pixel field gets 20 pixel text.
    int px = std::max(8, int(r.h * 0.5f));
    float pad = 10 * pxPerUnit;
    SDL_FRect inner{r.x + pad, r.y, std::max(1.0f, r.w - 2 * pad), r.h};
    std::string shown = field.DisplayText();
    float caretX = inner.x;
    // Without a textComponent the string is drawn here. With one, it is only measured, at that
    // component's font size, to place the caret.
    if (!field.textComponent) {
        TextLayoutOptions o;
        // Middle left on a single line, so the caret can be placed from the measured width alone.
        o.alignment = 3;
        o.wrap = false;
        if (!shown.empty()) {
            text_.Draw(painter_, {{shown, {0.1f, 0.1f, 0.14f, e.alpha}}}, inner, px, o);
            caretX += float(text_.Measure(shown, px).x);
        } else if (!field.placeholder.empty() && !field.isFocused()) {
            text_.Draw(painter_, {{field.placeholder, {0.5f, 0.52f, 0.58f, e.alpha}, false, true}}, inner, px, o);
        }
    } else {
        caretX += float(text_.Measure(shown, std::max(8, int(float(field.textComponent->fontSize) * pxPerUnit))).x);
    }
    // The caret shows for the first 0.55 of each second. Its x is limited to half a padding inside
    // the right edge, so text longer than the field does not push it out.
    if (field.isFocused() && std::fmod(time_, 1.0f) < 0.55f)
        painter_.FillRect(std::min(caretX + 1, r.x + r.w - pad / 2), r.y + r.h * 0.22f, std::max(1.5f, pxPerUnit * 2),
                          r.h * 0.56f, {0.15f, 0.3f, 0.8f, e.alpha});
}

void UiRenderer::DrawSlider(const Look& look, const Slider& slider) {
    const UiElement& e = look.element;
    SDL_FRect r = WindowRect(look.units, e.rect, look.offset);
    bool vertical =
        slider.direction == Slider::Direction::BottomToTop || slider.direction == Slider::Direction::TopToBottom;
    // Clamped so that the bar and knob stay on the track; the same value is reported in filled_.
    float t = std::clamp(slider.normalizedValue(), 0.0f, 1.0f);
    if (!look.world) filled_.push_back({e.object->name(), t, r});
    Rgba track{0.16f, 0.18f, 0.24f, 0.9f * e.alpha}, on{0.4f, 0.7f, 1.0f, e.alpha};
    if (!look.enabled || !slider.IsInteractable()) on = Disabled(on);
    if (!vertical) {
        // The track is 30% of the height and centred: a 40 pixel slider has a 12 pixel track
        // starting 14 pixels down.
        float th = std::max(4.0f, r.h * 0.3f), ty = r.y + (r.h - th) / 2;
        bool rev = slider.direction == Slider::Direction::RightToLeft;
        painter_.FillRoundRect(r.x, ty, r.w, th, th / 2, track);
        float fw = r.w * t;
        painter_.FillRoundRect(rev ? r.x + r.w - fw : r.x, ty, fw, th, th / 2, on);
        // The knob sits at the moving end of the fill. On a 200 pixel track at t = 0.25 the fill
        // is 50, so the knob is 50 from the left, or at 150 when reversed.
        float kx = rev ? r.x + r.w - fw : r.x + fw;
        painter_.FillCircle({kx, r.y + r.h / 2}, std::max(5.0f, r.h * 0.42f), {0.1f, 0.12f, 0.18f, 0.6f * e.alpha});
        painter_.FillCircle({kx, r.y + r.h / 2}, std::max(4.0f, r.h * 0.36f), {1, 1, 1, e.alpha});
    } else {
        float tw = std::max(4.0f, r.w * 0.3f), tx = r.x + (r.w - tw) / 2;
        bool rev = slider.direction == Slider::Direction::TopToBottom;
        painter_.FillRoundRect(tx, r.y, tw, r.h, tw / 2, track);
        float fh = r.h * t;
        // Window y grows downwards, so a BottomToTop fill starts fh above the lower edge, while a
        // reversed one starts at r.y.
        painter_.FillRoundRect(tx, rev ? r.y : r.y + r.h - fh, tw, fh, tw / 2, on);
        float ky = rev ? r.y + fh : r.y + r.h - fh;
        painter_.FillCircle({r.x + r.w / 2, ky}, std::max(4.0f, r.w * 0.36f), {1, 1, 1, e.alpha});
    }
}

void UiRenderer::DrawToggle(const Look& look, const Toggle& toggle) {
    if (toggle.graphic) return;  // its check mark object shows the state
    const UiElement& e = look.element;
    SDL_FRect r = WindowRect(look.units, e.rect, look.offset);
    // The box takes 80% of the smaller side, at the left edge and centred vertically.
    float s = std::min(r.h, r.w) * 0.8f;
    float x = r.x, y = r.y + (r.h - s) / 2;
    painter_.FillRoundRect(x, y, s, s, s * 0.2f, {0.2f, 0.22f, 0.3f, e.alpha});
    painter_.FillRoundRect(x + 2, y + 2, s - 4, s - 4, s * 0.16f, {0.96f, 0.97f, 1, e.alpha});
    if (!toggle.isOn) return;
    // Fractions of the box with y downwards: a short stroke down to 0.74, then a long one up to
    // 0.28.
    P2 check[3] = {{x + s * 0.22f, y + s * 0.52f}, {x + s * 0.43f, y + s * 0.74f}, {x + s * 0.8f, y + s * 0.28f}};
    Rgba c{0.2f, 0.5f, 1.0f, e.alpha};
    painter_.Polyline(check, 3, std::max(2.0f, s * 0.14f), &c, true);
}

void UiRenderer::DrawStick(const Look& look, const Joystick& stick) {
    const UiElement& e = look.element;
    // An object with its own Image or children supplies its own look, so the default ring and knob
    // are left out.
    if (e.object->GetComponent<Image>() || e.object->transform().childCount() > 0) return;
    Affine a = RectAffine(look.units, e.rect, look.offset);
    ShapeStyle style;
    style.outlineWidth = 0;
    shapes_.Draw(painter_, shapes_.Find("ring"), a, {1, 1, 1, 0.35f * e.alpha}, style);
    // The handle offset is in canvas units and is divided by the rectangle's size to reach unit
    // space: 50 in a width of 200 is 0.25. The lower limit of 1 prevents a division by zero.
    Vector2 h = stick.HandleOffset();
    shapes_.Draw(
        painter_, shapes_.Find("circle"),
        a.Offset({h.x / std::max(e.rect.width, 1.0f), h.y / std::max(e.rect.height, 1.0f)}).Scaled(0.45f, 0.45f),
        {1, 1, 1, 0.6f * e.alpha}, style);
}

// Relies on the list being depth-first, with parents before their children, because subtrees are
// recognised by depth alone. An end beyond the list is cut to its size.
void UiRenderer::DrawElements(Engine& engine, const std::vector<UiElement>& elements, size_t begin, size_t end,
                              const Affine& units, bool world) {
    // The on-screen stick's handle (its first child) follows the stick's input.
    ObjectId handle = 0;
    int handleDepth = 0;
    P2 handleOffset;
    for (size_t i = begin; i < end && i < elements.size(); ++i) {
        const UiElement& e = elements[i];
        // A handle's offset lasts until the first element at its depth or above. For a handle at
        // depth 3, a child at depth 4 moves along, and the next sibling at depth 3 ends it. Zero
        // means no handle is active.
        if (handle && e.depth <= handleDepth) handle = 0;
        P2 offset{0, 0};
        if (Transform* parent = e.object->transform().parent()) {
            auto* stick = parent->gameObject().GetComponent<Joystick>();
            if (stick && stick->enabled() && e.object->transform().GetSiblingIndex() == 0) {
                Vector2 h = stick->HandleOffset();
                handle = e.object->id();
                handleDepth = e.depth;
                handleOffset = {h.x, h.y};
            }
        }
        if (handle) offset = handleOffset;
        DrawElement(engine, e, units, offset, world);
        ++elementsDrawn_;
    }
}

// Sets time_ before drawing, since the caret and shapes read it, and resets the element count and
// filled_, which then describe what has been drawn since this call.
void UiRenderer::DrawScreen(Engine& engine, const Viewport& view, float time) {
    time_ = time;
    elementsDrawn_ = 0;
    filled_.clear();
    UiSystem& ui = engine.Get<UiSystem>();
    std::vector<UiElement> elements = ui.ScreenElements();
    // Canvas y = 0 maps to the bottom of an 800 unit high view and y = 800 to its top: at scale
    // 1.5 these are view.y + 1200 and view.y.
    Affine units{{view.x, view.y + 800.0f * view.scale}, {view.scale, 0}, {0, -view.scale}};
    DrawElements(engine, elements, 0, elements.size(), units, false);
    painter_.Flush();
}

// Works in canvas units of a 1280 x 800 screen with y up, so the buttons sit 28 units above the
// panel's lower edge. Two buttons need 2 * 170 + 24 = 364, so they start at x = 458 and x = 652.
// With no buttons, n = 1 keeps the sum positive and the list stays empty.
UiRenderer::AlertLayout UiRenderer::LayoutAlert(const AlertDialog& dialog) {
    AlertLayout l;
    l.panel = {1280.0f / 2 - 300, 800.0f / 2 - 150, 600, 300};
    const float bw = 170, bh = 58, gap = 24;
    const int n = std::max<int>(1, int(dialog.buttons.size()));
    float total = float(n) * bw + float(n - 1) * gap;
    float x = 640 - total / 2;
    for (int i = 0; i < int(dialog.buttons.size()); ++i)
        l.buttons.push_back({x + float(i) * (bw + gap), l.panel.y + 28, bw, bh});
    return l;
}

void UiRenderer::DrawAlert(Engine& engine, const Viewport& view) {
    NativeAlert* alerts = engine.Find<NativeAlert>();
    const AlertDialog* d = alerts ? alerts->current() : nullptr;
    if (!d) return;
    Affine units{{view.x, view.y + 800.0f * view.scale}, {view.scale, 0}, {0, -view.scale}};
    // Dims the whole window rather than the viewport, so margins around the view darken too.
    painter_.FillRect(0, 0, float(view.windowWidth), float(view.windowHeight), {0, 0, 0, 0.55f});
    AlertLayout l = LayoutAlert(*d);
    SDL_FRect p = WindowRect(units, l.panel, {});
    const float s = view.scale;
    painter_.FillRoundRect(p.x - 2 * s, p.y - 2 * s, p.w + 4 * s, p.h + 4 * s, 18 * s, {0.05f, 0.06f, 0.1f, 0.9f});
    painter_.FillRoundRect(p.x, p.y, p.w, p.h, 16 * s, {0.14f, 0.16f, 0.24f, 1});
    TextLayoutOptions o;
    o.alignment = 1;
    // After WindowRect, p.y is the panel's upper edge, so title and message offsets count
    // downwards from it, scaled to pixels by s.
    text_.Draw(painter_, {{d->title, {1, 0.92f, 0.6f, 1}, true}}, {p.x + 24 * s, p.y + 22 * s, p.w - 48 * s, 44 * s},
               int(32 * s), o);
    text_.Draw(painter_, {{d->message, {0.92f, 0.93f, 0.97f, 1}}}, {p.x + 30 * s, p.y + 80 * s, p.w - 60 * s, 120 * s},
               int(24 * s), o);
    o.alignment = 4;
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        SDL_FRect b = WindowRect(units, l.buttons[i], {});
        // The first button gets the blue accent; the others are grey.
        painter_.FillRoundRect(b.x, b.y, b.w, b.h, 12 * s,
                               i == 0 ? Rgba{0.28f, 0.56f, 0.98f, 1} : Rgba{0.3f, 0.33f, 0.42f, 1});
        text_.Draw(painter_, {{d->buttons[i], {1, 1, 1, 1}, true}}, b, int(26 * s), o);
    }
    painter_.Flush();
}

}  // namespace kelvane::window
