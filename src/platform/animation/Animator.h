#pragma once
// Plays a controller (see AnimatorController.h) on one object: parameters, the current state and
// its clip time, transitions, and the clip's events.
//
// Time: the AnimationSystem advances every enabled animator once per frame, after every Update and
// timed routine of the frame and before LateUpdate, in the order the animators were enabled, by
// the frame's scaled time × `speed` × the state's speed. With a speed of 0 nothing happens: no
// time passes, no event fires and no transition is taken; parameters keep their values and are
// looked at again once the speed is above 0. Parameters set during a frame are seen by that
// frame's advance.
//
// Events fire at their exact clip time, each once per pass over it and in time order, also when
// one frame jumps over several of them or over a clip end (time left over at a clip end carries
// into the next state or loop). While an event handler runs, normalizedTime() reads the event's
// moment. A handler may set parameters, change the speed, Play another state, deactivate or
// destroy the object: the animator stops advancing for that frame when its state changed, its
// speed fell to 0, or it (or its object) was deactivated or marked for destruction.
//
// Deactivating the animator (or its object) returns it to the default state with the default
// parameter values, unless keepStateOnDisable is set.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class Animator : public Behaviour {
public:
    // Fields (template data).
    std::string controller;  // name of data/animation/<name>.json
    float speed = 1;         // playback speed; 0 freezes the animator
    bool keepStateOnDisable = false;

    static void Reflect(TypeBuilder<Animator>& t);

    // Replaces the controller and starts again from its default state.
    void SetController(std::string name);
    // The loaded controller; null when none is named or it cannot be loaded.
    const AnimatorController* controllerData();

    // Parameters; a name the controller does not have, or one of another type, is ignored.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    void SetInteger(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    bool GetTrigger(std::string_view name);
    bool GetBool(std::string_view name);
    int GetInteger(std::string_view name);
    float GetFloat(std::string_view name);
    bool HasParameter(std::string_view name);

    // Told of every parameter write made through the setters above (not of triggers consumed by
    // transitions), after the write; lets a network component mirror the owner's animation.
    using ParameterListener = std::function<void(std::string_view name, AnimatorParamType type, double value)>;
    int AddParameterListener(ParameterListener listener);
    void RemoveParameterListener(int handle);

    float GetSpeed() const { return speed; }
    void SetSpeed(float s) { speed = s < 0 ? 0 : s; }

    // Switches to a state at once, from the given normalized time (0 to 1 of its clip). Events at
    // the starting moment fire when time next passes. An unknown name does nothing.
    void Play(std::string_view stateName, float normalizedTime = 0);
    // Current state; empty when there is no controller.
    std::string_view currentStateName();
    bool IsInState(std::string_view stateName);
    // Clip time / length; counts whole loops for a looping clip (1.5 = half-way through the
    // second pass); 1 once a non-looping clip has ended.
    float normalizedTime();
    float stateTime() const { return time_; }
    // Returns to the default state with default parameters.
    void ResetState();

    // Advances by dt seconds before the playback speed is applied (the AnimationSystem calls it).
    void Advance(float dt);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Param {
        AnimatorParamType type;
        double value;  // bools and triggers: 0 or 1
    };
    bool EnsureController();
    Param* FindParam(std::string_view name, AnimatorParamType type);
    void Write(std::string_view name, AnimatorParamType type, double value);
    void EnterState(int state, float time);
    // Tries the transitions; atClipEnd allows the clip-end ones. Returns true when one was taken.
    bool TryTransition(bool atClipEnd);
    bool TryTransitionNow(bool atClipEnd);
    bool ConditionsHold(const AnimatorTransition& t) const;
    // Fires the events in [from, to), or [from, to] when closedEnd. Returns false when the
    // animator must stop advancing (see above).
    bool FireEvents(float from, float to, bool closedEnd);

    std::shared_ptr<const AnimatorController> data_;
    std::string loadedName_;
    bool loadTried_ = false;
    std::vector<Param> params_;
    int state_ = -1;
    float time_ = 0;
    int loops_ = 0;
    bool ended_ = false;
    uint64_t serial_ = 0;  // grows on every state entry and reset
    // Parameter writes so far, and the moment the transitions last found none to take outside a
    // clip end: until a parameter, the state or the clip's end changes, they find none again.
    uint64_t writes_ = 0;
    struct Untaken {
        const AnimatorController* data = nullptr;
        uint64_t serial = 0, writes = 0;
        bool ended = false;
        bool valid = false;
    } untaken_;
    std::vector<std::pair<int, ParameterListener>> listeners_;
    int nextListener_ = 1;
};

}  // namespace kelvane
