#pragma once
// Sounds asked for by the layers below the audio manager (the profile's effects and mute setting,
// the scene services' beep). Those layers cannot call the audio manager, so they raise these
// events and the running audio manager subscribes; without one nothing plays. One per engine.
#include "platform/core/EngineModule.h"
#include "platform/core/Event.h"

namespace kelvane {

class Engine;

class SoundRequests : public EngineModule {
public:
    explicit SoundRequests(Engine&) {}

    // Play an effect of the audio manager's list (PlayerData::Effect values are some of them).
    Event<int> effect;
    // The mute setting was changed or loaded.
    Event<bool> mute;
};

}  // namespace kelvane
