#pragma once
// The engine's side of the realtime room service. Owns the engine's NetworkClient, services it
// in the network phases of the frame, builds network objects through the template source hook,
// runs replicated calls on the components that declare them, and streams observed state.
//
// Game components that want the service's notifications implement net::NetworkListener and add
// themselves with client().AddListener (and remove themselves in OnDestroy).
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"
#include "platform/core/Value.h"
#include "platform/net/NetworkClient.h"
#include "platform/network/NetworkBehaviour.h"

namespace kelvane {

class Engine;
class GameObject;

class NetworkRuntime : public EngineModule, public net::NetworkListener {
public:
    explicit NetworkRuntime(Engine& engine);
    ~NetworkRuntime() override;

    net::NetworkClient& client() { return client_; }

    // How this engine reaches the service: set once by the program (embedded hub or ENet).
    using TransportFactory = std::function<std::unique_ptr<net::ClientTransport>()>;
    void SetTransportFactory(TransportFactory f) { transportFactory_ = std::move(f); }
    void SetAppSettings(net::AppSettings s) { settings_ = std::move(s); }
    // Connects as userId; the secret that proves the id is kept in the engine's save folder.
    bool Connect(const std::string& userId, const std::string& nickname);
    // The secret that proves userId to the room service (created on first use). Other services
    // that bind writes to the player (the ranking) take the same one.
    std::string IdentitySecret(const std::string& userId) const;
    // True once the service has welcomed userId from this machine, that is, bound it to this
    // machine's secret. An id never bound here and refused as the wrong secret is someone else's.
    bool HasBound(const std::string& userId) const;

    // Builds the local copy of a network object from its template name; returns it inactive.
    // The default instantiates the template; the game's pool replaces it.
    using TemplateSource = std::function<GameObject*(const std::string& name, Vector3 pos, Vector3 rot)>;
    using TemplateSink = std::function<void(GameObject*)>;
    void SetTemplateSource(TemplateSource source, TemplateSink sink = nullptr);

    // Creates a network object on every member; returns the local copy (null when not in a room
    // or the template does not exist).
    GameObject* Instantiate(const std::string& templateName, Vector3 position, Vector3 rotation,
                            bool roomObject = false, const ValueList& data = {});
    // Removes the object on every member (owner, or master for room objects, only).
    bool Destroy(GameObject* obj);
    GameObject* FindByViewId(uint32_t viewId) const;

    void SendCall(NetworkIdentity& id, const std::string& name, CallTarget target, const ValueList& args);
    // Member number of the sender of the replicated call being run (the local member for local runs).
    uint32_t currentSender() const { return currentSender_; }

    static ValueList ToValues(const net::VariantList& list);
    static net::VariantList ToVariants(const ValueList& list);

    // EngineModule
    void NetworkReceive() override;
    void NetworkSend() override;
    void ObjectDestroyed(GameObject& g) override;

    // NetworkListener
    void OnConnectedToMaster() override;
    void OnObjectCreated(const net::NetworkObjectInfo& object) override;
    void OnObjectDestroyed(uint32_t viewId) override;
    void OnRpc(uint32_t viewId, uint32_t sender, const std::string& name, const net::VariantList& args) override;
    void OnStream(uint32_t viewId, uint32_t sender, std::span<const uint8_t> bytes) override;
    void OnPlayerEntered(const net::PlayerInfo& player) override;
    void OnLeftRoom() override;
    void OnLoadScene(const std::string& name) override;

private:
    // Object traffic from the room that arrived after it asked this member to load a scene, in arrival
    // order. The load happens at the end of the frame and would destroy whatever was built in
    // the old scene, so it waits for the next frame's network phase (the new scene is live by
    // then): a member that receives the load and the master's first objects in one batch, or a
    // late joiner that receives the scene and every live object at once, keeps them all.
    struct Held {
        enum class Kind { Created, Destroyed, Rpc, Stream } kind = Kind::Created;
        net::NetworkObjectInfo object;
        uint32_t viewId = 0, sender = 0;
        std::string name;
        net::VariantList args;
        std::vector<uint8_t> bytes;
    };
    void ReleaseHeld();
    // Whether what the room sends now waits for the next frame (a scene load is pending).
    bool Holds() const { return holding_ && dispatching_; }

    void RunCall(GameObject& g, const std::string& name, const ValueList& args, uint32_t sender);
    void WriteStreams();
    // What an owned object last streamed, one writer per observed behaviour.
    struct SentStream {
        std::vector<NetworkStreamWriter> sections;
        int ticksSince = 0;         // serialization ticks since it was sent
        long long sentAtStep = 0;   // the engine's fixed step count when it was sent
        int minTicks = 1;           // serialization ticks at least between two sends
        bool refreshed = false;     // sent again unchanged (or as foreseen) since it changed
    };
    enum class Due { No, Changed, Refresh };
    Due DueToSend(const SentStream& now, SentStream& before) const;

    Engine& engine_;
    net::NetworkClient client_;
    net::AppSettings settings_;
    TransportFactory transportFactory_;
    TemplateSource source_;
    TemplateSink sink_;
    std::unordered_map<uint32_t, uint64_t> byView_;  // view id -> object id
    std::unordered_set<std::string> missingTemplates_;
    uint32_t currentSender_ = 0;
    bool holding_ = false;
    bool dispatching_ = false;  // inside the client's dispatch of what the room sent
    std::vector<Held> held_;
    std::unordered_map<uint32_t, SentStream> sent_;  // by view id
};

}  // namespace kelvane
