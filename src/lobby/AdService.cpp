/*
 * Simulates adverts as two slots, rewarded and interstitial, that go from loading to ready to
 * showing on the engine's unscaled clock. FrameBegin moves everything forward: it completes due
 * loads, ends a scripted or timed advert, then delivers the queued events. End only queues, so
 * listeners run from FrameBegin and not inside Show, Finish or Skip.
 */
#include "lobby/AdService.h"

#include "platform/core/Engine.h"

namespace kelvane {

double AdService::Now() const { return engine_.time().unscaledTime; }

void AdService::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    LoadInterstitial();
}

// A true result means a load is running or done, not that an advert is ready. With loadTime 1.0, a
// load begun at 10.0 becomes ready on the first frame at or after 11.0.
bool AdService::Load(Slot& s) {
    if (!initialized_) return false;
    if (s.ready || s.loading) return true;
    s.loading = true;
    s.readyAt = Now() + loadTime;
    ++loadsStarted_;
    return true;
}

// One showing_ flag covers both kinds, so a rewarded and an interstitial advert cannot overlap. A
// scripted outcome is taken off the queue only once the show is accepted; a refused call leaves it
// for the next advert.
bool AdService::Show(Kind kind, Slot& s) {
    if (!initialized_ || !s.ready || showing_) return false;
    s.ready = false;
    showing_ = true;
    showingKind_ = kind;
    shownAt_ = Now();
    ++shown_;
    scriptedEnd_ = !script_.empty();
    if (scriptedEnd_) {
        scriptedOutcome_ = script_.front();
        script_.pop_front();
    }
    return true;
}

void AdService::End(Outcome o) {
    if (!showing_) return;
    showing_ = false;
    // An interstitial reports completion whichever way it ended and reloads at once; a rewarded
    // advert waits for someone to call LoadRewarded.
    if (showingKind_ == Kind::Interstitial) {
        pending_.push_back(Event::InterstitialCompleted);
        LoadInterstitial();
        return;
    }
    pending_.push_back(o == Outcome::Finish ? Event::RewardedCompleted : Event::RewardedSkipped);
}

int AdService::Subscribe(Listener l) {
    const int id = nextListener_++;
    listeners_.emplace_back(id, std::move(l));
    return id;
}

void AdService::Unsubscribe(int id) {
    std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

void AdService::FrameBegin() {
    const double now = Now();
    for (Slot* s : {&rewarded_, &interstitial_}) {
        if (s->loading && now >= s->readyAt) {
            s->loading = false;
            s->ready = true;
        }
    }
    if (showing_) {
        if (scriptedEnd_) End(scriptedOutcome_);
        else if (autoFinishAfter > 0 && now - shownAt_ >= autoFinishAfter) End(Outcome::Finish);
    }
    if (pending_.empty()) return;
    std::vector<Event> events;
    // Swapping empties the queue first, so an event raised by a listener waits for the next frame
    // and does not disturb this loop.
    events.swap(pending_);
    Engine::Scope scope(engine_);
    for (Event ev : events) {
        // A listener may unsubscribe (or subscribe) while being told.
        auto listeners = listeners_;
        for (auto& [id, fn] : listeners) {
            bool still = false;
            for (auto& p : listeners_) still = still || p.first == id;
            if (still) fn(ev);
        }
    }
}

}  // namespace kelvane
