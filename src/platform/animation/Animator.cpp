/*
 * Runs a controller's state machine: Advance walks the current clip through the frame's time,
 * fires the events it passes and tries transitions before the walk and at each clip end. The
 * controller is loaded lazily, so the public calls that need it go through EnsureController first.
 * Event handlers can re-enter nearly every method here, or destroy the animator. The counter
 * serial_ is how a running Advance learns that the state was changed beneath it, and together with
 * writes_ it tells when a fruitless search for transitions may be skipped.
 */
#include "platform/animation/Animator.h"

#include <algorithm>

#include "platform/animation/AnimationSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace kelvane {

namespace {
constexpr int kMaxEntriesPerAdvance = 16;  // bounds chains of transitions within one frame
constexpr int kMaxLoopsPerAdvance = 1000;  // bounds a very short looping clip in a long frame
}  // namespace

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("keepStateOnDisable", &Animator::keepStateOnDisable);
}

void Animator::SetController(std::string name) {
    controller = std::move(name);
    // Clearing the flag forces a fresh lookup and reset even when the name is the same as before.
    loadTried_ = false;
    EnsureController();
}

const AnimatorController* Animator::controllerData() {
    EnsureController();
    return data_.get();
}

// Loads on first use and again whenever the public field controller differs from the name last
// tried, so assigning the field directly works too. A failed load also counts as tried and is not
// repeated on every call.
bool Animator::EnsureController() {
    if (!loadTried_ || loadedName_ != controller) {
        loadTried_ = true;
        loadedName_ = controller;
        data_ = controller.empty() ? nullptr : engine().Get<AnimationSystem>().LoadController(controller);
        ResetState();
    }
    return data_ != nullptr;
}

void Animator::ResetState() {
    // Both counters move even without a controller, so a FireEvents in progress stops and the
    // remembered search result becomes stale.
    serial_++;
    writes_++;
    params_.clear();
    state_ = -1;
    time_ = 0;
    loops_ = 0;
    ended_ = false;
    if (!data_) return;
    // Pushed in the controller's order, so an index from FindParameter or a condition's param
    // addresses params_ directly.
    for (const AnimatorParameter& p : data_->parameters()) params_.push_back({p.type, double(p.defaultValue)});
    EnterState(data_->defaultState(), 0);
}

Animator::Param* Animator::FindParam(std::string_view name, AnimatorParamType type) {
    if (!EnsureController()) return nullptr;
    int i = data_->FindParameter(name);
    if (i < 0 || params_[size_t(i)].type != type) return nullptr;
    return &params_[size_t(i)];
}

void Animator::Write(std::string_view name, AnimatorParamType type, double value) {
    Param* p = FindParam(name, type);
    if (!p) return;
    p->value = value;
    // Counted even when the value is unchanged; the cost is one more search through the
    // transitions.
    writes_++;
    if (listeners_.empty()) return;
    auto listeners = listeners_;  // a listener may add or remove listeners
    for (auto& [handle, fn] : listeners) fn(name, type, value);
}

void Animator::SetTrigger(std::string_view name) { Write(name, AnimatorParamType::Trigger, 1); }
void Animator::ResetTrigger(std::string_view name) { Write(name, AnimatorParamType::Trigger, 0); }
void Animator::SetBool(std::string_view name, bool value) { Write(name, AnimatorParamType::Bool, value ? 1 : 0); }
void Animator::SetInteger(std::string_view name, int value) { Write(name, AnimatorParamType::Int, value); }
void Animator::SetFloat(std::string_view name, float value) { Write(name, AnimatorParamType::Float, value); }

int Animator::AddParameterListener(ParameterListener listener) {
    // Handles only grow and are not reused, so removing an old handle cannot hit a newer listener.
    int handle = nextListener_++;
    listeners_.emplace_back(handle, std::move(listener));
    return handle;
}

void Animator::RemoveParameterListener(int handle) {
    std::erase_if(listeners_, [handle](const auto& l) { return l.first == handle; });
}

bool Animator::GetTrigger(std::string_view name) {
    Param* p = FindParam(name, AnimatorParamType::Trigger);
    return p && p->value != 0;
}
bool Animator::GetBool(std::string_view name) {
    Param* p = FindParam(name, AnimatorParamType::Bool);
    return p && p->value != 0;
}
int Animator::GetInteger(std::string_view name) {
    Param* p = FindParam(name, AnimatorParamType::Int);
    return p ? int(p->value) : 0;
}
float Animator::GetFloat(std::string_view name) {
    Param* p = FindParam(name, AnimatorParamType::Float);
    return p ? float(p->value) : 0.0f;
}
bool Animator::HasParameter(std::string_view name) { return EnsureController() && data_->FindParameter(name) >= 0; }

void Animator::EnterState(int state, float time) {
    // Entering the state that is already current counts as well, so a handler that replays its own
    // state stops the old walk.
    serial_++;
    state_ = state;
    time_ = time;
    loops_ = 0;
    ended_ = false;
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
    if (!EnsureController()) return;
    int s = data_->FindState(stateName);
    if (s < 0) return;
    float len = data_->states()[size_t(s)].clip.length;
    // The fraction is clamped and scaled to clip seconds: 0.25 of a 2 s clip starts at 0.5 s.
    EnterState(s, std::clamp(normalizedTime, 0.0f, 1.0f) * len);
}

std::string_view Animator::currentStateName() {
    if (!EnsureController() || state_ < 0) return {};
    return data_->states()[size_t(state_)].name;
}

bool Animator::IsInState(std::string_view stateName) {
    return EnsureController() && state_ >= 0 && data_->states()[size_t(state_)].name == stateName;
}

float Animator::normalizedTime() {
    if (!EnsureController() || state_ < 0) return 0;
    const AnimationClip& clip = data_->states()[size_t(state_)].clip;
    // A clip of no length has nothing to divide by, so it reads 0 until Advance marks it ended,
    // then 1.
    if (clip.length <= 0) return ended_ ? 1.0f : 0.0f;
    return float(loops_) + time_ / clip.length;
}

// All conditions must hold; a transition without conditions passes at once.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        double v = params_[size_t(c.param)].value;
        bool ok = false;
        switch (c.op) {
            case ConditionOp::IsTrue: ok = v != 0; break;
            case ConditionOp::IsFalse: ok = v == 0; break;
            case ConditionOp::Equal: ok = v == double(c.value); break;
            case ConditionOp::NotEqual: ok = v != double(c.value); break;
            case ConditionOp::Greater: ok = v > double(c.value); break;
            case ConditionOp::Less: ok = v < double(c.value); break;
            case ConditionOp::GreaterEqual: ok = v >= double(c.value); break;
            case ConditionOp::LessEqual: ok = v <= double(c.value); break;
        }
        if (!ok) return false;
    }
    return true;
}

// Skips the search when the last one found nothing and neither the controller, the state, the
// parameters nor ended_ has changed since. A loop boundary lasts only for the one call, so its
// result is neither looked up nor remembered.
bool Animator::TryTransition(bool loopBoundary) {
    const bool memo = !loopBoundary;
    if (memo && untaken_.valid && untaken_.data == data_.get() && untaken_.serial == serial_ &&
        untaken_.writes == writes_ && untaken_.ended == ended_)
        return false;
    if (!TryTransitionNow(loopBoundary)) {
        if (memo) untaken_ = {data_.get(), serial_, writes_, ended_, true};
        return false;
    }
    return true;
}

bool Animator::TryTransitionNow(bool loopBoundary) {
    const AnimatorState& current = data_->states()[size_t(state_)];
    bool clipEnd = ended_ || loopBoundary;
    // A state that is not interruptible is shielded only from transitions with an empty source
    // list, and only until its clip ends. Those that name the state as a source are not held back.
    bool shielded = !current.interruptible && !clipEnd;
    for (size_t i : data_->TransitionsFrom(state_)) {
        const AnimatorTransition& t = data_->transitions()[i];
        if (t.onClipEnd && !clipEnd) continue;
        if (t.from.empty()) {
            // Without this a wildcard whose conditions stay true would restart its own target
            // again and again.
            if (t.to == state_ && !t.toSelf) continue;
            if (shielded && !t.interrupt) continue;
        }
        if (!ConditionsHold(t)) continue;
        // Triggers are used up only by the transition that is taken; a candidate that failed its
        // conditions leaves them set. Bools and numbers keep their values.
        for (const AnimatorCondition& c : t.conditions)
            if (params_[size_t(c.param)].type == AnimatorParamType::Trigger) params_[size_t(c.param)].value = 0;
        EnterState(t.to, 0);
        return true;
    }
    return false;
}

bool Animator::FireEvents(float from, float to, bool closedEnd) {
    // Keep what is needed to tell, after each handler, whether this animator may go on.
    Engine& eng = engine();
    ObjectId self = id();
    // This copy keeps the event list alive while a handler switches to another controller.
    std::shared_ptr<const AnimatorController> data = data_;
    uint64_t serial = serial_;
    const std::vector<AnimationEvent>& events = data->states()[size_t(state_)].clip.events;
    for (const AnimationEvent& ev : events) {
        // The start is inclusive and the end normally is not, so an event exactly where one step
        // stops fires at the start of the next step, and once only.
        if (ev.time < from) continue;
        if (ev.time > to || (ev.time == to && !closedEnd)) break;
        time_ = ev.time;
        if (!ev.handler.empty()) {
            gameObject().SendMessage(ev.handler, ev.arg);
        } else if (Transform* t = transform().Find(ev.activate)) {
            t->gameObject().SetActive(ev.active);
        }
        // Looked up by the saved id through the saved engine reference, because reading any member
        // would be invalid if the handler had freed this object.
        if (eng.FindComponent(self) != this) return false;  // freed: touch nothing
        if (serial_ != serial || !(speed > 0) || !isActiveAndEnabled() || gameObject().isDestroyed()) return false;
    }
    return true;
}

void Animator::Advance(float dt) {
    if (!EnsureController() || state_ < 0) return;
    // Written as negated comparisons so that NaN stops here as well.
    if (!(speed > 0) || !(dt > 0)) return;
    // Parameters set since the last advance.
    int entries = 0;
    while (entries < kMaxEntriesPerAdvance && TryTransition(false)) entries++;

    float remaining = dt;
    int loops = 0;
    while (remaining > 0 && !ended_) {
        const AnimatorState& st = data_->states()[size_t(state_)];
        float rate = speed * st.speed;
        if (!(rate > 0)) break;
        float length = st.clip.length;
        // With dt 0.1, speed 2 and state speed 1.5 the rate is 3 and the step 0.3. If 0.12 of the
        // clip is left, reaching the end costs 0.12 / 3 = 0.04 s and 0.06 s carries on.
        float step = remaining * rate;  // clip seconds this frame still covers
        float toEnd = length - time_;
        if (step < toEnd) {
            float to = time_ + step;  // handlers see their own moment in time_ meanwhile
            if (!FireEvents(time_, to, false)) return;
            time_ = to;
            break;
        }
        // The clip end falls inside this frame.
        if (!FireEvents(time_, length, true)) return;
        remaining -= toEnd / rate;
        if (st.clip.loop) {
            loops_++;
            time_ = 0;
            // At the cap the rest of the frame's time is dropped.
            if (++loops >= kMaxLoopsPerAdvance) remaining = 0;
        } else {
            time_ = length;
            ended_ = true;
        }
        // A clip that has ended is recognised through ended_, so only a loop needs to announce its
        // boundary. Read before the transition, which changes the current state.
        bool boundary = st.clip.loop;
        if (entries < kMaxEntriesPerAdvance && TryTransition(boundary)) {
            entries++;
            while (entries < kMaxEntriesPerAdvance && TryTransition(false)) entries++;
        }
    }
}

void Animator::OnEnable() { engine().Get<AnimationSystem>().Add(*this); }

void Animator::OnDisable() {
    if (auto* sys = engine().Find<AnimationSystem>()) sys->Remove(*this);
    // The reset moves serial_, which also ends a walk whose handler disabled this animator. One
    // that never tried to load has nothing to reset.
    if (!keepStateOnDisable && loadTried_) ResetState();
}

void Animator::OnDestroy() {
    // Harmless after OnDisable, as Remove ignores an animator that is not listed.
    if (auto* sys = engine().Find<AnimationSystem>()) sys->Remove(*this);
}

}  // namespace kelvane
