/*
 * Carries a monster from its first frame through hits to its death, and holds the steps that
 * bosses combine in their own overrides. Damage runs on the owner, which subtracts, broadcasts the
 * new hp and only then deals with the attack object. RPCDamage runs on every copy and schedules
 * Death at zero, where dying_ keeps the steps to one run. Bosses go through BossStart,
 * BossHitReaction, BossHitEnd and BossDeath instead, and can put their own stage change between
 * the reaction and the end.
 */
#include "monsters/CommonMonster.h"

#include "match/Attack.h"
#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "monsters/MonsterReflect.h"
#include "monsters/SpawnBat.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Collider2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "profile/PlayerData.h"

namespace kelvane {

namespace {
constexpr const char* kCaterpillarTemplate = "CaveCaterpillar";
constexpr Vector3 kPuffRotation{-90, 0, 0};
constexpr Vector3 kDropRotation{0, 0, -1};
constexpr Vector3 kBossDropRotation{0, 0, -42};

Attack* AttackOf(GameObject& g) {
    Attack* a = g.GetComponent<Attack>();
    return a ? a : g.GetComponentInParent<Attack>();
}
}  // namespace

void CommonMonster::Reflect(TypeBuilder<CommonMonster>& t) { ReflectMonster(t); }

// ---- first frame and targets -------------------------------------------------------------------

void CommonMonster::Start() {
    const int cc = CompleteCount();
    if (cc > 0) {
        power += cc;
        fullHp += float(cc) * 5;
    }
    FirstFrame(true);
}

GameObject* CommonMonster::FindClosestEnemy() { return ClosestCharacterOrCreature(); }

void CommonMonster::GetNextBehavior() { ChaseOrPaint(); }

// ---- contacts and hits -------------------------------------------------------------------------

void CommonMonster::OnTriggerEnter2D(Collider2D& other) {
    if (!isAlive) return;
    GameObject& g = other.gameObject();
    if (g.CompareTag("Attack")) {
        if (Attack* attack = AttackOf(g)) Damage(*attack);
    } else if (g.CompareTag("Ground")) {
        // Reaching a tile drops the old destination, paints the tile for the enemy side and picks
        // the next one, so the walk goes on from tile to tile.
        targetPosition = {};
        if (Ground* tile = g.GetComponent<Ground>()) tile->TurnColor(kEnemyTeam);
        GetClosestGround();
        SetRigState(walkState());
    } else if (g.CompareTag("BatAttack")) {
        // Decided by the owner alone: every copy that saw the touch subtracting and sending would
        // count one bite several times whenever the copies' hit points differ for a moment.
        if (!IsMine()) return;
        SpawnBat* bat = SpawnBat::OfHitbox(g);
        if (!bat) return;
        hp -= float(bat->power + TeamEnemy());
        if (NetworkIdentity* id = bat->identity()) killerActor_ = id->ownerActor();
        CallRpc("RPCDamage", CallTarget::All, {hp});
    }
}

// An attack of power 10 from a character with a groundAmount of 4 takes 14. Without a striker only
// the base power counts, and killerActor_ keeps its earlier value.
void CommonMonster::SubtractHit(Attack& attack) {
    Player* striker = attack.OwnerPlayer();
    hp -= float(attack.power + (striker ? striker->groundAmount : 0));
    if (striker) killerActor_ = striker->OwnerActor();
}

// Must come last in a hit: it may remove the attack object, which SubtractHit still has to read.
void CommonMonster::AfterHit(Attack& attack) {
    if (Player* striker = attack.OwnerPlayer()) targetPlayer = striker->gameObject().id();
    if (attack.disappearAfterCrash) attack.DestoryNetworkObj();
}

void CommonMonster::Damage(Attack& attack) {
    if (!IsMine()) return;
    SubtractHit(attack);
    CallRpc("RPCDamage", CallTarget::All, {hp});
    AfterHit(attack);
    // The ownership check above means one hit breeds one caterpillar for the room, not one per
    // client.
    if (gameObject().name().find("Slug") != std::string::npos) SpawnCaterpillar();
}

void CommonMonster::SpawnCaterpillar() {
    const Vector3 at = StagePoint();
    Pool("AppearBox", at, {-90, 0, 0});
    if (auto* rt = engine().Find<NetworkRuntime>()) rt->Instantiate(kCaterpillarTemplate, at, {}, true);
}

// The absolute value lets a copy whose hp had drifted fall back in line. Hits that arrive after
// death stop at the first line, so they do not schedule another Death.
void CommonMonster::RPCDamage(float newHP) {
    if (MirroredWhileDead(newHP)) return;
    HitReaction(newHP, true, true);
    if (hp > 0) return;
    Fall();
    After(kDeathDelaySeconds, [this] { Death(); });
}

void CommonMonster::Death() {
    if (dying_) return;
    dying_ = true;
    if (MultiPlayManager* m = MultiPlayManager::instance()) m->WinCheck();
    // Every copy plays the swell and the puff; past the ownership check, the kill count, the drop
    // and the removal happen once for the room.
    Swell(originalScale * kDeathSwell, kDeathSwellSeconds, [this] {
        const Vector3 at = transform().position();
        Pool("GoblinDisappear", at, kPuffRotation);
        if (!IsMine()) return;
        if (PlayerData* p = Profile()) p->killEnemyCount += 1;
        // The draw is 0 or 1, and 0 leaves the drop. An empty createOject ends the test before a
        // number is drawn.
        if (!createOject.empty() && engine().random().Range(0, 2) == 0)
            if (auto* rt = engine().Find<NetworkRuntime>()) rt->Instantiate(createOject, at, kDropRotation, true);
        // Removal goes through this call so that each copy shows the effect at the position
        // captured above; the owner's copy then destroys the monster.
        CallRpc("CallObjectPooler", CallTarget::All, {std::string("SummonEffect"), at, true});
    });
}

void CommonMonster::CallObjectPooler(std::string str, Vector3 position, bool isDestroy) {
    Pool(str.c_str(), position);
    if (isDestroy && IsMine())
        if (auto* rt = engine().Find<NetworkRuntime>()) rt->Destroy(&gameObject());
}

// ---- the bosses' shared steps ------------------------------------------------------------------

void CommonMonster::BossStart(float hpPerCompletion) {
    const int cc = CompleteCount();
    if (cc > 0) {
        power += 2 * cc;
        fullHp += hpPerCompletion * float(cc);
    }
    if (MultiPlayManager* m = MultiPlayManager::instance(); m && m->GetPlayerCount() > 1) fullHp *= 2;
    FirstFrame(true);
}

// Without a first child nothing happens, onRage included, because the rage hangs on the end of
// that child's tween.
void CommonMonster::RageSwell(std::function<void()> onRage, std::string material) {
    Transform* child = transform().GetChild(0);
    if (!child) return;
    // The engine pointer and the id are captured so that the callback can check that the monster
    // still exists before it touches any member.
    Engine* e = &engine();
    const ObjectId self = id();
    DOScale(*child, Vector3::one() * kRageSwell, kRageSwellSeconds)
        .OnComplete([this, e, self, onRage = std::move(onRage), material = std::move(material)] {
            if (!e->FindComponent(self)) return;
            onRage();
            if (Transform* c = transform().GetChild(0)) c->SetLocalScale(Vector3::one());
            // An empty name skips only the material change; onRage and the scale reset have
            // already run.
            if (material.empty()) return;
            for (SpriteRenderer* r : renderers)
                if (r && r->gameObject().activeInHierarchy()) r->SetMaterial(material);
        });
}

void CommonMonster::HowlCheck(bool& callFriend) {
    // The limit is strict: with a fullHp of 100, 50 does not howl and 49 does. The caller's flag
    // is set for good, so healing and dropping again brings no second howl.
    if (hp >= 0.5f * fullHp || callFriend) return;
    callFriend = true;
    Halt();
    stop = true;
    After(kHowlPauseSeconds, [this] { stop = false; });
    if (monster) monster->SetTrigger("Howl");
}

// A false result tells the caller to leave RPCDamage at once, so a dead boss neither rages nor
// schedules its death again.
bool CommonMonster::BossHitReaction(float newHP) {
    if (MirroredWhileDead(newHP)) return false;
    HitReaction(newHP, true, false);
    return true;
}

void CommonMonster::BossHitEnd(bool swellFromCurrentScale) {
    HitStop();
    if (hp > 0) return;
    Fall();
    After(kBossDeathDelaySeconds, [this, swellFromCurrentScale] {
        // The scale is read when the delay ends, not when the hit lands, so growth in between
        // counts.
        BossDeath(swellFromCurrentScale ? transform().localScale().x : originalScale);
    });
}

void CommonMonster::BossDeath(float swellBase) {
    if (dying_) return;
    dying_ = true;
    Swell(kBossSwell * swellBase, kBossSwellSeconds, [this] {
        if (MultiPlayManager* m = MultiPlayManager::instance()) {
            // Loops over a copy, so a change to the manager's list during the calls cannot
            // invalidate the iteration.
            const std::vector<Player*> players = m->players;
            for (Player* p : players)
                if (p && engine().FindComponent(p->id()) == p) p->CallRpc("TeamWinCheck", CallTarget::All);
        }
        const Vector3 at = transform().position();
        Pool("GoblinDisappear", at, kPuffRotation);
        if (!IsMine()) return;
        auto* rt = engine().Find<NetworkRuntime>();
        if (!rt) return;
        // Unlike the plain monster's drop there is no draw: a boss with a createOject set leaves
        // it each time.
        if (!createOject.empty()) {
            Pool("SummonEffect", at);
            rt->Instantiate(createOject, at, kBossDropRotation, true);
        }
        rt->Destroy(&gameObject());
    });
}

}  // namespace kelvane
