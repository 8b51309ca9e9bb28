#pragma once
// The shadow wolf boss: the first hit that leaves it under half of its hit points makes it stop
// and howl (once); the howl clip calls two wolves on every client that plays it. The howl is
// decided before the hit is spread.
// Its first frame scales it with the profile's completions (+20 hit points and +2 power each) and
// doubles its hit points in a room of two or more; its death asks every character to check for
// a side's win instead of counting a kill, and always leaves its drop.
#include "monsters/CommonMonster.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class ShadowWolf : public CommonMonster {
public:
    bool callFriend = false;  // howl already used

    void Start() override;
    void Damage(Attack& attack) override;
    void RPCDamage(float newHP) override;

    static void Reflect(TypeBuilder<ShadowWolf>& t);
};

}  // namespace kelvane
