#pragma once
// A label that names the player's keys: its format's {move}, {attack}, {dash}, {skill} and
// {back} become the keys bound to those actions, and the label follows a rebinding.
#include <string>

#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class KeyBindings;
class Text;

class KeyHint : public Behaviour {
public:
    std::string format;     // the label's text with the placeholders
    Text* label = nullptr;  // the object's own Text when unset

    static std::string Fill(const std::string& format, const KeyBindings& keys);

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<KeyHint>& t);

private:
    void Show();
    int shown_ = -1;  // the control settings' revision shown
};

}  // namespace kelvane
