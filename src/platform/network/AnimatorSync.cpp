/*
 * Sends parameter writes from the copy that is IsMine and replays them on the others. Start
 * registers a listener that turns a write into a replicated call; on the receiving side AnimParam
 * and AnimFloat both end in Apply, which looks the index up in the local controller. Both ends
 * therefore need the same parameter order.
 */
#include "platform/network/AnimatorSync.h"

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"

namespace kelvane {

namespace {

// The place of the parameter in the controller's list; -1 when it has none of that name and type.
int ParameterIndex(Animator& animator, std::string_view name, AnimatorParamType type) {
    const AnimatorController* c = animator.controllerData();
    if (!c) return -1;
    const auto& params = c->parameters();
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == name && params[i].type == type) return int(i);
    return -1;
}

}  // namespace

void AnimatorSync::Start() {
    animator_ = GetComponent<Animator>();
    if (!animator_ || !IsMine()) return;
    listener_ = animator_->AddParameterListener([this](std::string_view name, AnimatorParamType type, double value) {
        // Apply's own writes can reach this listener if the copy was IsMine at Start and no longer
        // is; the flag keeps them from being sent out again.
        if (applying_) return;
        const int index = ParameterIndex(*animator_, name, type);
        if (index < 0) return;  // the copies would not know it either
        // Triggers skip the comparison, since firing the same one twice is two events. For the
        // rest, the first write finds no entry and is sent.
        if (type != AnimatorParamType::Trigger) {
            auto it = last_.find(index);
            if (it != last_.end() && it->second == value) return;
            last_[index] = value;
        }
        if (type == AnimatorParamType::Float) CallRpc("AnimFloat", CallTarget::Others, {index, float(value)});
        else CallRpc("AnimParam", CallTarget::Others, {index, int(value)});
    });
}

void AnimatorSync::OnDestroy() {
    // The listener captures this, so it must not outlive the component.
    if (animator_ && listener_) animator_->RemoveParameterListener(listener_);
    listener_ = 0;
}

void AnimatorSync::AnimParam(int index, int value) { Apply(index, value); }
void AnimatorSync::AnimFloat(int index, float value) { Apply(index, value); }

void AnimatorSync::Apply(int index, double value) {
    // A call may come before Start has filled in the pointer.
    if (!animator_) animator_ = GetComponent<Animator>();
    if (!animator_ || IsMine()) return;
    const AnimatorController* c = animator_->controllerData();
    // The index comes from the network, so it is checked against the local list before use.
    if (!c || index < 0 || size_t(index) >= c->parameters().size()) return;
    const AnimatorParameter& p = c->parameters()[size_t(index)];
    applying_ = true;
    switch (p.type) {
        case AnimatorParamType::Trigger: animator_->SetTrigger(p.name); break;
        case AnimatorParamType::Bool: animator_->SetBool(p.name, value != 0); break;
        case AnimatorParamType::Int: animator_->SetInteger(p.name, int(value)); break;
        case AnimatorParamType::Float: animator_->SetFloat(p.name, float(value)); break;
    }
    applying_ = false;
}

}  // namespace kelvane
