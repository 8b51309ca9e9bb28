#pragma once
// The window's stand-in for a rewarded or interstitial advert: while the advertising service
// shows one, a full-screen panel covers the game with a countdown and a skip control. It ends by
// itself after kSeconds (the advert was watched: the service reports it completed and the game
// pays) or when the viewer presses skip (nothing is paid). Clicks elsewhere do nothing: the
// advert is modal, as on a phone.
#include <SDL.h>

#include "platform/core/Math.h"

namespace kelvane {
class Engine;
}

namespace kelvane::window {

class Painter;
class TextCache;
struct Viewport;

class AdvertScreen {
public:
    static constexpr double kSeconds = 5.0;

    // Makes the engine's adverts end by themselves after kSeconds.
    static void Configure(Engine& engine);
    // Whether an advert covers the screen now.
    static bool Showing(Engine& engine);
    // Draws the advert when one shows.
    void Draw(Engine& engine, Painter& painter, TextCache& text, const Viewport& view);
    // A click (reference pixels) while an advert shows: skip when on its control. True when the
    // advert took the click (always while one shows).
    static bool Click(Engine& engine, Vector2 ref);

    // The skip control, in reference pixels (y up).
    static constexpr float kSkipX = 1040, kSkipY = 40, kSkipW = 200, kSkipH = 64;

private:
    double shownSince_ = -1;
};

}  // namespace kelvane::window
