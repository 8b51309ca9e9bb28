#pragma once
// The hitbox of every damaging object a character makes: arrows, slashes, notes, explosions and
// the hit children of a character. It carries the base power and, from activation on, the side
// and the character that made it; whoever it touches reads those (characters add the owner's
// tile count and level, enemies their own rules). Most carriers are network objects created by
// the character's owner; a child hitbox of a character sets networkIdentityInParent.
//
// The maker is the character of the member that owns the carrier's network object, unless the
// carrier's instantiation data names it: {"maker", <the maker's view id>}. Calls that every
// member runs and that each create their own carrier (the Berserker's strike, the Weather's
// thunder) name the caster so, so that a copy created on an opponent's client still belongs to
// the caster's side. Only the carrier the caster's own client made strikes, though: the others
// are echoes that show the strike on their members' screens with their collider off, so a strike
// hits once however many members the room holds.
#include <string>

#include "platform/network/NetworkBehaviour.h"
#include "platform/tween/Tween.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Collider2D;
class Player;

class Attack : public NetworkBehaviour {
public:
    // Fields, in declaration order.
    int power = 0;                     // base damage (template value)
    int team = 0;                      // side of the owner; set on activation
    float colliderDisableTime = 0;     // not 0: the collider switches off this long after activation
    std::string disappearEffect;       // pool tag shown where the object deactivates; empty for none
    bool disappearAfterCrash = false;  // destroyed after its first hit on an enemy or character
    bool attackContinuous = false;     // read by enemies that take repeated damage while touched
    bool networkIdentityInParent = false;
    bool cameraShake = false;       // template flag; nothing reads it
    Collider2D* col = nullptr;      // the hit collider (trigger); the object's own when unset
    Player* ownerPlayer = nullptr;  // the character that made it; set on activation
    Tween tween;                    // pending collider switch-off

    // ownerPlayer while that character still exists; null otherwise. Prefer it over the field in
    // anything that runs after the activation frame.
    Player* OwnerPlayer() const;
    // Instantiation data that names the maker of a carrier.
    static ValueList MakerData(const Player& maker);
    // A copy made by another member than the named maker's owner: shown, never hits.
    bool echo() const { return echo_; }

    // Asks every member to run RPC_Destroy; the owner's copy removes the network object.
    void DestoryNetworkObj();
    void RPC_Destroy();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Attack>& t);

private:
    ObjectId ownerId_ = 0;
    bool echo_ = false;
};

}  // namespace kelvane
