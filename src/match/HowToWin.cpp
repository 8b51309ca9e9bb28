/*
 * Fills the stage banner once the local player's network owner carries a "vs" property, then hides
 * the banner's object. Start blanks the text and launches a routine that polls ReadVersus; when
 * that succeeds, the routine picks the condition, has BannerText word it and waits before it
 * deactivates the object. Until then the banner stays empty.
 */
#include "match/HowToWin.h"

#include "match/MultiPlayManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/Text.h"
#include "presentation/UIManager.h"
#include "profile/PlayerData.h"
#include "services/GameManager.h"

namespace kelvane {

void HowToWin::Reflect(TypeBuilder<HowToWin>& t) { t.Field("textMesh", &HowToWin::textMesh); }

std::string HowToWin::BannerText(int buildIndex, Condition condition, int killCountForWin, bool korean) {
    // With buildIndex 5, KillCount, a target of 30 and English, the result is "Stage 3", a line
    // break and "30Kill Enemies."; the other conditions ignore the target.
    std::string text = "Stage " + std::to_string(buildIndex - 2);
    switch (condition) {
        case Condition::Versus: text += korean ? "\n승리조건 : 상대팀을 물리치세요." : "\nDefeat opposing team"; break;
        case Condition::Boss: text += korean ? "\n승리조건 : 적 보스를 물리치세요." : "\nDefeat boss monster"; break;
        case Condition::KillCount:
            text += korean ? "\n승리조건 : 적을 " + std::to_string(killCountForWin) + "킬 하세요."
                           : "\n" + std::to_string(killCountForWin) + "Kill Enemies.";
            break;
    }
    return text;
}

void HowToWin::Start() {
    textMesh = GetComponent<Text>();
    if (textMesh) textMesh->text.clear();
    StartRoutine("WaitPlayerSpawn", WaitPlayerSpawn());
}

bool HowToWin::ReadVersus(int& vs) const {
    UIManager* ui = UIManager::instance();
    GameObject* player = ui && ui->player ? &ui->player->gameObject() : nullptr;
    if (!player) return false;
    auto* identity = player->GetComponent<NetworkIdentity>();
    if (!identity) return false;
    const net::PlayerInfo* owner = engine().Get<NetworkRuntime>().client().FindPlayer(identity->ownerActor());
    if (!owner) return false;
    auto it = owner->properties.find("vs");
    if (it == owner->properties.end()) return false;
    // vs is written only on this path, so a false return leaves the caller's value as it was.
    vs = ValueAs<int>(NetworkRuntime::ToValues({it->second}).front());
    return true;
}

Routine HowToWin::WaitPlayerSpawn() {
    int vs = 0;
    while (!ReadVersus(vs)) co_await WaitRealtime(kPollSeconds);

    MultiPlayManager* match = MultiPlayManager::instance();
    // A nonzero vs outranks appearBoss, so a versus match on a boss stage shows the versus line.
    // Without a match manager, a zero vs falls through to KillCount with a target of 0.
    Condition condition = vs != 0                        ? Condition::Versus
                          : (match && match->appearBoss) ? Condition::Boss
                                                         : Condition::KillCount;
    int kills = match ? match->killCountForWin : 0;
    GameManager* gm = GameManager::instance();
    bool korean = gm && gm->data && gm->data->language == PlayerData::Language::Korea;
    if (textMesh) textMesh->text = BannerText(GameManager::SceneNumber(engine()), condition, kills, korean);

    co_await WaitRealtime(kShowSeconds);
    gameObject().SetActive(false);
}

}  // namespace kelvane
