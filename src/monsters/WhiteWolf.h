#pragma once
// The white wolf boss: like the shadow wolf it howls once below half of its hit points, deciding
// after the hit is spread; its death swell follows its facing.
// Its first frame scales it with the profile's completions (+20 hit points and +2 power each) and
// doubles its hit points in a room of two or more; its death asks every character to check for
// a side's win instead of counting a kill, and always leaves its drop.
#include "monsters/CommonMonster.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class WhiteWolf : public CommonMonster {
public:
    bool callFriend = false;  // howl already used

    void Start() override;
    void Damage(Attack& attack) override;
    void RPCDamage(float newHP) override;

    static void Reflect(TypeBuilder<WhiteWolf>& t);
};

}  // namespace kelvane
