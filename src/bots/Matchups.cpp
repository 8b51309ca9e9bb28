#include "bots/Matchups.h"

namespace kelvane {

namespace {
using Kind = Player::CharacterType;

struct Matchup {
    Kind me, foe;
    Tactics tactics;
};

// Tiles decide many of these: every tile a side holds adds to each of its hits, so a kind that
// cannot outpace an opponent blow for blow (a Cleric's heal to full, a chaser it cannot outrun)
// claims first and fights once the opponent comes to it. Breaking off later or sooner, dropping
// fewer traps or none, and standing nearer or further all come from the same measurements.
constexpr Matchup kMatchups[] = {
    // Against the Cleric, whose heal to full outlasts hits that tiles do not raise.
    {Kind::Knight, Kind::Cleric, {.claimUntil = 2.5f, .retreatBelow = 0.9f, .recoverAbove = 1.0f}},
    {Kind::Mage, Kind::Cleric, {.claimUntil = 2.5f, .retreatBelow = 0.8f, .keepOff = 2.0f}},
    {Kind::Archer, Kind::Cleric, {.claimUntil = 2.5f, .retreatBelow = 0.8f}},
    {Kind::Summoner, Kind::Cleric, {.claimUntil = 2.5f, .retreatBelow = 0.9f, .recoverAbove = 0.8f}},
    {Kind::Berserker, Kind::Cleric, {.claimUntil = 2.5f, .retreatBelow = 0.3f}},
    {Kind::Monk, Kind::Cleric, {.claimUntil = 4.0f}},
    {Kind::Cleric, Kind::Cleric, {.spendAbove = 0.3f}},
    // The Cleric against the melee kinds: tiles before the fight; against the faster Knight no
    // long break-off, which leaves it the field; its shield's bar kept for the heal against the
    // Berserker and the Monk.
    {Kind::Cleric, Kind::Knight, {.claimUntil = 2.5f, .recoverAbove = 0.6f}},
    {Kind::Cleric, Kind::Summoner, {.claimUntil = 3.0f, .retreatBelow = 0.3f}},
    {Kind::Cleric, Kind::Berserker, {.claimUntil = 2.5f, .dashChance = 0}},
    {Kind::Cleric, Kind::Monk, {.dashChance = 0}},
    // The BombMan's traps and throws.
    {Kind::BombMan, Kind::Knight, {.dashChance = 0.1f}},
    {Kind::BombMan, Kind::Monk, {.dashChance = 0.1f}},
    // The trap shows only for a moment as it is laid, then lies unseen for ten seconds: the
    // Knight, whose chase takes it over them, walks around the spots where it saw one laid.
    {Kind::Knight, Kind::BombMan, {.claimUntil = 3.0f, .retreatBelow = 0.3f, .trapClear = 1.6f}},
    {Kind::Mage, Kind::BombMan, {.retreatBelow = 0.9f, .recoverAbove = 1.0f}},
    // The Mage outranges its throw, so a BombMan that breaks off is shot down as it goes, and one
    // that stands is too: hurt, it runs and throws by turns (it comes back below where it breaks
    // off), as it does against the Weather.
    {Kind::BombMan, Kind::Mage, {.recoverAbove = 0.3f}},
    {Kind::Archer, Kind::BombMan, {.keepOff = 2.0f}},
    {Kind::BombMan, Kind::Poet, {.claimUntil = 3.0f}},
    // The Weather's thunder lands where its marker shows: the short-ranged kinds, which stand
    // within its reach to throw and sing, step out of it.
    {Kind::BombMan, Kind::Weather, {.recoverAbove = 0.5f, .thunderClear = 2.5f}},
    {Kind::Weather, Kind::BombMan, {.claimUntil = 3.5f}},
    {Kind::Poet, Kind::Weather, {.retreatBelow = 0.3f, .thunderClear = 2.0f}},
    {Kind::Weather, Kind::Poet, {.keepOff = 2.0f}},
    // The Poet's notes, and the kinds that walk into them.
    {Kind::Knight, Kind::Poet, {.claimUntil = 2.5f, .retreatBelow = 0.3f}},
    {Kind::Summoner, Kind::Poet, {.claimUntil = 2.0f, .retreatBelow = 0.3f}},
    {Kind::Poet, Kind::Archer, {.claimUntil = 3.5f}},
    // Melee against melee, and the Monk's chase.
    {Kind::Summoner, Kind::Knight, {.claimUntil = 3.0f}},
    {Kind::Knight, Kind::Summoner, {.retreatBelow = 0.8f}},
    {Kind::Knight, Kind::Berserker, {.claimUntil = 3.0f, .retreatBelow = 0.8f}},
    {Kind::Weather, Kind::Monk, {.claimUntil = 2.5f, .retreatBelow = 0.8f}},
    {Kind::Mage, Kind::Monk, {.claimUntil = 3.0f}},
    // Ranged duels, which both sides' moving and regeneration would otherwise draw out to the
    // time limit: they stay in them longer and claim while apart.
    {Kind::Mage, Kind::Archer, {.claimUntil = 3.0f, .retreatBelow = 0.3f}},
    {Kind::Archer, Kind::Mage, {.claimUntil = 3.0f, .retreatBelow = 0.3f}},
    {Kind::Mage, Kind::Weather, {.claimUntil = 3.0f, .retreatBelow = 0.3f}},
    {Kind::Weather, Kind::Mage, {.claimUntil = 3.0f, .retreatBelow = 0.3f}},
    {Kind::Archer, Kind::Weather, {.claimUntil = 3.0f}},
    {Kind::Mage, Kind::Poet, {.retreatBelow = 0.3f}},
    {Kind::Poet, Kind::Mage, {.claimUntil = 3.3f, .retreatBelow = 0.3f}},
    {Kind::Weather, Kind::Weather, {.retreatBelow = 0.3f}},
};
}  // namespace

const Tactics& TacticsAgainst(Kind me, Kind foe) {
    static const Tactics usual{};
    for (const Matchup& m : kMatchups)
        if (m.me == me && m.foe == foe) return m.tactics;
    return usual;
}

}  // namespace kelvane
