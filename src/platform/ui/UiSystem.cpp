/*
 * Flattens the canvases' object trees into lists of rectangles and routes input through them. Walk
 * works out layout, scale and group state from each root canvas down; hit tests and button lookup
 * read its output, while ScreenRectOf repeats the same maths along one chain of parents.
 * FrameBegin feeds the frame's events through in order: a press is stored with the handler it hit,
 * and its later moves and release go to that handler. Handlers, the focused field and the sticks
 * are held as ids and looked up again at use, because objects may go away in between.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/WorldOrder.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/NativeAlert.h"
#include "platform/ui/PointerHandler.h"

namespace kelvane {

namespace {

// Maps an element's own coordinates to the screen (or the canvas) per axis: p' = a p + b.
struct Space {
    float ax = 1, ay = 1, bx = 0, by = 0;

    Vector2 Map(Vector2 p) const { return {ax * p.x + bx, ay * p.y + by}; }
    Rect Map(const Rect& r) const {
        // A negative scale swaps the two corners, so they are sorted again to keep the width and
        // height from going negative.
        Vector2 a = Map(r.min()), b = Map(r.max());
        float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        return {x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0};
    }
    // This space followed by a scale s about the point c (in this space's coordinates).
    Space ScaledAbout(Vector2 c, Vector2 s) const {
        // The offset is chosen so that c stays where it was. With ax = 1, bx = 0, c.x = 100 and
        // s.x = 2, ax becomes 2 and bx becomes -100: 100 still maps to 100, while 110 maps to 120.
        Space o;
        o.ax = ax * s.x;
        o.ay = ay * s.y;
        o.bx = ax * c.x * (1 - s.x) + bx;
        o.by = ay * c.y * (1 - s.y) + by;
        return o;
    }
};

struct GroupState {
    float alpha = 1;
    bool blocks = true;
    bool interactable = true;
};

// Folds the object's enabled groups into the inherited state, in component order. Alphas multiply,
// so 0.5 inside 0.5 gives 0.25, and the two flags stay off once a group has turned them off,
// unless a later one ignores its parents.
GroupState Apply(GroupState s, const GameObject& g) {
    for (auto& c : g.components()) {
        auto* group = dynamic_cast<const CanvasGroup*>(c.get());
        if (!group || !group->enabled()) continue;
        if (group->ignoreParentGroups) {
            // Replaces the state instead of combining it, which also drops what an earlier group
            // on this same object added. A subtree can become hittable again this way below a
            // group that lets raycasts through.
            s = {group->alpha, group->blocksRaycasts, group->interactable};
        } else {
            s.alpha *= group->alpha;
            s.blocks = s.blocks && group->blocksRaycasts;
            s.interactable = s.interactable && group->interactable;
        }
    }
    return s;
}

Vector2 PivotOf(const GameObject& g) {
    const RectLayout* r = g.GetComponent<RectLayout>();
    return r ? r->pivot : Vector2{0.5f, 0.5f};
}

// Null means either no canvas at all or a disabled first one; callers that must tell these apart
// also ask HasCanvas.
const Canvas* EnabledCanvas(const GameObject& g) {
    for (auto& c : g.components())
        if (auto* canvas = dynamic_cast<const Canvas*>(c.get())) return canvas->enabled() ? canvas : nullptr;
    return nullptr;
}

bool HasCanvas(const GameObject& g) { return g.GetComponent<Canvas>() != nullptr; }

// The local rectangles of a node's children, from the node's own local rectangle.
std::vector<Rect> ChildRects(const GameObject& g, const Rect& local) {
    const auto& kids = g.transform().children();
    // The result runs parallel to children(). A child without a RectLayout keeps the parent's
    // whole rectangle set here and takes no room in a layout.
    std::vector<Rect> out(kids.size(), local);
    const LayoutGroup* layout = g.GetComponent<LayoutGroup>();
    if (layout && !layout->enabled()) layout = nullptr;
    float left = local.x + (layout ? layout->paddingLeft : 0);
    float right = local.xMax() - (layout ? layout->paddingRight : 0);
    float top = local.yMax() - (layout ? layout->paddingTop : 0);
    float bottom = local.y + (layout ? layout->paddingBottom : 0);
    // Y grows upwards, so a vertical layout starts at the top edge and moves down, while a
    // horizontal one starts at the left edge and moves right.
    float cursor = layout && layout->direction == LayoutDirection::Horizontal ? left : top;
    for (size_t i = 0; i < kids.size(); ++i) {
        const GameObject& c = kids[i]->gameObject();
        const RectLayout* r = c.GetComponent<RectLayout>();
        if (!r) continue;
        // Inactive children are placed by their own RectLayout and do not move the cursor, so they
        // leave no gap between their siblings.
        if (!layout || !c.activeSelf()) {
            out[i] = r->LocalRect(local);
            continue;
        }
        if (layout->direction == LayoutDirection::Vertical) {
            float h = std::max(0.0f, r->sizeDelta.y);
            // The child keeps its own height and is stretched between the paddings. With the
            // cursor at 100, heights 20 and 30 and spacing 5, the first child spans 80 to 100, the
            // cursor drops to 75 and the second spans 45 to 75.
            out[i] = {left, cursor - h, std::max(0.0f, right - left), h};
            cursor -= h + layout->spacing;
        } else {
            float w = std::max(0.0f, r->sizeDelta.x);
            out[i] = {cursor, bottom, w, std::max(0.0f, top - bottom)};
            cursor += w + layout->spacing;
        }
    }
    return out;
}

// Appends g before its children and earlier siblings before later ones; RaycastTop depends on this
// order when it reads the list backwards. The group state is passed by value, so what one child's
// groups change does not leak into its siblings.
void Walk(const GameObject& g, const Rect& local, const Space& parent, GroupState st, const Canvas* root, int depth,
          std::vector<UiElement>& out) {
    if (!g.activeInHierarchy()) return;
    // A nested object whose canvas is disabled hides its whole subtree. The root needs no such
    // test because RootCanvases has already made it.
    if (depth > 0 && HasCanvas(g) && !EnabledCanvas(g)) return;
    // The root canvas itself is not scaled within its own units.
    Space space =
        depth == 0 ? parent
                   : parent.ScaledAbout(local.min() + Vector2{local.width * PivotOf(g).x, local.height * PivotOf(g).y},
                                        g.transform().localScale().xy());
    st = Apply(st, g);
    UiElement e;
    // The walk changes nothing, but the list hands out objects that callers go on to send events
    // to, so they must be mutable.
    e.object = const_cast<GameObject*>(&g);
    e.canvas = root;
    e.rect = space.Map(local);
    e.alpha = st.alpha;
    e.blocksRaycasts = st.blocks;
    e.interactable = st.interactable;
    e.depth = depth;
    out.push_back(e);
    const auto& kids = g.transform().children();
    if (kids.empty()) return;
    // Children are laid out from the unmapped rectangle. Their ancestors' scale reaches them
    // through space alone; passing e.rect here would apply it twice.
    std::vector<Rect> rects = ChildRects(g, local);
    for (size_t i = 0; i < kids.size() && i < rects.size(); ++i)
        Walk(kids[i]->gameObject(), rects[i], space, st, root, depth + 1, out);
}

// A component that is a Graphic is judged by raycastTarget alone, even if it also handles
// pointers. A handler that is not a Graphic makes its object a target without drawing anything.
bool IsRaycastTarget(const GameObject& g) {
    for (auto& c : g.components()) {
        if (!c->enabled()) continue;
        if (auto* gr = dynamic_cast<const Graphic*>(c.get())) {
            if (gr->raycastTarget) return true;
        } else if (dynamic_cast<const PointerHandler*>(c.get())) {
            return true;
        }
    }
    return false;
}

// Each enabled filter has a veto, and an object without filters accepts every point.
bool FiltersAccept(const GameObject& g, Vector2 p) {
    for (auto& c : g.components()) {
        auto* f = dynamic_cast<const UiRaycastFilter*>(c.get());
        if (f && c->enabled() && !f->IsRaycastLocationValid(p)) return false;
    }
    return true;
}

bool HasHandler(const GameObject& g) {
    for (auto& c : g.components())
        if (c->enabled() && dynamic_cast<const PointerHandler*>(c.get())) return true;
    return false;
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine), input_(engine.Get<Input>()) {}

// Adding the same canvas again keeps one entry; a second would put its elements in the lists
// twice.
void UiSystem::AddCanvas(const Canvas* canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) canvases_.push_back(canvas);
}

void UiSystem::RemoveCanvas(const Canvas* canvas) { std::erase(canvases_, canvas); }

void UiSystem::RootCanvases(std::vector<const Canvas*>& out) const {
    std::vector<std::pair<std::vector<size_t>, const Canvas*>> found;
    std::vector<size_t> order;
    for (const Canvas* c : canvases_) {
        const GameObject& g = c->gameObject();
        // An object's first canvas speaks for it, enabled or not.
        if (!g.activeInHierarchy() || !c->enabled() || EnabledCanvas(g) != c || !c->isRootCanvas()) continue;
        // order is scratch space reused for each canvas, and emplace_back copies it. Vectors
        // compare element by element, so the sort below orders the canvases by these keys.
        if (WorldOrder(g, engine_.roots(), order)) found.emplace_back(order, c);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& f : found) out.push_back(f.second);
}

void UiSystem::Collect(bool screenSpace, std::vector<UiElement>& out) const {
    std::vector<const Canvas*> canvases;
    RootCanvases(canvases);
    std::erase_if(canvases,
                  [&](const Canvas* c) { return (c->renderMode == CanvasRenderMode::ScreenSpace) != screenSpace; });
    // The sort must be stable: canvases with equal sortingOrder keep the world order that
    // RootCanvases gave them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (const Canvas* c : canvases) Walk(c->gameObject(), c->RootRect(), Space{}, GroupState{}, c, 0, out);
}

std::vector<UiElement> UiSystem::ScreenElements() const {
    std::vector<UiElement> out;
    Collect(true, out);
    return out;
}

std::vector<UiElement> UiSystem::WorldElements() const {
    std::vector<UiElement> out;
    Collect(false, out);
    return out;
}

std::optional<Rect> UiSystem::ScreenRectOf(const GameObject& g) const {
    if (!g.activeInHierarchy()) return std::nullopt;
    // The chain from the top-most canvas down to g.
    std::vector<const GameObject*> chain;
    // Overwritten at each canvas met on the way up, so it ends on the outermost one. The resize
    // below then cuts off the ancestors above that canvas.
    size_t rootIndex = 0;
    bool found = false;
    for (const Transform* t = &g.transform(); t; t = t->parent()) {
        chain.push_back(&t->gameObject());
        if (HasCanvas(t->gameObject())) {
            rootIndex = chain.size() - 1;
            found = true;
        }
    }
    if (!found) return std::nullopt;
    chain.resize(rootIndex + 1);
    std::reverse(chain.begin(), chain.end());
    const Canvas* root = EnabledCanvas(*chain[0]);
    if (!root || root->renderMode != CanvasRenderMode::ScreenSpace) return std::nullopt;
    Rect local = root->RootRect();
    Space space;
    // Follows the same steps as Walk for a single path, and has to change together with it or the
    // two will disagree about where an object is. It starts at 1 because the root canvas is not
    // scaled within its own units.
    for (size_t i = 1; i < chain.size(); ++i) {
        const GameObject& parent = *chain[i - 1];
        const GameObject& node = *chain[i];
        if (HasCanvas(node) && !EnabledCanvas(node)) return std::nullopt;
        // All siblings are laid out to place one, since a layout group puts each child after the
        // ones before it.
        std::vector<Rect> rects = ChildRects(parent, local);
        int index = node.transform().GetSiblingIndex();
        if (index < 0 || size_t(index) >= rects.size()) return std::nullopt;
        local = rects[size_t(index)];
        Vector2 pivot = PivotOf(node);
        space = space.ScaledAbout(local.min() + Vector2{local.width * pivot.x, local.height * pivot.y},
                                  node.transform().localScale().xy());
    }
    return space.Map(local);
}

GameObject* UiSystem::RaycastTop(Vector2 p) const {
    std::vector<UiElement> elements = ScreenElements();
    // Reading the drawing order backwards makes the first element that passes the one drawn last.
    // An element that fails a test does not stop the search, so the press falls through to what
    // lies behind it.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (!it->blocksRaycasts || !it->rect.Contains(p)) continue;
        if (!IsRaycastTarget(*it->object) || !FiltersAccept(*it->object, p)) continue;
        return it->object;
    }
    return nullptr;
}

// Climbs from the hit object itself through its parents, so a press on a graphic inside a button
// reaches the button. A null hit gives null.
GameObject* UiSystem::HandlerFor(GameObject* hit) const {
    for (GameObject* g = hit; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        if (HasHandler(*g)) return g;
    return nullptr;
}

GameObject* UiSystem::HandlerAt(Vector2 p) const { return HandlerFor(RaycastTop(p)); }

// A pointer without a press record gives false, and PointerUp removes the record before it calls
// the handler.
bool UiSystem::IsPressOverUi(int pointerId) const {
    for (const Press& p : presses_)
        if (p.pointerId == pointerId) return p.overUi;
    return false;
}

bool UiSystem::PressHudButton(const GameObject& button, int pointerId) {
    std::optional<Rect> r = ScreenRectOf(button);
    if (!r) return false;
    // The tap goes through the input queue and is hit-tested like a real one, so whatever covers
    // the centre gets it instead. A true result means that the tap was queued, not that the button
    // was clicked.
    input_.FeedTap(pointerId, r->center());
    return true;
}

bool UiSystem::PressHudButton(std::string_view name, int pointerId) {
    GameObject* g = FindHudButton(name);
    return g && PressHudButton(*g, pointerId);
}

GameObject* UiSystem::FindHudButton(std::string_view name) const {
    const std::string withSuffix = std::string(name) + "Button";
    GameObject* plain = nullptr;
    // A suffixed name wins at once, even when a plain match came earlier: for "Dash", an object
    // named "DashButton" beats one named "Dash". Among equal names the first in drawing order is
    // taken.
    for (const UiElement& e : ScreenElements()) {
        Button* b = e.object->GetComponent<Button>();
        if (!b || !b->enabled()) continue;
        if (e.object->name() == withSuffix) return e.object;
        if (!plain && e.object->name() == name) plain = e.object;
    }
    return plain;
}

// Checks the stored id afresh at each call: the field must still exist, carry its own focus flag
// and be active. A null result does not reset focused_; FrameBegin and ClearFocus do that.
InputField* UiSystem::focusedField() const {
    if (!focused_) return nullptr;
    auto* f = engine_.FindComponent<InputField>(focused_);
    if (!f || !f->focused_ || !f->isActiveAndEnabled()) return nullptr;
    return f;
}

// The focus is fully cleared before the event is raised, so a listener that asks for the focused
// field gets null and may set a new focus without having it wiped afterwards.
void UiSystem::EndEdit(InputField* f, bool notify) {
    focused_ = 0;
    input_.SetTextInputWanted(false);
    if (!f) return;
    f->focused_ = false;
    if (notify) f->onEndEdit.Invoke(engine_, MessageArg(f->text));
}

void UiSystem::Focus(InputField* field) {
    InputField* current = focusedField();
    if (current == field) return;
    // The old edit ends before the new field is examined, so asking for a field that is not
    // interactable still takes the focus from the old one.
    if (current) EndEdit(current, true);
    if (!field || !field->IsInteractable()) return;
    focused_ = field->id();
    field->focused_ = true;
    input_.SetTextInputWanted(true);
}

void UiSystem::ClearFocus() {
    // When the field has gone, the leftover id and the request for text input are still reset, but
    // there is nobody to notify.
    if (InputField* f = focusedField()) EndEdit(f, true);
    else EndEdit(nullptr, false);
}

// A stick already listed is not added again, which keeps DriveSticks from applying the keys to it
// twice in a frame.
void UiSystem::RegisterStick(Joystick* stick) {
    if (stick && std::find(sticks_.begin(), sticks_.end(), stick->id()) == sticks_.end())
        sticks_.push_back(stick->id());
}

void UiSystem::UnregisterStick(Joystick* stick) {
    if (stick) std::erase(sticks_, stick->id());
}

UiSystem::Press* UiSystem::FindPress(int pointerId) {
    for (Press& p : presses_)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

// Calls fn for the enabled pointer handlers of one object, in component order, and stops as soon
// as the object is gone or inactive. An id of 0 does nothing. The size is read on each pass, so
// components added at the end during a call are visited too.
template <class Fn>
void UiSystem::ForHandlers(ObjectId handler, Fn fn) {
    GameObject* g = handler ? engine_.FindObject(handler) : nullptr;
    if (!g || !g->activeInHierarchy()) return;
    // Handlers may add components; index, and look the object up again after each call.
    for (size_t i = 0; i < g->components().size(); ++i) {
        Behaviour* b = g->components()[i].get();
        if (!b->enabled()) continue;
        if (auto* h = dynamic_cast<PointerHandler*>(b)) fn(*h);
        g = engine_.FindObject(handler);
        if (!g || !g->activeInHierarchy()) return;
    }
}

void UiSystem::PointerDown(const InputEvent& e) {
    if (Press* old = FindPress(e.pointerId)) {  // a release we never saw
        // The missing release is made up at the old press's last known position, so the old
        // handler gets its OnPointerUp, and a click if the pointer was still over it, before the
        // new press starts.
        InputEvent up = e;
        up.type = InputEventType::PointerUp;
        up.position = old->last;
        PointerUp(up);
    }
    NativeAlert* alert = engine_.Find<NativeAlert>();
    Press press;
    press.pointerId = e.pointerId;
    press.pressPosition = press.last = e.position;
    if (alert && alert->isShowing()) {
        // Stored without a handler, so the moves and the release of this press reach nobody even
        // if the dialog closes meanwhile. The focus is left as it is.
        press.overUi = true;  // the modal dialog takes every press
        presses_.push_back(press);
        return;
    }
    GameObject* hit = RaycastTop(e.position);
    GameObject* handler = HandlerFor(hit);
    // This follows the hit and not the handler: a plain image with raycastTarget set keeps the
    // press from the world even though nothing handles it.
    press.overUi = hit != nullptr;
    press.handler = handler ? handler->id() : 0;
    // Stored before the focus changes and the handlers run, so IsPressOverUi already answers for
    // this press inside those calls.
    presses_.push_back(press);

    InputField* field = handler ? handler->GetComponent<InputField>() : nullptr;
    // A press on anything but a usable field, empty space included, ends the current edit. This
    // comes before OnPointerDown, so handlers already see the new focus.
    if (field && field->enabled() && field->IsInteractable()) Focus(field);
    else ClearFocus();

    PointerEvent ev;
    ev.pointerId = e.pointerId;
    ev.position = ev.pressPosition = e.position;
    ForHandlers(press.handler, [&](PointerHandler& h) { h.OnPointerDown(ev); });
}

void UiSystem::PointerMove(const InputEvent& e) {
    Press* press = FindPress(e.pointerId);
    // Moves of a pointer that is not pressed are dropped here, so handlers hear of no hovering.
    if (!press) return;
    PointerEvent ev;
    ev.pointerId = e.pointerId;
    ev.position = e.position;
    ev.pressPosition = press->pressPosition;
    // Measured from the previous event, so it must be read before last is overwritten. A press at
    // x = 10 that moves to 15 and then 22 gives 5 and then 7.
    ev.delta = e.position - press->last;
    press->last = e.position;
    ObjectId handler = press->handler;
    if (!handler) return;
    // The drag keeps going to the handler that took the press, wherever the pointer is now;
    // overTarget only tells it whether the pointer is still above it.
    GameObject* over = HandlerAt(e.position);
    ev.overTarget = over && over->id() == handler;
    ForHandlers(handler, [&](PointerHandler& h) { h.OnDrag(ev); });
}

void UiSystem::PointerUp(const InputEvent& e) {
    Press* found = FindPress(e.pointerId);
    if (!found) return;
    // Copied because the erase below invalidates found. The record is gone before any handler
    // runs.
    Press press = *found;
    std::erase_if(presses_, [&](const Press& p) { return p.pointerId == e.pointerId; });
    if (!press.handler) return;
    PointerEvent ev;
    ev.pointerId = e.pointerId;
    ev.position = e.position;
    ev.pressPosition = press.pressPosition;
    ev.delta = e.position - press.last;
    NativeAlert* alert = engine_.Find<NativeAlert>();
    bool modal = alert && alert->isShowing();
    // An alert that opened during the press takes the target away, so the handler still gets its
    // release but no click.
    GameObject* over = modal ? nullptr : HandlerAt(e.position);
    ev.overTarget = over && over->id() == press.handler;
    ForHandlers(press.handler, [&](PointerHandler& h) { h.OnPointerUp(ev); });
    // A click needs the release to resolve to the same handler, though it may be over another of
    // its children. All OnPointerUp calls come first, and the id is looked up again here, so an
    // object destroyed or deactivated by its release gets no click.
    if (ev.overTarget) ForHandlers(press.handler, [&](PointerHandler& h) { h.OnPointerClick(ev); });
}

// Escape ends the edit just as return does: onEndEdit receives the text as it stands, and nothing
// typed is rolled back here.
void UiSystem::KeyDown(const InputEvent& e) {
    InputField* f = focusedField();
    if (!f) return;
    if (e.key == "backspace") f->Backspace();
    else if (e.key == "return" || e.key == "enter" || e.key == "keypad enter" || e.key == "escape") EndEdit(f, true);
}

void UiSystem::TypeText(const InputEvent& e) {
    if (InputField* f = focusedField()) f->Type(e.text);
}

void UiSystem::DriveSticks() {
    Vector2 keys;
    // While a field has the focus the vector stays zero and is still passed to the sticks, so
    // typing "w" or "a" does not steer. Opposite keys cancel out, and "d" with "w" gives (1, 1),
    // which is not shortened here.
    if (!focusedField()) {
        if (input_.GetKey("d") || input_.GetKey("right")) keys.x += 1;
        if (input_.GetKey("a") || input_.GetKey("left")) keys.x -= 1;
        if (input_.GetKey("w") || input_.GetKey("up")) keys.y += 1;
        if (input_.GetKey("s") || input_.GetKey("down")) keys.y -= 1;
    }
    // Iterates over a copy, so the loop stays valid if a stick is registered or unregistered
    // during ApplyKeys.
    std::vector<ObjectId> ids = sticks_;
    for (ObjectId id : ids) {
        auto* stick = engine_.FindComponent<Joystick>(id);
        if (!stick || !stick->isActiveAndEnabled() || !stick->keyboardControl) continue;
        stick->ApplyKeys(keys);
    }
}

void UiSystem::FrameBegin() {
    if (focused_ && !focusedField()) EndEdit(nullptr, false);  // the field went away
    // Keeping the arrival order lets a press and release within one frame both take effect, and
    // sends text that follows a press on a field into that field.
    for (const InputEvent& e : input_.events()) {
        switch (e.type) {
            case InputEventType::PointerDown: PointerDown(e); break;
            case InputEventType::PointerMove: PointerMove(e); break;
            case InputEventType::PointerUp: PointerUp(e); break;
            case InputEventType::KeyDown: KeyDown(e); break;
            case InputEventType::Text: TypeText(e); break;
            case InputEventType::KeyUp: break;
        }
    }
    // Runs after the events, so a focus gained or lost in this frame already decides whether the
    // keys steer.
    DriveSticks();
}

}  // namespace kelvane
