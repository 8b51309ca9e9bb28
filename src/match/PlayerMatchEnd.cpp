// Player: the side checks that end a match, the win sequence and leaving the room.
//
// Each client decides the end for the characters it owns: the owner of a character that died
// looks at its own side (TeamLoseCheck) and, when the side is wiped out, asks every other
// character's owner to look at the opposing sides (TeamWinCheck). The win and lose screens
// exclude each other: whichever shows first blocks the other.
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "presentation/AudioManager.h"

namespace kelvane {

bool Player::ScreenShowing(bool win) const {
    MultiPlayManager* m = MultiPlayManager::instance();
    GameObject* screen = m ? (win ? m->winCanvas : m->loseCanvas) : nullptr;
    return screen && screen->activeSelf();
}

bool Player::SideWipedOut() const {
    for (Player* p : Players())
        if (p->team == team && p->isAlive) return false;
    return true;
}

void Player::ShowLoseScreen() {
    if (AudioManager* a = AudioManager::instance()) {
        a->StopSound();
        a->PlayEffect(AudioManager::EffectClips::Lose);
    }
    if (MultiPlayManager* m = MultiPlayManager::instance(); m && m->loseCanvas) m->loseCanvas->SetActive(true);
}

void Player::TeamLoseCheck() {
    if (!IsMine()) return;
    if (!SideWipedOut() || ScreenShowing(true)) return;
    ShowLoseScreen();
    for (Player* p : Players())
        if (p != this) p->CallRpc("TeamWinCheck", CallTarget::All);
}

void Player::TeamWinCheck() {
    if (!IsMine()) return;
    // The owner of a character that fell earlier on the wiped side learns of the loss here: its
    // own side check ran while a teammate still stood.
    if (SideWipedOut()) {
        if (!ScreenShowing(true) && !ScreenShowing(false)) ShowLoseScreen();
        return;
    }
    for (Player* p : Players())
        if (p->team != team && p->isAlive) return;
    if (ScreenShowing(false)) return;
    WinSequence();
}

void Player::Win() {
    if (ScreenShowing(false)) return;
    WinSequence();
}

void Player::WinSequence() {
    if (rb) rb->SetVelocity({});
    TurnDown();
    Idle();
    if (AudioManager* a = AudioManager::instance()) {
        a->StopSound();
        a->PlayEffect(AudioManager::EffectClips::Win);
    }
    isAlive = false;
    if (rig) {
        rig->SetExpression(0, "Happy");
        rig->SetTrigger("dance");
    }
    if (MultiPlayManager* m = MultiPlayManager::instance(); m && m->winCanvas) m->winCanvas->SetActive(true);
}

void Player::LeaveRoom() {
    auto& client = engine().Get<NetworkRuntime>().client();
    if (IsMine() && client.IsMasterClient() && client.PlayerCount() > 1)
        client.SetMasterClient(client.NextPlayerAfter(client.MasterActor()));
    SpawnPooled("Teleport", transform().position());
    client.LeaveRoom();
}

Vector3 Player::RandomStagePoint(Vector3 from, float inset) const {
    const int mask = LayerMask::GetMask(engine(), {"Border"});
    const Vector2 o = from.xy();
    Vector2 down = Physics2D::Raycast(o, Vector2::down(), 100, mask).point;
    Vector2 up = Physics2D::Raycast(o, Vector2::up(), 100, mask).point;
    Vector2 left = Physics2D::Raycast(o, Vector2::left(), 100, mask).point;
    Vector2 right = Physics2D::Raycast(o, Vector2::right(), 100, mask).point;
    Random& r = engine().random();
    float x = r.Range(left.x + inset, right.x - inset);
    float y = r.Range(down.y + inset, up.y - inset);
    return {x, y, 0};
}

}  // namespace kelvane
