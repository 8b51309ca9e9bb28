#pragma once
// Mirrors the owner's animator parameters to the other copies of a network object, so that the
// animation events of a clip (hit moments, ends of charges) fire on every copy. Triggers are sent
// each time; bools, ints and floats only when they change. Put it next to the Animator.
#include <string>
#include <unordered_map>

#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

class Animator;

class AnimatorSync : public NetworkBehaviour {
public:
    void Start() override;
    void OnDestroy() override;
    // Replicated call: a parameter write of the owner's animator.
    void AnimParam(std::string name, int type, float value);

    template <class B>
    static void Reflect(B& t) {
        t.Call("AnimParam", &AnimatorSync::AnimParam);
    }

private:
    Animator* animator_ = nullptr;
    int listener_ = 0;
    bool applying_ = false;
    std::unordered_map<std::string, float> last_;
};

}  // namespace kelvane
