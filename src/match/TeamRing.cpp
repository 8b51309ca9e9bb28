/*
 * Looks up the character and sprite once, then recolours the sprite from the character's current
 * state every frame.
 */
#include "match/TeamRing.h"

#include "match/Player.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/render/SpriteRenderer.h"

namespace kelvane {

void TeamRing::Reflect(TypeBuilder<TeamRing>& t) { t.Field("red", &TeamRing::red).Field("blue", &TeamRing::blue); }

void TeamRing::Awake() {
    player_ = gameObject().GetComponentInParent<Player>();
    sprite_ = GetComponent<SpriteRenderer>();
}

void TeamRing::LateUpdate() {
    if (!player_ || !sprite_) return;
    Color c = player_->team == 0 ? red : blue;
    // Fades a local copy of the colour, so 0.95 becomes 0.285 without wearing down the stored one.
    if (!player_->isAlive) c.a *= 0.3f;
    sprite_->color = c;
}

}  // namespace kelvane
