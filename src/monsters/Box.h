#pragma once
// The breakable box ("Box"): a room object the master client drops at random points of a stage.
// Any character hitbox (a collider tagged "Attack" with an Attack component) takes its power off
// the box's hit points, on the master client only; at zero the box bursts and leaves a pickup:
// "AllGround" one time in five, "Star" otherwise. The other clients follow the hit points by
// state streaming (their HP bar only); hit and break effects show on the master client.
#include <string>

#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Image;
class Collider2D;

class Box : public NetworkBehaviour {
public:
    static constexpr float kStartHp = 30;
    static constexpr float kBarFullHp = 100;  // the bar is full at this many hit points
    static constexpr float kRestScale = 0.7f, kHitScale = 0.9f;
    static constexpr float kAppearSeconds = 0.25f, kHitSeconds = 0.1f;

    // Fields, in declaration order.
    Image* hpbar = nullptr;  // filled image of the HP bar
    float hp = kStartHp;

    // The pickup template a uniform draw n in 0..9 leaves behind.
    static const char* PickupFor(int n) { return n > 7 ? "AllGround" : "Star"; }

    // The bar's fill, hp / 100 (at most 1), set by a tween of duration 0.
    void RefreshHpBar();

    void OnEnable() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    bool Observed() const override { return true; }
    void OnSerialize(NetworkStreamWriter& out) override;
    void OnDeserialize(NetworkStreamReader& in) override;

    static void Reflect(TypeBuilder<Box>& t);

private:
    void Break();
    bool broken_ = false;  // the pickup is out and the removal asked for
};

// Registers WhirlWind, Trap, Meteo and Box.
void RegisterHazardComponents();

}  // namespace kelvane
