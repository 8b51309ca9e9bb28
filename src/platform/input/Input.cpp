/*
 * Turns queued input events into one fixed snapshot per frame. The Feed calls only append to a
 * pending list; FrameBegin takes that list, resets the per-frame records and replays the events in
 * order onto the held keys and known pointers. The query methods read the results and change
 * nothing. Held state carries over between frames, while the down and up lists and the typed text
 * last for one frame.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cctype>

namespace kelvane {

namespace {
bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}
bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }
}  // namespace

Input::Input(Engine&) {}

std::string Input::NormalizeKey(std::string_view name) {
    std::string out(name);
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void Input::FeedPointerDown(int id, Vector2 position) {
    InputEvent e;
    e.type = InputEventType::PointerDown;
    e.pointerId = id;
    e.position = position;
    pending_.push_back(std::move(e));
}

void Input::FeedPointerMove(int id, Vector2 position) {
    InputEvent e;
    e.type = InputEventType::PointerMove;
    e.pointerId = id;
    e.position = position;
    pending_.push_back(std::move(e));
}

void Input::FeedPointerUp(int id, Vector2 position) {
    InputEvent e;
    e.type = InputEventType::PointerUp;
    e.pointerId = id;
    e.position = position;
    pending_.push_back(std::move(e));
}

void Input::FeedTap(int id, Vector2 position) {
    FeedPointerDown(id, position);
    FeedPointerUp(id, position);
}

void Input::FeedKeyDown(std::string_view name) {
    InputEvent e;
    e.type = InputEventType::KeyDown;
    e.key = NormalizeKey(name);
    pending_.push_back(std::move(e));
}

void Input::FeedKeyUp(std::string_view name) {
    InputEvent e;
    e.type = InputEventType::KeyUp;
    e.key = NormalizeKey(name);
    pending_.push_back(std::move(e));
}

void Input::FeedKeyPress(std::string_view name) {
    FeedKeyDown(name);
    FeedKeyUp(name);
}

void Input::FeedText(std::string_view utf8) {
    if (utf8.empty()) return;
    InputEvent e;
    e.type = InputEventType::Text;
    e.text = std::string(utf8);
    pending_.push_back(std::move(e));
}

// Plays the pending events on copies of the held state, then queues a release for whatever would
// remain down. Releasing only what is held now would miss a key whose down event is still queued.
// The releases take effect at the next FrameBegin, like other fed events.
void Input::ReleaseAll() {
    // Keys and pointers that will be held once the queued events are applied.
    std::vector<std::string> keys = held_;
    std::vector<std::pair<int, Vector2>> ptrs;
    for (const Pointer& p : pointers_)
        if (p.down) ptrs.emplace_back(p.id, p.position);
    for (const InputEvent& e : pending_) {
        switch (e.type) {
            case InputEventType::KeyDown:
                if (!Contains(keys, e.key)) keys.push_back(e.key);
                break;
            case InputEventType::KeyUp: std::erase(keys, e.key); break;
            case InputEventType::PointerDown:
                // A second down for the same id replaces the first, so each pointer gets one
                // release.
                std::erase_if(ptrs, [&](auto& p) { return p.first == e.pointerId; });
                ptrs.emplace_back(e.pointerId, e.position);
                break;
            case InputEventType::PointerMove:
                // Follows moves so that the release is queued at the pointer's latest position; a
                // move of a pointer that is not down is ignored.
                for (auto& p : ptrs)
                    if (p.first == e.pointerId) p.second = e.position;
                break;
            case InputEventType::PointerUp: std::erase_if(ptrs, [&](auto& p) { return p.first == e.pointerId; }); break;
            case InputEventType::Text: break;
        }
    }
    for (const std::string& k : keys) FeedKeyUp(k);
    for (auto& [id, pos] : ptrs) FeedPointerUp(id, pos);
}

// Adds an entry, not down, for an id it has not seen. The reference is good only until the next
// new id, since adding one may reallocate the list.
Pointer& Input::PointerState(int id) {
    for (Pointer& p : pointers_)
        if (p.id == id) return p;
    Pointer p;
    p.id = id;
    pointers_.push_back(p);
    return pointers_.back();
}

bool Input::Held(const std::string& key) const { return Contains(held_, key); }

void Input::FrameBegin() {
    frame_.clear();
    // frame_ has to be emptied before the swap, or last frame's events would be queued again.
    frame_.swap(pending_);
    downThisFrame_.clear();
    upThisFrame_.clear();
    pointerDownThisFrame_.clear();
    pointerUpThisFrame_.clear();
    text_.clear();
    // Touches that lifted last frame are forgotten; the mouse stays known for its position.
    std::erase_if(pointers_, [](const Pointer& p) { return !p.down && p.id != kMouse; });

    for (InputEvent& e : frame_) {
        switch (e.type) {
            case InputEventType::KeyDown:
                // A down for a held key is marked as a repeat in the event itself and left out of
                // the down list.
                if (Held(e.key)) {
                    e.repeat = true;
                } else {
                    held_.push_back(e.key);
                    // Down, up, down within one frame reaches this twice, but the key is listed
                    // once.
                    if (!Contains(downThisFrame_, e.key)) downThisFrame_.push_back(e.key);
                }
                break;
            case InputEventType::KeyUp:
                // An up for a key that is not held leaves no trace in the up list. For a key
                // pressed and released in one batch, GetKeyDown and GetKeyUp are both true and
                // GetKey is false.
                if (Held(e.key)) {
                    std::erase(held_, e.key);
                    if (!Contains(upThisFrame_, e.key)) upThisFrame_.push_back(e.key);
                }
                break;
            case InputEventType::Text: text_ += e.text; break;
            case InputEventType::PointerDown: {
                Pointer& p = PointerState(e.pointerId);
                p.down = true;
                // The press position is set only here, so later moves leave it as the start of the
                // press.
                p.position = p.pressPosition = e.position;
                mousePosition_ = e.position;
                pointerDownThisFrame_.push_back(e.pointerId);
                break;
            }
            case InputEventType::PointerMove: {
                Pointer& p = PointerState(e.pointerId);
                p.position = e.position;
                mousePosition_ = e.position;
                break;
            }
            case InputEventType::PointerUp: {
                Pointer& p = PointerState(e.pointerId);
                // An up without a matching down still updates the position but is not reported as
                // a release.
                if (p.down) pointerUpThisFrame_.push_back(e.pointerId);
                // The entry stays for the rest of this frame, so readers can still find a lifted
                // touch; the next FrameBegin drops it.
                p.down = false;
                p.position = e.position;
                mousePosition_ = e.position;
                break;
            }
        }
    }
}

bool Input::GetKeyDown(std::string_view name) const { return Contains(downThisFrame_, NormalizeKey(name)); }
bool Input::GetKey(std::string_view name) const { return Held(NormalizeKey(name)); }
bool Input::GetKeyUp(std::string_view name) const { return Contains(upThisFrame_, NormalizeKey(name)); }

const Pointer* Input::FindPointer(int id) const {
    for (const Pointer& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

// Only button 0 is tracked; other buttons read as not pressed. The mouse has no entry until its
// first event, hence the null check.
bool Input::GetMouseButton(int button) const {
    if (button != 0) return false;
    const Pointer* p = FindPointer(kMouse);
    return p && p->down;
}

// Tests the frame's list and not the held state, so a click that begins and ends in one batch is
// still seen.
bool Input::GetMouseButtonDown(int button) const { return button == 0 && Contains(pointerDownThisFrame_, kMouse); }
bool Input::GetMouseButtonUp(int button) const { return button == 0 && Contains(pointerUpThisFrame_, kMouse); }

int Input::touchCount() const {
    int n = 0;
    // Touches lifted this frame are still in the list, so being down has to be checked.
    for (const Pointer& p : pointers_)
        if (p.down && p.id != kMouse) n++;
    return n;
}

}  // namespace kelvane
