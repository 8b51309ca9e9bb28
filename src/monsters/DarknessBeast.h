#pragma once
// The darkness beast boss: below a quarter of its hit points it swells for 0.5 s and rages:
// +20 speed and its rage material, on every copy from the same hit.
// Its first frame scales it with the profile's completions (+20 hit points and +2 power each) and
// doubles its hit points in a room of two or more; its death asks every character to check for
// a side's win instead of counting a kill, and always leaves its drop.
#include "monsters/CommonMonster.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class DarknessBeast : public CommonMonster {
public:
    bool skill = false;  // rage stage already entered

    void Start() override;
    void Damage(Attack& attack) override;
    void RPCDamage(float newHP) override;

    static void Reflect(TypeBuilder<DarknessBeast>& t);
};

}  // namespace kelvane
