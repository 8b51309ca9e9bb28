#pragma once
// The chest the master client's character places at the stage's centre: a room object that
// stands still and takes hits like an enemy. Only the owner reacts to contacts (a character's
// hitbox, a bat); the new HP reaches every client through RPCDamage, and at 0 the common death
// sequence plays everywhere and the owner may leave its reward behind. It counts no tiles and
// claims none, and its breaking is no kill towards a kill-target win.
#include "enemies/CommonEnemy.h"

namespace kelvane {

class Chest : public CommonEnemy {
public:
    void Damage(kelvane::Attack& attack);
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<Chest>& t);
};

}  // namespace kelvane
