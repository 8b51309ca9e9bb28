#pragma once
// A lobby message line that erases itself: SetText shows a text and erases it disableTimer
// seconds later; a newer text cancels the pending erase of the older one.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/tween/Tween.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Text;

class DisableInLobby : public Behaviour {
public:
    Text* messageText = nullptr;
    float disableTimer = 0;  // seconds

    void SetText(std::string str);

    void OnDestroy() override;

    static void Reflect(TypeBuilder<DisableInLobby>& t);

private:
    Tween erase_;
};

}  // namespace kelvane
