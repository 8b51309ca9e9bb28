#pragma once
// Mirrors the owner's animator parameters to the other copies of a network object, so that the
// animation events of a clip (hit moments, ends of charges) fire on every copy. Triggers are sent
// each time; bools, ints and floats only when they change. Put it next to the Animator.
//
// Every copy plays the same controller, so a parameter travels as its place in the controller's
// parameter list, not by name: a write is two small numbers on the wire.
#include <unordered_map>

#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

class Animator;

class AnimatorSync : public NetworkBehaviour {
public:
    void Start() override;
    void OnDestroy() override;
    // Replicated calls: a write of the owner's animator to the parameter at `index` of the
    // controller's list; a trigger, bool or int (AnimParam) or a float (AnimFloat).
    void AnimParam(int index, int value);
    void AnimFloat(int index, float value);

    template <class B>
    static void Reflect(B& t) {
        t.Call("AnimParam", &AnimatorSync::AnimParam).Call("AnimFloat", &AnimatorSync::AnimFloat);
    }

private:
    void Apply(int index, double value);

    Animator* animator_ = nullptr;
    int listener_ = 0;
    bool applying_ = false;
    std::unordered_map<int, double> last_;  // by parameter index
};

}  // namespace kelvane
