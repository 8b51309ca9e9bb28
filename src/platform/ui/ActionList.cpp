/*
 * Runs bound actions and code listeners, and converts the bound actions to and from JSON. Load
 * turns each target path into an object id where it can; Invoke looks the object up by that id on
 * every call and falls back to the path. Listeners added by code are neither saved nor replaced by
 * a load.
 */
#include "platform/ui/ActionList.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/UiCodecs.h"

namespace kelvane {

void ActionList::AddListener(std::function<void()> fn) {
    // Wrapped to take and ignore the argument, so both kinds of listener share one vector. Empty
    // functions are dropped here because calling an empty std::function throws.
    if (fn) listeners_.push_back([fn = std::move(fn)](const MessageArg&) { fn(); });
}

void ActionList::AddListener(std::function<void(const MessageArg&)> fn) {
    if (fn) listeners_.push_back(std::move(fn));
}

void ActionList::Invoke(Engine& engine, const MessageArg& arg) const {
    Engine::Scope scope(engine);
    // Copies: an action may change this list or the objects it names.
    std::vector<BoundAction> bound = actions;
    auto listeners = listeners_;
    for (const BoundAction& a : bound) {
        if (a.method.empty()) continue;
        // An id of 0 means the path was not resolved at load.
        GameObject* g = a.target ? engine.FindObject(a.target) : nullptr;
        // The context made here is given only the engine, so only paths from the root are tried.
        // The object found is not stored, so the lookup repeats on each Invoke.
        if (!g && a.targetPath.starts_with("/")) {
            RefContext ctx;
            ctx.engine = &engine;
            g = ctx.Resolve(a.targetPath);
        }
        if (!g || g->isDestroyed()) continue;
        const MessageArg& use = a.hasArg ? a.arg : arg;
        if (a.component.empty()) {
            g->SendMessage(a.method, use);
        } else {
            // Indexed, with the size read again on each pass, because a handler may change the
            // component list while the loop runs. Every component of the named type gets the
            // message.
            for (size_t i = 0; i < g->components().size(); ++i) {
                Behaviour* b = g->components()[i].get();
                if (b->typeName() == a.component) b->HandleMessage(a.method, use);
            }
        }
    }
    for (auto& fn : listeners) fn(arg);
}

void FieldCodec<ActionList>::Save(const ActionList& v, nlohmann::ordered_json& j) {
    j = nlohmann::ordered_json::array();
    for (const BoundAction& a : v.actions) {
        nlohmann::ordered_json e;
        e["target"] = a.targetPath;
        e["method"] = a.method;
        if (!a.component.empty()) e["component"] = a.component;
        if (a.hasArg) {
            // At most one branch matches, and the kind of number survives: int 1 is written as 1
            // and float 1 as 1.0, which Load reads back as a float.
            if (auto* i = std::get_if<int>(&a.arg.value)) e["arg"] = *i;
            else if (auto* f = std::get_if<float>(&a.arg.value)) e["arg"] = *f;
            else if (auto* s = std::get_if<std::string>(&a.arg.value)) e["arg"] = *s;
        }
        j.push_back(std::move(e));
    }
}

bool FieldCodec<ActionList>::Load(ActionList& v, const nlohmann::json& j, const RefContext& ctx) {
    if (!j.is_array()) return false;
    // Filled aside, so a malformed entry makes Load fail with the old actions untouched.
    std::vector<BoundAction> out;
    for (const auto& e : j) {
        if (!e.is_object()) return false;
        auto method = e.find("method");
        if (method == e.end() || !method->is_string()) return false;
        BoundAction a;
        a.method = method->get<std::string>();
        if (auto t = e.find("target"); t != e.end()) {
            if (!t->is_string()) return false;
            a.targetPath = t->get<std::string>();
            // An unresolved target is no error: the id stays 0 and the path is kept for Invoke.
            if (GameObject* g = ctx.Resolve(a.targetPath)) a.target = g->id();
        }
        if (auto c = e.find("component"); c != e.end()) {
            if (!c->is_string()) return false;
            a.component = c->get<std::string>();
        }
        if (auto arg = e.find("arg"); arg != e.end() && !arg->is_null()) {
            a.hasArg = true;
            // Booleans become ints, so true is delivered as 1 and saved again as 1.
            if (arg->is_boolean()) a.arg = MessageArg(arg->get<bool>() ? 1 : 0);
            else if (arg->is_number_integer() || arg->is_number_unsigned()) a.arg = MessageArg(arg->get<int>());
            else if (arg->is_number_float()) a.arg = MessageArg(arg->get<float>());
            else if (arg->is_string()) a.arg = MessageArg(arg->get<std::string>());
            else return false;
        }
        out.push_back(std::move(a));
    }
    v.actions = std::move(out);
    return true;
}

}  // namespace kelvane
