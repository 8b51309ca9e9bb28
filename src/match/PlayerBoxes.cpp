// Player: the world pickups. The master client's own character drops, every 15 s, a breakable box
// at a random stage point (one chance in two) and a chest on the stage centre (one in ten) unless
// a chest already stands there. Both are room objects, so they stay when their dropper leaves.
#include <string>

#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "services/ObjectPooler.h"

namespace kelvane {

namespace {
constexpr double kBoxCycleSeconds = 15;
constexpr float kBoxInset = 1;
constexpr Vector3 kAppearRotation{-90, 0, 0};

// Whether the collider belongs to a chest (its own object or one it is part of).
bool IsChest(const Collider2D& c) {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (t->gameObject().name().find("Chest") != std::string::npos) return true;
    return false;
}

void Appear(Vector3 at) {
    if (ObjectPooler* pool = ObjectPooler::instance()) pool->SpawnFromPoolRotation("AppearBox", at, kAppearRotation);
}
}  // namespace

// Runs for the life of the character; it spawns only while this client is the master and owns
// the character, checked on every cycle, so a master hand-over stops it.
Routine Player::MakeBox() {
    for (;;) {
        co_await WaitRealtime(kBoxCycleSeconds);
        if (!IsMasterClient() || !IsMine()) continue;
        Random& r = engine().random();
        if (r.Range(0, 2) == 0) CreateBox();
        if (r.Range(0, 10) == 0) CreateChest();
    }
}

void Player::CreateBox() {
    const Vector3 at = RandomStagePoint(transform().position(), kBoxInset);
    Appear(at);
    engine().Get<NetworkRuntime>().Instantiate("Box", at, {}, /*roomObject=*/true);
}

void Player::CreateChest() {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m || !m->centerPoint) return;
    const Vector3 center = m->centerPoint->position();
    for (Collider2D* c : Physics2D::OverlapPoint(center.xy()))
        if (c && IsChest(*c)) return;
    Appear(center);
    engine().Get<NetworkRuntime>().Instantiate("Chest", center, {}, /*roomObject=*/true);
}

}  // namespace kelvane
