// LobbyManager: the back key and the "S" key, the friend query and sharing.
#include "lobby/LobbyManager.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeRegistry.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/Text.h"
#include "presentation/AudioManager.h"
#include "profile/PlayerData.h"

namespace kelvane {

namespace {

// A friend entry is any template: the social layer's entry answers the by-name messages
// "SetInitText", "SetOnline" and "SetOffline" and keeps the id in a field named "guid"; a plain
// template still gets the id as its name and the status in its first label.

// Creates a friend entry for id under parent from the entry template and shows its first text.
GameObject* MakeFriendEntry(Engine& engine, Transform& parent, const std::string& templateName, const std::string& id) {
    GameObject* entry = engine.Instantiate(templateName, {}, {}, true, &parent);
    if (!entry) return nullptr;
    entry->SetName(id);
    for (const auto& c : entry->components())
        if (c->typeInfo() && c->typeInfo()->FindField("guid")) LoadFields(*c, nlohmann::json{{"guid", id}});
    entry->SendMessage("SetInitText");
    return entry;
}

// The id an entry stands for: its components' "guid" field, else the object's name.
std::string FriendEntryId(GameObject& entry) {
    for (const auto& c : entry.components()) {
        if (!c->typeInfo() || !c->typeInfo()->FindField("guid")) continue;
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        SaveFields(*c, fields);
        if (fields.contains("guid") && fields["guid"].is_string()) return fields["guid"].get<std::string>();
    }
    return entry.name();
}

// Shows an entry as online or offline with the given status text.
void SetFriendState(GameObject& entry, bool online, const std::string& text) {
    entry.SendMessage(online ? "SetOnline" : "SetOffline");
    if (Text* label = entry.GetComponentInChildren<Text>(true)) label->text = text;
}

}  // namespace

void LobbyManager::Update() {
    if (duplicate_) return;
    // The nickname label follows the profile (ConnectPrivateRoom stores the label's text).
    if (nicknameText && data && nicknameText->text != data->nickName) nicknameText->text = data->nickName;
    Input& input = engine().Get<Input>();
    if (input.GetKeyDown("S") && data) data->Save();
    if (!input.GetKeyDown("Escape")) return;
    for (GameObject* window : needDisable) {
        if (window && window->activeSelf()) {
            window->SetActive(false);
            return;
        }
    }
    if (waitPlayer && waitPlayer->activeSelf()) {
        LeaveRoom();
        if (AudioManager* audio = AudioManager::instance()) audio->PlaySound(AudioManager::SoundClips::Lobby);
        return;
    }
    if (optionCanvas) optionCanvas->SetActive(true);
}

void LobbyManager::CheckAllFriends() {
    if (data)
        for (const std::string& id : data->friends) AddFriendEntry(id);
    client().FindFriends(fixedFriendIds);
}

void LobbyManager::AddFriendEntry(const std::string& id) {
    if (!friendParentObject) return;
    GameObject* entry = MakeFriendEntry(engine(), *friendParentObject, friendTemplate, id);
    if (entry) friendEntries_.push_back(entry->id());
}

void LobbyManager::OnFriendListUpdate(const std::vector<net::FriendEntry>& friends) {
    if (!friendParentObject) return;
    for (const net::FriendEntry& f : friends) {
        if (f.userId.empty()) continue;
        for (Transform* child : friendParentObject->children()) {
            GameObject& entry = child->gameObject();
            if (entry.isDestroyed() || FriendEntryId(entry).find(f.userId) == std::string::npos) continue;
            SetFriendState(entry, f.online, f.userId + (f.online ? " 접속중" : " 오프라인"));
        }
    }
}

std::string LobbyManager::InvitationText(const std::string& nickName, const std::string& guid) {
    return nickName + "님이 게임에 초대하셨습니다.\n" + nickName + "님의 친구 ID : " + guid;
}

void LobbyManager::ShareURL() {
    if (!data) return;
    data->firstShare = true;
    Device& device = engine().Get<Device>();
    std::string text = InvitationText(data->nickName, data->guid);
    if (!storeUrl.empty()) text += "\n" + storeUrl;
    // The desktop share sheet is the clipboard: say so where the lobby shows its messages.
    device.ShareText(std::move(text));
    if (desc)
        desc->text =
            korean() ? "초대 메시지를 클립보드에 복사했습니다." : "The invitation was copied to the clipboard.";
    if (!data->shareToday) {
        if (thanskToShare) thanskToShare->SetActive(true);
        data->shareToday = true;
        if (shareText) shareText->text = korean() ? "공유하기" : "Share";
    }
}

}  // namespace kelvane
