/*
 * Finds the profile and the roster entry for the level panel, then passes level requests on to the
 * entry. Start has to run before LevelUP unless both references are already set, since LevelUP
 * does nothing while either is null.
 */
#include "lobby/Upgrade.h"

#include "lobby/CharacterSelectLobby.h"
#include "lobby/LobbyCharacter.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "presentation/AudioManager.h"
#include "profile/PlayerData.h"

namespace kelvane {

void Upgrade::Reflect(TypeBuilder<Upgrade>& t) {
    t.Field("data", &Upgrade::data).Field("character", &Upgrade::character);
    t.Message("LevelUP", &Upgrade::LevelUP);
}

void Upgrade::Start() {
    Transform* entry = transform().parent();
    // The panel's parent is the entry and its grandparent the roster; references that are already
    // set are kept.
    Transform* roster = entry ? entry->parent() : nullptr;
    if (!data && roster)
        if (auto* lobby = roster->gameObject().GetComponent<CharacterSelectLobby>()) data = lobby->data;
    if (!character && entry) character = entry->gameObject().GetComponent<LobbyCharacter>();
    if (character) character->RefreshStatusText();
}

void Upgrade::LevelUP() {
    if (!character || !data) return;
    if (character->value < data->coin) {
        if (AudioManager* audio = AudioManager::instance()) audio->PlayEffect(AudioManager::EffectClips::Error);
        return;
    }
    character->LevelUP();
}

}  // namespace kelvane
