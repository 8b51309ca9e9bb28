#pragma once
// An animation controller as data (data/animation/<name>.json): parameters, states with their
// clips, and the transitions between states. A parsed controller is immutable and shared by every
// Animator that uses it.
//
//   {
//     "parameters": [{"name": "State", "type": "int", "default": 0},
//                    {"name": "Slash", "type": "trigger"}, {"name": "move", "type": "bool"}],
//     "defaultState": "Idle",
//     "states": [
//       {"name": "Idle", "length": 1.0, "loop": true},
//       {"name": "Slash", "length": 0.4, "interruptible": false, "speed": 1.0,
//        "events": [{"time": 0.2, "handler": "PlayerCustomEvent", "arg": "Slash"},
//                   {"time": 0.4, "handler": "EndSlash"},
//                   {"time": 0.1, "activate": "Hitbox", "active": true}]}],
//     "transitions": [
//       {"from": "any", "to": "Slash", "conditions": ["Slash", ["State", "!=", 9]]},
//       {"from": ["Slash"], "to": "Idle", "onClipEnd": true}]
//   }
//
// Conditions: "name" (a trigger is set, or a bool is true), "!name" (a bool is false), or
// [name, op, value] with op one of == != > < >= <= (ints, floats; bools take == and !=).
// Transitions are tried in the order written; the first whose conditions all hold is taken and
// consumes the triggers it names. "from": "any" (or absent) leaves any state except its own target
// (unless "toSelf"), and does not cut into a state marked "interruptible": false before that
// state's clip has ended, unless the transition says "interrupt": true. "onClipEnd" transitions
// are taken only when the clip has played to its end (each loop boundary for a looping clip).
// Events call the named message handler on the animator's object with an optional argument
// (string, int or float), or switch a descendant (a path of names) on or off.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Message.h"

namespace kelvane {

enum class AnimatorParamType { Trigger, Bool, Int, Float };

struct AnimatorParameter {
    std::string name;
    AnimatorParamType type = AnimatorParamType::Trigger;
    float defaultValue = 0;  // bools and triggers: non-zero is true
};

struct AnimationEvent {
    float time = 0;
    std::string handler;  // message handler to call; empty for an activation event
    MessageArg arg;
    std::string activate;  // path of the descendant to switch, relative to the animator's object
    bool active = true;
};

struct AnimationClip {
    float length = 0;  // seconds
    bool loop = false;
    std::vector<AnimationEvent> events;  // sorted by time; equal times keep their written order
};

struct AnimatorState {
    std::string name;
    AnimationClip clip;
    float speed = 1;            // multiplies the animator's playback speed
    bool interruptible = true;  // false: "any state" transitions wait for the clip end
};

enum class ConditionOp { IsTrue, IsFalse, Equal, NotEqual, Greater, Less, GreaterEqual, LessEqual };

struct AnimatorCondition {
    int param = -1;
    ConditionOp op = ConditionOp::IsTrue;
    float value = 0;
};

struct AnimatorTransition {
    std::vector<int> from;  // empty: any state
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    bool onClipEnd = false;
    bool interrupt = false;  // "any state" transition that may cut into a non-interruptible state
    bool toSelf = false;     // "any state" transition that may restart its own target
};

class AnimatorController {
public:
    // Null (with a reason in *error) when the description is malformed: unknown parameter or state
    // names, a missing default state, bad types or negative times.
    static std::shared_ptr<const AnimatorController> Parse(const nlohmann::json& j, std::string* error = nullptr);

    const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
    const std::vector<AnimatorState>& states() const { return states_; }
    const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
    // Indices into transitions() of those that may leave the state (from any state, or from this
    // one by name), in order: the ones an animator in that state tries each frame.
    const std::vector<size_t>& TransitionsFrom(int state) const { return leaving_[size_t(state)]; }
    int defaultState() const { return defaultState_; }
    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;

private:
    std::vector<AnimatorParameter> parameters_;
    std::vector<AnimatorState> states_;
    std::vector<AnimatorTransition> transitions_;
    std::vector<std::vector<size_t>> leaving_;  // by state
    int defaultState_ = 0;
};

}  // namespace kelvane
