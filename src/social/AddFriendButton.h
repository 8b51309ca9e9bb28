#pragma once
// The lobby's friends button: shows the chat manager's friend window (the first child of its
// first child).
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class AddFriendButton : public Behaviour {
public:
    void FriendEnable();

    static void Reflect(TypeBuilder<AddFriendButton>& t);
};

}  // namespace kelvane
