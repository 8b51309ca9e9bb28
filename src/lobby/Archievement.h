#pragma once
// One row of the lobby's achievement window. Its flags name the goal(s) the row stands for;
// each time the row becomes visible it reads the profile and, for every set flag whose goal is
// reached, shows its check mark (the row's second child) and colours its background green.
// Nothing is ever cleared: a row whose goal is not reached keeps its configured look.
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Image;
class PlayerData;

class Archievement : public Behaviour {
public:
    Image* image = nullptr;            // the row's background, taken on creation
    GameObject* checkImage = nullptr;  // the row's second child, taken on creation

    bool firstWin = false;
    bool firstLose = false;
    bool firstShare = false;
    bool addFriend = false;
    bool getGround100 = false;
    bool getGround1000 = false;
    bool getGround10000 = false;
    bool win10 = false;
    bool win100 = false;
    bool lose10 = false;
    bool lose100 = false;
    bool kill100Enemy = false;
    bool complete = false;
    bool completeSecond = false;

    // Whether any of the row's goals is reached in this profile.
    bool Reached(const PlayerData& p) const;

    void Awake() override;
    void OnEnable() override;

    static void Reflect(TypeBuilder<Archievement>& t);
};

}  // namespace kelvane
