// Player: creation, first frame, set-up from the player properties, bars, state streaming and
// registration.
#include "match/Player.h"

#include <algorithm>

#include "match/Attack.h"
#include "match/MultiPlayManager.h"
#include "match/PlayerJoystick.h"
#include "match/Slash.h"
#include "match/Thunder.h"
#include "match/TeamRing.h"
#include "match/WinCanvas.h"
#include "platform/animation/Animator.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/CapsuleCollider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "presentation/UIManager.h"
#include "profile/PlayerData.h"
#include "services/GameManager.h"
#include "services/ObjectPooler.h"
#include "platform/ui/RichText.h"

namespace kelvane {

namespace {
constexpr Color kRedName{1, 0, 0, 1};
constexpr Color kBlueName{0, 0, 1, 1};

void ShowImage(Image* img, bool on) {
    if (img) img->gameObject().SetActive(on);
}
}  // namespace

Player* Player::instance() { return CurrentSingleton<Player>(); }

// The strings are the names by which templates, animation events, HUD buttons and CallRpc reach
// these members. WaitToCustomProperties, for one, sends "InitRPC" by name, so renaming a method
// must leave its string and the callers' strings in agreement.
void Player::Reflect(TypeBuilder<Player>& t) {
    // The kind is registered as "characterType": a component node's "type" key names the
    // component itself, so a template could not set a field of that name.
    t.Field("characterType", &Player::type)
        .Field("animator", &Player::animator)
        .Field("rig", &Player::rig)
        .Field("rb", &Player::rb)
        .Field("moveVector", &Player::moveVector)
        .Field("movePosition", &Player::movePosition)
        .Field("isAlive", &Player::isAlive)
        .Field("speed", &Player::speed)
        .Field("skillDistance", &Player::skillDistance)
        .Field("team", &Player::team)
        .Field("fullHp", &Player::fullHp)
        .Field("hp", &Player::hp)
        .Field("sp", &Player::sp)
        .Field("hpbar", &Player::hpbar)
        .Field("mpbar", &Player::mpbar)
        .Field("mp1", &Player::mp1)
        .Field("mp2", &Player::mp2)
        .Field("mp3", &Player::mp3)
        .Field("nameText", &Player::nameText)
        .Field("col", &Player::col)
        .Field("data", &Player::data)
        .Field("attacking", &Player::attacking)
        .Field("doubleCount", &Player::doubleCount)
        .Field("SkillLine", &Player::SkillLine)
        .Field("trail", &Player::trail)
        .Field("superMode", &Player::superMode)
        .Field("energy", &Player::energy)
        .Field("level", &Player::level)
        .Field("shield", &Player::shield)
        .Field("infiniteSp", &Player::infiniteSp)
        .Field("nickName", &Player::nickName)
        .Field("groundAmount", &Player::groundAmount)
        .Field("groundForCoin", &Player::groundForCoin)
        .Field("healok", &Player::healok)
        .Field("vsMode", &Player::vsMode)
        .Field("attackPower", &Player::attackPower)
        .Field("oneSecond", &Player::oneSecond);
    // Animation events and the HUD's buttons.
    t.Message("EndSlash", &Player::EndSlash)
        .Message("PlayerCustomEvent", &Player::PlayerCustomEvent)
        .Message("EndOfCharge", &Player::EndOfCharge)
        .Message("HealStream", &Player::HealStream)
        .Message("Attack", &Player::Attack)
        .Message("Dash", &Player::Dash)
        .Message("Skill", &Player::Skill);
    // Replicated calls.
    t.Call("InitRPC", &Player::InitRPC)
        .Call("Turn", &Player::Turn)
        .Call("Die", &Player::Die)
        .Call("RPC_Ground", &Player::RPC_Ground)
        .Call("RPC_GroundSide", &Player::RPC_GroundSide)
        .Call("AllGround", &Player::AllGround)
        .Call("SetDoubleCount", &Player::SetDoubleCount)
        .Call("TeamWinCheck", &Player::TeamWinCheck)
        .Call("CallEffect", &Player::CallEffect)
        .Call("Teleport", &Player::Teleport)
        .Call("Shield", &Player::Shield)
        .Call("Heal", &Player::Heal)
        .Call("Wind", &Player::Wind)
        .Call("BombAttack", &Player::BombAttack)
        .Call("Sparkle", &Player::Sparkle)
        .Call("Thunder", &Player::Thunder)
        .Call("BerserkerAttack", &Player::BerserkerAttack)
        .Call("SuperModeOn", &Player::SuperModeOn)
        .Call("MonkSkill", &Player::MonkSkill);
}

void RegisterPlayerComponents() {
    Register<Player>("Player");
    Register<Attack>("Attack");
    Register<Slash>("Slash");
    Register<Thunder>("Thunder");
    Register<WinCanvas>("WinCanvas");
    Register<TeamRing>("TeamRing");
    Register<PlayerJoystick>("PlayerJoystick");
}

// ---- creation and first frame -----------------------------------------------------------------

void Player::Awake() {
    rig = GetComponent<CharacterRig>();
    animator = GetComponent<Animator>();
    col = GetComponent<CapsuleCollider2D>();
    rb = GetComponent<Rigidbody2D>();
    data = engine().FindObjectOfType<PlayerData>(true);
    if (Transform* t = transform().Find("SkillLine")) SkillLine = &t->gameObject();
    // The flag records that the listener was really added, so OnDestroy removes only a
    // subscription that exists. Without a manager at this moment the character gets no ground
    // events.
    if (MultiPlayManager* m = MultiPlayManager::instance()) {
        m->AddGroundListener(this);
        groundSubscribed_ = true;
    }
    if (GameManager* gm = GameManager::instance()) gm->GetMainCam();
    isAlive = true;
}

// Runs on every copy: each joins the manager's list and resets its match state, then the owner's
// copy alone claims the singleton, the HUD and the pool and starts the regeneration and set-up
// routines. It relies on Awake having cached the rig and profile and set isAlive.
void Player::Start() {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (m) m->players.push_back(this);
    // Seeds the streamed target with the spawn position, so a remote copy has a valid place to
    // head for until the first state arrives.
    movePosition = transform().position();
    trail = transform().Find("Trail");
    // For the other kinds energy is not looked up here, and SuperModeOn skips its energy visuals
    // when the pointer is null.
    if (type == CharacterType::Berserker) energy = transform().Find("Energy");
    healok = 0;
    TurnDown();
    Init();
    if (IsMine()) {
        // The level must be set before WaitToCustomProperties starts, because that routine sends
        // it to every member in InitRPC.
        if (data) level = data->characterLevel;
        RefreshPowerText();
        engine().SetSingleton<Player>(this);
        if (UIManager* ui = UIManager::instance()) ui->player = this;
        if (ObjectPooler* pool = ObjectPooler::instance()) pool->SetPlayer(&gameObject());
        groundForCoin = 0;
        if (UIManager* ui = UIManager::instance(); ui && ui->getGroundtext) ui->getGroundtext->text = "0";
        StartRoutine("IncreseSP", IncreseSP());
        StartRoutine("IncreseHP", IncreseHP());
        StartRoutine("WaitToCustomProperties", WaitToCustomProperties());
        // The master role is tested once, on this first frame. Scene numbers from 3 up are the
        // stages, so the start scene, lobby and tutorial get no boxes.
        if (IsMasterClient() && GameManager::SceneNumber(engine()) >= 3) StartRoutine("MakeBox", MakeBox());
    }
    if (nameText) nameText->color = team == 0 ? kRedName : kBlueName;
}

void Player::OnDestroy() {
    if (groundSubscribed_)
        if (MultiPlayManager* m = MultiPlayManager::instance()) m->RemoveGroundListener(this);
    groundSubscribed_ = false;
    StopRoutine("MakeBox");
    engine().ClearSingleton<Player>(this);
    // The HUD reference is dropped only if it points at this copy; otherwise the removal of a
    // remote character would detach the local player from the HUD.
    if (UIManager* ui = UIManager::instance(); ui && ui->player == this) ui->player = nullptr;
}

// Puts health, skill points and the state flags at their starting values. Health is filled from
// the template's fullHp here; InitRPC fills it again once the level bonus is known.
void Player::Init() {
    groundForCoin = 0;
    attacking = doubleCount = superMode = shield = infiniteSp = false;
    hp = fullHp;
    sp = 0;
    RefreshMPBar();
}

// Polls every 0.1 seconds until the member's "team" property is present, then reads the other
// properties and announces the character with InitRPC. Missing "vs" or "nickName" entries leave
// the fields as they are.
Routine Player::WaitToCustomProperties() {
    auto& client = engine().Get<NetworkRuntime>().client();
    for (;;) {
        const auto& props = client.LocalPlayerProperties();
        if (props.count("team")) break;
        co_await WaitRealtime(0.1);
    }
    const auto& props = client.LocalPlayerProperties();
    // Accepts a number in any of three stored types: a float 1.7 becomes 1, true becomes 1, and
    // any other type yields 0.
    auto asInt = [](const net::Variant& v) {
        if (auto* i = std::get_if<int32_t>(&v)) return int(*i);
        if (auto* f = std::get_if<float>(&v)) return int(*f);
        if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
        return 0;
    };
    // Scene 2 is the tutorial, where vsMode keeps its current value whatever the property says.
    if (GameManager::instance() && GameManager::SceneNumber(engine()) != 2)
        if (auto it = props.find("vs"); it != props.end()) vsMode = asInt(it->second);
    // The lookup cannot fail: the loop ends only when "team" is present, and the routine does not
    // suspend between that check and this line.
    team = asInt(props.at("team"));
    if (auto it = props.find("nickName"); it != props.end())
        if (auto* s = std::get_if<std::string>(&it->second)) nickName = *s;
    // The values must stay in the order of InitRPC's parameters. The call also runs on this copy,
    // which is how the owner gets its own bonus health and name text.
    CallRpc("InitRPC", CallTarget::All, {level, team, nickName});
}

void Player::InitRPC(int mLevel, int myTeam, std::string namestr) {
    nickName = namestr;
    team = myTeam;
    level = mLevel;
    // A template fullHp of 100 at level 5 becomes 110, and hp is then filled to 110. The bonus is
    // added to the current value, so each copy should get this call once per life of the object; a
    // second one would make it 120.
    fullHp = fullHp + float(2 * mLevel);
    hp = fullHp;
    // The name is a member's own text, so it is escaped to keep markup in it from being
    // interpreted by the label. The nickName field keeps the plain form.
    if (nameText) nameText->text = EscapeRichText(namestr);
    RefreshHPBar();
    RefreshMPBar();
}

Player* Player::ReturnControlPlayer() { return IsMine() ? this : nullptr; }

// ---- bars and texts -----------------------------------------------------------------------------

void Player::RefreshPowerText() {
    // The power figure on the HUD belongs to the local player; without this check a remote copy
    // would overwrite it with its own sum.
    if (!IsMine()) return;
    UIManager* ui = UIManager::instance();
    if (ui && ui->powerText) ui->powerText->text = std::to_string(level + groundAmount + attackPower);
}

void Player::RefreshHPBar() {
    if (!hpbar) return;
    Image* bar = hpbar;
    // The bar's scale is a fixed 100 points, not fullHp: hp 50 fills half, while hp 110 is capped
    // at a full bar, which starts to shrink only below 100.
    float to = std::min(hp / 100.0f, 1.0f);
    // The setter caps the value as well, so an interpolated step cannot push the fill above 1. The
    // lambdas hold the image pointer rather than this.
    DOFloat([bar] { return bar->fillAmount; }, [bar](float v) { bar->fillAmount = std::min(v, 1.0f); }, to, 0.25f,
            bar->id());
}

// Shows sp on the character's own bar and pips on every copy, and on the HUD buttons for the owner
// only. At sp 50 the bar and skill button are half full, the attack button is full because 50 / 33
// is capped at 1, and only mp1 is lit.
void Player::RefreshMPBar() {
    if (mpbar) mpbar->fillAmount = std::clamp(sp / 100.0f, 0.0f, 1.0f);
    if (IsMine()) {
        SetHudFill(true, sp / 100.0f);
        SetHudFill(false, sp / 33.0f);
    }
    ShowImage(mp3, sp > 99);
    ShowImage(mp2, sp > 66);
    ShowImage(mp1, sp > 33);
}

void Player::SetHudFill(bool skill, float value) {
    UIManager* ui = UIManager::instance();
    if (!ui) return;
    Image* img = skill ? ui->skillImg : ui->attackImg;
    if (img) img->fillAmount = std::clamp(value, 0.0f, 1.0f);
}

// ---- state streaming ----------------------------------------------------------------------------

void Player::OnSerialize(NetworkStreamWriter& out) {
    // The stream carries no field names, so the order hp, sp, position must match the reads in
    // OnDeserialize.
    out.Write(hp);
    out.Write(sp);
    out.Write(transform().position());
}

void Player::OnDeserialize(NetworkStreamReader& in) {
    float h = in.ReadFloat();
    float s = in.ReadFloat();
    Vector3 p = in.ReadVector3();
    // Everything is read into locals first, so a state that is cut short is dropped whole and
    // leaves hp, sp and the target position as they were.
    if (!in.ok()) return;
    hp = h;
    sp = s;
    // Only the target is stored; the transform is not moved here, since a remote copy glides
    // towards movePosition.
    movePosition = p;
    RefreshMPBar();
    RefreshHPBar();
}

// ---- shared helpers -----------------------------------------------------------------------------

int Player::FacingIndex() const { return rig ? rig->activeViewIndex() : 0; }

GameObject* Player::ActiveView() const { return rig ? rig->activeView() : nullptr; }

bool Player::IsMasterClient() const {
    // Uses Find with a null check, so with no network runtime the answer is simply false.
    auto* rt = engine().Find<NetworkRuntime>();
    return rt && rt->client().IsMasterClient();
}

uint32_t Player::OwnerActor() const {
    NetworkIdentity* id = identity();
    return id ? id->ownerActor() : 0;
}

}  // namespace kelvane
