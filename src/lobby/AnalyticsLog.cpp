#include "lobby/LobbyLinks.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/analytics/Analytics.h"
#include "platform/core/Behaviour.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/save/SaveStore.h"
#include "platform/ui/Text.h"

namespace kelvane {

GameObject* LobbyLinks::MakeFriendEntry(Transform& parent, const std::string& templateName, const std::string& id) {
    if (makeFriendEntry) return makeFriendEntry(parent, templateName, id);
    GameObject* entry = engine_.Instantiate(templateName, {}, {}, true, &parent);
    if (!entry) return nullptr;
    entry->SetName(id);
    // An entry component that keeps the friend's id in a field named "guid" gets it.
    for (const auto& c : entry->components())
        if (c->typeInfo() && c->typeInfo()->FindField("guid")) LoadFields(*c, nlohmann::json{{"guid", id}});
    entry->SendMessage("SetInitText");
    return entry;
}

std::string LobbyLinks::FriendEntryId(GameObject& entry) {
    if (friendEntryId) return friendEntryId(entry);
    for (const auto& c : entry.components()) {
        if (!c->typeInfo() || !c->typeInfo()->FindField("guid")) continue;
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        SaveFields(*c, fields);
        if (fields.contains("guid") && fields["guid"].is_string()) return fields["guid"].get<std::string>();
    }
    return entry.name();
}

void LobbyLinks::SetFriendState(GameObject& entry, bool online, const std::string& text) {
    if (setFriendState) {
        setFriendState(entry, online, text);
        return;
    }
    entry.SendMessage(online ? "SetOnline" : "SetOffline");
    if (Text* label = entry.GetComponentInChildren<Text>(true)) label->text = text;
}

AnalyticsLog::AnalyticsLog(Engine& engine) {
    std::string dir = engine.options().saveDir;
    if (dir.empty()) dir = save::DefaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    log_ = std::make_unique<analytics::Analytics>((std::filesystem::path(dir) / "analytics.jsonl").string());
}

AnalyticsLog::~AnalyticsLog() = default;

bool AnalyticsLog::LogEvent(std::string_view name) { return log_->LogEvent(name); }

const std::string& AnalyticsLog::path() const { return log_->path(); }

}  // namespace kelvane
