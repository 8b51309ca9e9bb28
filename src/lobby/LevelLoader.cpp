/*
 * Starts the lobby's background load once, then turns its progress on each frame into a bar value,
 * a label position and a chest that shakes until it opens.
 */
#include "lobby/LevelLoader.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"

namespace kelvane {

void LevelLoader::Reflect(TypeBuilder<LevelLoader>& t) {
    t.Field("slider", &LevelLoader::slider)
        .Field("kelvaneText", &LevelLoader::kelvaneText)
        .Field("chest", &LevelLoader::chest)
        .Field("openChest", &LevelLoader::openChest);
}

void LevelLoader::Start() {
    engine().Get<Device>().SetResolution(1280, 800, true);
    operation_ = engine().scenes().LoadSceneAsync(kLobbyBuildIndex);
}

void LevelLoader::Update() {
    if (!operation_ || finished_) return;
    if (operation_->isDone()) {
        finished_ = true;
        if (slider) slider->SetValue(1);
        return;
    }
    const float p = std::clamp(operation_->progress(), 0.0f, kShowLimit);
    if (slider) slider->SetValue(p);
    // Runs from x = -700 at progress 0 to 1400 · 0.9 - 700 = 560 at the show limit.
    if (kelvaneText) kelvaneText->SetLocalPosition(Vector3(1400.0f * p - 700.0f, -360.0f, 0.0f));
    if (!chest) return;
    if (p > kOpenAt) {
        if (!openChest.empty()) chest->sprite = openChest;
        // Clears the last shake, which would otherwise leave the open chest tilted.
        chest->transform().SetLocalEulerAngles({});
    } else {
        // Sets a new random tilt instead of adding to the old one, so the chest never drifts.
        chest->transform().SetLocalEulerAngles(engine().random().InsideUnitSphere() * kShake);
    }
}

}  // namespace kelvane
