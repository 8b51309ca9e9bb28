#pragma once
// The ring under a character's feet in its team's colour, so that sides read at a glance even
// where the name labels crowd: red for team 0, blue for any other team, faint once the character
// is no longer alive. Sits on a child of the character and tints that child's sprite each frame
// (the team arrives with the character's InitRPC, after the first frame).
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Player;
class SpriteRenderer;

class TeamRing : public Behaviour {
public:
    Color red{1.0f, 0.32f, 0.3f, 0.95f};
    Color blue{0.3f, 0.55f, 1.0f, 0.95f};

    void Awake() override;
    void LateUpdate() override;

    static void Reflect(TypeBuilder<TeamRing>& t);

private:
    Player* player_ = nullptr;
    SpriteRenderer* sprite_ = nullptr;
};

}  // namespace kelvane
