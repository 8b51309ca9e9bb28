#pragma once
// The local advertising service of one engine: rewarded and interstitial adverts with ready,
// load and show, and the notifications rewarded completed, rewarded skipped and interstitial
// completed.
//
// Loading takes loadTime seconds of real time. Showing puts the advert on screen (showing());
// it ends when the viewer finishes it (Finish), skips it (Skip), or — when autoFinishAfter is
// above 0 — by itself after that many seconds. Headless runs script the outcome of the next
// adverts with Script(); a scripted advert ends at the next frame. Notifications are delivered
// at the start of a frame, never inside the call that caused them, so a listener may load or
// show again from inside one.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/core/EngineModule.h"

namespace kelvane {

class Engine;

class AdService : public EngineModule {
public:
    enum class Kind { Rewarded, Interstitial };
    enum class Event { RewardedCompleted, RewardedSkipped, InterstitialCompleted };
    enum class Outcome { Finish, Skip };

    explicit AdService(Engine& engine) : engine_(engine) {}

    // Settings.
    double loadTime = 1.0;
    double autoFinishAfter = 0;

    void Initialize();
    bool initialized() const { return initialized_; }

    bool IsRewardedReady() const { return rewarded_.ready; }
    // Starts a load unless one is running or an advert is ready; false before Initialize.
    bool LoadRewarded() { return Load(rewarded_); }
    // Shows the ready rewarded advert; false when none is ready or an advert is showing.
    bool ShowRewarded() { return Show(Kind::Rewarded, rewarded_); }
    bool IsInterstitialReady() const { return interstitial_.ready; }
    bool LoadInterstitial() { return Load(interstitial_); }
    bool ShowInterstitial() { return Show(Kind::Interstitial, interstitial_); }

    bool showing() const { return showing_; }
    Kind showingKind() const { return showingKind_; }
    // The viewer's controls of the showing advert.
    void Finish() { End(Outcome::Finish); }
    void Skip() { End(Outcome::Skip); }
    // Outcomes of the next adverts shown, in order.
    void Script(Outcome o) { script_.push_back(o); }

    using Listener = std::function<void(Event)>;
    int Subscribe(Listener l);
    void Unsubscribe(int id);

    int loadsStarted() const { return loadsStarted_; }
    int shownCount() const { return shown_; }

    void FrameBegin() override;

private:
    struct Slot {
        bool ready = false;
        bool loading = false;
        double readyAt = 0;
    };
    bool Load(Slot& s);
    bool Show(Kind kind, Slot& s);
    void End(Outcome o);
    double Now() const;

    Engine& engine_;
    bool initialized_ = false;
    Slot rewarded_, interstitial_;
    bool showing_ = false;
    Kind showingKind_ = Kind::Rewarded;
    double shownAt_ = 0;
    bool scriptedEnd_ = false;
    Outcome scriptedOutcome_ = Outcome::Finish;
    std::deque<Outcome> script_;
    std::vector<Event> pending_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
    int loadsStarted_ = 0;
    int shown_ = 0;
};

}  // namespace kelvane
