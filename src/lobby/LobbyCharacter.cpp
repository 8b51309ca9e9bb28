/*
 * Keeps one carousel entry's level, lock and figures, shows them on its child objects and stores
 * them under the object's name. Awake finds the parts the scene left unset and loads the saved
 * entry; Start then writes the full status text. The profile and the shared buttons are reached
 * through the parent roster, so an entry without one skips those steps. Both level-up methods
 * raise the level, refresh the label and save, but LevelUPCoin first checks and takes the price.
 */
#include "lobby/LobbyCharacter.h"

#include <cmath>
#include <cstdio>

#include "lobby/AnalyticsLog.h"
#include "lobby/CharacterSelectLobby.h"
#include "platform/animation/Animator.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/save/SaveStore.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Text.h"
#include "presentation/AudioManager.h"
#include "profile/PlayerData.h"
#include "profile/ProfileStore.h"

namespace kelvane {

namespace {

// A name's position is cast to and from CharacterType, so the order here has to match the enum's.
const char* const kTypeNames[] = {"Knight", "Mage",     "Archer",       "Cleric",    "BombMan",
                                  "Poet",   "Summoner", "WeatherWoman", "Berserker", "Monk"};

// The fields of a saved entry, in their stored order.
const char* const kSavedFields[] = {"lockCharacter", "jobName", "type", "moveVector", "speed", "level", "value"};

// 3 -> "3", 2.5 -> "2.5".
std::string PlainNumber(float v) {
    // The bound keeps the cast to long long in range; larger values, infinity and NaN go to %g,
    // which keeps six significant digits.
    if (std::floor(v) == v && std::fabs(v) < 1e9f) return std::to_string(static_cast<long long>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

}  // namespace

// The character kind in data and in the save store: its number, or its name ("Mage"). In scene
// data the kind is written as "characterType": a component node's "type" key names the
// component type itself, and that name is passed over without a complaint.
template <>
struct FieldCodec<LobbyCharacter::CharacterType> {
    static void Save(const LobbyCharacter::CharacterType& v, nlohmann::ordered_json& j) { j = int(v); }
    static bool Load(LobbyCharacter::CharacterType& v, const nlohmann::json& j, const RefContext&) {
        if (j.is_number_integer()) {
            const int i = j.get<int>();
            // A number outside the name table is refused and leaves v as it was.
            if (i < 0 || i >= int(std::size(kTypeNames))) return false;
            v = LobbyCharacter::CharacterType(i);
            return true;
        }
        if (!j.is_string()) return false;
        const std::string s = j.get<std::string>();
        if (s == "LobbyCharacter") return true;
        for (int i = 0; i < int(std::size(kTypeNames)); ++i)
            if (s == kTypeNames[i]) {
                v = LobbyCharacter::CharacterType(i);
                return true;
            }
        return false;
    }
};

// One member is registered twice, as "type" for the saved entry and as "characterType" for scene
// data. Save picks its fields by these names, so renaming one here without changing kSavedFields
// would drop it from the entry.
void LobbyCharacter::Reflect(TypeBuilder<LobbyCharacter>& t) {
    t.Field("lockCharacter", &LobbyCharacter::lockCharacter)
        .Field("jobName", &LobbyCharacter::jobName)
        .Field("type", &LobbyCharacter::type)
        .Field("characterType", &LobbyCharacter::type)
        .Field("moveVector", &LobbyCharacter::moveVector)
        .Field("speed", &LobbyCharacter::speed)
        .Field("level", &LobbyCharacter::level)
        .Field("value", &LobbyCharacter::value)
        .Field("fullHp", &LobbyCharacter::fullHp)
        .Field("power", &LobbyCharacter::power)
        .Field("rig", &LobbyCharacter::rig)
        .Field("animator", &LobbyCharacter::animator)
        .Field("body", &LobbyCharacter::body);
    t.Message("LevelUPCoin", &LobbyCharacter::LevelUPCoin)
        .Message("LevelUP", &LobbyCharacter::LevelUP)
        .Message("Save", &LobbyCharacter::Save)
        .Message("Load", &LobbyCharacter::Load)
        .Message("LockOrNot", &LobbyCharacter::LockOrNot)
        .Message("RefreshStatusText", &LobbyCharacter::RefreshStatusText)
        .Message("TurnDown", &LobbyCharacter::TurnDown);
}

const char* LobbyCharacter::TypeName(CharacterType t) {
    const int i = int(t);
    return i >= 0 && i < int(std::size(kTypeNames)) ? kTypeNames[i] : "Unknown";
}

// Null when the entry has no parent or the parent carries no roster; profile() is then null too,
// and callers check for both.
CharacterSelectLobby* LobbyCharacter::roster() const {
    Transform* parent = transform().parent();
    return parent ? parent->gameObject().GetComponent<CharacterSelectLobby>() : nullptr;
}

PlayerData* LobbyCharacter::profile() const {
    CharacterSelectLobby* r = roster();
    return r ? r->data : nullptr;
}

// Found by the child's name: if the child is renamed, this gives null and ShowLock skips the badge
// without a word.
GameObject* LobbyCharacter::lockBadge() const {
    Transform* t = transform().Find("Lock");
    return t ? &t->gameObject() : nullptr;
}

GameObject* LobbyCharacter::upgradePanel() const {
    Transform* t = transform().Find("UpgradeAd");
    return t ? &t->gameObject() : nullptr;
}

Text* LobbyCharacter::statusLabel() const {
    GameObject* panel = upgradePanel();
    Transform* first = panel ? panel->transform().GetChild(0) : nullptr;
    return first ? first->gameObject().GetComponent<Text>() : nullptr;
}

void LobbyCharacter::Awake() {
    if (!rig) rig = gameObject().GetComponentInChildren<CharacterRig>(true);
    if (!animator) animator = gameObject().GetComponentInChildren<Animator>(true);
    if (!body) body = gameObject().GetComponentInChildren<Rigidbody2D>(true);
    // Loading in Awake means that the status text written in Start already shows the saved level.
    Load();
}

void LobbyCharacter::Start() {
    RefreshStatusText();
    TurnDown();
}

void LobbyCharacter::PlayEffect(int effect) {
    if (AudioManager* audio = AudioManager::instance()) audio->PlayEffect(AudioManager::EffectClips(effect));
}

// Each level adds 2 HP and 1 power: with fullHp 10, power 4 and level 3 the label reads HP 16 and
// Power 7. Attack speed comes from the profile and reads 0 without one.
std::string LobbyCharacter::StatusText() const {
    const PlayerData* p = profile();
    return "LV " + std::to_string(level) + "\nHP : " + std::to_string(fullHp + 2 * level) +
           "\nPower : " + std::to_string(level + power) + "\nAttack Speed : " + PlainNumber(p ? p->attackSpeed : 0.0f);
}

void LobbyCharacter::RefreshStatusText() {
    if (Text* label = statusLabel()) label->text = StatusText();
}

void LobbyCharacter::TurnDown() {
    if (rig) rig->SetDirection({0, -1});
}

void LobbyCharacter::ShowLock(bool locked) {
    if (GameObject* badge = lockBadge()) badge->SetActive(locked);
    if (GameObject* panel = upgradePanel()) panel->SetActive(!locked);
    // Writes the short form into the same label as RefreshStatusText, so the later call wins:
    // after Load in Awake, Start replaces it with the full text.
    if (!locked)
        if (Text* label = statusLabel()) label->text = "Lv" + std::to_string(level);
}

// Filters the reflected fields down to kSavedFields, so scene references and base figures such as
// fullHp and power stay out of the entry. The object's name is the key, so entries sharing a name
// would share one save.
void LobbyCharacter::Save() {
    nlohmann::ordered_json all = ProfileStore::Fields(*this);
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    for (const char* f : kSavedFields)
        if (all.contains(f)) entry[f] = all[f];
    save::SaveStore& store = engine().Get<SaveStoreModule>().store();
    // With the replace handler, invalid UTF-8 in a string becomes the replacement character; the
    // default handler would throw.
    store.SaveText(gameObject().name(), entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    // LevelUPCoin has lowered the coin count by now, so the new level and the coins paid for it
    // are saved in the same call.
    if (PlayerData* p = profile()) p->Save();
}

void LobbyCharacter::Load() {
    save::SaveStore& store = engine().Get<SaveStoreModule>().store();
    save::LoadResult r = store.Load(gameObject().name());
    // An unreadable entry is kept aside by the store; the configured values stand until the
    // next save.
    if (r.ok()) {
        // Takes only the known fields that are present, so stray keys in the entry never reach
        // LoadFields.
        nlohmann::json saved = nlohmann::json::object();
        for (const char* f : kSavedFields)
            if (r.object.contains(f)) saved[f] = r.object[f];
        LoadFields(*this, saved);
    }
    // Runs even when nothing was loaded, so that badge and panel match the configured lock state.
    ShowLock(lockCharacter);
}

// The unlock button belongs to the roster and is shared by the entries, so the last entry to call
// this decides whether it shows.
void LobbyCharacter::LockOrNot() {
    CharacterSelectLobby* r = roster();
    if (r && r->unLockButton) r->unLockButton->SetActive(lockCharacter);
    ShowLock(lockCharacter);
    if (r) r->IsJoinButtonActive();
}

void LobbyCharacter::Pop() {
    Engine* e = &engine();
    const ObjectId self = gameObject().id();
    // The callback keeps the object's id instead of this, because the entry may be gone before the
    // tween ends; the lookup then finds nothing to scale. It sets the fixed rest scale, so
    // overlapping pops do not leave the entry enlarged.
    DOScale(transform(), kPopScale, kPopTime).OnComplete([e, self] {
        if (GameObject* g = e->FindObject(self)) g->transform().SetLocalScale({kRestScale, kRestScale, kRestScale});
    });
}

void LobbyCharacter::LevelUPCoin() {
    PlayerData* p = profile();
    CharacterSelectLobby* r = roster();
    if (!p) return;
    // Holding exactly the price is enough and leaves 0 coins. On a refusal nothing is changed or
    // saved.
    if (p->coin <= kCoinPrice - 1) {
        PlayEffect(int(AudioManager::EffectClips::Error));
        if (r) {
            r->PulseCoinLabel();
            r->ShowMessage(p->korean() ? "코인이 부족합니다." : "Need more coin.");
        }
        return;
    }
    PlayEffect(int(AudioManager::EffectClips::GetStar));
    p->coin -= kCoinPrice;
    p->RefreshCoinText();
    level += 1;
    Pop();
    RefreshStatusText();
    if (r) r->PulseCoinLabel();
    Save();
    engine().Get<AnalyticsLog>().LogEvent(std::string("CoinLevelUP_") + TypeName(type));
}

// Checks and takes no coins and works without a profile. The event prefix differs from
// LevelUPCoin's, so the two ways up can be told apart: a Mage logs ADLevelUP_Mage here and
// CoinLevelUP_Mage there.
void LobbyCharacter::LevelUP() {
    level += 1;
    PlayEffect(int(AudioManager::EffectClips::GetStar));
    Pop();
    RefreshStatusText();
    if (CharacterSelectLobby* r = roster()) r->PulseCoinLabel();
    Save();
    engine().Get<AnalyticsLog>().LogEvent(std::string("ADLevelUP_") + TypeName(type));
}

}  // namespace kelvane
