/*
 * Runs an enemy on a character rig whose owner plans, walks and slashes while the other copies
 * glide after its streamed position. Planning picks a character or a free tile, the fixed step
 * goes there and starts the slash, and animation messages switch the hitbox on and off. A hit is
 * subtracted on the owner alone, and the resulting HP goes out through RPCDamage, which plays the
 * flash, the freeze and the death on every client. EndSlash has to follow a slash, because the
 * owner neither walks nor attacks while `attacking` is set.
 */
#include "enemies/Goblin.h"

#include <algorithm>

#include "enemies/EnemyKills.h"
#include "match/Attack.h"
#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "monsters/SpawnBat.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Image.h"

namespace kelvane {

namespace {
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr float kDropRotation = -1;
// The hitbox's place for each view (front, back, left, right).
constexpr Vector3 kSlashOffsets[CharacterRig::kViewCount] = {{0, -0.5f, 0}, {0, 0.5f, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}};
}  // namespace

// CommonEnemy's RPCDamage is not virtual, so the call name is bound here to Goblin's own version.
void Goblin::Reflect(TypeBuilder<Goblin>& t) {
    t.Base<CommonEnemy>()
        .Field("movePosition", &Goblin::movePosition)
        .Field("attackDelay", &Goblin::attackDelay)
        .Field("attackWait", &Goblin::attackWait)
        .Field("moveVector", &Goblin::moveVector)
        .Field("attacking", &Goblin::attacking)
        .Field("stop", &Goblin::stop)
        .Field("attack", &Goblin::attack)
        .Field("character4D", &Goblin::character4D)
        .Message("PlayerCustomEvent", &Goblin::PlayerCustomEvent)
        .Message("EndSlash", &Goblin::EndSlash)
        .Call("RPCDamage", &Goblin::RPCDamage)
        .Call("Turn", &Goblin::Turn);
}

void GoblinAttack::Reflect(TypeBuilder<GoblinAttack>& t) {
    t.Field("power", &GoblinAttack::power).Field("goblin", &GoblinAttack::goblin);
}

void GoblinAttack::Awake() {
    if (!goblin) goblin = gameObject().GetComponentInParent<Goblin>();
}

Goblin* GoblinAttack::Owner() const {
    if (!goblin) return nullptr;
    return engine().FindComponent(goblin->id()) == goblin ? goblin : nullptr;
}

// ---- first frame and planning ------------------------------------------------------------------

void Goblin::Awake() {
    CommonEnemy::Awake();
    SubscribeGround();
}

void Goblin::Start() {
    character4D = GetComponent<CharacterRig>();
    if (Transform* a = FindChild("Attack")) attack = &a->gameObject();
    Idle();
    if (character4D) character4D->SetDirection({0, -1});
    if (const int cc = CompleteCount(); cc > 0) {
        // The pass bonus goes to the hitbox component, because SlashDamage reads its power there
        // and not from the enemy's own field.
        if (auto* ga = attack ? attack->GetComponent<GoblinAttack>() : nullptr) ga->power += 2 * cc;
        fullHp += 20 * float(cc);
    }
    auto* rt = engine().Find<NetworkRuntime>();
    // Doubling comes after the pass bonus and before hp is filled: a full HP of 10 with two passes
    // gives 10 + 40 = 50, then 100 in a room of two.
    if (rt && rt->client().PlayerCount() >= 2) fullHp *= 2;
    hp = fullHp;
    attacking = false;
    isAlive = true;
    stop = false;
    attackWait = 0;
    movePosition = transform().position();
    RefreshHPBar();
    GetNextBehavior();
    StartRoutine("IncreseHP", IncreseHP());
}

void Goblin::GetNextBehavior() {
    if (!IsMine()) return;
    Transform* p = GetClosestPlayer();
    // A found tile already becomes the aim inside this call, so it must run before the choice
    // below; with no living character that aim simply stands.
    Ground* g = ClosestFreeGroundFar();
    if (!p) return;
    // The limit is compared with a squared distance, so the default of 25 means 5 units.
    if (!g || (p->position() - transform().position()).sqrMagnitude() < maxDistanceWithPlayer) {
        targetPlayer = p;
        targetPosition = {};
    } else {
        targetPlayer = nullptr;
        targetPosition = g->transform().position();
    }
}

int Goblin::SlashDamage() const {
    auto* ga = attack ? attack->GetComponent<GoblinAttack>() : nullptr;
    return (ga ? ga->power : 0) + myGroundCount;
}

// ---- movement ----------------------------------------------------------------------------------

void Goblin::FixedUpdate() {
    if (!IsMine()) {
        // Until the first stream arrives the copy stays where it was created.
        if (!received_) return;
        const Vector3 at = transform().position();
        // A large gap is jumped at once; a smaller one closes by a fraction of what remains on
        // each step, so the copy slows as it nears the streamed point.
        if ((at - movePosition).sqrMagnitude() > kSnapSqrDistance) transform().SetPosition(movePosition);
        else transform().SetPosition(at + (movePosition - at) * (kGlide * engine().time().fixedDeltaTime));
        return;
    }
    if (!isAlive || stop) return;
    OwnerStep();
}

void Goblin::OwnerStep() {
    const float dt = engine().time().fixedDeltaTime;
    // Counts during the slash too, so the delay is measured from one slash's start to the next;
    // the freeze after a hit pauses it.
    attackWait += dt;
    if (attacking) return;
    const Vector3 me = transform().position();
    if (Transform* target = LiveTarget()) {
        const Vector2 d = (target->position() - me).xy();
        // attackDistance is also a squared limit.
        if (d.sqrMagnitude() < attackDistance) {
            Stop();
            if (attackWait > attackDelay) {
                attackWait = 0;
                attacking = true;
                // The turn runs here at once, so the rig already faces the target when the slash
                // starts and the hitbox is placed by that view.
                if (target->position().x > me.x) TurnRight();
                else TurnLeft();
                if (character4D) character4D->PlaySlash();
            }
            return;
        }
        Run();
        moveVector = d.normalized();
    } else {
        Run();
        moveVector = (targetPosition - me).xy().normalized();
    }
    if (moveVector.x > 0) TurnRight();
    else TurnLeft();
    // Sent after the sideways turn, so on a steep path the vertical facing is the one that
    // remains.
    if (moveVector.y > kVerticalFacing) TurnUp();
    else if (moveVector.y < -kVerticalFacing) TurnDown();
    // The step length is part of the velocity: a speed of 100 and a step of 0.02 s give 2 units
    // per second, so changing the physics rate changes the walking speed.
    if (rb) rb->SetVelocity(moveVector * dt * speed);
}

void Goblin::Run() {
    if (character4D) character4D->SetState(RigState::Run);
}

void Goblin::Idle() {
    if (!character4D) return;
    character4D->SetActing(false);
    character4D->SetState(RigState::Idle);
}

// Facing goes out on every step of a run, buffered, so a later joiner gets the latest.
void Goblin::TurnRight() {
    if (IsMine()) CallRpc("Turn", CallTarget::AllBuffered, {Vector2(1, 0)});
}
void Goblin::TurnLeft() {
    if (IsMine()) CallRpc("Turn", CallTarget::AllBuffered, {Vector2(-1, 0)});
}
void Goblin::TurnUp() {
    if (IsMine()) CallRpc("Turn", CallTarget::AllBuffered, {Vector2(0, 1)});
}
void Goblin::TurnDown() {
    if (IsMine()) CallRpc("Turn", CallTarget::AllBuffered, {Vector2(0, -1)});
}

void Goblin::Turn(Vector2 dir) {
    if (character4D) character4D->SetDirection(dir);
}

// ---- the slash ---------------------------------------------------------------------------------

void Goblin::PlayerCustomEvent(std::string eventName) {
    if (eventName != "Slash" || !attack) return;
    attack->SetActive(true);
    const int view = character4D ? character4D->activeViewIndex() : 0;
    // The offset follows the view shown at this moment; an index outside the table leaves the
    // hitbox at its last place.
    if (view >= 0 && view < CharacterRig::kViewCount) attack->transform().SetLocalPosition(kSlashOffsets[view]);
}

void Goblin::EndSlash() {
    attacking = false;
    if (attack) attack->SetActive(false);
}

// ---- hits --------------------------------------------------------------------------------------

void Goblin::OnTriggerEnter2D(Collider2D& other) {
    // Contacts are judged on the owner only, so one touch is not subtracted once per client.
    if (!IsMine() || !isAlive) return;
    GameObject& g = other.gameObject();
    if (g.CompareTag("AttackNetwork")) {
        if (kelvane::Attack* a = AttackOf(g); a && a->disappearAfterCrash) a->DestoryNetworkObj();
    } else if (g.CompareTag("Attack")) {
        if (kelvane::Attack* a = AttackOf(g)) Damage(*a);
    } else if (g.CompareTag("Ground")) {
        ClaimTile(g);
        // The claimed tile may have been the current aim, so a new one is planned.
        GetNextBehavior();
    } else if (g.CompareTag("BatAttack")) {
        BatHit(other, "RPCDamage");
    }
}

void Goblin::Damage(kelvane::Attack& a) {
    if (!IsMine()) return;
    Player* striker = a.OwnerPlayer();
    // The striker's tiles add to the hit: 30 HP against a power of 3 with 5 tiles leaves 22.
    hp -= float(a.power + (striker ? striker->groundAmount : 0));
    NoteHitter(a);
    // The kill must be booked before the call below, which runs RPCDamage here at once and clears
    // isAlive.
    if (hp <= 0 && isAlive && striker) engine().Get<EnemyKills>().byActor[striker->OwnerActor()] += 1;
    CallRpc("RPCDamage", CallTarget::All, {hp});
    // The goblin turns on whoever struck it, however far away, until the next planning replaces
    // the target.
    if (striker) targetPlayer = &striker->transform();
    if (a.disappearAfterCrash) a.DestoryNetworkObj();
}

void Goblin::RefreshHPBar() {
    if (!hpBar) return;
    // The lower bound of 1 keeps a zero full HP from dividing, and the cap holds the bar at full;
    // 5 of 20 HP fills a quarter.
    DOFillAmount(*hpBar, std::min(hp / std::max(fullHp, 1.0f), 1.0f), kBarSeconds);
}

void Goblin::RPCDamage(float newHP) {
    hp = newHP;
    SpawnPooled("EnemyHit", transform().position());
    RefreshHPBar();
    if (!isAlive) return;  // a dying goblin shows the value and nothing more
    Stop();
    if (character4D) character4D->SetSpeed(0);
    stop = true;
    Engine* e = &engine();
    for (SpriteRenderer* r : renderers) {
        if (!r || !r->gameObject().activeInHierarchy()) continue;
        r->SetMaterialColor(kRed);
        // The delayed call keeps the id and looks the renderer up again, since it may be destroyed
        // before the flash ends.
        const ObjectId rid = r->id();
        DelayedCall(kFlashSeconds, [e, rid] {
            if (auto* s = dynamic_cast<SpriteRenderer*>(e->FindComponent(rid))) s->SetMaterialColor(kWhite);
        }).SetTarget(rid);
    }
    const ObjectId self = id();
    // Has no check for isAlive, so a lethal hit's freeze is lifted too and the rig's speed returns
    // to 1 during the death.
    DelayedCall(kHitFreezeSeconds, [e, self] {
        auto* g = dynamic_cast<Goblin*>(e->FindComponent(self));
        if (!g) return;
        if (g->character4D) g->character4D->SetSpeed(1);
        g->stop = false;
    }).SetTarget(self);
    if (hp > 0) return;
    // Cleared on each client as the lethal value arrives, so later values stop at the check above
    // and the death starts once.
    isAlive = false;
    Stop();
    if (character4D) character4D->PlayDeath();
    DOScale(transform(), kDeathSwell, kDeathSwellSeconds).OnComplete([e, self] {
        if (auto* g = dynamic_cast<Goblin*>(e->FindComponent(self)); g && !g->gameObject().isDestroyed())
            g->FinishDeath();
    });
}

// Each client shows the effects for itself, while the drop, the win checks and the removal belong
// to the owner, so they happen once. The removal comes last because the steps before it still use
// this object.
void Goblin::FinishDeath() {
    const Vector3 at = transform().position();
    SpawnPooled("GoblinDisappear", at, {-90, 0, 0}, true);
    if (!CreateObject.empty()) {
        SpawnPooled("SummonEffect", at);
        if (auto* rt = engine().Find<NetworkRuntime>(); rt && IsMine())
            rt->Instantiate(CreateObject, at, {0, 0, kDropRotation}, true);
    }
    if (!IsMine()) return;
    if (MultiPlayManager* m = MultiPlayManager::instance())
        for (Player* p : m->players)
            if (p && engine().FindComponent(p->id()) == p) p->CallRpc("TeamWinCheck", CallTarget::All);
    NetDestroySelf();
}

// ---- streaming ---------------------------------------------------------------------------------

void Goblin::OnSerialize(NetworkStreamWriter& out) {
    out.Write(transform().position());
    out.Write(hp);
    // The sender's bar is refreshed with the stream as well, which picks up HP changes made
    // outside RPCDamage.
    RefreshHPBar();
}

void Goblin::OnDeserialize(NetworkStreamReader& in) {
    const Vector3 at = in.ReadVector3();
    const float h = in.ReadFloat();
    // Both values are read in the order they were written and checked before either is stored, so
    // a short stream changes nothing.
    if (!in.ok()) return;
    movePosition = at;
    hp = h;
    received_ = true;
    RefreshHPBar();
}

}  // namespace kelvane
