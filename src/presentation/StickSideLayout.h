#pragma once
// The player's choice of where the on-screen stick sits: on the left (as the stages are laid
// out) or on the right, with the attack, dash and skill buttons swapping over to the other side.
// A component on a UI element mirrors it left to right when the stick sits on the right; the
// HUD's UIManager mirrors its bottom controls (the stick and the buttons) the same way, so
// the stage scenes need no copy of their own.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class GameObject;

class StickSideLayout : public Behaviour {
public:
    void Awake() override;

    // Mirrors one element about its parent's vertical centre line (anchors, pivot, position).
    static void Mirror(GameObject& element);
    // Mirrors the children of a HUD that are anchored to a point on its bottom edge, when the
    // stick sits on the right. Once per HUD.
    static void ApplyToHud(GameObject& hud);

    static void Reflect(TypeBuilder<StickSideLayout>& t);
};

}  // namespace kelvane
