#pragma once
// The slug queen boss: every hit it takes breeds a cave caterpillar at a random stage point.
// Its first frame scales it with the profile's completions (+20 hit points and +2 power each) and
// doubles its hit points in a room of two or more; its death asks every character to check for
// a side's win instead of counting a kill, and always leaves its drop.
#include "monsters/CommonMonster.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class SlugQueen : public CommonMonster {
public:
    void Start() override;
    void Damage(Attack& attack) override;
    void RPCDamage(float newHP) override;

    static void Reflect(TypeBuilder<SlugQueen>& t);
};

}  // namespace kelvane
