#pragma once
// A networked wanderer that paints the tiles it crosses. From activation, repeatedly: after 1 s,
// note a random spot near its position (integer offsets -6..5 on x and y) in randomSpots, then
// move to where the local player's character stands at that moment over a random whole 2 to 4
// seconds; when the move ends, start again. Every copy turns the tiles it touches to `team`.
// Without a local player the round is skipped and tried again a second later.
#include "platform/core/Math.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class RandomMove : public NetworkBehaviour {
public:
    int team = 0;           // the side whose colour it paints
    Vector3 randomSpots{};  // written every round
    Vector3 movePosition{};
    float speed = 0;
    float disableDelay = 0;

    void OnEnable() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    static void Reflect(TypeBuilder<RandomMove>& t);

private:
    Routine Wander();
};

}  // namespace kelvane
