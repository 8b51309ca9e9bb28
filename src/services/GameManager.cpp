/*
 * Holds scene-wide settings and small services behind a single instance: display setup, main
 * camera lookup, camera shake, quitting, tutorial loading and the beep. Awake claims the instance
 * and Start fixes the camera's rest position, which the shake later works from. Reflect exposes
 * the fields and the messages by name.
 */
#include "services/GameManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/render/Camera.h"
#include "platform/tween/TweenManager.h"
#include "profile/PlayerData.h"
#include "profile/SoundRequests.h"

namespace kelvane {

void GameManager::Reflect(TypeBuilder<GameManager>& t) {
    t.Field("redMaterial", &GameManager::redMaterial)
        .Field("blueMaterial", &GameManager::blueMaterial)
        .Field("defaulMaterial", &GameManager::defaulMaterial)
        .Field("pigAvengerPower", &GameManager::pigAvengerPower)
        .Field("defaultSpirte", &GameManager::defaultSpirte)
        .Field("purpleMaterial", &GameManager::purpleMaterial)
        .Field("blackBearMaterial", &GameManager::blackBearMaterial)
        .Field("darknessBeastMaterial", &GameManager::darknessBeastMaterial)
        .Field("initCamPosition", &GameManager::initCamPosition)
        .Field("data", &GameManager::data)
        .Message("QuitGame", &GameManager::QuitGame)
        .Message("GoToTutorial", &GameManager::GoToTutorial)
        .Message("BeepSound", &GameManager::BeepSound)
        .Message("ShakeCamera", &GameManager::ShakeCamera);
}

GameManager* GameManager::instance() { return CurrentSingleton<GameManager>(); }

int GameManager::SceneNumber(Engine& engine) { return engine.scenes().activeBuildIndex(); }

int GameManager::GetCurrentSceneNumber() const { return SceneNumber(engine()); }

void GameManager::Awake() {
    engine().ClaimSingleton(this);  // a second copy still sets the display up before it goes
    Device& device = engine().Get<Device>();
    device.SetResolution(kScreenWidth, kScreenHeight, false);
    device.SetTargetFrameRate(kTargetFrameRate);
}

void GameManager::Start() {
    // Replaces whatever value the reflected field held, so shakes start from and return to the
    // constant.
    initCamPosition = kCamRestPosition;
    engine().Get<TweenManager>().SetCapacity(200, 150);
    GetMainCam();
}

void GameManager::OnDestroy() { engine().ClearSingleton<GameManager>(this); }

Transform* GameManager::GetMainCam() {
    // The camera is remembered by id, not pointer: once its object is gone the lookup yields null
    // and a new search runs. An id of 0 means none is known, and callers must handle a null
    // result.
    GameObject* cam = mainCam_ ? engine().FindObject(mainCam_) : nullptr;
    if (!cam) {
        Camera* found = Camera::main(engine());
        cam = found ? &found->gameObject() : nullptr;
        mainCam_ = cam ? cam->id() : 0;
    }
    return cam ? &cam->transform() : nullptr;
}

void GameManager::CheckCameraIsAvailable() { GetMainCam(); }

void GameManager::ShakeCamera(float intensity) { StartRoutine(CamShake(0.2f, intensity)); }

// Each frame's offset is taken from the rest position, not the current one, so the camera can't
// drift. With a duration of 0.2 and frames of 0.06 s, the remainder goes 0.14, 0.08, 0.02, -0.04:
// four offsets, then the reset.
Routine GameManager::CamShake(float shakeDuration, float shakeAmount) {
    while (shakeDuration > 0) {
        // Looked up again every frame, since the camera may vanish while the routine is suspended.
        if (Transform* cam = GetMainCam())
            cam->SetPosition(initCamPosition + engine().random().InsideUnitSphere() * shakeAmount);
        shakeDuration -= engine().time().deltaTime;
        co_await NextFrame();
    }
    if (Transform* cam = GetMainCam()) cam->SetPosition(initCamPosition);
}

void GameManager::QuitGame() {
    // Saving comes before the quit request, so progress is written while the game still runs.
    if (data) data->Save();
    engine().Get<Device>().Quit();
}

void GameManager::GoToTutorial() { engine().scenes().LoadScene(0); }

void GameManager::BeepSound() { engine().Get<SoundRequests>().effect.Raise(int(PlayerData::Effect::beep)); }

// With no profile assigned, the answer is not muted.
bool GameManager::ProfileMute() const { return data && data->mute; }

void RegisterSceneServices() { Register<GameManager>("GameManager"); }

}  // namespace kelvane
