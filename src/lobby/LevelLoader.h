#pragma once
// The start scene: loads the lobby (build index 1) in the background with a progress bar, a
// label travelling along the bar and a shaking chest that opens near the end.
//
// The lobby replaces the start scene when it is ready (a single-scene load), so that the lobby
// is the active scene from its first frame on; objects kept across loads (the pools, the audio
// manager, the network template list) stay.
#include <memory>
#include <string>

#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Slider;
class Image;
class AsyncOperation;

class LevelLoader : public Behaviour {
public:
    static constexpr int kLobbyBuildIndex = 1;
    static constexpr float kShowLimit = 0.9f;
    static constexpr float kOpenAt = 0.8f;
    static constexpr float kShake = 5.0f;

    Slider* slider = nullptr;
    Transform* kelvaneText = nullptr;
    Image* chest = nullptr;
    std::string openChest;  // the sprite shown near the end

    const AsyncOperation* operation() const { return operation_.get(); }

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<LevelLoader>& t);

private:
    std::shared_ptr<AsyncOperation> operation_;
    bool finished_ = false;
};

}  // namespace kelvane
