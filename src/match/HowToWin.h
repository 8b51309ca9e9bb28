#pragma once
// The stage banner at the start of a match: "Stage N" and the win condition, in Korean or
// English by the profile's language, shown for 10 s from the moment the local player and its
// "vs" player property are known. In the tutorial "vs" is never set, so no banner shows there.
#include <string>

#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Engine;
class GameObject;
class Text;

class HowToWin : public Behaviour {
public:
    static constexpr float kShowSeconds = 10;
    static constexpr float kPollSeconds = 1;

    Text* textMesh = nullptr;

    enum class Condition { Versus, Boss, KillCount };
    // The banner for a scene: "Stage " + (buildIndex - 2), then the condition's line.
    static std::string BannerText(int buildIndex, Condition condition, int killCountForWin, bool korean);

    void Start() override;

    static void Reflect(TypeBuilder<HowToWin>& t);

private:
    Routine WaitPlayerSpawn();
    // The local player's "vs" property once the player and the property are known.
    bool ReadVersus(int& vs) const;
};

}  // namespace kelvane
