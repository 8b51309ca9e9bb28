#include "presentation/DisableInLobby.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Text.h"

namespace kelvane {

void DisableInLobby::Reflect(TypeBuilder<DisableInLobby>& t) {
    t.Field("messageText", &DisableInLobby::messageText)
        .Field("disableTimer", &DisableInLobby::disableTimer)
        .Message("SetText", &DisableInLobby::SetText);
}

void DisableInLobby::SetText(std::string str) {
    if (!messageText) return;
    messageText->text = std::move(str);
    erase_.Kill();
    Engine* e = &engine();
    const ObjectId label = messageText->id();
    erase_ = DelayedCall(disableTimer, [e, label] {
                 if (auto* text = dynamic_cast<Text*>(e->FindComponent(label))) text->text.clear();
             }).SetTarget(label);
}

void DisableInLobby::OnDestroy() { erase_.Kill(); }

}  // namespace kelvane
