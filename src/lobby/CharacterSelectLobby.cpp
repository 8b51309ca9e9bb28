/*
 * Runs the lobby's character carousel, along with its buttons, labels and the attack-speed
 * purchase. The sibling order of the children is the roster's state: at rest child i sits at (i -
 * 1) * kSlot, which puts child 1 in the middle at 0. A move slides all children by one slot, then
 * sends the one that left to the other end, and the move flag blocks a second slide until that is
 * done. Spending goes through the profile, which is saved before the labels are refreshed.
 */
#include "lobby/CharacterSelectLobby.h"

#include "lobby/LobbyCharacter.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Physics2D.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Text.h"
#include "presentation/AudioManager.h"
#include "profile/PlayerData.h"

namespace kelvane {

namespace {

// Scales a transform to `to` over `time`, then snaps it back to 1; follows the object's life.
void PulseScale(Transform& t, float to, float time) {
    // The completion callback keeps the id, not the transform, because the object may be destroyed
    // before the tween ends.
    Engine* e = &t.gameObject().engine();
    const ObjectId id = t.gameObject().id();
    DOScale(t, to, time).OnComplete([e, id] {
        if (GameObject* g = e->FindObject(id)) g->transform().SetLocalScale({1, 1, 1});
    });
}

}  // namespace

void CharacterSelectLobby::Reflect(TypeBuilder<CharacterSelectLobby>& t) {
    t.Field("jobText", &CharacterSelectLobby::jobText)
        .Field("coinText", &CharacterSelectLobby::coinText)
        .Field("crystalText", &CharacterSelectLobby::crystalText)
        .Field("characters", &CharacterSelectLobby::characters)
        .Field("joinButton", &CharacterSelectLobby::joinButton)
        .Field("unLockButton", &CharacterSelectLobby::unLockButton)
        .Field("unlockPriceText", &CharacterSelectLobby::unlockPriceText)
        .Field("data", &CharacterSelectLobby::data)
        .Field("descText", &CharacterSelectLobby::descText)
        .Field("move", &CharacterSelectLobby::move);
    t.Message("MoveToLeft", &CharacterSelectLobby::MoveToLeft)
        .Message("MoveToRight", &CharacterSelectLobby::MoveToRight)
        .Message("RefreshJobText", &CharacterSelectLobby::RefreshJobText)
        .Message("IsJoinButtonActive", &CharacterSelectLobby::IsJoinButtonActive)
        .Message("AttackSpeedUP", &CharacterSelectLobby::AttackSpeedUP)
        .Message("LevelUPSelected", &CharacterSelectLobby::LevelUPSelected);
}

void CharacterSelectLobby::Start() {
    move = false;
    // The list is rebuilt from the direct children, skipping those without a LobbyCharacter. Later
    // moves reorder the children but not this list, so code that needs the current position must
    // use EntryAt.
    characters.clear();
    for (Transform* child : transform().children())
        if (auto* c = child->gameObject().GetComponent<LobbyCharacter>()) characters.push_back(c);
    RefreshJobText();
    const int player = engine().NameToLayer("Player");
    // The rule is set per layer, so it affects objects on the Player layer outside this roster
    // too.
    Physics2D::IgnoreLayerCollision(player, player, true);
}

// The index is the current sibling position, not a fixed character number: the same index gives
// another entry after each move. The result is null when the child is missing or has no
// LobbyCharacter.
LobbyCharacter* CharacterSelectLobby::EntryAt(int i) const {
    Transform* t = transform().GetChild(i);
    return t ? t->gameObject().GetComponent<LobbyCharacter>() : nullptr;
}

void CharacterSelectLobby::PlayEffect(int effect) {
    if (AudioManager* audio = AudioManager::instance()) audio->PlayEffect(AudioManager::EffectClips(effect));
}

void CharacterSelectLobby::RefreshJobText() {
    LobbyCharacter* entry = selected();
    if (!jobText || !entry) return;
    // Without a profile the label falls back to the type name, the same text used for a language
    // other than Korean.
    const bool korean = data && data->korean();
    jobText->text = korean ? entry->jobName : LobbyCharacter::TypeName(entry->type);
}

// Join and unlock are opposites, so exactly one of the two buttons is active for an entry. The
// price text is updated for unlocked entries as well, although their unlock button is hidden.
void CharacterSelectLobby::ButtonsFor(const LobbyCharacter* entry) {
    if (!entry) return;
    if (joinButton) joinButton->SetActive(!entry->lockCharacter);
    if (unLockButton) unLockButton->SetActive(entry->lockCharacter);
    if (unlockPriceText) unlockPriceText->text = std::to_string(entry->value);
}

void CharacterSelectLobby::IsJoinButtonActive() { ButtonsFor(selected()); }

void CharacterSelectLobby::MoveToLeft() {
    Transform* middle = transform().GetChild(1);
    // Starts only from the rest position, with no slide running and the middle entry at exactly 0.
    // A move begun halfway would add kSlot to a half-finished position and leave the row off its
    // slots.
    if (move || !middle || middle->localPosition().x != 0.0f) return;
    const int n = transform().childCount();
    // Sibling order changes only when the slide ends, so the entry about to reach the middle is
    // still child 2 here. The buttons switch at once, while the job text waits for the reordering.
    ButtonsFor(EntryAt(2));
    PlayEffect(int(AudioManager::EffectClips::LobbyMove));
    move = true;
    Engine* e = &engine();
    const ObjectId self = id();
    const ObjectId first = transform().GetChild(0)->gameObject().id();
    for (int i = n - 1; i >= 0; --i) {
        Transform* t = transform().GetChild(i);
        Tween tw = DOLocalMoveX(*t, t->localPosition().x - kSlot, kMoveTime);
        // Every child gets its own tween, but only the one for child 0 carries the completion
        // step, so the wrap-around runs once per move.
        if (i != 0) continue;
        // The entry leaving on the left comes back as the last one.
        tw.OnComplete([e, self, first, n] {
            auto* roster = e->FindComponent<CharacterSelectLobby>(self);
            GameObject* g = e->FindObject(first);
            if (!roster || !g) return;
            Vector3 p = g->transform().localPosition();
            // The last slot at rest is (n - 2) * kSlot. With 5 entries the old last one has slid
            // from 3 to 2 slots, and the wrapped entry takes the free place at 5 - 2 = 3.
            g->transform().SetLocalPosition({kSlot * float(n) - 2 * kSlot, p.y, p.z});
            g->transform().SetAsLastSibling();
            // The flag is cleared after the position and sibling order are restored, so the next
            // move finds a row at rest. The job text comes last because it depends on the new
            // order.
            roster->move = false;
            roster->RefreshJobText();
        });
    }
}

void CharacterSelectLobby::MoveToRight() {
    Transform* head = transform().GetChild(0);
    // Mirrors the check in MoveToLeft, but tests the first child, which rests one slot left of the
    // middle.
    if (move || !head || head->localPosition().x != -kSlot) return;
    const int n = transform().childCount();
    // Child 0 is the entry that slides into the middle when the row moves right.
    ButtonsFor(EntryAt(0));
    PlayEffect(int(AudioManager::EffectClips::LobbyMove));
    move = true;
    Engine* e = &engine();
    const ObjectId self = id();
    const ObjectId last = transform().GetChild(n - 1)->gameObject().id();
    for (int i = 0; i < n; ++i) {
        Transform* t = transform().GetChild(i);
        Tween tw = DOLocalMoveX(*t, t->localPosition().x + kSlot, kMoveTime);
        if (i != n - 1) continue;
        // The entry leaving on the right comes back as the first one.
        tw.OnComplete([e, self, last] {
            auto* roster = e->FindComponent<CharacterSelectLobby>(self);
            GameObject* g = e->FindObject(last);
            if (!roster || !g) return;
            Vector3 p = g->transform().localPosition();
            // The other entries have each moved one slot right, which leaves -kSlot free. Making
            // the wrapped entry the first sibling keeps child order and position in step.
            g->transform().SetLocalPosition({-kSlot, p.y, p.z});
            g->transform().SetAsFirstSibling();
            roster->move = false;
            roster->RefreshJobText();
        });
    }
}

void CharacterSelectLobby::ShowMessage(const std::string& text) {
    if (!descText) return;
    // Cancels the hide still pending from an earlier message. Otherwise a message shown halfway
    // through kMessageTime would vanish after only the remaining half.
    messageHide_.Kill();
    descText->text = text;
    descText->gameObject().SetActive(true);
    Engine* e = &engine();
    const ObjectId label = descText->gameObject().id();
    messageHide_ = engine().Get<TweenManager>().DelayedCall(kMessageTime, [e, label] {
        if (GameObject* g = e->FindObject(label)) g->SetActive(false);
    });
}

void CharacterSelectLobby::PulseCoinLabel() {
    if (coinText) PulseScale(coinText->transform(), 2.0f, 0.15f);
}

void CharacterSelectLobby::LevelUPSelected() {
    if (LobbyCharacter* entry = selected()) entry->LevelUPCoin();
}

void CharacterSelectLobby::AttackSpeedUP() {
    // The crystal label pulses on every press, also when the purchase is refused.
    if (crystalText) PulseScale(crystalText->transform(), 1.2f, 0.15f);
    // The cap test is strict, so the last purchase goes from kAttackSpeedCap - 1 to the cap and
    // the next one is refused. A balance equal to the price is enough and leaves 0 crystals.
    if (data && data->attackSpeed < kAttackSpeedCap && data->crystal >= kAttackSpeedPrice) {
        data->crystal -= kAttackSpeedPrice;
        data->attackSpeed += 1;
        // Saved after both changes, so the stored profile holds the lower balance together with
        // the higher speed. Saving between them could store a payment without its upgrade.
        data->Save();
        if (LobbyCharacter* entry = selected()) entry->RefreshStatusText();
        PlayEffect(int(AudioManager::EffectClips::GetStar));
        data->RefreshCrystalText();
        return;
    }
    // Reached for a missing profile, a capped speed or too few crystals alike; the player hears
    // the same sound and nothing is changed.
    PlayEffect(int(AudioManager::EffectClips::Error));
}

}  // namespace kelvane
