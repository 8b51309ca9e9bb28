#pragma once
// One territory tile: a sprite with a trigger collider tagged "Ground", owned by a side.
//
// Sides: 0 red team, 1 blue team, -1 the enemies, 9 nobody (a tile's value until its first
// claim). A claim plays a 0.25 s squash animation during which the tile accepts no claim at all;
// every other request (a claim, a request for the side that already owns it, or for a number that
// is not a side) ends with the match manager recounting the tiles and raising its ground event.
// Claims run locally on the client that makes them: characters replicate theirs by tile index,
// enemies claim on every client where their copy touches the tile.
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
    // while a claim animation runs. See the class comment.
    void TurnColor(int playerTeam);

    // The scene services' material name for a side's tiles; empty for a number that is not a side.
    static std::string MaterialFor(int side);

    void Start() override;

    // Requests for another side that the claim animation turned away on this client: where they
    // happen, clients may disagree about the tile's side.
    int lostClaims() const { return lostClaims_; }

    static void Reflect(TypeBuilder<Ground>& t);

private:
    void ShowSide();
    int lostClaims_ = 0;
    bool firstFrameDone_ = false;
    bool claimedBeforeStart_ = false;
};

}  // namespace kelvane
