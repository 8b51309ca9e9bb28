#pragma once
// The match's on-screen stick: the platform stick bound to the character this client owns. On its
// first frame it waits (every 0.1 s) until every member's character has appeared, then binds the
// first character of the manager's list that is owned here; without one it stays unbound and
// drives nothing. A drag faces and steers the character, a press also starts the run, a release
// stops it.
#include "platform/ui/Joystick.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Player;

class PlayerJoystick : public Joystick {
public:
    // The bound character; null while unbound or once it is gone.
    Player* player() const;

    Routine WaitPlayersSpawn();

    void Start() override;

    static void Reflect(TypeBuilder<PlayerJoystick>& t);

protected:
    void OnStickDown() override;
    void OnStickDrag(Vector2 direction, float magnitude) override;
    void OnStickUp() override;

private:
    ObjectId player_ = 0;
};

}  // namespace kelvane
