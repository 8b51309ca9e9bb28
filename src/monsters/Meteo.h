#pragma once
// The meteor strike ("MeteoTarget"): a target marker at the chosen point that pulses; when the
// pulse ends its first child (the falling strike, inactive until then) is shown, having been
// placed at the world point (10, 10, 0) first; 1.5 s later the marker's own sprite hides, and
// 3.2 s after activation the object is removed over the network. How the strike travels from
// its start point and what it hurts is the template's (a mover and Attack hitboxes below the
// marker). Every copy runs the timeline from its own activation.
#include "platform/core/Math.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class Meteo : public NetworkBehaviour {
public:
    static constexpr Vector3 kStrikeStart{10, 10, 0};
    static constexpr float kPulseUp = 0.6f, kPulseDown = 0.3f, kPulseSeconds = 0.25f;
    static constexpr float kHideSpriteAfter = 1.5f;  // after the strike shows
    static constexpr float kRemoveAt = 3.2f;         // after activation

    void OnEnable() override;

    static void Reflect(TypeBuilder<Meteo>& t);
};

}  // namespace kelvane
