/*
 * Runs a real-time countdown from each activation; ChatManager::ShowDescription depends on this
 * when it switches the box off and on for a new text.
 */
#include "social/ChatDescription.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

namespace kelvane {

void ChatDescription::Reflect(TypeBuilder<ChatDescription>& t) {
    t.Field("description", &ChatDescription::description);
}

void ChatDescription::OnEnable() {
    StopRoutine("HideLater");
    StartRoutine("HideLater", HideLater());
}

Routine ChatDescription::HideLater() {
    co_await WaitRealtime(kShowSeconds);
    gameObject().SetActive(false);
}

}  // namespace kelvane
