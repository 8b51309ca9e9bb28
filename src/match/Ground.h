#pragma once
// One territory tile: a sprite with a trigger collider tagged "Ground", owned by a side.
//
// Sides: 0 red team, 1 blue team, -1 the enemies, 9 nobody (a tile's value until its first
// claim). A claim plays a 0.25 s squash animation during which the tile accepts no claim at all;
// every other request (a claim, a request for the side that already owns it, or for a number that
// is not a side) ends with the match manager recounting the tiles and raising its ground event.
//
// In a room the master client decides every tile, as it decides every other thing of the room:
// requests are judged on its copy, and each outcome that others may not share (a tile that
// changed, a claim the animation turned away) goes to the other members, which take it whatever
// their own copy shows. Elsewhere a request decides nothing; a character's own claim is shown at
// once as a guess (Predict) until the master's outcome arrives. So two sides stepping on a tile
// within one claim animation, or an enemy whose copies walk apart, leave every client on the
// master's side of the tile.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class SpriteRenderer;

class Ground : public Behaviour {
public:
    static constexpr int kRedTeam = 0;
    static constexpr int kBlueTeam = 1;
    static constexpr int kEnemyTeam = -1;
    static constexpr int kNoTeam = 9;
    static constexpr float kClaimSeconds = 0.25f;
    static constexpr Vector3 kClaimStartScale{16, 8.5f, 0};
    static constexpr Vector3 kRestScale{7.5f, 3.6f, 0};

    SpriteRenderer* sr = nullptr;  // taken on the first frame
    int team = kNoTeam;            // the owning side
    bool ing = false;              // the claim animation is running

    // Claims the tile for playerTeam (0, 1 or -1) when another side holds it; ignored entirely
    // while a claim animation runs. Only where this client decides tiles (see DecidesTiles);
    // the master then sends the outcome to the others. See the class comment.
    void TurnColor(int playerTeam);
    // The claimer's own request on a client that does not decide: the same rule, on this client
    // only, until the master's outcome arrives.
    void Predict(int playerTeam);
    // The master's outcome: the tile takes `side` (0, 1 or -1) whatever its animation; the same
    // side, or a number that is not a side, changes nothing.
    void MirrorSide(int side);

    // Whether this client decides tiles: out of a room, or as the room's master client.
    bool DecidesTiles() const;

    // The scene services' material name for a side's tiles; empty for a number that is not a side.
    static std::string MaterialFor(int side);

    void Start() override;

    static void Reflect(TypeBuilder<Ground>& t);

private:
    // The rule of TurnColor on this client alone; true when the tile took the side.
    bool Claim(int playerTeam);
    // Takes the side with the claim animation and its lock.
    void Take(int side);
    void ShowSide();
    bool firstFrameDone_ = false;
    bool claimedBeforeStart_ = false;
};

}  // namespace kelvane
