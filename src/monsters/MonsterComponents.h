#pragma once

namespace kelvane {

// Registers the monster-rig kinds (CommonMonster and its bosses, SpawnBat, CaveCaterpillar), the
// wolf, their hitboxes, and the character's handlers for their hitboxes.
void RegisterMonsterComponents();

}  // namespace kelvane
