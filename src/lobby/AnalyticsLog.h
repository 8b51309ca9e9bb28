#pragma once
// What the lobby needs from other subsystems, and the lobby's analytics log.
//
// LobbyLinks: the friend list entries belong to the chat subsystem. The lobby creates entries
// and marks them online or offline through these hooks; the game's start-up code connects them
// to the chat subsystem's friend entry. An unset hook falls back to a plain behaviour that
// works on any entry template (see each hook). One per engine.
//
// AnalyticsLog: event names appended to <saveDir>/analytics.jsonl, one JSON line each.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/EngineModule.h"

namespace kelvane {

class Engine;
class GameObject;
class Transform;

namespace analytics {
class Analytics;
}

class LobbyLinks : public EngineModule {
public:
    explicit LobbyLinks(Engine& engine) : engine_(engine) {}

    // Creates a friend entry for id under parent from the entry template and shows its first
    // text (id + " offline" / " 오프라인"). Fallback: instantiates the template, names the object
    // after the id, writes the id into the "guid" field of the entry's components that have
    // one, and sends it "SetInitText".
    std::function<GameObject*(Transform& parent, const std::string& templateName, const std::string& id)>
        makeFriendEntry;
    // The id an entry stands for. Fallback: its components' "guid" field, else the object's name.
    std::function<std::string(GameObject& entry)> friendEntryId;
    // Shows an entry as online or offline with the given status text. Fallback: sends the entry
    // "SetOnline" / "SetOffline" and writes the text into the entry's first label.
    std::function<void(GameObject& entry, bool online, const std::string& text)> setFriendState;

    GameObject* MakeFriendEntry(Transform& parent, const std::string& templateName, const std::string& id);
    std::string FriendEntryId(GameObject& entry);
    void SetFriendState(GameObject& entry, bool online, const std::string& text);

private:
    Engine& engine_;
};

class AnalyticsLog : public EngineModule {
public:
    explicit AnalyticsLog(Engine& engine);
    ~AnalyticsLog() override;

    // Appends one event; false when the file cannot be written (the game carries on).
    bool LogEvent(std::string_view name);
    const std::string& path() const;

private:
    std::unique_ptr<analytics::Analytics> log_;
};

}  // namespace kelvane
