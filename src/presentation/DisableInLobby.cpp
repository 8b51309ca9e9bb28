/*
 * Keeps one pending erase per component in erase_, which both a newer text and the component's
 * destruction cancel.
 */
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
    // With a 3 s timer and texts at 0 s and 2 s, the first erase would otherwise clear the second
    // text at 3 s instead of 5 s.
    erase_.Kill();
    erase_ = DelayedCall<Text>(*messageText, disableTimer, [](Text& text) {
                 text.text.clear();
             }).SetTarget(messageText->id());
}

void DisableInLobby::OnDestroy() { erase_.Kill(); }

}  // namespace kelvane
