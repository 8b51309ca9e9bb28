#pragma once
// The black bear boss: at the first hit that leaves it under a quarter of its hit points it swells
// for 0.5 s and rages: +5 power and its rage material (the whole room sees the same hits, so
// every copy rages together and hits as hard).
// Its first frame scales it with the profile's completions (+10 hit points and +2 power each) and
// doubles its hit points in a room of two or more; its death asks every character to check for
// a side's win instead of counting a kill, and always leaves its drop.
#include "monsters/CommonMonster.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class BlackBear : public CommonMonster {
public:
    bool skill = false;  // rage stage already entered

    void Start() override;
    void Damage(Attack& attack) override;
    void RPCDamage(float newHP) override;

    static void Reflect(TypeBuilder<BlackBear>& t);
};

}  // namespace kelvane
