#pragma once
// Notifications of the realtime room service to the game. Every hook runs on the thread that
// services the NetworkClient, from inside one of its calls (mostly Service; see each hook).
//
// Inside any hook the listener may call any NetworkClient operation, including SendRpc,
// InstantiateObject, DestroyObject, LeaveRoom, Disconnect and Add/RemoveListener. The client copes:
// work is queued, the state a hook sees is the state after the message that caused it, a listener
// removed during a dispatch gets no further hooks, and messages of a room that was left or a
// connection that was closed inside a hook are not delivered.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/net/Protocol.h"
#include "platform/net/Variant.h"

namespace kelvane::net {

struct PlayerInfo {
    uint32_t actor = 0;
    std::string userId;  // empty unless the room publishes user ids (always set for the local player)
    std::string nickname;
    PropertyMap properties;
    bool isLocal = false;
    bool away = false;  // the member's connection is lost; the room holds its seat for a while
};

struct NetworkObjectInfo {
    uint32_t viewId = 0;
    std::string templateName;
    uint32_t owner = 0;  // actor number, or 0 for a room object (controlled by the current master)
    NetVec3 position, rotation;
    VariantList data;
};

class NetworkListener {
public:
    virtual ~NetworkListener() = default;

    // The service accepted the connection; also after leaving a room (the client is back on the
    // service and may join the lobby or a room again).
    virtual void OnConnectedToMaster() {}
    virtual void OnJoinedLobby() {}
    // The connection ended (also after a refusal: wrong secret, version mismatch, rate limit…).
    // Preceded by OnObjectDestroyed for every object and OnLeftRoom when the client was in a room.
    virtual void OnDisconnected(DisconnectCause cause) {}
    // The connection was lost in a room: the room, its members and objects are kept while the
    // client connects again and takes its seat back. Ends in OnReconnected, or in the usual
    // OnObjectDestroyed…, OnLeftRoom and OnDisconnected(ConnectionLost) when the seat is gone.
    virtual void OnReconnecting() {}
    // Back in the room as the same member; objects and members that changed meanwhile have had
    // their hooks (the buffered calls follow).
    virtual void OnReconnected() {}
    // Another member's connection was lost (its objects stand still until it is back) or is back.
    virtual void OnPlayerAwayChanged(const PlayerInfo& player) {}
    virtual void OnJoinRandomFailed(JoinError error) {}
    virtual void OnCreateRoomFailed(JoinError error) {}
    virtual void OnJoinRoomFailed(JoinError error) {}  // named join and join-or-create
    // The member list, master and room flags are already in place; the scene, live objects and
    // buffered calls of the room follow as their own hooks.
    virtual void OnJoinedRoom() {}
    // After OnObjectDestroyed for every object the client still held.
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEntered(const PlayerInfo& player) {}
    // When the room removes a leaver's objects, their OnObjectDestroyed hooks come first; when it
    // keeps them, they are room objects from here on. The new master is already in place.
    virtual void OnPlayerLeft(const PlayerInfo& player) {}
    virtual void OnMasterSwitched(uint32_t newMaster) {}
    // changed holds only the keys that were set. Also fired (from the next Service) for the
    // local player's own changes.
    virtual void OnPlayerPropertiesChanged(uint32_t actor, const PropertyMap& changed) {}
    virtual void OnRoomFlagsChanged(bool open, bool visible) {}
    virtual void OnFriendListUpdate(const std::vector<FriendEntry>& friends) {}
    // Load this scene. Also for the master's own LoadScene (from the next Service) and, for late
    // joiners, the room's current scene before its objects.
    virtual void OnLoadScene(const std::string& name) {}
    // Fired for objects created by others, for the live objects a late joiner receives, and for
    // the local client's own InstantiateObject from inside that call (so one hook builds every copy).
    virtual void OnObjectCreated(const NetworkObjectInfo& object) {}
    // Fired from inside DestroyObject for the local client's own destroys.
    virtual void OnObjectDestroyed(uint32_t viewId) {}
    // A replicated call from another member; sender is stamped by the service. Calls to All are
    // not echoed to their sender: the caller runs them locally itself.
    virtual void OnRpc(uint32_t viewId, uint32_t sender, const std::string& name, const VariantList& args) {}
    // The newest state of an object's stream; older ones are never delivered after it.
    virtual void OnStream(uint32_t viewId, uint32_t sender, std::span<const uint8_t> bytes) {}
};

}  // namespace kelvane::net
