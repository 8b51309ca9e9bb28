#pragma once
// A local (not networked) straight mover. Every physics step: deactivate the object when it is
// off screen (on screen is main-camera viewport x in 0..1 and y in -0.25..10.1), set the body's
// velocity to up x speed x the fixed step, and, with befaster, grow speed by 20 % per second
// (compounding each step).
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Rigidbody2D;

class DirectMoveLocal : public Behaviour {
public:
    float speed = 0;
    Rigidbody2D* rb = nullptr;  // found on the first frame
    bool befaster = false;

    static bool OnScreen(Vector3 viewport);

    void Start() override;
    void FixedUpdate() override;

    static void Reflect(TypeBuilder<DirectMoveLocal>& t);
};

}  // namespace kelvane
