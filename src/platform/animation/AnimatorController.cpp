/*
 * Builds an immutable controller from its JSON description and rejects the whole description at
 * the first error found. Parse works in dependency order: parameters, states, the default state,
 * then transitions, because names are resolved to indices into the lists already filled. Animators
 * then work with those indices alone. Event times, loop flags and source lists are normalised on
 * the way, and the playback code relies on that.
 */
#include "platform/animation/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

namespace kelvane {

namespace {

using json = nlohmann::json;

// Returns false so that a caller can report and leave in one statement; a null error pointer just
// drops the message.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Writes out only on success, so a caller's default survives a value that is no finite number.
bool ReadNumber(const json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d)) return false;
    out = float(d);
    return true;
}

// Exact, case-sensitive match; out stays untouched for an unknown word.
bool ParseType(const std::string& s, AnimatorParamType& out) {
    static const std::pair<const char*, AnimatorParamType> kTypes[] = {{"trigger", AnimatorParamType::Trigger},
                                                                       {"bool", AnimatorParamType::Bool},
                                                                       {"int", AnimatorParamType::Int},
                                                                       {"float", AnimatorParamType::Float}};
    for (const auto& [name, type] : kTypes)
        if (s == name) {
            out = type;
            return true;
        }
    return false;
}

// IsTrue and IsFalse have no symbol here; the condition parser chooses them itself.
bool ParseOp(const std::string& s, ConditionOp& out) {
    static const std::pair<const char*, ConditionOp> kOps[] = {
        {"==", ConditionOp::Equal}, {"!=", ConditionOp::NotEqual},     {">", ConditionOp::Greater},
        {"<", ConditionOp::Less},   {">=", ConditionOp::GreaterEqual}, {"<=", ConditionOp::LessEqual}};
    for (const auto& [name, op] : kOps)
        if (s == name) {
            out = op;
            return true;
        }
    return false;
}

}  // namespace

// Returns the first match or -1. Parse calls it on the half-filled list to detect duplicates, and
// the index stays valid because the list is not reordered.
int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return int(i);
    return -1;
}

// The index returned is what transitions and the animator's state_ store.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return int(i);
    return -1;
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const json& j, std::string* error) {
    // Filled in place and returned only at the very end, so an early failure discards the partial
    // controller and a caller never sees it.
    auto c = std::make_shared<AnimatorController>();
    auto fail = [&](std::string m) -> std::shared_ptr<const AnimatorController> {
        Fail(error, std::move(m));
        return nullptr;
    };
    if (!j.is_object()) return fail("controller is not an object");

    if (auto it = j.find("parameters"); it != j.end()) {
        if (!it->is_array()) return fail("parameters is not an array");
        for (const json& p : *it) {
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string())
                return fail("parameter without a name");
            AnimatorParameter param;
            param.name = p["name"].get<std::string>();
            // An empty name is refused here as well, under the same message.
            if (param.name.empty() || c->FindParameter(param.name) >= 0)
                return fail("duplicate parameter " + param.name);
            if (!p.contains("type") || !p["type"].is_string() || !ParseType(p["type"].get<std::string>(), param.type))
                return fail("parameter " + param.name + " has no valid type");
            if (auto d = p.find("default"); d != p.end()) {
                // Defaults are held as numbers, so true becomes 1 and false 0. An int drops its
                // fraction toward zero: 2.7 becomes 2 and -2.7 becomes -2.
                if (d->is_boolean()) param.defaultValue = d->get<bool>() ? 1.0f : 0.0f;
                else if (!ReadNumber(*d, param.defaultValue))
                    return fail("parameter " + param.name + " has a bad default");
                if (param.type == AnimatorParamType::Int) param.defaultValue = std::trunc(param.defaultValue);
            }
            c->parameters_.push_back(std::move(param));
        }
    }

    auto states = j.find("states");
    // At least one state is required, which makes index 0 a valid default state below.
    if (states == j.end() || !states->is_array() || states->empty()) return fail("no states");
    for (const json& s : *states) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) return fail("state without a name");
        AnimatorState st;
        st.name = s["name"].get<std::string>();
        // The word "any" is reserved, since a transition's source uses it as the wildcard.
        if (st.name.empty() || st.name == "any" || c->FindState(st.name) >= 0)
            return fail("bad or duplicate state " + st.name);
        // Each optional key leaves the struct's default when absent, but a value of the wrong kind
        // fails the parse.
        if (auto l = s.find("length"); l != s.end() && (!ReadNumber(*l, st.clip.length) || st.clip.length < 0))
            return fail("state " + st.name + " has a bad length");
        if (auto l = s.find("loop"); l != s.end()) {
            if (!l->is_boolean()) return fail("state " + st.name + " has a bad loop flag");
            st.clip.loop = l->get<bool>();
        }
        // A looping clip of no length would never reach its next loop.
        if (st.clip.length <= 0) st.clip.loop = false;
        if (auto v = s.find("speed"); v != s.end() && (!ReadNumber(*v, st.speed) || st.speed < 0))
            return fail("state " + st.name + " has a bad speed");
        if (auto v = s.find("interruptible"); v != s.end()) {
            if (!v->is_boolean()) return fail("state " + st.name + " has a bad interruptible flag");
            st.interruptible = v->get<bool>();
        }
        if (auto evs = s.find("events"); evs != s.end()) {
            if (!evs->is_array()) return fail("state " + st.name + " events is not an array");
            for (const json& e : *evs) {
                AnimationEvent ev;
                // The small tolerance admits a time that rounding pushed just past the end, such
                // as 1.0000005 in a clip of length 1.
                if (!e.is_object() || !e.contains("time") || !ReadNumber(e["time"], ev.time) || ev.time < 0 ||
                    ev.time > st.clip.length + 1e-6f)
                    return fail("state " + st.name + " has an event outside its clip");
                // Pulled back onto the end, because the animator stops at events later than the
                // clip's length and would not fire it.
                ev.time = std::min(ev.time, st.clip.length);
                if (auto h = e.find("handler"); h != e.end() && h->is_string()) ev.handler = h->get<std::string>();
                if (auto a = e.find("activate"); a != e.end() && a->is_string()) ev.activate = a->get<std::string>();
                // Exactly one of the two must be given: the comparison is equal both when neither
                // is set and when both are. A value that is not a string was skipped above and
                // counts as not given.
                if (ev.handler.empty() == ev.activate.empty())
                    return fail("state " + st.name + ": an event needs a handler or an activate path");
                if (auto a = e.find("active"); a != e.end()) {
                    if (!a->is_boolean()) return fail("state " + st.name + " has a bad active flag");
                    ev.active = a->get<bool>();
                }
                if (auto a = e.find("arg"); a != e.end()) {
                    if (a->is_string()) ev.arg = MessageArg(a->get<std::string>());
                    else if (a->is_number_integer()) ev.arg = MessageArg(a->get<int>());
                    else if (a->is_number()) ev.arg = MessageArg(a->get<float>());
                    else if (!a->is_null()) return fail("state " + st.name + " has an event argument of a bad type");
                }
                st.clip.events.push_back(std::move(ev));
            }
            // The animator leaves its event loop at the first event beyond the step, so the list
            // must be in time order. The stable sort keeps events of equal time in the order they
            // were written.
            std::stable_sort(st.clip.events.begin(), st.clip.events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        }
        c->states_.push_back(std::move(st));
    }

    c->defaultState_ = 0;
    if (auto d = j.find("defaultState"); d != j.end()) {
        // The assignment inside the test stores the index; an unknown name gives -1 and fails.
        if (!d->is_string() || (c->defaultState_ = c->FindState(d->get<std::string>())) < 0)
            return fail("unknown default state");
    }

    // Reads either a bare name or a triple of name, operator and value. It writes the error
    // message itself, so the caller only has to return null.
    auto parseCondition = [&](const json& cj, AnimatorCondition& cond) -> bool {
        if (cj.is_string()) {
            std::string name = cj.get<std::string>();
            // A leading ! asks for the opposite: "!grounded" looks up grounded and tests IsFalse.
            bool negate = !name.empty() && name[0] == '!';
            if (negate) name.erase(0, 1);
            cond.param = c->FindParameter(name);
            if (cond.param < 0) return Fail(error, "unknown parameter " + name);
            AnimatorParamType t = c->parameters_[size_t(cond.param)].type;
            // A bare name is a truth test, which numeric parameters do not have.
            if (t != AnimatorParamType::Bool && t != AnimatorParamType::Trigger)
                return Fail(error, "parameter " + name + " needs a comparison");
            if (negate && t == AnimatorParamType::Trigger) return Fail(error, "a trigger cannot be negated: " + name);
            cond.op = negate ? ConditionOp::IsFalse : ConditionOp::IsTrue;
            return true;
        }
        if (!cj.is_array() || cj.size() != 3 || !cj[0].is_string() || !cj[1].is_string())
            return Fail(error, "a condition is a name or [name, op, value]");
        std::string name = cj[0].get<std::string>();
        cond.param = c->FindParameter(name);
        if (cond.param < 0) return Fail(error, "unknown parameter " + name);
        if (!ParseOp(cj[1].get<std::string>(), cond.op))
            return Fail(error, "unknown operator in a condition on " + name);
        AnimatorParamType t = c->parameters_[size_t(cond.param)].type;
        if (t == AnimatorParamType::Trigger) return Fail(error, "a trigger takes no comparison: " + name);
        if (t == AnimatorParamType::Bool) {
            if (!cj[2].is_boolean() || (cond.op != ConditionOp::Equal && cond.op != ConditionOp::NotEqual))
                return Fail(error, "a bool compares with == or != and true or false: " + name);
            bool v = cj[2].get<bool>();
            // Folds operator and value into one truth test: == true and != false become IsTrue, ==
            // false and != true become IsFalse.
            cond.op = (cond.op == ConditionOp::Equal) == v ? ConditionOp::IsTrue : ConditionOp::IsFalse;
            return true;
        }
        // The value is not rounded for an int parameter, so > 2.5 holds from 3 upwards.
        if (!ReadNumber(cj[2], cond.value)) return Fail(error, "a condition on " + name + " needs a number");
        return true;
    };

    if (auto ts = j.find("transitions"); ts != j.end()) {
        if (!ts->is_array()) return fail("transitions is not an array");
        for (const json& t : *ts) {
            if (!t.is_object()) return fail("a transition is not an object");
            AnimatorTransition tr;
            if (!t.contains("to") || !t["to"].is_string() || (tr.to = c->FindState(t["to"].get<std::string>())) < 0)
                return fail("a transition has an unknown target");
            // An absent source leaves the list empty, which stands for every state.
            if (auto f = t.find("from"); f != t.end()) {
                auto addFrom = [&](const json& name) {
                    if (!name.is_string()) return false;
                    // Adds nothing, so "any" on its own ends up as the same empty list as an
                    // absent source.
                    if (name.get<std::string>() == "any") return true;
                    int s = c->FindState(name.get<std::string>());
                    if (s < 0) return false;
                    tr.from.push_back(s);
                    return true;
                };
                bool ok = true;
                if (f->is_array()) {
                    for (const json& n : *f) ok = ok && addFrom(n);
                    // An empty array is refused, since its empty list would otherwise be taken as
                    // the wildcard.
                    if (ok && f->empty()) ok = false;
                } else {
                    ok = addFrom(*f);
                }
                if (!ok) return fail("a transition to " + t["to"].get<std::string>() + " has an unknown source");
            }
            if (auto cs = t.find("conditions"); cs != t.end()) {
                if (!cs->is_array()) return fail("conditions is not an array");
                for (const json& cj : *cs) {
                    AnimatorCondition cond;
                    // The message is already set, so going through fail would overwrite it.
                    if (!parseCondition(cj, cond)) return nullptr;
                    tr.conditions.push_back(cond);
                }
            }
            for (const char* key : {"onClipEnd", "interrupt", "toSelf"}) {
                auto v = t.find(key);
                if (v == t.end()) continue;
                if (!v->is_boolean()) return fail(std::string("a transition has a bad ") + key + " flag");
                bool b = v->get<bool>();
                // The keys are told apart by their first letter alone, so another key would need
                // an initial of its own or a full comparison.
                if (key[0] == 'o') tr.onClipEnd = b;
                else if (key[0] == 'i') tr.interrupt = b;
                else tr.toSelf = b;
            }
            c->transitions_.push_back(std::move(tr));
        }
    }
    // Lists for each state the indices of the transitions that can leave it, wildcards included,
    // in the order of the description. With three states, transition 0 from any and transition 1
    // from state 2, the lists are [0], [0] and [0, 1]. Built last, when both counts are final.
    c->leaving_.resize(c->states_.size());
    for (size_t i = 0; i < c->transitions_.size(); ++i) {
        const AnimatorTransition& t = c->transitions_[i];
        for (size_t s = 0; s < c->states_.size(); ++s)
            if (t.from.empty() || std::find(t.from.begin(), t.from.end(), int(s)) != t.from.end())
                c->leaving_[s].push_back(i);
    }
    return c;
}

}  // namespace kelvane
