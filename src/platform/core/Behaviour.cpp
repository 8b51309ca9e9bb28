/*
 * Carries out a component's enable state, routines and named messages through its GameObject and
 * that object's Engine. transform, engine and the calls built on them go through gameObject_, so
 * the behaviour must be attached first. Calls that run hooks or handlers enter an Engine::Scope,
 * so code inside them sees this engine as Engine::Current().
 */
#include "platform/core/Behaviour.h"

#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"

namespace kelvane {

Transform& Behaviour::transform() const { return gameObject_->transform(); }
Engine& Behaviour::engine() const { return gameObject_->engine(); }

std::string_view Behaviour::typeName() const {
    return typeInfo_ ? std::string_view(typeInfo_->name) : std::string_view();
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

void Behaviour::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // On an inactive object the flag is recorded but no hook runs now.
    if (!gameObject_->activeInHierarchy() || destroyed_) return;
    Engine::Scope scope(engine());
    if (on && !enabledCalled_) {
        // Set before the hook so that a nested SetEnabled(false) inside OnEnable is paired with an
        // OnDisable at once. The Start queued afterwards is then skipped, because RunPendingStarts
        // checks enabled_ again.
        enabledCalled_ = true;
        OnEnable();
        engine().QueueStart(this);
    } else if (!on && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

uint64_t Behaviour::StartRoutine(std::string name, Routine routine) {
    if (!gameObject_->activeInHierarchy() || destroyed_) return 0;
    Engine::Scope scope(engine());
    return engine().routines().Start(this, std::move(name), std::move(routine));
}

void Behaviour::StopRoutine(std::string_view name) { engine().routines().Stop(this, name); }
void Behaviour::StopRoutine(uint64_t id) { engine().routines().Stop(id); }
void Behaviour::StopAllRoutines() { engine().routines().StopAll(this); }
bool Behaviour::IsRoutineRunning(std::string_view name) const { return engine().routines().IsRunning(this, name); }

bool Behaviour::HandleMessage(std::string_view name, const MessageArg& arg) {
    if (!typeInfo_) return false;
    const MessageTable::Handler* h = typeInfo_->messages.Find(name);
    if (!h) return false;
    Engine::Scope scope(engine());
    (*h)(*this, arg);
    return true;
}

}  // namespace kelvane
