// Player: stick input, facing, the owner and remote physics steps, and the back key.
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane {

namespace {
// Facing thresholds of the stick: a vertical component beyond this turns up or down.
constexpr float kVerticalFacing = 0.7f;
// A remote copy further than this (squared) from its streamed position jumps there.
constexpr float kJumpSqrDistance = 5.0f;
// Share of the remaining gap closed per second of step time: with a 0.02 s step, each step covers
// 10 * 0.02 = 0.2 of it.
constexpr float kGlideRate = 10.0f;
}  // namespace

// Sends only a real change of facing, because stick drags ask for a turn again and again and each
// buffered call is kept for players who join later.
void Player::SendTurnIfChanged(Vector2 dir) {
    if (!isAlive || !IsMine() || !rig) return;
    if (rig->GetDirection() == dir) return;
    CallRpc("Turn", CallTarget::AllBuffered, {dir});
}

void Player::TurnLeft() { SendTurnIfChanged({-1, 0}); }
void Player::TurnRight() { SendTurnIfChanged({1, 0}); }
void Player::TurnUp() { SendTurnIfChanged({0, 1}); }
void Player::TurnDown() { SendTurnIfChanged({0, -1}); }

void Player::Turn(Vector2 dir) {
    if (!isAlive) return;
    if (rig) rig->SetDirection(dir);
    // Each facing has its own view with its own weapon object, so the energy effect has to move to
    // the weapon of the view just turned to.
    if (superMode && energy && rig)
        if (GameObject* weapon = rig->PrimaryMeleeWeapon(rig->activeViewIndex())) {
            energy->SetParent(&weapon->transform());
            energy->SetLocalPosition({0, 1.5f, 0});
        }
}

void Player::Stand() {
    if (!isAlive || !IsMine()) return;
    moveVector = {};
    if (rig) rig->SetState(RigState::Idle);
}

void Player::Run() {
    if (!isAlive) return;
    if (rig) rig->SetState(RigState::Run);
}

void Player::Idle() {
    if (!isAlive) return;
    if (rig) {
        rig->SetActing(false);
        rig->SetState(RigState::Idle);
    }
}

void Player::EndSlash() { attacking = false; }

// The vertical test runs after the horizontal one, so a steep stick such as (0.6, 0.8) asks for
// right first and up second. An x of exactly 0 counts as left.
void Player::OnStickDrag(Vector2 d) {
    if (d.x > 0) TurnRight();
    else TurnLeft();
    if (d.y > kVerticalFacing) TurnUp();
    else if (d.y < -kVerticalFacing) TurnDown();
    moveVector = d;
}

void Player::OnStickPress(Vector2 d) {
    OnStickDrag(d);
    Run();
}

void Player::OnStickRelease() { Stand(); }

void Player::FixedUpdate() {
    if (!isAlive) return;
    const float dt = engine().time().fixedDeltaTime;
    if (IsMine()) {
        if (IsMasterClient())
            if (MultiPlayManager* m = MultiPlayManager::instance()) m->EnemyWaveStep(*this);
        healok -= dt;
        // The velocity is scaled by the step length, so the feel of a given speed depends on the
        // fixed step: speed 200 at 0.02 s gives 4 units per second, or 2 behind the shield.
        if (rb) rb->SetVelocity(moveVector * dt * speed * (shield ? 0.5f : 1.0f));
        return;
    }
    // The limit is squared: a copy 3 units off (9) jumps, one 2 units off (4) glides.
    Vector3 pos = transform().position();
    if ((pos - movePosition).sqrMagnitude() > kJumpSqrDistance) transform().SetPosition(movePosition);
    else transform().SetPosition(Vector3::Lerp(pos, movePosition, kGlideRate * dt));
}

void Player::Update() {
    if (!IsMine()) return;
    if (!engine().Get<Input>().GetKeyDown("Escape")) return;
    isAlive = false;
    CallRpc("Die", CallTarget::All);
    auto& client = engine().Get<NetworkRuntime>().client();
    // The master role is handed on only when somebody else is there to take it.
    if (client.IsMasterClient() && client.PlayerCount() > 1)
        client.SetMasterClient(client.NextPlayerAfter(client.MasterActor()));
}

}  // namespace kelvane
