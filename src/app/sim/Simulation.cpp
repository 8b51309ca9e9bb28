#include "app/sim/Simulation.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <filesystem>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/sim/SimProbe.h"
#include "bots/BotController.h"
#include "bots/LobbyPilot.h"
#include "app/sim/SocialFlow.h"
#include "content/Content.h"
#include "enemies/EnemyKills.h"
#include "lobby/LobbyCharacter.h"
#include "lobby/LobbyManager.h"
#include "lobby/SceneSync.h"
#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "monsters/Box.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/LocalHub.h"
#include "platform/network/ChatRuntime.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/NativeAlert.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/save/SaveStore.h"
#include "platform/ui/Button.h"
#include "presentation/PresentationComponents.h"
#include "presentation/UIManager.h"
#include "profile/GetDayInfo.h"
#include "profile/PlayerData.h"
#include "profile/ProfileStore.h"
#include "server/chat/ChatService.h"
#include "social/ChatManager.h"
#include "server/room/RoomService.h"

namespace kelvane::sim {

namespace {

constexpr float kFrame = Engine::kHeadlessFrame;
constexpr double kSetupSeconds = 20;           // simulated (or real, over ENet) time allowed for each setup phase
constexpr double kLobbySecondsPerClient = 15;  // time the lobby path allows per client to get into the stage
constexpr double kPaySeconds = 15;             // time allowed after --confirm for the lobby to come back and pay
constexpr int kStageCount = 13;
constexpr int kPinnedDay = 1;         // the profiles' day of the month, whatever the calendar says
constexpr int kObserveEvery = 15;     // frames between two looks for boxes and pickups (they last seconds)
// Paused play before the views are compared, so streams and calls in flight arrive: at least
// kSettleSeconds, then until no client's view has changed for kQuietSeconds (real-time timers
// such as a strike's removal still run while play is paused), at most kSettleMaxSeconds.
constexpr double kSettleSeconds = 1;
constexpr double kQuietSeconds = 0.5;
constexpr double kSettleMaxSeconds = 10;
const char* const kPickupTags[] = {"Star", "AllGround", "DoubleGroundCount", "Meat"};
const char* const kKindNames[] = {"Knight", "Mage",     "Archer",  "Cleric",    "BombMan",
                                  "Poet",   "Summoner", "Weather", "Berserker", "Monk"};

// A well-mixed 64-bit value from the seed and a stream number, the same on every platform.
uint64_t Mix(uint64_t seed, uint64_t stream) {
    uint64_t z = seed * 0x9E3779B97F4A7C15ull + stream * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A 5-character user id (the profile's guid): fixed in process, unique per process over ENet
// (the process id and the client number in base 36).
std::string UserId(int client, bool inProcess) {
    if (inProcess) return "bot0" + std::to_string(client);
    uint64_t v = uint64_t(::getpid()) * 6 + uint64_t(client);
    std::string id(5, '0');
    for (int i = 4; i >= 0; --i, v /= 36) id[size_t(i)] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
    return id;
}

// The profile as a returning player left it: id, nickname, and the simulator's character in the
// roster's middle slot, unlocked (the lobby's join stores the middle entry as the character).
// Whatever else a reused profile holds stays.
void WriteProfile(Engine& e, const std::string& guid, const std::string& nick, int kind, int completeCount) {
    save::SaveStore& store = e.Get<SaveStoreModule>().store();
    nlohmann::json data = store.LoadRaw(PlayerData::kSaveKey).value_or(nlohmann::json::object());
    if (!data.is_object()) data = nlohmann::json::object();
    const std::string entry = LobbyCharacter::TypeName(LobbyCharacter::CharacterType(kind));
    const std::string other = LobbyCharacter::TypeName(LobbyCharacter::CharacterType((kind + 1) % 10));
    data["guid"] = guid;
    data["nickName"] = nick;
    data["characterIndex"] = kind;
    data["characterOrder"] = nlohmann::json::array({other, entry});
    data["today"] = GetDayInfo::FormatDay(kPinnedDay);
    if (completeCount >= 0) data["completeCount"] = completeCount;
    store.Save(PlayerData::kSaveKey, data);
    nlohmann::json saved = store.LoadRaw(entry).value_or(nlohmann::json::object());
    if (!saved.is_object()) saved = nlohmann::json::object();
    saved["lockCharacter"] = false;
    store.Save(entry, saved);
}

// What one client shows of the shared world: tile owners in tile order, each character's health
// and every network object alive (but hit objects), both by view id.
struct WorldView {
    std::vector<int> tiles;
    std::map<uint32_t, float> health;
    std::map<uint32_t, std::string> objects;

    bool operator==(const WorldView& o) const {
        return tiles == o.tiles && health == o.health && objects == o.objects;
    }
};

WorldView ViewOf(Engine& e) {
    Engine::Scope scope(e);
    WorldView v;
    if (MultiPlayManager* m = e.Singleton<MultiPlayManager>()) {
        for (Ground* g : m->grounds) v.tiles.push_back(g ? g->team : Ground::kNoTeam);
        for (Player* p : m->players)
            if (auto* id = p ? p->GetComponent<NetworkIdentity>() : nullptr; id && id->viewId())
                v.health[id->viewId()] = float(std::round(double(p->hp) * 100) / 100);
    }
    // Hit objects are left out: they live a second or two and each copy vanishes where it touches
    // something, so copies come and go at different moments by design.
    for (NetworkIdentity* id : e.FindObjectsOfType<NetworkIdentity>()) {
        const std::string& tag = id->gameObject().tag();
        if (id->viewId() && tag != "Attack" && tag != "EnemyAttack") v.objects[id->viewId()] = id->templateName();
    }
    return v;
}

std::string Decimal(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(f));
    return buf;
}

std::string FirstObjectDifference(const WorldView& a, const WorldView& b, int k);

// The first thing client `k` shows differently from client 0 ("" when there is none).
std::string Compare(const WorldView& a, const WorldView& b, int k) {
    const std::string other = "client " + std::to_string(k);
    if (a.tiles.size() != b.tiles.size())
        return "client 0 has " + std::to_string(a.tiles.size()) + " tiles, " + other + " " +
               std::to_string(b.tiles.size());
    for (size_t t = 0; t < a.tiles.size(); ++t)
        if (a.tiles[t] != b.tiles[t])
            return "tile " + std::to_string(t) + ": client 0 sees side " + std::to_string(a.tiles[t]) + ", " + other +
                   " side " + std::to_string(b.tiles[t]);
    return FirstObjectDifference(a, b, k);
}

// The first character or network object client `k` shows differently from client 0.
std::string FirstObjectDifference(const WorldView& a, const WorldView& b, int k) {
    const std::string other = "client " + std::to_string(k);
    auto objectName = [](const WorldView& v, uint32_t id) {
        auto it = v.objects.find(id);
        return std::to_string(id) + (it == v.objects.end() ? "" : " (" + it->second + ")");
    };
    for (const auto& [id, hp] : a.health) {
        auto it = b.health.find(id);
        if (it == b.health.end()) return "character " + objectName(a, id) + ": on client 0, not on " + other;
        if (it->second != hp)
            return "character " + objectName(a, id) + ": health " + Decimal(hp) + " on client 0, " +
                   Decimal(it->second) + " on " + other;
    }
    for (const auto& [id, hp] : b.health)
        if (!a.health.count(id)) return "character " + objectName(b, id) + ": on " + other + ", not on client 0";
    for (const auto& [id, name] : a.objects)
        if (!b.objects.count(id)) return "object " + objectName(a, id) + ": on client 0, not on " + other;
    for (const auto& [id, name] : b.objects)
        if (!a.objects.count(id)) return "object " + objectName(b, id) + ": on " + other + ", not on client 0";
    return {};
}

}  // namespace

// Loads the stage the master client asks for, as the lobby's scene synchronisation does.
class SceneFollower : public net::NetworkListener {
public:
    explicit SceneFollower(Engine& e) : engine_(e) {}
    void OnLoadScene(const std::string& name) override { engine_.scenes().LoadScene(name); }

private:
    Engine& engine_;
};

// One simulated client: its engine and what the simulator keeps about it.
// A room object as one client saw it: when it first appeared and when it last moved, in
// seconds of the match.
struct RoomObjectSeen {
    std::string templateName;
    double seenAt = 0, movedAt = 0;
    Vector3 position;
    bool enemy = false;  // tagged "Enemy"
};

struct SimClient {
    int index = 0;  // the client number (the same in every process of a --client match)
    std::unique_ptr<Engine> engine;
    std::unique_ptr<SceneFollower> follower;
    std::unique_ptr<LobbyPilot> pilot;  // the lobby path's "person"
    int kind = 0;
    int coinsAtStart = 0;
    int groundAtStart = 0;
    bool started = false;  // the stage's profile has loaded and the start values are taken
    ObjectId probed = 0;   // the own character that carries the damage probe
    float lastHp = -1;
    int hpLost = 0;
    std::set<uint64_t> boxes, pickups;        // network view ids (or, for local objects, object ids)
    std::map<uint32_t, std::string> enemies;  // view id -> template name of the enemies seen
    std::map<uint32_t, std::string> summons;  // view id -> template name of the summoned creatures seen
    double masterSince = -1;                  // match seconds when this client last became the master
    bool master = false;
    bool watched = false;
    double firstAfterMaster = -1;  // match seconds of the first room object that appeared after a take-over
    std::map<uint32_t, RoomObjectSeen> roomObjects;  // alive at the last look
};

struct Simulation::Impl {
    SimOptions options;
    SimResult result;
    std::unique_ptr<net::LocalHub> hub;
    std::unique_ptr<chat::ChatService> chatService;
    std::unique_ptr<net::LocalHub> chatHub;  // on the steady clock, the chat client's own
    std::string chatHost;
    uint16_t chatPort = 0;
    std::unique_ptr<SocialFlow> social;  // ticked instead of the pilots while it runs
    std::vector<SocialReport> socialReports;
    std::vector<SimClient> clients;
    std::filesystem::path saveRoot;
    bool ownSaveRoot = false;
    std::string stage;
    bool viaLobby = false;
    long frame = 0;
    DamageLedger ledger;
    double now = 0;          // simulated seconds since the first step
    double stageStart = -1;  // simulated time at which every client had the stage
    std::chrono::steady_clock::time_point wallStart;
    std::chrono::steady_clock::time_point loopStart;
    bool finished = false;
    bool settling = false;  // play is paused for the comparison: the pilots keep their hands off
    bool lost = false;      // a client's connection went away during the match

    ~Impl() {
        social.reset();
        clients.clear();
        chatHub.reset();
        chatService.reset();
        hub.reset();
        if (ownSaveRoot) {
            std::error_code ec;
            std::filesystem::remove_all(saveRoot, ec);
        }
    }

    bool Fail(std::string why) {
        result.error = std::move(why);
        return false;
    }

    void StepAll() {
        if (social) social->Tick();
        else
            for (SimClient& c : clients)
                if (c.pilot && !settling) c.pilot->Tick();
        for (SimClient& c : clients) c.engine->Step(kFrame);
        now += kFrame;
        ++frame;
        if (chatHub) {
            chatHub->Pump(net::SteadySeconds());
        }
        if (hub) {
            hub->Pump(clients.front().engine->time().unscaledTime);
        } else {
            // Over a real network the far side runs on the wall clock: keep pace with it.
            auto due = wallStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(now));
            std::this_thread::sleep_until(due);
        }
        if (stageStart >= 0) {
            const auto lookStart = std::chrono::steady_clock::now();
            Observe();
            result.observerWallSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - lookStart).count();
            for (SimClient& c : clients)
                if (!Net(c).IsConnected() && result.error.empty()) {
                    result.error = "client " + std::to_string(c.index) + " lost the connection to the server";
                    lost = true;
                }
        }
    }

    bool StepUntil(const std::function<bool()>& pred, double seconds = kSetupSeconds) {
        int frames = int(seconds / kFrame);
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            StepAll();
        }
        return pred();
    }

    net::NetworkClient& Net(SimClient& c) { return c.engine->Get<NetworkRuntime>().client(); }

    // Per frame during the match: take the start values once the stage's profile has loaded,
    // put the damage probe on the own character, and count the health it loses.
    void Observe() {
        for (SimClient& c : clients) {
            Engine& e = *c.engine;
            Engine::Scope scope(e);
            // The first observation follows the stage's first frame, in which its profile loaded.
            if (!c.started) {
                if (auto* pd = e.FindObjectOfType<PlayerData>(true)) {
                    c.coinsAtStart = pd->coin;
                    c.groundAtStart = pd->getGroundCount;
                }
                c.started = true;
            }
            Player* me = Player::instance();
            if (!me) continue;
            if (c.probed != me->gameObject().id()) {
                auto* probe = me->gameObject().AddComponent<DamageProbe>();
                probe->ledger = &ledger;
                c.probed = me->gameObject().id();
                c.lastHp = me->hp;
            }
            if (c.lastHp >= 0 && me->hp < c.lastHp) c.hpLost += int(c.lastHp - me->hp + 0.5f);
            c.lastHp = me->hp;
            if (frame % kObserveEvery == 0) LookForThings(c);
            if (options.client >= 0) WatchRoom(c);
        }
    }

    // Who is master, and the room objects alive, with when they appeared and last moved.
    void WatchRoom(SimClient& c) {
        const double t = now - stageStart;
        const bool master = Net(c).IsMasterClient();
        if (!c.watched) {
            c.watched = true;
            if (master) c.masterSince = 0;
        } else if (master && !c.master) {
            c.masterSince = t;
            std::fprintf(stderr, "kelvane-sim: client %d is the master now\n", c.index);
        }
        c.master = master;
        if (frame % kObserveEvery != 0) return;
        std::map<uint32_t, RoomObjectSeen> alive;
        for (NetworkIdentity* id : c.engine->FindObjectsOfType<NetworkIdentity>()) {
            if (!id->isRoomObject()) continue;
            const Vector3 pos = id->transform().position();
            auto it = c.roomObjects.find(id->viewId());
            const bool known = it != c.roomObjects.end();
            RoomObjectSeen seen = known ? it->second : RoomObjectSeen{id->templateName(), t, t, pos};
            seen.enemy = id->gameObject().tag() == "Enemy";
            if (!known && c.masterSince > 0 && t > c.masterSince && c.firstAfterMaster < 0) c.firstAfterMaster = t;
            if ((pos - seen.position).sqrMagnitude() > 1e-6f) {
                seen.movedAt = t;
                seen.position = pos;
            }
            alive[id->viewId()] = seen;
        }
        c.roomObjects = std::move(alive);
    }

    // The boxes, pickups and enemies in this client's world now, in one walk of its active
    // objects (the look runs inside the measured frames, so it stays cheap).
    static void LookForThings(SimClient& c) {
        std::vector<GameObject*> stack(c.engine->roots().rbegin(), c.engine->roots().rend());
        while (!stack.empty()) {
            GameObject& g = *stack.back();
            stack.pop_back();
            if (!g.activeInHierarchy()) continue;
            Look(c, g);
            const auto& kids = g.transform().children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
        }
    }

    static void Look(SimClient& c, GameObject& g) {
        auto* id = g.GetComponent<NetworkIdentity>();
        const uint32_t view = id ? id->viewId() : 0;
        if (view && g.GetComponent<Box>()) c.boxes.insert(view);
        const std::string& tag = g.tag();
        if (tag == "Untagged") return;
        for (const char* pickup : kPickupTags)
            if (tag == pickup) c.pickups.insert(view ? uint64_t(view) : (uint64_t(1) << 63) | g.id());
        if (view && (tag == "Enemy" || tag == "Chest")) c.enemies.try_emplace(view, id->templateName());
        if (view && tag == "Summon") c.summons.try_emplace(view, id->templateName());
    }

    // FNV-1a over the values a client shows; positions rounded to a thousandth of a unit.
    static std::string StateDigest(Engine& e) {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](int64_t v) {
            for (int i = 0; i < 8; ++i) {
                h ^= uint64_t(v >> (8 * i)) & 0xff;
                h *= 1099511628211ull;
            }
        };
        auto q = [](float f) { return int64_t(std::llround(double(f) * 1000)); };
        if (MultiPlayManager* m = e.Singleton<MultiPlayManager>()) {
            for (Player* p : m->players) {
                if (!p) continue;
                Vector3 pos = p->transform().position();
                mix(q(pos.x));
                mix(q(pos.y));
                mix(q(p->hp));
                mix(q(p->sp));
                mix(p->team);
                mix(p->isAlive);
            }
            for (Ground* g : m->grounds) mix(g ? g->team : 99);
        }
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
        return buf;
    }

    static std::string Outcome(Engine& e) {
        MultiPlayManager* m = e.Singleton<MultiPlayManager>();
        if (!m) return "none";
        if (m->winCanvas && m->winCanvas->activeSelf()) return "win";
        if (m->loseCanvas && m->loseCanvas->activeSelf()) return "lose";
        return "none";
    }

    // Pauses play everywhere (the bots stop, the match clock stands), lets what is in flight
    // arrive, and compares every client's view with client 0's. Play resumes afterwards.
    void CheckAgreement();

    // Every client runs the start scene and the lobby; pilots press the buttons.
    bool SetupLobby();
    // With social: the two clients meet through the social windows and end in one room.
    bool SetupSocial();
    bool Quiet(SimClient& c);
    bool SetupDirect();
    SimClient MakeClient(int k, const net::EnetTransportConfig& enet);

    bool Decided() {
        for (SimClient& c : clients)
            if (Outcome(*c.engine) == "none") return false;
        return true;
    }
};

Simulation::Simulation(SimOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

Simulation::~Simulation() = default;

const SimResult& Simulation::result() const { return impl_->result; }

std::vector<Engine*> Simulation::engines() const {
    std::vector<Engine*> out;
    for (const SimClient& c : impl_->clients) out.push_back(c.engine.get());
    return out;
}

double Simulation::simulatedSeconds() const { return impl_->stageStart < 0 ? 0 : impl_->now - impl_->stageStart; }

// A connection attempt of its own before any client starts: a server that is not there is
// reported within kReachSeconds instead of after every client's lobby has given up.
bool Simulation::CanReach(const net::EnetTransportConfig& config) {
    net::EnetTransport probe(config);
    if (!probe.Connect()) return false;
    const auto start = std::chrono::steady_clock::now();
    std::vector<net::TransportEvent> events;
    for (;;) {
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (waited >= kReachSeconds) return false;
        events.clear();
        probe.Poll(waited, events);
        for (const net::TransportEvent& ev : events) {
            if (ev.kind == net::TransportEvent::Kind::Connected) {
                probe.Disconnect();
                return true;
            }
            if (ev.kind == net::TransportEvent::Kind::Disconnected) return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool Simulation::Setup() {
    Impl& s = *impl_;
    const SimOptions& o = s.options;
    s.wallStart = std::chrono::steady_clock::now();
    if (o.players < 1 || o.players > 6) return s.Fail("--players must be 1 to 6");
    s.result.oneClient = o.client >= 0;

    // The lobby makes every match of two or more a versus match; one side of several players
    // against the stage, and a fixed stage, are set up directly.
    s.viaLobby = o.stage == "lobby" && (o.versus || o.players == 1);
    s.result.via = s.viaLobby ? "lobby" : "direct";
    if (!s.viaLobby) {
        if (o.stage == "random" || o.stage == "lobby")
            s.stage = "Level" + std::to_string(1 + int(Mix(o.seed, 99) % kStageCount));
        else s.stage = o.stage;
        s.result.stage = s.stage;
    }

    RegisterAllComponents();
    RegisterBotComponents();

    if (o.dataDir.empty()) {
        static int counter = 0;
        s.saveRoot = std::filesystem::temp_directory_path() /
                     ("kelvane-sim-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        s.ownSaveRoot = true;
    } else {
        s.saveRoot = o.dataDir;
    }

    net::EnetTransportConfig enet;
    if (!o.server.empty()) {
        size_t colon = o.server.rfind(':');
        if (colon == std::string::npos) return s.Fail("--server must be HOST:PORT");
        enet.host = o.server.substr(0, colon);
        int port = std::atoi(o.server.c_str() + colon + 1);
        if (port <= 0 || port > 65535) return s.Fail("--server must be HOST:PORT");
        enet.port = uint16_t(port);
        s.chatHost = enet.host;
        s.chatPort = uint16_t(o.chatPort > 0 ? o.chatPort : port + 1);
    } else {
        s.hub = std::make_unique<net::LocalHub>(std::make_unique<server::RoomService>(), o.seed);
        s.chatService = std::make_unique<chat::ChatService>();
        s.chatHub = std::make_unique<net::LocalHub>(*s.chatService);
    }
    if (o.social && (o.players != 2 || !s.viaLobby)) return s.Fail("--social needs --players 2 through the lobby");

    if (o.client >= 0) {
        if (o.server.empty()) return s.Fail("--client needs --server");
        if (o.client >= o.players) return s.Fail("--client must be below --players");
        if (s.viaLobby) return s.Fail("--client needs a fixed or random stage");
    }
    if (!s.hub && !CanReach(enet)) return s.Fail("cannot reach " + o.server);
    for (int k = 0; k < o.players; ++k) {
        if (o.client >= 0 && k != o.client) continue;
        SimClient c = s.MakeClient(k, enet);
        if (!c.engine) return false;
        if (!s.viaLobby && c.engine->scenes().BuildIndexOf(s.stage) < 3) return s.Fail("unknown stage " + s.stage);
        s.clients.push_back(std::move(c));
    }
    if (!(s.viaLobby ? s.SetupLobby() : s.SetupDirect())) return false;
    s.stageStart = s.now;
    s.loopStart = std::chrono::steady_clock::now();
    return true;
}

SimClient Simulation::Impl::MakeClient(int k, const net::EnetTransportConfig& enet) {
    SimClient c;
    c.index = k;
    EngineOptions eo;
    eo.dataDir = options.contentDir;
    eo.seed = Mix(options.seed, uint64_t(k));
    eo.saveDir = (saveRoot / ("client-" + std::to_string(k))).string();
    eo.clientName = "client-" + std::to_string(k);
    std::error_code ec;
    std::filesystem::create_directories(eo.saveDir, ec);
    if (ec) {
        Fail("cannot create " + eo.saveDir);
        return c;
    }
    c.engine = std::make_unique<Engine>(eo);
    c.kind =
        size_t(k) < options.kinds.size() ? options.kinds[size_t(k)] : int(Mix(options.seed, 1000 + uint64_t(k)) % 10);
    Engine& e = *c.engine;
    // The physics clock brackets the physics world: its modules run in creation order.
    e.Get<sim::PhysicsClockStart>();
    e.Get<PhysicsWorld>();
    e.Get<sim::PhysicsClockEnd>();
    NetworkRuntime& rt = e.Get<NetworkRuntime>();
    if (hub) {
        net::LocalHub* h = hub.get();
        rt.SetTransportFactory([h] { return std::make_unique<net::LocalTransport>(*h); });
    } else {
        rt.SetTransportFactory([enet] { return std::make_unique<net::EnetTransport>(enet); });
    }
    if (chatHub) {
        net::LocalHub* h = chatHub.get();
        e.Get<ChatRuntime>().SetTransportFactory([h] { return std::make_unique<net::LocalTransport>(*h); });
    } else {
        const std::string host = chatHost;
        const uint16_t port = chatPort;
        e.Get<ChatRuntime>().SetTransportFactory([host, port] {
            net::EnetTransportConfig c;
            c.host = host;
            c.port = port;
            return std::make_unique<net::EnetTransport>(c);
        });
    }
    // Every scene's day stamp comes from the pinned day, not from the calendar.
    e.scenes().OnSceneLoaded([&e](const SceneInfo&) {
        for (GetDayInfo* d : e.FindObjectsOfType<GetDayInfo>(true)) d->SetDaySource([] { return kPinnedDay; });
    });
    return c;
}

bool Simulation::Impl::SetupLobby() {
    const int n = int(clients.size());
    for (int k = 0; k < n; ++k) {
        SimClient& c = clients[size_t(k)];
        Engine& e = *c.engine;
        e.Get<SceneSync>();
        const std::string nick = "Bot" + std::to_string(k);
        WriteProfile(e, UserId(k, hub != nullptr), nick, c.kind, options.completeCount);
        const std::string start = e.scenes().NameOfBuildIndex(0);
        if (!e.scenes().LoadSceneNow(start)) return Fail("no start scene " + start);
        c.pilot = std::make_unique<LobbyPilot>(e);
        LobbyPilot& p = *c.pilot;
        p.setWantPlayers(n);
        p.setPlayAlone(n == 1);
        p.setSoloSeconds(0);  // the match lasts --seconds
        if (k == n - 1) p.setSurrenderSeconds(options.surrenderAfter);
        p.setConfirmResults(false);
        p.setUnlockWhenAffordable(false);
        p.setNickName(nick);
        p.setJoinAllowed(k == 0 && !options.social);
        const float chase = options.chaseRange;
        p.setOnBotAdded([chase](Behaviour& b) {
            if (auto* bot = dynamic_cast<BotController*>(&b); bot && chase > 0) bot->chaseRange = chase;
        });
    }
    if (options.social && !SetupSocial()) return false;
    // Client k presses join once client k - 1 waits in the room, so member order is client order.
    auto inStage = [&] {
        for (int k = 1; k < n; ++k) {
            SimClient& before = clients[size_t(k - 1)];
            clients[size_t(k)].pilot->setJoinAllowed(Net(before).InRoom() && before.pilot->state() == "waiting");
        }
        const std::string& first = clients.front().engine->scenes().activeName();
        if (first.rfind("Level", 0) != 0) return false;
        for (SimClient& c : clients)
            if (c.engine->scenes().activeName() != first) return false;
        return true;
    };
    if (!StepUntil(inStage, kSetupSeconds + kLobbySecondsPerClient * n)) {
        std::string states;
        for (SimClient& c : clients)
            states += (states.empty() ? "" : ", ") + c.engine->scenes().activeName() + "/" + c.pilot->state();
        return Fail("the lobby did not start a stage for every client (" + states + ")");
    }
    for (SimClient& c : clients) c.pilot->setJoinAllowed(false);
    stage = clients.front().engine->scenes().activeName();
    result.stage = stage;
    return true;
}

// Nothing of the lobby's own is showing or about to show: the greeting windows have been taken
// and the chat is connected.
bool Simulation::Impl::Quiet(SimClient& c) {
    Engine& e = *c.engine;
    if (!e.Singleton<LobbyManager>()) return false;
    ChatManager* chat = e.Singleton<ChatManager>();
    if (!chat || !chat->connected()) return false;
    if (NativeAlert* alert = e.Find<NativeAlert>(); alert && alert->isShowing()) return false;
    PlayerData* p = e.FindObjectOfType<PlayerData>(true);
    if (!p || p->dailyWindowPending() || p->IsRoutineRunning("TutorialCheck")) return false;
    for (GameObject* w :
         {p->firstConnectionReward, p->dailyConnectionReward, p->nickNameWindow, p->tutorialCanvas,
          p->requestReviewWindow, p->firstWinBonus, p->tenWinBonus, p->shareRequest, p->firstLoseWindow,
          p->tenLoseWindow, p->hundredLoseWindow, p->hundredWinWindow, p->hundredKillWindow, p->ground100Window,
          p->ground1000Window, p->ground10000Window, p->playthroughWindow, p->playthrough2Window})
        if (w && w->activeInHierarchy()) return false;
    return c.pilot && c.pilot->state() == "lobby";
}

bool Simulation::Impl::SetupSocial() {
    // The pilots take the greeting windows until both lobbies stay quiet for a moment.
    double quietSince = -1;
    if (!StepUntil([&] {
            const bool quiet = Quiet(clients[0]) && Quiet(clients[1]);
            if (!quiet) quietSince = -1;
            else if (quietSince < 0) quietSince = now;
            return quiet && now - quietSince > 2;
        }))
        return Fail("the lobbies did not settle for the social windows");
    PlayerData* invited = clients[1].engine->FindObjectOfType<PlayerData>(true);
    social = std::make_unique<SocialFlow>(*clients[0].engine, *clients[1].engine, invited->guid.substr(0, 5));
    StepUntil([&] { return social->Done() || social->Failed(); }, 120);
    const bool ok = social->Done();
    const std::string where = social->where();
    socialReports = {social->Report(0), social->Report(1)};
    social.reset();
    if (!ok) return Fail("the social windows stopped at: " + where);
    result.social = true;
    return true;
}

bool Simulation::Impl::SetupDirect() {
    const SimOptions& o = options;
    for (SimClient& c : clients) {
        Engine& e = *c.engine;
        c.follower = std::make_unique<SceneFollower>(e);
        e.Get<NetworkRuntime>().client().AddListener(c.follower.get());
        // What the start scene leaves for the whole game: the pools and the sound sources.
        e.Run([&] {
            e.Instantiate("ObjectPooler");
            e.Instantiate("AudioManager");
            e.CreateGameObject("SimProfile")->AddComponent("PlayerData");
        });
    }

    // The profile: the character each bot plays and its name, saved as the lobby's join does.
    StepAll();
    for (SimClient& c : clients) {
        Engine& e = *c.engine;
        e.Run([&] {
            GameObject* g = e.FindByName("SimProfile");
            auto* pd = g ? g->GetComponent<PlayerData>() : nullptr;
            if (!pd) return;
            pd->characterIndex = c.kind;
            pd->nickName = "Bot" + std::to_string(c.index);
            if (o.completeCount >= 0) pd->completeCount = o.completeCount;
            pd->Save();
            e.Destroy(g);
        });
    }

    // Into one room, in client order, so member order is client order.
    for (SimClient& c : clients) {
        const int k = c.index;
        std::string user =
            hub ? "bot" + std::to_string(k) : "sim" + std::to_string(::getpid()) + "-" + std::to_string(k);
        if (!c.engine->Get<NetworkRuntime>().Connect(user, "Bot" + std::to_string(k)))
            return Fail("cannot connect client " + std::to_string(k));
    }
    if (!StepUntil([&] {
            for (SimClient& c : clients)
                if (!Net(c).IsConnected()) return false;
            return true;
        }))
        return Fail("clients did not connect");
    net::RoomOptions room;
    room.maxPlayers = 6;
    room.publishUserIds = true;
    room.cleanupOnLeave = true;
    const std::string roomName =
        !o.room.empty() ? o.room : "sim-" + std::to_string(o.seed) + (hub ? "" : "-" + std::to_string(::getpid()));
    for (SimClient& c : clients) {
        Net(c).JoinOrCreateRoom(roomName, room);
        if (!StepUntil([&] { return Net(c).InRoom(); })) return Fail("a client could not join the room");
        if (o.client >= 0)
            std::fprintf(stderr, "kelvane-sim: client %d joined room %s as member %u%s\n", c.index, roomName.c_str(),
                         Net(c).LocalActor(), Net(c).IsMasterClient() ? " (master)" : "");
    }
    if (!StepUntil([&] {
            for (SimClient& c : clients)
                if (Net(c).PlayerCount() != size_t(o.players)) return false;
            return true;
        }))
        return Fail("the room did not fill");

    // Teams by member order, as the lobby writes them when a stage starts; each member writes
    // its own properties.
    for (SimClient& c : clients) {
        net::NetworkClient& nc = Net(c);
        std::vector<net::PlayerInfo> members = nc.Players();
        int n = int(members.size()), k = 0;
        for (int i = 0; i < n; ++i)
            if (members[size_t(i)].actor == nc.LocalActor()) k = i;
        int team = 1, vs = 0;
        if (o.versus) {
            if (n <= 2) {
                team = k == 0 ? 1 : 0;
                vs = n == 1 ? 0 : 1;
            } else {
                team = k < n / 2 ? 1 : 0;
                vs = 1;
            }
        }
        nc.SetLocalPlayerProperties({{"team", int32_t(team)}, {"vs", int32_t(vs)}, {"nickName", nc.Nickname()}});
    }
    // The master asks every member to load the stage (with one client per process, the others
    // follow the master's request).
    for (SimClient& c : clients) {
        net::NetworkClient& master = Net(c);
        if (!master.IsMasterClient()) continue;
        master.SetRoomOpen(false);
        master.SetRoomVisible(false);
        if (!master.LoadScene(stage)) return Fail("the master could not load " + stage);
    }
    if (!StepUntil([&] {
            for (SimClient& c : clients)
                if (c.engine->scenes().activeName() != stage) return false;
            return true;
        }))
        return Fail("the stage " + stage + " did not load");
    if (o.client >= 0) std::fprintf(stderr, "kelvane-sim: client %d is in the stage %s\n", o.client, stage.c_str());

    // A bot for every client's character.
    for (SimClient& c : clients) {
        Engine& e = *c.engine;
        e.Run([&] {
            auto* bot = dynamic_cast<BotController*>(e.CreateGameObject("Bot")->AddComponent("BotController"));
            if (bot && options.chaseRange > 0) bot->chaseRange = options.chaseRange;
        });
    }
    return true;
}

void Simulation::Impl::CheckAgreement() {
    std::vector<float> scales;
    // Health regenerates on real time, which the paused clock does not stop: each character's
    // owner holds it off as after a hit, so the last value streamed is the last value.
    std::vector<std::pair<Player*, float>> held;
    for (SimClient& c : clients) {
        Engine& e = *c.engine;
        scales.push_back(e.time().timeScale);
        e.time().timeScale = 0;
        for (BotController* bot : e.FindObjectsOfType<BotController>(true)) bot->SetEnabled(false);
        Engine::Scope scope(e);
        for (Player* p : e.FindObjectsOfType<Player>())
            if (p->IsMine()) {
                held.emplace_back(p, p->healok);
                p->healok = std::numeric_limits<float>::max();
            }
    }
    settling = true;
    for (int i = 0; i < int(kSettleSeconds / kFrame); ++i) StepAll();
    std::vector<WorldView> before;
    for (SimClient& c : clients) before.push_back(ViewOf(*c.engine));
    for (double waited = kSettleSeconds; waited < kSettleMaxSeconds; waited += kQuietSeconds) {
        for (int i = 0; i < int(kQuietSeconds / kFrame); ++i) StepAll();
        std::vector<WorldView> after;
        for (SimClient& c : clients) after.push_back(ViewOf(*c.engine));
        const bool quiet = after == before;
        before = std::move(after);
        if (quiet) break;
    }
    settling = false;
    const WorldView first = ViewOf(*clients.front().engine);
    result.comparedTiles = int(first.tiles.size());
    result.comparedCharacters = int(first.health.size());
    result.comparedObjects = int(first.objects.size());
    for (size_t k = 1; k < clients.size(); ++k) {
        std::string d = Compare(first, ViewOf(*clients[k].engine), int(k));
        if (result.difference.empty()) result.difference = std::move(d);
    }
    result.agree = result.difference.empty();
    for (auto& [p, healok] : held) p->healok = healok;
    for (size_t k = 0; k < clients.size(); ++k) clients[k].engine->time().timeScale = scales[k];
}

void Simulation::Step() { impl_->StepAll(); }

bool Simulation::Done() const {
    Impl& s = *impl_;
    if (s.stageStart < 0 || s.lost) return true;
    if (s.now - s.stageStart >= s.options.seconds) return true;
    return s.options.stopWhenDecided && s.Decided();
}

const SimResult& Simulation::Finish() {
    Impl& s = *impl_;
    if (s.finished) return s.result;
    s.finished = true;
    s.result.totalWallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.loopStart).count();
    s.result.seconds = simulatedSeconds();
    for (SimClient& c : s.clients) {
        Engine& e = *c.engine;
        Engine::Scope scope(e);
        ClientResult r;
        r.kind = c.kind;
        r.outcome = Impl::Outcome(e);
        if (Player* me = Player::instance()) {
            r.kind = std::clamp(int(me->type), 0, 9);  // the character the client really plays
            r.team = me->team;
            r.tiles = me->groundAmount;
            // The win sequence clears the living flag of winners too: health is what tells.
            r.alive = me->hp > 0;
            r.hp = me->hp;
            r.dashes = me->dashes;
            r.skills = me->skills;
            auto it = s.ledger.dealtBy.find(me->OwnerActor());
            if (it != s.ledger.dealtBy.end()) r.damage = it->second;
            auto taken = s.ledger.takenBy.find(me->OwnerActor());
            if (taken != s.ledger.takenBy.end()) r.damageTaken = taken->second;
            // Each kill is decided on one client (the enemy's owner then): add every client's book.
            for (SimClient& other : s.clients)
                if (auto* kills = other.engine->Find<EnemyKills>()) {
                    auto k = kills->byActor.find(me->OwnerActor());
                    if (k != kills->byActor.end()) r.kills += k->second;
                }
        }
        if (auto* pd = e.FindObjectOfType<PlayerData>(true); pd && c.started) {
            r.coins = pd->coin - c.coinsAtStart;
            r.claimed = pd->getGroundCount - c.groundAtStart;
        }
        r.kindName = kKindNames[r.kind];
        r.hpLost = c.hpLost;
        r.boxes = int(c.boxes.size());
        r.pickups = int(c.pickups.size());
        if (MultiPlayManager* m = e.Singleton<MultiPlayManager>())
            for (Player* p : m->players) r.characters += p != nullptr;
        r.state = Impl::StateDigest(e);
        r.masterSince = c.masterSince;
        for (const auto& [view, seen] : c.roomObjects)
            r.roomObjects.push_back({view, seen.templateName, seen.seenAt, seen.movedAt, seen.enemy});
        r.firstRoomObjectAfterMaster = c.firstAfterMaster;
        if (MultiPlayManager* m = e.Singleton<MultiPlayManager>()) {
            s.result.waveEnemies = int(m->enemyPrefabs.size()) + (m->cock.empty() ? 0 : 1);
            s.result.waveInterval = m->fixedEnemySpawnTimer;
        }
        const net::NetworkStats& st = s.Net(c).Stats();
        r.messagesSent = st.messagesSent;
        r.messagesReceived = st.messagesReceived;
        r.bytesSent = st.bytesSent;
        r.bytesReceived = st.bytesReceived;
        if (size_t k = s.result.clients.size(); k < s.socialReports.size()) {
            r.friends = s.socialReports[k].friends;
            r.chats = s.socialReports[k].chats;
            r.invitedIntoRoom = s.socialReports[k].invitedIntoRoom;
            r.declineSeen = s.socialReports[k].declineSeen;
        }
        if (auto* clock = e.Find<sim::PhysicsClockEnd>()) s.result.physicsWallSeconds += clock->seconds;
        s.result.clients.push_back(std::move(r));
    }
    std::map<uint32_t, std::string> enemies;
    for (SimClient& c : s.clients) enemies.insert(c.enemies.begin(), c.enemies.end());
    for (auto& [view, kind] : enemies) s.result.enemies[kind] += 1;
    std::map<uint32_t, std::string> summons;
    for (SimClient& c : s.clients) summons.insert(c.summons.begin(), c.summons.end());
    for (auto& [view, kind] : summons) s.result.summons[kind] += 1;
    if (!s.lost) s.CheckAgreement();
    if (s.options.confirm) {
        if (s.viaLobby) {
            // The pilots tap the screens' confirm controls; the match pays the result into the
            // profile, leaves the room, and the lobby comes back and pays it out.
            // A client whose screen shows a result waits until its lobby has paid it. The match
            // may have stopped in the very frame the screen appeared, before the pilot saw it, so
            // the wait goes by the screen, not by what the pilot has noticed.
            std::vector<bool> shown;
            for (size_t k = 0; k < s.clients.size(); ++k) {
                SimClient& c = s.clients[k];
                c.pilot->setConfirmDelay(0);
                c.pilot->setConfirmResults(true);
                shown.push_back(s.result.clients[k].outcome != "none");
            }
            auto paid = [&](size_t k) { return s.clients[k].pilot->matchesDone() > 0; };
            s.StepUntil(
                [&] {
                    for (size_t k = 0; k < s.clients.size(); ++k)
                        if (shown[k] && !paid(k)) return false;
                    return true;
                },
                kPaySeconds);
            for (size_t k = 0; k < s.clients.size(); ++k) {
                if (!paid(k)) continue;
                if (auto* pd = s.clients[k].engine->FindObjectOfType<PlayerData>(true)) {
                    s.result.clients[k].lastStage = pd->lastStage;
                    s.result.clients[k].completeCount = pd->completeCount;
                }
            }
        } else {
            // The screens' confirm controls pay the result into the profiles and leave the room.
            for (SimClient& c : s.clients) {
                Engine& e = *c.engine;
                e.Run([&] {
                    MultiPlayManager* m = MultiPlayManager::instance();
                    GameObject* screen = nullptr;
                    if (m && m->winCanvas && m->winCanvas->activeSelf()) screen = m->winCanvas;
                    else if (m && m->loseCanvas && m->loseCanvas->activeSelf()) screen = m->loseCanvas;
                    if (!screen) return;
                    for (Button* b : screen->GetComponentsInChildren<Button>())
                        if (b->gameObject().name() == "Confirm") b->Click();
                });
            }
            for (int i = 0; i < 30; ++i) s.StepAll();
        }
    }
    return s.result;
}

std::string SimResult::ToJson() const {
    nlohmann::ordered_json j;
    j["stage"] = stage;
    j["seconds"] = std::round(seconds * 100) / 100;
    j["via"] = via;
    j["agree"] = agree;
    if (!agree) j["difference"] = difference;
    j["compared"] = {{"tiles", comparedTiles}, {"characters", comparedCharacters}, {"objects", comparedObjects}};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ClientResult& c : clients) {
        nlohmann::ordered_json x;
        x["team"] = c.team;
        x["kind"] = c.kindName;
        x["outcome"] = c.outcome;
        x["tiles"] = c.tiles;
        x["damage"] = c.damage;
        x["coins"] = c.coins;
        x["messages_sent"] = c.messagesSent;
        x["messages_received"] = c.messagesReceived;
        x["bytes_sent"] = c.bytesSent;
        x["bytes_received"] = c.bytesReceived;
        x["dashes"] = c.dashes;
        x["skills"] = c.skills;
        x["claimed"] = c.claimed;
        x["damage_taken"] = c.damageTaken;
        x["hp_lost"] = c.hpLost;
        x["boxes"] = c.boxes;
        x["pickups"] = c.pickups;
        x["characters"] = c.characters;
        x["kills"] = c.kills;
        x["alive"] = c.alive;
        x["hp"] = std::round(double(c.hp) * 100) / 100;
        x["state"] = c.state;
        if (c.lastStage >= 0) {
            x["last_stage"] = c.lastStage;
            x["complete_count"] = c.completeCount;
        }
        if (social) {
            x["friends"] = c.friends;
            x["chats"] = c.chats;
            x["invited_into_room"] = c.invitedIntoRoom;
            x["decline_seen"] = c.declineSeen;
        }
        if (oneClient) {
            auto round = [](double v) { return std::round(v * 100) / 100; };
            x["master_since"] = round(c.masterSince);
            nlohmann::ordered_json objects = nlohmann::ordered_json::array();
            for (const ClientResult::RoomObject& o : c.roomObjects)
                objects.push_back({{"id", o.id},
                                   {"template", o.templateName},
                                   {"enemy", o.enemy},
                                   {"seen_at", round(o.seenAt)},
                                   {"moved_at", round(o.movedAt)}});
            x["room_objects"] = std::move(objects);
            x["first_room_object_after_master"] = round(c.firstRoomObjectAfterMaster);
        }
        list.push_back(std::move(x));
    }
    j["clients"] = std::move(list);
    j["enemies"] = enemies;
    j["summons"] = summons;
    if (social) j["social"] = true;
    if (oneClient) {
        j["wave_enemies"] = waveEnemies;
        j["wave_interval"] = waveInterval;
    }
    if (!error.empty()) j["error"] = error;
    return j.dump();
}

SimResult RunSimulation(const SimOptions& options) {
    Simulation sim(options);
    if (!sim.Setup()) return sim.result();
    while (!sim.Done()) sim.Step();
    return sim.Finish();
}

RowResult RunInARow(SimOptions o, int matches, const std::function<SimResult(const SimOptions&)>& run) {
    namespace fs = std::filesystem;
    RowResult row;
    const bool ownDir = o.dataDir.empty();
    if (ownDir) o.dataDir = (fs::temp_directory_path() / ("kelvane-sim-row-" + std::to_string(::getpid()))).string();
    o.confirm = true;
    if (o.kinds.empty()) o.kinds.push_back(int(Mix(o.seed, 1000) % 10));
    const uint64_t seed = o.seed;
    for (int k = 0; k < matches && row.error.empty(); ++k) {
        o.seed = seed + uint64_t(k);
        const SimResult r = run ? run(o) : RunSimulation(o);
        o.completeCount = -1;  // a given count starts the profile; from then on it keeps its own
        RowResult::Match m;
        m.stage = r.stage;
        if (!r.error.empty() || r.clients.empty()) {
            row.error = r.error.empty() ? "no client in the match" : r.error;
            row.matches.push_back(m);
            break;
        }
        const ClientResult& c = r.clients.front();
        m.outcome = c.outcome;
        m.seconds = r.seconds;
        m.lastStage = c.lastStage;
        m.completeCount = c.completeCount;
        row.matches.push_back(m);
        row.seconds += r.seconds;
        row.wins += c.outcome == "win";
        std::fprintf(stderr, "kelvane-sim: match %d of %d: %s %s after %.0f s\n", k + 1, matches, r.stage.c_str(),
                     c.outcome.c_str(), r.seconds);
        if (c.lastStage < 0) row.error = "the lobby did not pay the result of " + r.stage;
    }
    if (ownDir) {
        std::error_code ec;
        fs::remove_all(o.dataDir, ec);
    }
    return row;
}

std::string RowResult::ToJson() const {
    auto round = [](double v) { return std::round(v * 100) / 100; };
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Match& m : matches)
        list.push_back({{"stage", m.stage},
                        {"outcome", m.outcome},
                        {"seconds", round(m.seconds)},
                        {"last_stage", m.lastStage},
                        {"complete_count", m.completeCount}});
    nlohmann::ordered_json j;
    j["matches"] = std::move(list);
    j["wins"] = wins;
    j["seconds"] = round(seconds);
    j["last_stage"] = matches.empty() ? -1 : matches.back().lastStage;
    j["complete_count"] = matches.empty() ? -1 : matches.back().completeCount;
    if (!error.empty()) j["error"] = error;
    return j.dump();
}

}  // namespace kelvane::sim
