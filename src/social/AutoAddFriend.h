#pragma once
// The add-back prompt: shown when someone who is not a friend writes; its button adds them.
// It hides itself 10 s after each activation.
#include <string>

#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Text;

class AutoAddFriend : public Behaviour {
public:
    static constexpr double kShowSeconds = 10.0;

    std::string targetID;
    Text* textWindow = nullptr;

    void AddFriend();
    void OnEnable() override;

    static void Reflect(TypeBuilder<AutoAddFriend>& t);

private:
    Routine HideLater();
};

}  // namespace kelvane
