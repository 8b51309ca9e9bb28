/*
 * Shows one friend's presence and passes its buttons on to the ChatManager. SetInit turns a
 * reported status number into text, colours and onlineStatus, and that flag then decides whether
 * SendInvite and ChatInit do anything. The manager receives the guid as the address; the nickname
 * is for display.
 */
#include "social/Friend.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "profile/PlayerData.h"
#include "platform/device/Device.h"
#include "social/ChatManager.h"

namespace kelvane {

void Friend::Reflect(TypeBuilder<Friend>& t) {
    t.Field("statusText", &Friend::statusText)
        .Field("image", &Friend::image)
        .Field("offline", &Friend::offline)
        .Field("guid", &Friend::guid)
        .Field("nickName", &Friend::nickName)
        .Field("onlineStatus", &Friend::onlineStatus);
    t.Message("SetInitText", &Friend::SetInitText)
        .Message("SetOnline", &Friend::SetOnline)
        .Message("PlayingGame", &Friend::PlayingGame)
        .Message("SetOffline", &Friend::SetOffline)
        .Message("SendInvite", &Friend::SendInvite)
        .Message("ChatInit", &Friend::ChatInit);
}

// Follows the profile's language once the manager has one, and the device's language until then.
bool Friend::korean() const {
    ChatManager* m = engine().Singleton<ChatManager>();
    if (m && m->data) return m->data->korean();
    return engine().Get<Device>().systemLanguage() == SystemLanguage::Korean;
}

// Labels the entry by id, for use while no nickname has been reported; onlineStatus is left alone.
void Friend::SetInitText() {
    if (statusText) statusText->text = guid + (korean() ? " 오프라인" : " offline");
}

// Status 6 is playing and 2 is online; any other number, 0 included, counts as offline and leaves
// the flag at the false set here.
void Friend::SetInit(const std::string& nick, int isOnline) {
    nickName = nick;
    onlineStatus = false;
    const bool ko = korean();
    if (isOnline == 6) {
        onlineStatus = true;
        if (statusText) statusText->text = EscapeRichText(nick) + (ko ? " 게임중" : " is playing game");
        PlayingGame();
    } else if (isOnline == 2) {
        onlineStatus = true;
        if (statusText) statusText->text = EscapeRichText(nick) + (ko ? " 접속중" : " is Online");
        SetOnline();
    } else {
        if (statusText) statusText->text = EscapeRichText(nick) + (ko ? " 오프라인" : " offline");
        SetOffline();
    }
}

void Friend::SetTextAlpha(float alpha) {
    if (statusText) statusText->color.a = alpha;
}

// Changes the look only, as do PlayingGame and SetOffline. Sent as a message on its own, it does
// not enable the buttons, because SetInit is what sets onlineStatus.
void Friend::SetOnline() {
    if (image) image->color = Color{1, 1, 1, 1};
    SetTextAlpha(1);
}

void Friend::PlayingGame() {
    if (image) image->color = Color{0, 0, 1, 1};
    SetTextAlpha(150.0f / 255.0f);
}

void Friend::SetOffline() {
    if (image) image->color = offline;
    SetTextAlpha(50.0f / 255.0f);
}

void Friend::SendInvite() {
    if (!onlineStatus) return;
    if (ChatManager* m = engine().Singleton<ChatManager>()) m->SendInvite(guid);
}

void Friend::ChatInit() {
    if (!onlineStatus) return;
    if (ChatManager* m = engine().Singleton<ChatManager>()) m->ChatInit(guid, nickName);
}

}  // namespace kelvane
