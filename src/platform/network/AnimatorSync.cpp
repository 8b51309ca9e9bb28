#include "platform/network/AnimatorSync.h"

#include "platform/animation/Animator.h"

namespace kelvane {

void AnimatorSync::Start() {
    animator_ = GetComponent<Animator>();
    if (!animator_ || !IsMine()) return;
    listener_ = animator_->AddParameterListener([this](std::string_view name, AnimatorParamType type, double value) {
        if (applying_) return;
        std::string key(name);
        if (type != AnimatorParamType::Trigger) {
            auto it = last_.find(key);
            if (it != last_.end() && it->second == float(value)) return;
            last_[key] = float(value);
        }
        CallRpc("AnimParam", CallTarget::Others, {key, int(type), float(value)});
    });
}

void AnimatorSync::OnDestroy() {
    if (animator_ && listener_) animator_->RemoveParameterListener(listener_);
    listener_ = 0;
}

void AnimatorSync::AnimParam(std::string name, int type, float value) {
    if (!animator_) animator_ = GetComponent<Animator>();
    if (!animator_ || IsMine()) return;
    applying_ = true;
    switch (AnimatorParamType(type)) {
        case AnimatorParamType::Trigger: animator_->SetTrigger(name); break;
        case AnimatorParamType::Bool: animator_->SetBool(name, value != 0); break;
        case AnimatorParamType::Int: animator_->SetInteger(name, int(value)); break;
        case AnimatorParamType::Float: animator_->SetFloat(name, value); break;
    }
    applying_ = false;
}

}  // namespace kelvane
