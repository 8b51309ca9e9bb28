// Player: the skill button and the end of the skill animation. Skill() empties the full bar, arms
// the character (attacking) and starts the kind's skill animation; the animation's end event
// calls EndOfCharge(), which runs the kind's effect on every copy where the animation plays. The
// steps marked owner-only create the objects that must exist once (meteor targets, arrows,
// notes, the bat, whirlwinds); the others are each copy's own look and sound.
#include "match/Player.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Engine.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Image.h"
#include "presentation/AudioManager.h"

namespace kelvane {

namespace {
constexpr float kBorderRay = 100;
constexpr float kKnightRushSeconds = 0.15f;

constexpr int kMeteorsPerSkill = 6;
constexpr int kArrows = 12;
constexpr double kArrowInterval = 0.25;
constexpr float kArrowDropHeight = 10;
constexpr float kArrowRotation = 180;
constexpr float kArrowInset = 1;
constexpr int kNotes = 15;
constexpr double kNoteInterval = 0.15;
constexpr float kNoteFirstAngle = 180;
constexpr float kNoteStep = 24;
constexpr float kNoteShake = 0.1f;
constexpr Vector3 kHealStreamOffset{0, 0.5f, 0};
constexpr Vector3 kFogOffset{0, 1.5f, 0};
constexpr float kWhirlwindSpacing = 2;
constexpr Vector3 kWhirlwindRotation{-45, 0, 0};

// Per facing (0 down, 1 up, 2 left, 3 right).
constexpr float kSkillLineRotation[4] = {-90, 90, 180, 0};
constexpr Vector2 kFacingDirection[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

Vector3 PositionOf(GameObject* g, Vector3 fallback) { return g ? g->transform().position() : fallback; }

// Anchor points of the active view; the character's own position when the rig lacks the part.
Vector3 HandPoint(const Player& p) {
    return PositionOf(p.rig ? p.rig->BodyPart(p.FacingIndex(), 5) : nullptr, p.transform().position());
}
Vector3 BowPoint(const Player& p) { return PositionOf(p.rig ? p.rig->Bow(p.FacingIndex()) : nullptr, HandPoint(p)); }
Vector3 WeaponPoint(const Player& p) {
    GameObject* w = p.rig ? p.rig->PrimaryMeleeWeapon(p.FacingIndex()) : nullptr;
    Transform* tip = w ? w->transform().GetChild(0) : nullptr;
    return tip ? tip->position() : PositionOf(w, HandPoint(p));
}
// Where summons appear: a unit beyond the hand along the facing.
Vector3 SummonPoint(const Player& p) { return HandPoint(p) + Vector3(kFacingDirection[p.FacingIndex()]); }
}  // namespace

void Player::Skill() {
    if (!isAlive || sp < kSkillCost || attacking) return;
    if (SkillLine && SkillLine->activeInHierarchy()) return;
    sp = 0;
    for (Image* pip : {mp3, mp2, mp1})
        if (pip) pip->gameObject().SetActive(false);
    RefreshMPBar();
    shield = false;
    attacking = true;
    ++skills;
    if (SkillLine) SkillLine->transform().SetLocalEulerAngles({0, 0, kSkillLineRotation[FacingIndex()]});
    auto trigger = [&](const char* name) {
        if (rig) rig->SetTrigger(name);
    };
    switch (type) {
        case CharacterType::Knight:
            if (SkillLine) SkillLine->SetActive(true);
            trigger("charge");
            break;
        case CharacterType::Mage:
        case CharacterType::Archer: trigger("charge"); break;
        case CharacterType::Cleric:
            ClericSkill();
            attacking = false;
            break;
        case CharacterType::BombMan:
        case CharacterType::Monk: trigger("fogbomb"); break;
        case CharacterType::Poet:
        case CharacterType::Berserker: trigger("playmusic"); break;
        case CharacterType::Summoner:
        case CharacterType::Weather: trigger("summon"); break;
    }
}

// One heal stream per member of the Cleric's side (the Cleric included), all at the Cleric.
void Player::ClericSkill() {
    PlayEffect(int(AudioManager::EffectClips::Heal));
    const Vector3 at = transform().position() + kHealStreamOffset;
    for (Player* p : Players())
        if (p->team == team) NetInstantiate("HealStream", at, {});
}

void Player::EndOfCharge() {
    if (!isAlive) return;
    if (SkillLine) SkillLine->SetActive(false);
    switch (type) {
        case CharacterType::Knight: KnightSkill(); break;
        // Every copy that ends the animation sends these.
        case CharacterType::Berserker: CallRpc("SuperModeOn", CallTarget::All); break;
        case CharacterType::Monk: CallRpc("MonkSkill", CallTarget::All); break;
        case CharacterType::Cleric: break;
        default: ChargeEffect(); break;
    }
    attacking = false;
}

// The sweep: the heavy slash and a rush of skillDistance along the facing, up to the border.
void Player::KnightSkill() {
    if (IsMine()) CallRpc("CallEffect", CallTarget::All, {2});
    if (rig) rig->PlayHeavySlash();
    const int f = FacingIndex();
    const Vector2 dir = kFacingDirection[f];
    const Vector3 pos = transform().position();
    const RaycastHit2D hit = Physics2D::Raycast(pos.xy(), dir, skillDistance, LayerMask::GetMask(engine(), {"Border"}));
    const bool vertical = f <= 1;
    float to = 0;
    if (hit) to = vertical ? hit.point.y : hit.point.x;
    else to = (vertical ? pos.y + dir.y * skillDistance : pos.x + dir.x * skillDistance);
    if (vertical) DOMoveY(transform(), to, kKnightRushSeconds);
    else DOMoveX(transform(), to, kKnightRushSeconds);
}

void Player::ChargeEffect() {
    const bool mine = IsMine();
    switch (type) {
        case CharacterType::Mage: {
            CallRpc("Sparkle", CallTarget::All);
            Idle();
            if (!mine) break;
            // One meteor on every other character, the rest of the six at random stage points.
            const std::vector<GameObject*> characters = engine().FindGameObjectsWithTag("Player");
            for (GameObject* g : characters)
                if (g != &gameObject()) Meteo(g->transform().position());
            const int randomOnes = kMeteorsPerSkill + 1 - int(characters.size());
            for (int i = 0; i < randomOnes; ++i) Meteo(RandomStagePoint(transform().position()));
            break;
        }
        case CharacterType::Archer:
            CallRpc("Sparkle", CallTarget::All);
            if (rig) rig->SetActing(false);
            Idle();
            StartRoutine("ArrowRain", ArrowRain());
            break;
        case CharacterType::BombMan: {
            PlayEffect(int(AudioManager::EffectClips::Fog));
            // The owner sees through its own fog.
            SpawnPooled(mine ? "FogTrans" : "Fog", transform().position() + kFogOffset);
            break;
        }
        case CharacterType::Poet:
            attacking = true;
            StartRoutine("ReleaseNote", ReleaseNote());
            break;
        case CharacterType::Summoner: {
            const Vector3 at = SummonPoint(*this);
            if (mine) NetInstantiate("MohawkBat", at, {});
            SpawnPooled("SummonEffect", at);
            PlayEffect(int(AudioManager::EffectClips::GetStar));
            break;
        }
        case CharacterType::Weather: {
            SpawnPooled("SummonEffect", SummonPoint(*this));
            CallRpc("Sparkle", CallTarget::All);
            if (!mine) break;
            const Vector3 p = transform().position();
            NetInstantiate("Whirlwind", {p.x - kWhirlwindSpacing, p.y, 0}, kWhirlwindRotation);
            NetInstantiate("Whirlwind", {p.x + kWhirlwindSpacing, p.y, 0}, kWhirlwindRotation);
            break;
        }
        default: break;
    }
}

void Player::Meteo(Vector3 meteoPosition) {
    SpawnPooled("Sparkle", BowPoint(*this));
    NetInstantiate("MeteoTarget", meteoPosition, {});
    if (rig) rig->SetActing(false);
    Idle();
}

// Twelve arrows from the sky, a quarter second apart, each over a random target (or at a random
// x inside the stage when there is none). Only the owner drops them.
Routine Player::ArrowRain() {
    if (!IsMine()) co_return;
    const int mask = LayerMask::GetMask(engine(), {"Border"});
    for (int i = 0; i < kArrows; ++i) {
        if (i > 0) co_await WaitRealtime(kArrowInterval);
        float x = 0;
        if (GameObject* target = GetRandomEnemy()) {
            x = target->transform().position().x;
        } else {
            const Vector2 o = transform().position().xy();
            const float left = Physics2D::Raycast(o, Vector2::left(), kBorderRay, mask).point.x;
            const float right = Physics2D::Raycast(o, Vector2::right(), kBorderRay, mask).point.x;
            x = engine().random().Range(left + kArrowInset, right - kArrowInset);
        }
        NetInstantiate("SkillArrow", {x, kArrowDropHeight, 0}, {0, 0, kArrowRotation});
    }
}

// A ring of fifteen notes from the weapon point, 24 degrees apart, while the Poet lives.
Routine Player::ReleaseNote() {
    for (int i = 0; i < kNotes && isAlive; ++i) {
        const float angle = kNoteFirstAngle + kNoteStep * float(i);
        const Vector3 at = WeaponPoint(*this);
        const bool mine = IsMine();
        if (mine) NetInstantiate("Note", at, {0, 0, angle});
        SpawnPooled("NoteDisappear", at);
        if (mine) Shake(kNoteShake);
        co_await WaitRealtime(kNoteInterval);
        attacking = false;
    }
}

}  // namespace kelvane
