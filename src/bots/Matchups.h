#pragma once
// What a computer player does differently against one kind of opponent: the knowledge of a
// matchup that a player gains from playing it. Each entry was chosen by playing the pairing in
// the simulator (data/README.md, "Balance"); anything an entry leaves out is the bot's usual play.
#include "match/Player.h"

namespace kelvane {

struct Tactics {
    // Claims free tiles in view first while the opponent is farther off than this, and fights
    // only once it comes nearer; negative: it claims first only while the enemy side holds more.
    float claimUntil = -1;
    float retreatBelow = -1;  // breaks off below this share of its health; negative: its usual
    // And comes back at this share; negative: its usual. Below the break-off share it comes back at
    // once: between the two it steps back every other decision (claiming on its way, dashing when
    // the opponent is near) and fights in between, breaking off for good only under this share.
    float recoverAbove = -1;
    float dashChance = -1;    // chance per decision of its dash in a fight; negative: its usual
    float keepOff = -1;       // a ranged kind backs away from the opponent nearer than this; negative: its usual
    float thunderClear = 0;   // steps out of the opponent's thunder markers within this; 0: stays
    float spendAbove = -1;    // the Cleric spends its bar on blows down to this share of its health
    float trapClear = 0;      // keeps this far from where it saw the opponent's traps laid; 0: walks on
};

// The tactics of a `me` character against a `foe` character (its usual play when none are set).
const Tactics& TacticsAgainst(Player::CharacterType me, Player::CharacterType foe);

}  // namespace kelvane
