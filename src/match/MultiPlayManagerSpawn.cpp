// MultiPlayManager: this client's character, the veil, the boss placement and the enemy waves.
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Physics2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Image.h"
#include "profile/PlayerData.h"
#include "services/ObjectPooler.h"

namespace kelvane {

void MultiPlayManager::SpawnEffect(const char* tag, Vector3 position) {
    if (ObjectPooler* pool = ObjectPooler::instance()) pool->SpawnFromPool(tag, position);
}

// The roomObject flag decides who owns the new object: bosses and enemies pass true, while the
// player's character passes false and belongs to this client.
void MultiPlayManager::InstantiateAt(const std::string& templateName, Vector3 position, bool roomObject) {
    engine().Get<NetworkRuntime>().Instantiate(templateName, position, {}, roomObject);
}

// Casts four rays from origin against the "Border" layer and draws x between the left and right
// hits and y between the lower and upper ones. With hits at x -8 and 8, x falls between -8 and 8.
// The limits are the walls as seen from origin, so callers pass a position within the border.
Vector3 MultiPlayManager::RandomStagePoint(Vector3 origin) {
    const int mask = LayerMask::GetMask(engine(), {"Border"});
    const Vector2 o = origin.xy();
    const Vector2 down = Physics2D::Raycast(o, Vector2::down(), kRayLength, mask).point;
    const Vector2 up = Physics2D::Raycast(o, Vector2::up(), kRayLength, mask).point;
    const Vector2 left = Physics2D::Raycast(o, Vector2::left(), kRayLength, mask).point;
    const Vector2 right = Physics2D::Raycast(o, Vector2::right(), kRayLength, mask).point;
    Random& r = engine().random();
    const float x = r.Range(left.x, right.x);
    const float y = r.Range(down.y, up.y);
    return {x, y, 0};
}

void MultiPlayManager::SpawnPlayer() {
    if (spawnPoints.empty() || !data) return;
    // The integer Range excludes its upper bound, so three spawn points give index 0, 1 or 2.
    const Vector3 at = spawnPoints[size_t(engine().random().Range(0, int(spawnPoints.size())))];
    SpawnEffect("AppearBox", at);
    const int index = data->characterIndex;
    // The index comes from the profile, so it is checked against the template list before use; an
    // empty template name also ends the spawn without a character.
    if (index < 0 || size_t(index) >= playerPrefab.size() || playerPrefab[size_t(index)].empty()) return;
    InstantiateAt(playerPrefab[size_t(index)], at, false);
}

Routine MultiPlayManager::AppearBoss() {
    while (!IsSpawnEnded()) co_await WaitRealtime(kSpawnPollSeconds);
    if (blur) {
        Image* veil = blur;
        DOFade([veil] { return veil->color; }, [veil](Color c) { veil->color = c; }, 0, kVeilFadeSeconds, veil->id());
    }
    if (!appearBoss) co_return;
    co_await WaitRealtime(kBossDelaySeconds);
    // The master role is read after the delay, so whoever holds it at that moment places the boss.
    if (IsMasterClient()) SpawnBoss();
}

// Bosses are room objects, like the waves: one owned by the master's own connection would vanish
// with that master and leave the stage unwinnable.
void MultiPlayManager::SpawnBoss() {
    if (!IsMasterClient() || bossPrefabs.empty()) return;
    if (spawnOneBoss) {
        const Vector3 at = RandomStagePoint(transform().position());
        SpawnEffect("SummonEffect", at);
        const std::string& boss = bossPrefabs[size_t(engine().random().Range(0, int(bossPrefabs.size())))];
        InstantiateAt(boss, at, true);
        return;
    }
    // The loop walks a copy, so a change to bossPrefabs during an instantiate cannot invalidate
    // the iteration.
    const std::vector<std::string> bosses = bossPrefabs;
    for (const std::string& boss : bosses) {
        const Vector3 at = RandomStagePoint(transform().position());
        SpawnEffect("SummonEffect", at);
        InstantiateAt(boss, at, true);
    }
}

void MultiPlayManager::EnemyWaveStep(Player& master) {
    enemySpawnTimer -= engine().time().fixedDeltaTime;
    if (enemySpawnTimer >= 0) return;
    // The timer restarts before the draw below, so a skipped wave still uses up a full interval.
    enemySpawnTimer = fixedEnemySpawnTimer;

    Random& r = engine().random();
    // Without either profile the count stays 0 and the stage is treated as a first pass.
    const PlayerData* profile = data ? data : master.data;
    const int completeCount = profile ? profile->completeCount : 0;
    // A first pass through the stages sees about half of the waves of a boss stage.
    if (appearBoss && completeCount <= 0 && r.Range(0, 2) != 0) return;

    const Vector3 at = RandomStagePoint(master.transform().position());
    if (!enemyPrefabs.empty()) {
        SpawnEffect("SummonEffect", at);
        InstantiateAt(enemyPrefabs[size_t(r.Range(0, int(enemyPrefabs.size())))], at, true);
    }
    // One draw in four (0 out of 0 to 3) adds this spawn at the same point as the enemy,
    // independently of whether enemyPrefabs held anything.
    if (!cock.empty() && r.Range(0, 4) == 0) {
        SpawnEffect("SummonEffect", at);
        InstantiateAt(cock, at, true);
    }
}

}  // namespace kelvane
