#pragma once
// The chat's message box: a label that hides itself 3 s after each activation (a new activation
// restarts the wait).
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Text;

class ChatDescription : public Behaviour {
public:
    static constexpr double kShowSeconds = 3.0;

    Text* description = nullptr;

    void OnEnable() override;

    static void Reflect(TypeBuilder<ChatDescription>& t);

private:
    Routine HideLater();
};

}  // namespace kelvane
