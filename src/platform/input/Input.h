#pragma once
// Input of one engine: pointers (mouse and touches), keys and typed text.
//
// The window program, bots and tests feed events with the Feed… calls at any time; they queue
// until the next frame begins (FrameBegin), when the whole batch becomes this frame's snapshot.
// Every reader in the frame therefore sees the same state, and an event fed during a frame
// counts from the next one.
//
// Positions are in reference pixels of the 1280 × 800 screen, origin at the bottom-left corner,
// y up (the window scales and flips its own pixel coordinates into this frame). Pointer 0 is the
// mouse (its left button); touches use ids from 1.
//
// Keys are named as the window's key names are ("Escape" is the back key, "S", "A", "Up",
// "Return", "Backspace", "Space" …); names compare without regard to case.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"

namespace kelvane {

class Engine;

enum class InputEventType { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text };

struct InputEvent {
    InputEventType type = InputEventType::PointerMove;
    int pointerId = 0;
    Vector2 position;
    std::string key;      // lower-case key name (key events)
    std::string text;     // UTF-8 text (text events)
    bool repeat = false;  // a key-down of a key that was already held
};

struct Pointer {
    int id = 0;
    Vector2 position;
    Vector2 pressPosition;
    bool down = false;
};

class Input : public EngineModule {
public:
    static constexpr float kReferenceWidth = 1280;
    static constexpr float kReferenceHeight = 800;
    static constexpr int kMouse = 0;

    explicit Input(Engine& engine);

    // Feeding: queued for the next frame.
    void FeedPointerDown(int id, Vector2 position);
    void FeedPointerMove(int id, Vector2 position);
    void FeedPointerUp(int id, Vector2 position);
    void FeedTap(int id, Vector2 position);  // down and up at one point
    void FeedKeyDown(std::string_view name);
    void FeedKeyUp(std::string_view name);
    void FeedKeyPress(std::string_view name);  // down and up
    void FeedText(std::string_view utf8);
    // Releases every held key and pointer (the window lost focus).
    void ReleaseAll();

    // This frame's snapshot.
    const std::vector<InputEvent>& events() const { return frame_; }
    bool GetKeyDown(std::string_view name) const;  // went down this frame (repeats do not count)
    bool GetKey(std::string_view name) const;      // held at the end of this frame's events
    bool GetKeyUp(std::string_view name) const;    // went up this frame
    bool anyKeyDown() const { return !downThisFrame_.empty(); }
    // Text typed this frame, in order.
    const std::string& inputString() const { return text_; }

    // Last position reported by any pointer (the mouse position on a desktop).
    Vector2 mousePosition() const { return mousePosition_; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    // Pointers known at the end of this frame's events; held ones have down = true.
    const std::vector<Pointer>& pointers() const { return pointers_; }
    const Pointer* FindPointer(int id) const;
    int touchCount() const;

    // Set while a text field has the focus, so the window can start its text input.
    bool textInputWanted() const { return textInputWanted_; }
    void SetTextInputWanted(bool on) { textInputWanted_ = on; }

    static std::string NormalizeKey(std::string_view name);

    void FrameBegin() override;

private:
    Pointer& PointerState(int id);
    bool Held(const std::string& key) const;

    std::vector<InputEvent> pending_;
    std::vector<InputEvent> frame_;
    std::vector<std::string> held_;
    std::vector<std::string> downThisFrame_;
    std::vector<std::string> upThisFrame_;
    std::vector<Pointer> pointers_;
    std::vector<int> pointerDownThisFrame_;
    std::vector<int> pointerUpThisFrame_;
    std::string text_;
    Vector2 mousePosition_;
    bool textInputWanted_ = false;
};

}  // namespace kelvane
