/*
 * Covers the window with an advert panel while AdService reports one showing. The service owns the
 * advert's life: Configure sets when it finishes by itself and Click can skip it, while Draw only
 * pictures that state and keeps the start time for its countdown. Draw has to run on frames
 * without an advert too, because that is when the start time is cleared.
 */
#include "app/window/AdvertScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/window/Painter.h"
#include "app/window/Renderer.h"
#include "app/window/TextCache.h"
#include "lobby/AdService.h"
#include "platform/core/Engine.h"

namespace kelvane::window {

// The countdown in Draw uses the same constant, so the number shown and the real end stay in step.
void AdvertScreen::Configure(Engine& engine) { engine.Get<AdService>().autoFinishAfter = kSeconds; }

bool AdvertScreen::Showing(Engine& engine) {
    AdService* ads = engine.Find<AdService>();
    return ads && ads->showing();
}

void AdvertScreen::Draw(Engine& engine, Painter& painter, TextCache& text, const Viewport& view) {
    if (!Showing(engine)) {
        // Cleared so that the next advert counts from its own first frame, not from the previous
        // one's.
        shownSince_ = -1;
        return;
    }
    const double now = engine.time().unscaledTime;
    if (shownSince_ < 0) shownSince_ = now;
    const float s = view.scale;
    // Fills the whole window, not just the view, so nothing of the game shows in the margins
    // around it.
    painter.FillRect(0, 0, float(view.windowWidth), float(view.windowHeight), {0.05f, 0.06f, 0.1f, 1});
    // A poster of the game's own: the advert stand-in sells nothing else.
    const SDL_FRect poster{view.x + 240 * s, view.y + 140 * s, 800 * s, 420 * s};
    painter.FillRoundRect(poster.x, poster.y, poster.w, poster.h, 24 * s, {0.98f, 0.78f, 0.25f, 1});
    TextLayoutOptions centre;
    centre.alignment = 4;
    text.Draw(painter, {{"광고 · Advert", {0.1f, 0.1f, 0.15f, 1}, true}},
              {poster.x, poster.y + 40 * s, poster.w, 90 * s}, int(56 * s), centre);
    text.Draw(painter, {{"KELVANE — 땅따먹기 대작전", {0.15f, 0.12f, 0.2f, 1}}},
              {poster.x, poster.y + 170 * s, poster.w, 80 * s}, int(36 * s), centre);
    // Rounded up and held at 0: 2.3 s in, 2.7 s remain and 3 is shown.
    const int left = std::max(0, int(std::ceil(kSeconds - (now - shownSince_))));
    text.Draw(painter, {{std::to_string(left), {1, 1, 1, 1}, true}}, {view.x, view.y + 600 * s, 1280 * s, 70 * s},
              int(48 * s), centre);
    // Reference y runs up and window y down, so the control's top edge, 40 + 64 = 104, gives the
    // corner the rectangle is drawn from.
    const P2 skip = view.ToWindow({kSkipX, kSkipY + kSkipH});
    painter.FillRoundRect(skip.x, skip.y, kSkipW * s, kSkipH * s, 12 * s, {0.3f, 0.32f, 0.4f, 0.95f});
    text.Draw(painter, {{"건너뛰기 · Skip ▶", {1, 1, 1, 1}}}, {skip.x, skip.y, kSkipW * s, kSkipH * s}, int(24 * s),
              centre);
}

bool AdvertScreen::Click(Engine& engine, Vector2 ref) {
    if (!Showing(engine)) return false;
    if (ref.x >= kSkipX && ref.x <= kSkipX + kSkipW && ref.y >= kSkipY && ref.y <= kSkipY + kSkipH)
        engine.Get<AdService>().Skip();
    // Taken even when it misses the control, so no click reaches the game underneath.
    return true;
}

}  // namespace kelvane::window
