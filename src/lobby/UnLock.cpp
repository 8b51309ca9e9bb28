/*
 * Handles a press of the unlock button as a purchase or a refusal. A purchase takes the price from
 * the profile and saves it, switches the lobby's and the entry's objects to their unlocked state,
 * and saves the entry last. A refusal pulses the crystal label and shows a message, which a
 * delayed call hides again.
 */
#include "lobby/UnLock.h"

#include "lobby/AnalyticsLog.h"
#include "lobby/CharacterSelectLobby.h"
#include "lobby/LobbyCharacter.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Text.h"
#include "presentation/AudioManager.h"
#include "profile/PlayerData.h"

namespace kelvane {

void UnLock::Reflect(TypeBuilder<UnLock>& t) {
    t.Field("lobby", &UnLock::lobby).Field("descText", &UnLock::descText).Field("crystalText", &UnLock::crystalText);
    t.Message("Unlock", &UnLock::Unlock);
}

void UnLock::Unlock() {
    if (!lobby) return;
    LobbyCharacter* entry = lobby->selected();
    PlayerData* data = lobby->data;
    AudioManager* audio = AudioManager::instance();
    // A balance equal to the price is enough: 300 crystals buy an entry of 300 and leave 0.
    if (entry && data && entry->lockCharacter && data->crystal >= entry->value) {
        if (audio) audio->PlayEffect(AudioManager::EffectClips::GetStar);
        data->crystal -= entry->value;
        data->RefreshCrystalText();
        data->Save();
        if (lobby->joinButton) lobby->joinButton->SetActive(true);
        if (GameObject* badge = entry->lockBadge()) badge->SetActive(false);
        if (GameObject* panel = entry->upgradePanel()) panel->SetActive(true);
        entry->lockCharacter = false;
        if (lobby->unLockButton) lobby->unLockButton->SetActive(false);
        engine().Get<AnalyticsLog>().LogEvent("Unlock_" + entry->jobName);
        entry->Save();
        return;
    }
    // Stops the hide left over from an earlier refusal. With a second press after 1.5 seconds, it
    // would otherwise remove the new message after half a second.
    tween.Kill();
    if (audio) audio->PlayEffect(AudioManager::EffectClips::Error);
    if (crystalText) {
        Engine* e = &engine();
        // The callback keeps an id and looks the object up again, because the label may be gone
        // when the tween ends.
        const ObjectId label = crystalText->gameObject().id();
        DOScale(*crystalText, 2.0f, 0.2f).OnComplete([e, label] {
            if (GameObject* g = e->FindObject(label)) g->transform().SetLocalScale({1, 1, 1});
        });
    }
    if (!descText) return;
    descText->SetActive(true);
    if (Text* label = descText->GetComponentInChildren<Text>(true)) label->text = "크리스탈이 부족합니다.";
    Engine* e = &engine();
    const ObjectId message = descText->id();
    tween = engine().Get<TweenManager>().DelayedCall(kMessageTime, [e, message] {
        if (GameObject* g = e->FindObject(message)) g->SetActive(false);
    });
}

}  // namespace kelvane
