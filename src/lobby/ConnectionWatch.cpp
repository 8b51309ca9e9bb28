/*
 * Turns the network client's connection events into dialogs shown over a running match. The
 * constructor registers the object as a listener; from then on OnReconnecting puts up a notice,
 * OnReconnected or OnDisconnected takes it down, and OnDisconnected follows with an alert whose
 * button loads the lobby. Two stored ids, 0 meaning nothing is up, keep repeated events from
 * stacking dialogs.
 */
#include "lobby/ConnectionWatch.h"

#include "profile/PlayerData.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/NativeAlert.h"

namespace kelvane {

// The runtime is made first, so it is removed after this module when the engine goes.
ConnectionWatch::ConnectionWatch(Engine& engine) : engine_(engine), net_(engine.Get<NetworkRuntime>()) {
    net_.client().AddListener(this);
}

ConnectionWatch::~ConnectionWatch() { net_.client().RemoveListener(this); }

std::string ConnectionWatch::Title(bool korean) {
    return korean ? "서버와의 연결이 끊어졌습니다" : "connection to the server lost";
}

std::string ConnectionWatch::Message(bool korean) {
    return korean ? "로비로 돌아가 다시 연결합니다." : "Back to the lobby to connect again.";
}

std::string ConnectionWatch::RetryLabel(bool korean) { return korean ? "다시 시도" : "Retry"; }

std::string ConnectionWatch::ReconnectingTitle(bool korean) { return korean ? "다시 연결하는 중…" : "reconnecting…"; }

std::string ConnectionWatch::ReconnectingMessage(bool korean) {
    return korean ? "연결이 끊겼습니다. 캐릭터는 그 자리에서 기다립니다."
                  : "The connection dropped. Your character waits where it stands.";
}

// Build index 0 is the start scene and 1 the lobby: only the tutorial and the stages are matches.
bool ConnectionWatch::InMatch() const { return engine_.scenes().activeBuildIndex() > 1; }

// The id is zeroed whether or not a notice was up, so calling this twice is harmless and the next
// OnReconnecting can show a notice again.
void ConnectionWatch::CloseReconnecting() {
    if (reconnecting_ != 0) engine_.Get<NativeAlert>().Close(reconnecting_);
    reconnecting_ = 0;
}

void ConnectionWatch::OnReconnecting() {
    if (!InMatch() || reconnecting_ != 0) return;
    const bool korean = Korean();
    reconnecting_ = engine_.Get<NativeAlert>().ShowStatus(ReconnectingTitle(korean), ReconnectingMessage(korean));
}

void ConnectionWatch::OnReconnected() { CloseReconnecting(); }

bool ConnectionWatch::Korean() const {
    // With no profile to ask, the texts are in English.
    PlayerData* profile = engine_.FindObjectOfType<PlayerData>(true);
    return profile && profile->korean();
}

void ConnectionWatch::OnDisconnected(net::DisconnectCause) {
    // Comes before the match check, so a notice raised in a match still goes when the drop is
    // reported in the lobby.
    CloseReconnecting();
    if (!InMatch()) return;
    ++drops_;
    NativeAlert& alerts = engine_.Get<NativeAlert>();
    // A leftover alert_ that is no longer the current alert does not hold back a new one. The drop
    // was already counted above, so two drops under one alert give drops_ = 2.
    if (alert_ != 0 && alerts.current() && alerts.current()->id == alert_) return;  // already said
    const bool korean = Korean();
    Engine* e = &engine_;
    alert_ = alerts.Show(Title(korean), Message(korean), {RetryLabel(korean)}, [this, e](int) {
        alert_ = 0;
        e->scenes().LoadScene(kLobbyScene);
    });
}

}  // namespace kelvane
