/*
 * Forwards state, trigger and speed requests to the Animator on the same object, which Awake adds
 * when absent. The rig keeps no copy of these values, so without an Animator the setters do
 * nothing and the getters return 0.
 */
#include "platform/animation/MonsterRig.h"

#include "platform/animation/Animator.h"
#include "platform/core/Reflect.h"

namespace kelvane {

void MonsterRig::Reflect(TypeBuilder<MonsterRig>& t) { t.Field("controller", &MonsterRig::controller); }

void MonsterRig::Awake() {
    Animator* a = animator();
    if (!a) a = gameObject().AddComponent<Animator>();
    // A controller already named on the Animator takes precedence over the rig's.
    if (a->controller.empty()) a->SetController(controller);
}

Animator* MonsterRig::animator() const { return GetComponent<Animator>(); }

void MonsterRig::SetState(int state) {
    if (Animator* a = animator()) a->SetInteger("State", state);
}

int MonsterRig::state() const {
    Animator* a = animator();
    return a ? a->GetInteger("State") : 0;
}

void MonsterRig::SetTrigger(std::string_view name) {
    if (Animator* a = animator()) a->SetTrigger(name);
}

void MonsterRig::SetSpeed(float s) {
    if (Animator* a = animator()) a->SetSpeed(s);
}

float MonsterRig::speed() const {
    Animator* a = animator();
    return a ? a->GetSpeed() : 0.0f;
}

}  // namespace kelvane
