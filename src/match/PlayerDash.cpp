// Player: the dash button. A dash costs a third of the bar and does the kind's movement or
// defence move: the evade (a short move along the facing that never crosses the stage border,
// with the collider off while it lasts), a teleport to a random stage point, the Cleric's shield,
// the BombMan's trap-laying crouch or the Poet's heal. Runs on the local player's owner client.
#include <algorithm>

#include "match/Player.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Engine.h"
#include "platform/physics/CapsuleCollider2D.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Image.h"

namespace kelvane {

namespace {
constexpr float kEvadeDistance = 2;
constexpr float kEvadeSeconds = 0.2f;
constexpr float kBorderRay = 100;

// Per facing (0 down, 1 up, 2 left, 3 right): the direction of the move.
constexpr Vector2 kFacingDirection[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
}  // namespace

void Player::Dash() {
    if (!isAlive || sp < kDashCost || attacking) return;
    if (SkillLine && SkillLine->activeInHierarchy()) return;
    if (!infiniteSp) sp -= kDashCost;
    RefreshMPBar();
    HideHighestPip();
    ++dashes;
    switch (type) {
        case CharacterType::Knight:
        case CharacterType::Archer:
        case CharacterType::Berserker:
        case CharacterType::Monk:
            EvadeDash();
            CallRpc("CallEffect", CallTarget::All, {0});
            break;
        case CharacterType::Mage:
        case CharacterType::Summoner:
        case CharacterType::Weather:
            CallRpc("Teleport", CallTarget::All, {RandomStagePoint(transform().position())});
            break;
        case CharacterType::Cleric:
            shield = true;
            CallRpc("Shield", CallTarget::All, {true});
            break;
        case CharacterType::BombMan:
            // The crouch's "Sit" event lays the trap.
            if (rig) rig->SetTrigger("sit");
            break;
        case CharacterType::Poet: CallRpc("Heal", CallTarget::All); break;
    }
}

// Moves one coordinate 2 units along the facing, stopping at the border when that is nearer.
// The collider is off until the move ends, so the character passes through what it evades.
void Player::EvadeDash() {
    if (rig) rig->PlayEvade();
    if (col) col->SetEnabled(false);
    const int f = FacingIndex();
    const Vector2 dir = kFacingDirection[f];
    const Vector3 pos = transform().position();
    const RaycastHit2D hit = Physics2D::Raycast(pos.xy(), dir, kBorderRay, LayerMask::GetMask(engine(), {"Border"}));
    const bool vertical = f <= 1;
    const float from = vertical ? pos.y : pos.x;
    const float sign = vertical ? dir.y : dir.x;
    float to = from + sign * kEvadeDistance;
    // A side without a border puts no limit on the move.
    if (hit) {
        const float border = vertical ? hit.point.y : hit.point.x;
        to = sign > 0 ? std::min(to, border) : std::max(to, border);
    }
    Engine* e = &engine();
    ObjectId colId = col ? col->id() : 0;
    Tween move = vertical ? DOMoveY(transform(), to, kEvadeSeconds) : DOMoveX(transform(), to, kEvadeSeconds);
    move.OnComplete([e, colId] {
        if (auto* c = dynamic_cast<Collider2D*>(e->FindComponent(colId))) c->SetEnabled(true);
    });
}

}  // namespace kelvane
