#include "bots/BotController.h"

#include <algorithm>

#include "match/Attack.h"
#include "match/Ground.h"
#include "match/Player.h"
#include "match/PlayerJoystick.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "match/Thunder.h"
#include "monsters/Meteo.h"
#include "monsters/Trap.h"
#include "platform/input/Input.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiSystem.h"

namespace kelvane {

void RegisterBotComponents() { Register<BotController>("BotController"); }

namespace {
constexpr float kCloseEnough = 1.0f;  // a melee bot stands still this near its target
constexpr float kTooClose = 2.5f;     // a ranged bot backs away from a target nearer than this
constexpr float kKiteMelee = 3.5f;    // and from a melee kind nearer than this
constexpr float kThreatNear = 3.5f;   // a retreating bot dashes away from a threat this near
constexpr double kWanderSeconds = 2.0;
constexpr int kCaughtDecisions = 6;         // the threat on its heels this many decisions in a row: flight failed
constexpr float kFallWhileFleeing = 0.12f;  // or its health fell this much of full since it broke off
constexpr float kPressClose = 3.0f;         // the close-range skills are used within this
constexpr float kHealMateRange = 4.5f;      // the Cleric's heal streams reach members this near
// Against opponent characters the Cleric heals itself this low: the heal is to full, so the later
// it comes the more it gives back, and one spent early leaves a long stalemate against blows that
// never outpace it.
constexpr float kHealAlone = 0.3f;
constexpr float kHealInFight = 0.42f;
// The Cleric spends its bar on blows down to this share of its health, and keeps it for the heal
// below: kept from higher up, the bar went into a heal to full so often that fights against
// opponents ran on to the time limit.
constexpr float kClericSpendsAbove = 0.5f;
constexpr float kClaimNear = 3.0f;          // a free tile this near is claimed before a hunt
// Dashes in a fight only when an attack stays affordable after it.
constexpr float kDashReserve = Player::kDashCost + Player::kAttackCost;

using Kind = Player::CharacterType;

// A BombMan's bombs fly along the four facings: a melee kind that comes at one along an axis
// walks into the throw, so from within throwing distance it comes in on the diagonal.
Vector2 ApproachLine(Vector2 d, Vector2 towards, const Player* foe) {
    if (!foe || foe->type != Player::CharacterType::BombMan) return towards;
    const float ax = std::abs(d.x), ay = std::abs(d.y);
    if (std::max(ax, ay) > 4.6f || std::min(ax, ay) > 1.2f || d.magnitude() < 1.6f) return towards;
    // Step across the axis it lies on, keeping the approach.
    const Vector2 across = ax >= ay ? Vector2{0, d.y >= 0 ? -1.0f : 1.0f} : Vector2{d.x >= 0 ? -1.0f : 1.0f, 0};
    return (towards + across * 1.2f).normalized();
}

// The Cleric's blow lands a step ahead of it along its facing, in a small circle: against a kind
// that fights up close it stands that step off the target along one axis and strikes only once
// the target lies inside the blow (swung from anywhere within a melee kind's reach, most of its
// blows struck the air beside an opponent that came at it diagonally or stood on top of it).
constexpr float kBlowAhead = 0.8f;    // the step it keeps from the target along the axis
constexpr float kBlowRoom = 1.0f;     // how far off that spot the target may stand and be struck
constexpr float kLinesUpWithin = 2.5f;  // nearer than this it lines up; further off it closes in

void LineUpBlow(Vector2 d, Vector2 towards, bool& inReach, Vector2& move) {
    const Vector2 axis = std::abs(d.x) >= std::abs(d.y) ? Vector2{d.x > 0 ? 1.0f : -1.0f, 0}
                                                        : Vector2{0, d.y > 0 ? 1.0f : -1.0f};
    const Vector2 spot = d - axis * kBlowAhead;
    inReach = spot.magnitude() < kBlowRoom;
    move = d.magnitude() > kLinesUpWithin ? towards : spot.magnitude() > 0.2f ? spot.normalized() : Vector2{};
}

// Ranged kinds whose skill strikes only near the caster.
bool ClosesForSkill(Kind k) { return k == Kind::Poet || k == Kind::Weather; }

// The Monk's aura ring, drawn around it while its blows cost nothing.
bool AuraShowing(const Player& p) {
    if (p.type != Player::CharacterType::Monk) return false;
    const Transform* aura = p.transform().Find("NoDeal");
    return aura && aura->gameObject().activeSelf();
}

// How near a ranged kind lets a melee opponent come before it backs off. The Weather stands its
// ground: its gust pulls the opponent in under its thunder, which a retreat would only spread
// out. The Poet keeps furthest away: its notes fly slowest, so they need the room to land.
float KiteMelee(Kind k) {
    switch (k) {
        case Kind::Weather: return 0.0f;
        case Kind::Poet: return 5.0f;
        default: return kKiteMelee;
    }
}

// The kind whose dash takes it out of reach of the Monk's free blows and hops: the Summoner's
// teleport (the others' hops and shield only put them off for a moment).
bool GivesWayToAura(Kind k) { return k == Kind::Summoner; }

bool IsRanged(Kind k) {
    return k == Kind::Mage || k == Kind::Archer || k == Kind::Poet || k == Kind::Weather || k == Kind::BombMan;
}

// The side of the character whose client made a network object; -1 when none in the match did.
int SideOf(const NetworkBehaviour& object, Player& me) {
    const NetworkIdentity* id = object.identity();
    if (!id) return -1;
    for (Player* p : me.Players())
        if (p->OwnerActor() == id->ownerActor()) return p->team;
    return -1;
}

// Kinds whose shot picks its target among the opponents on the side the character faces.
bool AimsBySide(Kind k) { return k == Kind::Mage || k == Kind::Archer || k == Kind::Poet; }

// The shot leaves a moment after the button: until it has, a move that would turn the character's
// back on the target is made up or down instead (a view that skips no side), so it still aims at it.
Vector2 KeepTargetInFront(Vector2 move, Vector2 toTarget) {
    if (move == Vector2{} || std::abs(move.y) > 0.75f || move.x * toTarget.x >= 0) return move;
    const float up = std::abs(move.y) > 0.05f ? move.y : -toTarget.y;
    return {0, up >= 0 ? 1.0f : -1.0f};
}
}  // namespace

void BotController::Reflect(TypeBuilder<BotController>& t) {
    t.Field("attackButton", &BotController::attackButton)
        .Field("thinkInterval", &BotController::thinkInterval)
        .Field("chaseRange", &BotController::chaseRange)
        .Field("attackRange", &BotController::attackRange)
        .Field("viewHalfSize", &BotController::viewHalfSize)
        .Field("pointerId", &BotController::pointerId)
        .Field("dashButton", &BotController::dashButton)
        .Field("skillButton", &BotController::skillButton)
        .Field("dashChance", &BotController::dashChance)
        .Field("rangedReach", &BotController::rangedReach)
        .Field("retreatBelow", &BotController::retreatBelow)
        .Field("recoverAbove", &BotController::recoverAbove)
        .Field("engageAbove", &BotController::engageAbove)
        .Field("attacksBeforeSkillMin", &BotController::attacksBeforeSkillMin)
        .Field("attacksBeforeSkillMax", &BotController::attacksBeforeSkillMax)
        .Field("huntRange", &BotController::huntRange)
        .Field("boxRange", &BotController::boxRange);
}

void BotController::Start() { StartRoutine("Think", Think()); }

void BotController::OnDisable() { finger_.Lift(engine(), pointerId); }

PlayerJoystick* BotController::Stick() const {
    if (stickId_ != 0)
        if (auto* kept = dynamic_cast<PlayerJoystick*>(engine().FindComponent(stickId_)))
            if (kept->gameObject().activeInHierarchy()) return kept;
    PlayerJoystick* stick = engine().FindObjectOfType<PlayerJoystick>();
    stickId_ = stick ? stick->id() : 0;
    return stick;
}

bool BotController::InView(Vector3 me, Vector3 p) const {
    return std::abs(p.x - me.x) <= viewHalfSize.x && std::abs(p.y - me.y) <= viewHalfSize.y;
}

Vector2 BotController::Decide(Player& me, bool& wantsAttack) {
    Choice c = Choose(me);
    wantsAttack = c.attack;
    return c.move;
}

// Opponents and enemies in view: the nearest within range, or none.
GameObject* BotController::NearestThreat(Player& me, float range) const {
    const Vector3 pos = me.transform().position();
    GameObject* target = nullptr;
    const float limit = range * range;
    float best = 0;
    auto consider = [&](GameObject& g, float weight) {
        Vector3 p = g.transform().position();
        if (!InView(pos, p)) return;
        float d = (p - pos).sqrMagnitude();
        if (d >= limit) return;
        d *= weight;
        if (!target || d < best) {
            best = d;
            target = &g;
        }
    };
    for (Player* p : me.Opponents())
        if (p->isAlive) consider(p->gameObject(), 1);
    // The small ones first: a big body (a boss) is taken on when nothing smaller is near, as a
    // player clears the adds that would otherwise swarm it during the long fight.
    for (GameObject* e : engine().FindGameObjectsWithTag("Enemy")) consider(*e, LooksBig(*e) ? 4.0f : 1.0f);
    return target;
}

// Towards the nearest tile in view that the side does not hold (its colour shows whose it is);
// zero when every tile in view is held.
Vector2 BotController::TowardsTile(Player& me) {
    const Vector3 pos = me.transform().position();
    Ground* tile = nullptr;
    float best = 0;
    for (GameObject* g : engine().FindGameObjectsWithTag("Ground")) {
        auto* gr = g->GetComponent<Ground>();
        if (!gr || gr->team == me.team) continue;
        Vector3 p = g->transform().position();
        if (!InView(pos, p)) continue;
        float d = (p - pos).sqrMagnitude();
        if (!tile || d < best) {
            tile = gr;
            best = d;
        }
    }
    return tile ? (tile->transform().position() - pos).xy().normalized() : Vector2{};
}

// A way out that does not run into the edge of the field (the outermost tiles in view): at an
// edge the outward part of the way is dropped and it slides along the edge, on the side away from
// the threat, so a chased character is not pinned in a corner.
Vector2 BotController::AlongTheEdge(Player& me, Vector2 away, Vector2 toThreat) const {
    const Vector3 pos = me.transform().position();
    bool any = false;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (GameObject* g : engine().FindGameObjectsWithTag("Ground")) {
        const Vector3 p = g->transform().position();
        if (!InView(pos, p)) continue;
        if (!any) minX = maxX = p.x, minY = maxY = p.y;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        any = true;
    }
    if (!any) return away;
    constexpr float kEdge = 0.5f;  // within this of the outermost tile centres
    const bool blockedX = (away.x < 0 && pos.x < minX + kEdge) || (away.x > 0 && pos.x > maxX - kEdge);
    const bool blockedY = (away.y < 0 && pos.y < minY + kEdge) || (away.y > 0 && pos.y > maxY - kEdge);
    if (!blockedX && !blockedY) return away;
    Vector2 out = away;
    if (blockedX) out.x = 0;
    if (blockedY) out.y = 0;
    if (out.sqrMagnitude() < 0.04f) {
        // Straight into the edge (or a corner): along it, away from the threat's side.
        out = blockedX && !blockedY   ? Vector2{0, toThreat.y > 0 ? -1.0f : 1.0f}
              : blockedY && !blockedX ? Vector2{toThreat.x > 0 ? -1.0f : 1.0f, 0}
                                      : Vector2{pos.x > (minX + maxX) / 2 ? -1.0f : 1.0f, 0};
    }
    return out.normalized();
}

// Whether an enemy's body, as drawn, is boss-sized (several times a character).
bool BotController::LooksBig(GameObject& enemy) {
    const auto& kids = enemy.transform().children();
    auto* body = kids.empty() ? nullptr : kids.front()->gameObject().GetComponent<SpriteRenderer>();
    if (!body) return false;
    const Vector3 s = enemy.transform().lossyScale();
    return std::abs(body->size.x * s.x * body->size.y * s.y) > 3.0f;
}

// Whether the tiles in view show more of the enemy side's colour than of its own side's.
bool BotController::EnemyHoldsMore(Player& me) const {
    const Vector3 pos = me.transform().position();
    int mine = 0, theirs = 0;
    for (GameObject* g : engine().FindGameObjectsWithTag("Ground")) {
        auto* gr = g->GetComponent<Ground>();
        if (!gr || !InView(pos, g->transform().position())) continue;
        mine += gr->team == me.team;
        theirs += gr->team == -1;
    }
    return theirs > mine;
}

// Across the line to the target, changing side now and then.
Vector2 BotController::Strafe(Vector2 towards) {
    Vector2 side = Wander();  // only its timing and sign matter
    const float sign = side.x >= 0 ? 1.0f : -1.0f;
    return Vector2{-towards.y, towards.x} * sign;
}

// Nothing to do in view: wander, changing course now and then.
Vector2 BotController::Wander() {
    double now = engine().time().unscaledTime;
    if (now >= wanderUntil_ || wander_ == Vector2{}) {
        wander_ = Mathf::Rotate({1, 0}, engine().random().Range(0.0f, 360.0f));
        wanderUntil_ = now + kWanderSeconds;
    }
    return wander_;
}

bool BotController::Outnumbered(Player& me) const {
    const Vector3 pos = me.transform().position();
    int balance = 0;
    for (Player* p : me.Players()) {
        if (!p->isAlive || !InView(pos, p->transform().position())) continue;
        balance += p->team == me.team ? 1 : -1;
    }
    return balance < 0;
}

bool BotController::AnyOpponentAlive(Player& me) const {
    for (Player* p : me.Opponents())
        if (p->isAlive) return true;
    return !engine().FindGameObjectsWithTag("Enemy").empty();
}

Player* BotController::NearestMate(Player& me) const {
    const Vector3 pos = me.transform().position();
    Player* best = nullptr;
    float bestD = 0;
    for (Player* p : me.Players()) {
        if (p == &me || p->team != me.team || !p->isAlive) continue;
        float d = (p->transform().position() - pos).sqrMagnitude();
        if (!InView(pos, p->transform().position())) continue;
        if (!best || d < bestD) {
            best = p;
            bestD = d;
        }
    }
    return best;
}

// What a character's overhead health bar shows: the bot judges others only by what is on screen.
float BotController::BarOf(const Player& p) {
    return p.hpbar ? p.hpbar->fillAmount : std::clamp(p.hp / 100.0f, 0.0f, 1.0f);
}

// Whether the overhead bar of an opponent shows it weaker than this bot: worth pressing on.
bool BotController::Weaker(GameObject& target, const Player& me) const {
    auto* p = target.GetComponent<Player>();
    return p && BarOf(*p) < BarOf(me) - 0.1f;
}

// Whether the screen shows an advantage worth pressing rather than breaking off: the opponent's
// bar well below its own, or a Cleric whose skill bar shows its heal spent while its health is
// down (waiting lets it heal to full again).
bool BotController::Pressing(GameObject& target, const Player& me) const {
    auto* p = target.GetComponent<Player>();
    if (!p) return false;
    if (BarOf(*p) < BarOf(me) - 0.2f) return true;
    const float skillBar = p->mpbar ? p->mpbar->fillAmount : p->sp / 100.0f;
    return p->type == Kind::Cleric && skillBar < 0.7f && BarOf(*p) < 0.8f && BarOf(me) > 0.25f;
}

// The nearest object with the tag in view and within range, or none.
GameObject* BotController::NearestTagged(Player& me, const char* tag, float range) const {
    const Vector3 pos = me.transform().position();
    GameObject* best = nullptr;
    float bestD = range * range;
    for (GameObject* g : engine().FindGameObjectsWithTag(tag)) {
        const Vector3 p = g->transform().position();
        if (!g->activeInHierarchy() || !InView(pos, p)) continue;
        const float d = (p - pos).xy().sqrMagnitude();
        if (d < bestD) {
            bestD = d;
            best = g;
        }
    }
    return best;
}

// The pickup in view worth walking to: meat when hurt, a star when the bar is low, the tile pickups
// always; none lies beyond the threat (a pickup the threat stands nearer to is left).
GameObject* BotController::WantedPickup(Player& me, float health, GameObject* threat) const {
    const Vector3 pos = me.transform().position();
    GameObject* best = nullptr;
    float bestD = 0;
    auto consider = [&](const char* tag) {
        GameObject* g = NearestTagged(me, tag, viewHalfSize.magnitude());
        if (!g) return;
        const Vector3 p = g->transform().position();
        const float d = (p - pos).xy().sqrMagnitude();
        if (threat && (p - threat->transform().position()).xy().sqrMagnitude() < d) return;
        if (!best || d < bestD) {
            best = g;
            bestD = d;
        }
    };
    if (health < 0.9f) consider("Meat");
    if (me.sp < Player::kSkillCost * 0.7f) consider("Star");
    consider("AllGround");
    consider("DoubleGroundCount");
    return best;
}

// A member of its side in view, within range, whose bar shows it badly hurt.
Player* BotController::HurtMate(Player& me, float range) const {
    const Vector3 pos = me.transform().position();
    for (Player* p : me.Players()) {
        if (p == &me || p->team != me.team || !p->isAlive) continue;
        if ((p->transform().position() - pos).xy().sqrMagnitude() > range * range) continue;
        if (BarOf(*p) < 0.5f) return p;
    }
    return nullptr;
}

// The nearest living opponent character in view, at any distance.
GameObject* BotController::OpponentInView(Player& me) const {
    const Vector3 pos = me.transform().position();
    GameObject* best = nullptr;
    float bestD = 0;
    for (Player* p : me.Opponents()) {
        if (!p->isAlive || !InView(pos, p->transform().position())) continue;
        const float d = (p->transform().position() - pos).sqrMagnitude();
        if (!best || d < bestD) {
            best = &p->gameObject();
            bestD = d;
        }
    }
    return best;
}

// Nothing within chase range: time for pickups and boxes.
bool BotController::Safe(Player& me, GameObject* threat) const {
    if (!threat) return true;
    const float d = (threat->transform().position() - me.transform().position()).xy().magnitude();
    return d > chaseRange;
}

// Whether the target lies along one of the four facings (within `along` units across it).
bool BotController::Aligned(Vector2 d, float along) const { return std::min(std::abs(d.x), std::abs(d.y)) <= along; }

// Breaking off and coming back, from what the screen shows: its own bar, the threat's bar and how
// near the threat stays.
void BotController::UpdateMood(Player& me, GameObject* threat, float health) {
    const bool upperHand = threat && Pressing(*threat, me);
    const float dist = threat ? (threat->transform().position() - me.transform().position()).xy().magnitude() : 1e9f;
    if (standing_ && (!threat || dist > chaseRange || health >= RecoverAbove())) standing_ = false;
    if (retreating_) {
        caught_ = dist < kThreatNear ? caught_ + 1 : 0;
        const bool flightFailed = threat && threat->GetComponent<Player>() &&
                                  (caught_ >= kCaughtDecisions || health < fledAt_ - kFallWhileFleeing);
        if (flightFailed) standing_ = true;
        if (health >= RecoverAbove() || upperHand || flightFailed) retreating_ = false;
        return;
    }
    // Outnumbered in view, it breaks off sooner.
    const float breakOff = RetreatBelow() + (Outnumbered(me) ? 0.2f : 0.0f);
    if (!standing_ && !upperHand && health < breakOff) {
        retreating_ = true;
        caught_ = 0;
        fledAt_ = health;
    }
}

// Whether the kind's skill would do its work now.
bool BotController::SkillNow(Player& me, GameObject* threat, float health) const {
    if (me.type == Kind::Cleric) {  // the heal: for itself or the members its streams reach
        // Against the stage's enemies, whose adds keep coming, it heals early; against opponent
        // characters late.
        const bool versus = !me.Opponents().empty();
        const float alone = versus ? kHealAlone : 0.5f, inFight = versus ? kHealInFight : 0.7f;
        return health < alone || (threat && health < inFight) || HurtMate(me, kHealMateRange);
    }
    if (!threat) return !AnyOpponentAlive(me);
    const Vector2 d = (threat->transform().position() - me.transform().position()).xy();
    switch (me.type) {
        case Kind::Poet:       // the ring of notes spreads: only close up do several strike
        case Kind::Weather:    // the whirlwinds rise beside it
        case Kind::Berserker:  // ten seconds of super mode
        case Kind::Monk:       // ten seconds of free attacks
            return d.magnitude() < kPressClose;
        case Kind::Knight:  // the rush and its sweep go straight along the facing
            return d.magnitude() < me.skillDistance - 1 && Aligned(d, 0.8f);
        case Kind::BombMan:  // the fog only hides it: cover for a retreat
            return retreating_;
        default:  // the meteors, the arrow rain and the bat find their targets themselves
            return true;
    }
}

BotController::Choice BotController::Choose(Player& me) {
    FaceOpponent(me);
    WatchTraps(me);
    Choice c = Plan(me);
    StepAside(me, c);
    AvoidTraps(me, c);
    return c;
}

// The matchup it plays, one against one: that of the opponent once it has seen it (from then on it
// knows whom it plays against). Against several opponents it plays as usual: the matchups were
// measured one against one, and three against three the usual play keeps every kind's share even.
void BotController::FaceOpponent(Player& me) {
    const std::vector<Player*> opponents = me.Opponents();
    Player* foe = opponents.size() == 1 && opponents[0]->isAlive ? opponents[0] : nullptr;
    if (foe && InView(me.transform().position(), foe->transform().position())) faced_ = foe->gameObject().id();
    tactics_ = foe && faced_ == foe->gameObject().id() ? TacticsAgainst(me.type, foe->type) : Tactics{};
}

// Remembers where it saw an opponent's trap laid, for as long as a trap lasts: the trap pops up
// where the BombMan crouched and fades from sight within a second and a half.
void BotController::WatchTraps(Player& me) {
    const double now = engine().time().unscaledTime;
    std::erase_if(traps_, [now](const SeenTrap& t) { return t.until <= now; });
    if (tactics_.trapClear <= 0) return;
    const Vector3 pos = me.transform().position();
    for (Trap* trap : engine().FindObjectsOfType<Trap>()) {
        const ObjectId id = trap->gameObject().id();
        if (SideOf(*trap, me) == me.team || !InView(pos, trap->transform().position())) continue;
        if (std::any_of(traps_.begin(), traps_.end(), [id](const SeenTrap& t) { return t.id == id; })) continue;
        const auto* sprite = trap->GetComponent<SpriteRenderer>();
        if (!sprite || sprite->color.a < 0.05f) continue;  // faded before it came into view: never seen
        traps_.push_back({id, trap->transform().position().xy(), now + trap->timer});
    }
}

// Walks around the spots where it saw traps laid rather than over them: a move that would pass
// within trapClear of one turns along its edge, and from within that distance it steps out
// (unless it is striking).
void BotController::AvoidTraps(Player& me, Choice& c) const {
    if (tactics_.trapClear <= 0 || traps_.empty() || c.move == Vector2{}) return;
    constexpr float kLookAhead = 1.5f;  // about two decisions' walk
    const Vector2 pos = me.transform().position().xy();
    const Vector2 move = c.move.normalized();
    for (const SeenTrap& t : traps_) {
        const Vector2 to = t.at - pos;
        const float dist = to.magnitude();
        if (dist < 0.01f) continue;
        if (dist < tactics_.trapClear) {
            if (!c.attack) c.move = -to / dist;
            return;
        }
        const float along = to.x * move.x + to.y * move.y;
        const float across = std::abs(to.x * move.y - to.y * move.x);
        if (along <= 0 || across >= tactics_.trapClear || dist > tactics_.trapClear + kLookAhead) continue;
        Vector2 edge = Vector2{-to.y, to.x} / dist;  // along the circle, on the side the move leans to
        if (edge.x * move.x + edge.y * move.y < 0) edge = -edge;
        c.move = edge;
        return;
    }
}

// A ranged kind stands still to shoot, which is what the opponents' dropped strikes count on: the
// meteors land where their markers show, about half a second later, and the arrow rain falls from
// above along the column of the character it picked. Unless it is attacking or using its skill, it
// steps out of a marker and sideways from beneath falling arrows. Melee kinds keep on at their
// target: breaking off a chase costs them more than a strike. (The Weather's thunder is not
// stepped out of: ranged duels against a Weather that never lands it run on to the time limit.)
void BotController::StepAside(Player& me, Choice& c) const {
    if (c.attack || c.skill || !IsRanged(me.type)) return;
    constexpr float kMeteorClear = 2.0f;   // the strike's circle at its marker's size
    constexpr float kArrowColumn = 1.0f;   // an arrow this near across falls on the character
    constexpr float kArrowsAbove = 12.0f;  // the rain starts this high above the field
    const Vector2 pos = me.transform().position().xy();
    Vector2 away{};
    for (Meteo* meteor : engine().FindObjectsOfType<Meteo>()) {
        if (SideOf(*meteor, me) == me.team) continue;
        const Vector2 d = pos - meteor->transform().position().xy();
        const float dist = d.magnitude();
        if (dist < kMeteorClear) away += dist > 0.01f ? d / dist : Vector2{1, 0};
    }
    if (tactics_.thunderClear > 0)
        for (Thunder* thunder : engine().FindObjectsOfType<Thunder>()) {
            if (SideOf(*thunder, me) == me.team) continue;
            const Vector2 d = pos - thunder->transform().position().xy();
            const float dist = d.magnitude();
            if (dist < tactics_.thunderClear) away += dist > 0.01f ? d / dist : Vector2{1, 0};
        }
    for (GameObject* g : engine().FindGameObjectsWithTag("Attack")) {
        if (g->name() != "SkillArrow" || !g->activeInHierarchy()) continue;
        auto* arrow = g->GetComponent<kelvane::Attack>();
        if (!arrow || arrow->team == me.team) continue;
        const Vector2 d = pos - g->transform().position().xy();
        if (std::abs(d.x) < kArrowColumn && d.y < 0 && d.y > -kArrowsAbove) away += Vector2{d.x >= 0 ? 1.0f : -1.0f, 0};
    }
    if (away.sqrMagnitude() > 0.0001f) c.move = AlongTheEdge(me, away.normalized(), -away);
}

BotController::Choice BotController::Plan(Player& me) {
    Choice c;
    const float health = me.hp / std::max(me.fullHp, 1.0f);
    // Alone against the stage it hunts the enemies.
    const float range = me.Opponents().empty() ? huntRange : chaseRange;
    GameObject* threat = NearestThreat(me, range);
    UpdateMood(me, threat, health);
    if (attacksLeft_ < 0) attacksLeft_ = engine().random().Range(attacksBeforeSkillMin, attacksBeforeSkillMax + 1);

    const bool aiming = me.SkillLine && me.SkillLine->activeInHierarchy();
    const bool ready = !me.attacking && !aiming;
    // A full bar goes into the skill where it works (under the Monk's aura the bar stays full:
    // its skill is already running).
    if (ready && me.sp >= Player::kSkillCost && !me.infiniteSp && SkillNow(me, threat, health)) {
        c.skill = true;
        if (threat) {
            const Vector2 d = (threat->transform().position() - me.transform().position()).xy();
            // Facing the target: along the axis it lies on, so straight-line skills go its way.
            c.move = std::abs(d.x) >= std::abs(d.y) ? Vector2{d.x > 0 ? 1.0f : -1.0f, 0}
                                                    : Vector2{0, d.y > 0 ? 1.0f : -1.0f};
        }
        Spent(me, c);
        return c;
    }
    if (retreating_) {
        engaged_ = 0;
        Retreat(me, threat, ready, c);
        Spent(me, c);
        return c;
    }
    const Vector2 tile = TowardsTile(me);
    GameObject* engaged = Engaged(me);
    if (!engaged && Safe(me, threat)) {
        if (GameObject* pickup = WantedPickup(me, health, threat)) {
            c.move = (pickup->transform().position() - me.transform().position()).xy().normalized();
            return c;
        }
        if (GameObject* box = NearestTagged(me, "Box", boxRange); box && health >= engageAbove) {
            BreakBox(me, *box, ready, c);
            Spent(me, c);
            return c;
        }
    }
    // The enemies' tiles make every enemy hit harder and its own make every hit of its own harder
    // (against an opponent too: on a small field the enemies can hold so many that neither
    // side's blows outpace regeneration): while the screen shows the enemies holding more, it
    // claims rather than walks up to a threat that is not yet upon it.
    const float threatD = threat ? (threat->transform().position() - me.transform().position()).xy().magnitude() : 1e9f;
    // (A matchup may ask it to claim first whoever holds more, until the opponent comes near.)
    const bool reclaim = threat && (tactics_.claimUntil >= 0 ? threatD > tactics_.claimUntil
                                                             : EnemyHoldsMore(me) && threatD > attackRange * 1.5f);
    if (reclaim && tile != Vector2{}) c.move = tile;
    else if (engaged && (!threat || threat == engaged || threatD > attackRange))
        Fight(me, *engaged, ready, c);  // a fight once begun is followed, also when the opponent turns away
    else if (threat && (standing_ || health >= engageAbove || Weaker(*threat, me) || Pressing(*threat, me)))
        Fight(me, *threat, ready, c);
    else if (threat && threatD <= attackRange) Fight(me, *threat, ready, c);  // already in a fight: answer it
    else if (GameObject* foe = OpponentInView(me);
             foe && health >= engageAbove && (!TileNear(me, kClaimNear) || HoldsAsMany(me)))
        Fight(me, *foe, ready, c);  // healthy, with its tiles held: it goes and finds the fight
    else c.move = tile == Vector2{} ? Wander() : tile;
    Spent(me, c);
    return c;
}

// A box: walk up to it and strike it (aimed shots pick a box this near first).
void BotController::BreakBox(Player& me, GameObject& box, bool ready, Choice& c) {
    const Vector2 d = (box.transform().position() - me.transform().position()).xy();
    const float dist = d.magnitude();
    const Vector2 towards = dist > 0 ? d / dist : Vector2{};
    bool inReach = dist <= 1.8f;
    if (me.type == Kind::BombMan) LineUpThrow(d, c, inReach);
    else c.move = dist <= kCloseEnough ? Vector2{} : towards;
    c.attack = ready && inReach && me.sp >= Player::kAttackCost;
    if (c.attack && me.type != Kind::BombMan) c.move = towards;
}

// The BombMan's bomb lands three units ahead when thrown sideways, two when thrown up or down: it
// stands where the target lies at that distance along one axis, and throws from there.
void BotController::LineUpThrow(Vector2 d, Choice& c, bool& inReach) const {
    const float ax = std::abs(d.x), ay = std::abs(d.y);
    const bool sideways = ay < 1.0f && ax > 1.6f && ax < 4.4f;
    const bool upDown = ax < 0.8f && ay > 0.6f && ay < 3.6f;
    inReach = sideways || upDown;
    if (sideways) c.move = {d.x > 0 ? 1.0f : -1.0f, 0};
    else if (upDown) c.move = {0, d.y > 0 ? 1.0f : -1.0f};
    else {
        // To the spot three units beside the target, on the side it stands.
        const Vector2 spot{d.x - (d.x >= 0 ? 3.0f : -3.0f), d.y};
        c.move = spot.sqrMagnitude() > 0.01f ? spot.normalized() : Vector2{};
    }
}

// Whether the tiles in view show at least as many of its side's colour as of its opponents'.
bool BotController::HoldsAsMany(Player& me) const {
    const Vector3 pos = me.transform().position();
    int mine = 0, theirs = 0;
    for (GameObject* g : engine().FindGameObjectsWithTag("Ground")) {
        auto* gr = g->GetComponent<Ground>();
        if (!gr || !InView(pos, g->transform().position())) continue;
        if (gr->team == me.team) ++mine;
        else if (gr->team == 0 || gr->team == 1) ++theirs;
    }
    return mine >= theirs;
}

// Whether a tile its side does not hold lies within range.
bool BotController::TileNear(Player& me, float range) const {
    const Vector3 pos = me.transform().position();
    for (GameObject* g : engine().FindGameObjectsWithTag("Ground")) {
        auto* gr = g->GetComponent<Ground>();
        if (gr && gr->team != me.team && (g->transform().position() - pos).xy().sqrMagnitude() <= range * range)
            return true;
    }
    return false;
}

// The opponent character it fought last, while it lives and stays in view.
GameObject* BotController::Engaged(Player& me) {
    if (engaged_ == 0) return nullptr;
    for (Player* p : me.Opponents())
        if (p->gameObject().id() == engaged_ && p->isAlive &&
            InView(me.transform().position(), p->transform().position()))
            return &p->gameObject();
    engaged_ = 0;
    return nullptr;
}

void BotController::Fight(Player& me, GameObject& target, bool ready, Choice& c) {
    if (target.GetComponent<Player>()) engaged_ = target.id();
    const Vector2 d = (target.transform().position() - me.transform().position()).xy();
    const float dist = d.magnitude();
    const bool ranged = IsRanged(me.type);
    const float reach = ranged ? rangedReach : attackRange;
    const Vector2 towards = dist > 0 ? d / dist : Vector2{};
    const Player* foe = target.GetComponent<Player>();
    // A shot at point blank still lands: caught by a melee kind, an aimed kind answers its blows
    // rather than only backing away from them.
    const bool pointBlank = foe && !IsRanged(foe->type) && AimsBySide(me.type);
    bool inReach = dist <= reach && (!ranged || pointBlank || dist >= kTooClose * 0.8f);
    // A full bar whose skill only works up close (the ring of notes, the whirlwinds): it steps in
    // on an opponent.
    const bool closeForSkill = foe && saving_ && me.sp >= Player::kSkillCost && ClosesForSkill(me.type);
    // A ranged kind keeps a melee opponent further off: it closes as fast as it is backed away from.
    // The Weather stands its ground only one against one: outnumbered in view, its thunder cannot
    // hold off several melee opponents, and it backs off as the others do.
    const float kite = me.type == Kind::Weather && Outnumbered(me) ? kKiteMelee : KiteMelee(me.type);
    const float tooClose = tactics_.keepOff >= 0              ? tactics_.keepOff
                           : foe && !IsRanged(foe->type) ? kite
                                                         : kTooClose;
    if (foe && AuraShowing(*foe) && GivesWayToAura(me.type) && dist < kKiteMelee) {
        // Ten seconds of free blows and hops: it teleports away and comes back once the ring is
        // gone.
        c.move = AlongTheEdge(me, -towards, d);
        c.dash = ready && me.sp >= Player::kDashCost && dist < kThreatNear;
        return;
    }
    if (me.type == Kind::BombMan) LineUpThrow(d, c, inReach);
    else if (me.type == Kind::Cleric && foe && !IsRanged(foe->type)) LineUpBlow(d, towards, inReach, c.move);
    else if (!ranged) c.move = dist <= kCloseEnough ? Vector2{} : ApproachLine(d, towards, foe);
    else if (closeForSkill) c.move = dist < kPressClose * 0.6f ? Strafe(towards) : towards;
    else if (dist < tooClose) c.move = foe ? BackOff(me, -towards, d) : -towards;
    else if (dist > reach * 0.8f) c.move = towards;
    else c.move = saving_ ? Strafe(towards) : Vector2{};  // in range: shoot, or sidestep while charging
    if (foe && me.attacking && AimsBySide(me.type)) c.move = KeepTargetInFront(c.move, d);

    const bool free = me.infiniteSp;  // the Monk's aura: attacks and dashes cost nothing
    // The BombMan keeps no bar for its skill (the fog does not fight); the Cleric spends down to
    // half its health.
    const bool canSpend = free || !saving_ || me.type == Kind::BombMan ||
                          (me.type == Kind::Cleric &&
                           me.hp >= me.fullHp * (tactics_.spendAbove >= 0 ? tactics_.spendAbove : kClericSpendsAbove));
    // A raised shield (the Cleric's dash, drawn on the character) swallows hits: the bar is kept
    // for when it drops.
    const bool shielded = foe && foe->shield;
    // A ranged kind has no use for the wait at range: it takes the free tiles near it meanwhile,
    // and every one adds to its hits once the shield drops.
    if (shielded && ranged && TileNear(me, kClaimNear))
        if (const Vector2 tile = TowardsTile(me); tile != Vector2{}) c.move = tile;
    c.attack = ready && canSpend && inReach && !shielded && me.sp >= Player::kAttackCost;
    // The blow or shot leaves the way the character faces: turn to the target with it.
    if (c.attack && me.type != Kind::BombMan) c.move = towards;
    if (c.attack || !ready || !canSpend || me.sp < kDashReserve) return;
    if (engine().random().Value() >= DashChance()) return;
    switch (me.type) {
        case Kind::Knight:
        case Kind::Berserker:
        case Kind::Monk:
            c.dash = !inReach && dist < chaseRange;  // hop in along the way it walks
            break;
        case Kind::Archer:
            c.dash = dist < kTooClose;  // backing off, so the hop takes it away
            break;
        case Kind::Mage:
        case Kind::Summoner:
        case Kind::Weather:
            c.dash = dist < kTooClose;  // teleport out of a melee
            break;
        case Kind::Cleric:
            c.dash = dist < reach + 1;  // the shield, just before the blows
            break;
        case Kind::BombMan:
            c.dash = dist < kThreatNear;  // a trap where the opponent comes
            break;
        case Kind::Poet:
            c.dash = me.hp < me.fullHp - 10;  // the heal
            break;
    }
}

void BotController::Retreat(Player& me, GameObject* threat, bool ready, Choice& c) {
    const Vector2 tile = TowardsTile(me);
    const float health = me.hp / std::max(me.fullHp, 1.0f);
    // Meat heals to full: worth the detour when the threat is not nearer to it.
    GameObject* meat = WantedPickup(me, health, threat);
    if (meat && !meat->CompareTag("Meat")) meat = nullptr;
    if (!threat) {
        c.move = meat                ? (meat->transform().position() - me.transform().position()).xy().normalized()
                 : tile == Vector2{} ? Wander()
                                     : tile;
        return;
    }
    const Vector2 d = (threat->transform().position() - me.transform().position()).xy();
    const float dist = d.magnitude();
    Vector2 away = dist > 0 ? -d / dist : Wander();
    // Towards the nearest living member of its side, when that is not towards the threat.
    if (Player* mate = NearestMate(me)) {
        Vector2 m = (mate->transform().position() - me.transform().position()).xy();
        if (m.sqrMagnitude() > 4 && m.x * away.x + m.y * away.y > -0.2f * m.magnitude())
            away = (away + m.normalized()).normalized();
    }
    if (meat) away = (meat->transform().position() - me.transform().position()).xy().normalized();
    away = AlongTheEdge(me, away, d);
    // Claims on the way out when a free tile lies away from the threat.
    c.move = tile.x * away.x + tile.y * away.y > 0.3f ? (tile + away).normalized() : away;
    if (threat->GetComponent<Player>() && me.attacking && AimsBySide(me.type)) c.move = KeepTargetInFront(c.move, d);
    if (!ready) return;
    if (dist < kThreatNear && me.sp >= Player::kDashCost)
        c.dash = true;  // every kind's dash helps here: a hop or teleport away, a shield, a trap, a heal
    else if (dist <= attackRange && me.sp >= Player::kAttackCost) c.attack = true;  // cornered: hit back
}

// Away from an opponent, claiming on the way: a tile its side does not hold that lies away from
// the opponent is taken as it backs off, so keeping its distance does not hand the chaser the
// tiles that every hit adds.
Vector2 BotController::BackOff(Player& me, Vector2 away, Vector2 toThreat) {
    const Vector2 tile = TowardsTile(me);
    if (tile.x * away.x + tile.y * away.y > 0.3f) away = (tile + away).normalized();
    return AlongTheEdge(me, away, toThreat);
}

// Keeps count of the bar's use: after a few basic attacks the bar is saved for the skill.
void BotController::Spent(Player& me, const Choice& c) {
    if (c.skill) {
        saving_ = false;
        attacksLeft_ = engine().random().Range(attacksBeforeSkillMin, attacksBeforeSkillMax + 1);
        return;
    }
    if (c.attack && !me.infiniteSp && --attacksLeft_ <= 0) saving_ = true;
}

// The finger on the stick; with no stick in the scene there is nothing to hold.
void BotController::Steer(Vector2 dir) {
    if (Stick()) finger_.Steer(engine(), pointerId, dir);
}

void BotController::Tap(Button* button, const char* name, int pointer) {
    UiSystem& ui = engine().Get<UiSystem>();
    if (button) ui.PressHudButton(button->gameObject(), pointer);
    else ui.PressHudButton(name, pointer);
}

Routine BotController::Think() {
    for (;;) {
        co_await WaitRealtime(thinkInterval);
        PlayerJoystick* stick = Stick();
        Player* me = stick ? stick->player() : nullptr;
        if (!me || !me->isAlive) {
            Steer({});
            continue;
        }
        const Choice c = Choose(*me);
        Steer(c.move);
        if (c.skill) Tap(skillButton, "Skill", pointerId + 3);
        else if (c.dash) Tap(dashButton, "Dash", pointerId + 2);
        else if (c.attack) Tap(attackButton, "Attack", pointerId + 1);
    }
}

}  // namespace kelvane
