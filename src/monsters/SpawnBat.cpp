/*
 * Drives a summoned bat that hunts enemies and characters of other teams, and heads for its
 * summoner when none is in range. Start sets its team and bonuses, after which the base's owner
 * step walks and attacks with the targets chosen here. Hits come in through OnTriggerEnter2D, are
 * subtracted on the owner and spread as remaining hp by RPCDamage or DamageMinus. Either one can
 * begin the death, which ends when the owner sends CallObjectPooler and destroys the object.
 */
#include "monsters/SpawnBat.h"

#include <limits>

#include "enemies/CommonEnemy.h"
#include "enemies/EnemyAttack.h"
#include "enemies/Goblin.h"
#include "enemies/EnemyRangeAttack.h"
#include "match/Attack.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "monsters/CommonMonsterAttack.h"
#include "monsters/MonsterReflect.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Collider2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "profile/PlayerData.h"

namespace kelvane {

namespace {
constexpr Vector3 kPuffRotation{-90, 0, 0};
constexpr Vector3 kDropRotation{0, 0, -1};
constexpr Color kRedName{1, 0.25f, 0.25f, 1};
constexpr Color kBlueName{0.3f, 0.5f, 1, 1};

Attack* AttackOf(GameObject& g) {
    // The collider may sit on a child of the object that carries the Attack, so the parents are
    // searched next.
    Attack* a = g.GetComponent<Attack>();
    return a ? a : g.GetComponentInParent<Attack>();
}
}  // namespace

void SpawnBat::Reflect(TypeBuilder<SpawnBat>& t) {
    ReflectBodyFields(
        t, [](TypeBuilder<SpawnBat>& b) { b.Field("team", &SpawnBat::team); },
        [](TypeBuilder<SpawnBat>& b) { b.Field("ownPlayer", &SpawnBat::ownPlayer); });
    t.Field("nameText", &SpawnBat::nameText)
        .Call("SetTeam", &SpawnBat::SetTeam)
        .Call("RPCDamage", &SpawnBat::RPCDamage)
        .Call("DamageMinus", &SpawnBat::DamageMinus)
        .Call("CallObjectPooler", &SpawnBat::CallObjectPooler);
}

void BatAttack::Reflect(TypeBuilder<BatAttack>& t) { t.Field("spawnBat", &BatAttack::spawnBat); }

void BatAttack::Start() {
    if (Transform* parent = transform().parent()) spawnBat = parent->gameObject().GetComponentInParent<SpawnBat>();
}

SpawnBat* SpawnBat::OfHitbox(GameObject& hitbox) {
    // The link is empty until BatAttack::Start has run; the parent search below covers a hitbox
    // asked about before that.
    if (auto* a = hitbox.GetComponent<BatAttack>(); a && a->spawnBat) return a->spawnBat;
    return hitbox.GetComponentInParent<SpawnBat>();
}

int SpawnBat::walkState() const { return int(RigState::Run); }

void SpawnBat::Face(bool right) {
    DOScaleX(transform(), right ? -originalScale : originalScale, 0);
    if (hpCanvas) DOScaleX(*hpCanvas, right ? -kHpCanvasScale : kHpCanvasScale, 0);
}

Player* SpawnBat::Summoner() const {
    GameObject* g = ownPlayer ? engine().FindObject(ownPlayer) : nullptr;
    return g && !g->isDestroyed() ? g->GetComponent<Player>() : nullptr;
}

// ---- first frame and the team ------------------------------------------------------------------

void SpawnBat::Start() {
    if (IsMine()) {
        if (Player* summoner = Player::instance()) {
            // A call to all runs here at once, so team is already set when FirstFrame picks the
            // first target.
            CallRpc("SetTeam", CallTarget::All, {summoner->team});
            ownPlayer = summoner->gameObject().id();
            // Has to precede FirstFrame, which copies fullHp into hp. A level 3 summoner adds 6 to
            // each: the default 30 hit points and power 1 become 36 and 7.
            fullHp += 2.0f * float(summoner->level);
            power += 2 * summoner->level;
        }
    }
    if (MultiPlayManager* m = MultiPlayManager::instance(); m && m->summonCharater)
        transform().SetParent(m->summonCharater, true);
    // The other copies keep the team SetTeam gave them: the bat's side is its summoner's.
    FirstFrame(false);
}

void SpawnBat::SetTeam(int m_Team) {
    team = m_Team;
    if (nameText) nameText->color = team == 0 ? kRedName : kBlueName;
}

void SpawnBat::GroundCheck() {
    // The label follows the bat's own side, not the enemy side as in the base; a team other than 0
    // or 1 leaves the text unchanged.
    if (MultiPlayManager* m = MultiPlayManager::instance(); m && groundText) {
        if (team == 0) groundText->text = std::to_string(m->teamA);
        else if (team == 1) groundText->text = std::to_string(m->teamB);
    }
    if (IsMine()) GetNextBehavior();
}

// ---- targets -----------------------------------------------------------------------------------

GameObject* SpawnBat::FindClosestEnemy() {
    GameObject* best = nullptr;
    float bestSqr = std::numeric_limits<float>::infinity();
    auto consider = [&](GameObject& g) {
        const float d = SqrDistanceTo(g);
        if (d < bestSqr) {
            best = &g;
            bestSqr = d;
        }
    };
    // Leaves out the character of the bat's own owner by actor id, whatever team it shows.
    const uint32_t mine = identity() ? identity()->ownerActor() : 0;
    if (MultiPlayManager* m = MultiPlayManager::instance())
        for (Player* p : m->players)
            if (p && engine().FindComponent(p->id()) == p && p->OwnerActor() != mine && p->team != team)
                consider(p->gameObject());
    // Considered after the players, so a player at the same distance is kept.
    for (GameObject* g : engine().FindGameObjectsWithTag("Enemy"))
        if (!g->isDestroyed()) consider(*g);
    return best;
}

void SpawnBat::GetNextBehavior() {
    if (!IsMine()) return;
    GameObject* e = FindClosestEnemy();
    if (!e) return;
    if (SqrDistanceTo(*e) < maxDistanceWithPlayer) {
        targetPlayer = e->id();
        targetPosition = {0, 0, kDepth};
    } else if (Player* summoner = Summoner()) {
        // The position is copied at the decision, so the bat heads for where the summoner stood
        // then.
        const Vector3 at = summoner->transform().position();
        targetPosition = {at.x, at.y, kDepth};
    }
}

GameObject* SpawnBat::GetClosestGround() {
    GameObject* tile = MonsterBody::GetClosestGround();
    if (tile) {
        GameObject* e = FindClosestEnemy();
        targetPlayer = e ? e->id() : 0;
    }
    return tile;
}

void SpawnBat::AttackStart() {
    // Only the push happens here: unlike the base version, this one does not arm the hitbox, which
    // is left to the "Attack" animation event.
    if (!useAttackStart || !IsMine() || !rb) return;
    GameObject* target = TargetPlayer();
    if (!target) return;
    const Vector3 d = (target->transform().position() - transform().position()).normalized();
    rb->AddForce(Vector2(d.x, d.y) * kLungeForce);
}

// ---- contacts and hits -------------------------------------------------------------------------

void SpawnBat::OnTriggerEnter2D(Collider2D& other) {
    if (!isAlive) return;
    GameObject& g = other.gameObject();
    // Ignores the bat's own colliders, its hitbox included.
    if (g.GetComponentInParent<SpawnBat>() == this) return;
    const std::string& tag = g.tag();
    if (tag == "Attack") {
        Attack* attack = AttackOf(g);
        // Damage checks ownership itself, so this branch can run on every copy.
        if (attack && attack->team != team) Damage(*attack);
        return;
    }
    // Enemy hitboxes: the owner alone subtracts, so one touch costs the bat once.
    if (!IsMine()) return;
    if (tag == "EnemyAttack") {
        auto* hitbox = g.GetComponent<EnemyAttack>();
        if (CommonEnemy* enemy = hitbox ? hitbox->Owner() : nullptr) Minus(float(enemy->HitboxDamage()));
    } else if (tag == "GoblinAttack") {
        auto* hitbox = g.GetComponent<GoblinAttack>();
        if (Goblin* goblin = hitbox ? hitbox->Owner() : nullptr) Minus(float(goblin->SlashDamage()));
    } else if (tag == "CommonMonsterAttack") {
        // Power plus the enemy side's tile count: power 2 with 5 tiles costs 7.
        if (MonsterBody* m = CommonMonsterAttack::MonsterOf(g)) Minus(float(m->power + TeamEnemy()));
    } else if (tag == "EnemyRangeAttack") {
        auto* shot = g.GetComponentInParent<EnemyRangeAttack>();
        if (!shot) return;
        // A shot's power counts twice: power 2 with 5 tiles costs 5 + 4 = 9.
        Minus(float(TeamEnemy() + 2 * shot->power));
        if (shot->destroyAfterCrash) shot->DestoryNetworkObj();
    } else if (tag == "EnemyExplosion") {
        Minus(float(kExplosionDamage));
    }
}

void SpawnBat::Minus(float deal) {
    hp -= deal;
    // Sends what is left, not the loss, so every copy is set to the owner's figure.
    CallRpc("DamageMinus", CallTarget::All, {hp});
}

void SpawnBat::Damage(Attack& attack) {
    if (!IsMine()) return;
    Player* striker = attack.OwnerPlayer();
    // The striker's groundAmount adds to the blow: power 3 with 4 deals 7. An attack without an
    // owning player deals its power alone.
    hp -= float(attack.power + (striker ? striker->groundAmount : 0));
    CallRpc("RPCDamage", CallTarget::All, {hp});
    // The bat turns on whoever struck it until a later target choice replaces this one.
    if (striker) targetPlayer = striker->gameObject().id();
    // Comes last, once the power and the owner have been read from the attack.
    if (attack.disappearAfterCrash) attack.DestoryNetworkObj();
}

void SpawnBat::RPCDamage(float newHP) {
    if (MirroredWhileDead(newHP)) return;
    HitReaction(newHP, true, true);
    if (hp > 0) return;
    isAlive = false;
    EndAttackEvent();  // a death cuts the attack clip before its end event
    Halt();
    SetRigState(int(RigState::Death));
    After(kDeathDelaySeconds, [this] {
        // Both death paths test this flag, so the swell and the owner's ending start only once.
        if (dying_) return;
        dying_ = true;
        Swell(originalScale * kDeathSwell, kDeathSwellSeconds, [this] {
            // Every copy shows the puff after its own swell, while the drop and the removal belong
            // to the owner.
            Pool("GoblinDisappear", transform().position(), kPuffRotation);
            if (IsMine()) OwnerDeathEnd();
        });
    });
}

void SpawnBat::DamageMinus(float newHp) {
    if (!isAlive) {
        hp = newHp;
        RefreshHPBar();
        return;
    }
    // Without the effect and the hit stop, a touch by an enemy flashes the bat but does not
    // interrupt its movement or attack.
    HitReaction(newHp, false, false);
    if (hp > 0) return;
    isAlive = false;
    EndAttackEvent();  // a death cuts the attack clip before its end event
    // Shown at once on every copy, whereas RPCDamage shows it after the swell.
    Pool("GoblinDisappear", transform().position(), kPuffRotation);
    // The other copies start no timer and no swell of their own on this path.
    if (!IsMine()) return;
    Halt();
    SetRigState(int(RigState::Death));
    After(kDeathDelaySeconds, [this] {
        if (dying_) return;
        dying_ = true;
        Swell(originalScale * kDeathSwell, kDeathSwellSeconds, [this] { OwnerDeathEnd(); });
    });
}

void SpawnBat::OwnerDeathEnd() {
    const Vector3 at = transform().position();
    if (PlayerData* p = Profile()) p->killEnemyCount += 1;
    // A drop needs both a template name and a draw of 0.
    if (!createOject.empty() && engine().random().Range(0, 2) == 0)
        if (auto* rt = engine().Find<NetworkRuntime>()) rt->Instantiate(createOject, at, kDropRotation, true);
    // Effect and removal share one call: each copy plays the effect at the position read above,
    // and the owner then destroys the object.
    CallRpc("CallObjectPooler", CallTarget::All, {std::string("SummonEffect"), at, true});
}

void SpawnBat::CallObjectPooler(std::string str, Vector3 position, bool isDestroy) {
    Pool(str.c_str(), position);
    if (isDestroy && IsMine())
        if (auto* rt = engine().Find<NetworkRuntime>()) rt->Destroy(&gameObject());
}

}  // namespace kelvane
