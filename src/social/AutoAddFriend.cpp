/*
 * Each activation starts a real-time countdown that hides the prompt, while AddFriend hands
 * targetID to the chat manager.
 */
#include "social/AutoAddFriend.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"
#include "social/ChatManager.h"

namespace kelvane {

void AutoAddFriend::Reflect(TypeBuilder<AutoAddFriend>& t) {
    t.Field("targetID", &AutoAddFriend::targetID).Field("textWindow", &AutoAddFriend::textWindow);
    t.Message("AddFriend", &AutoAddFriend::AddFriend);
}

void AutoAddFriend::AddFriend() {
    if (ChatManager* m = engine().Singleton<ChatManager>()) m->AddTargetToFriend(targetID);
}

void AutoAddFriend::OnEnable() {
    // A wait left over from an earlier activation would hide the prompt too soon.
    StopRoutine("HideLater");
    StartRoutine("HideLater", HideLater());
}

Routine AutoAddFriend::HideLater() {
    co_await WaitRealtime(kShowSeconds);
    gameObject().SetActive(false);
}

}  // namespace kelvane
