#include "app/window/SeatFiller.h"

#include <algorithm>
#include <filesystem>

#include "app/window/Autoplay.h"
#include "app/window/EmbeddedServices.h"
#include "lobby/LobbyManager.h"
#include "bots/LobbyPilot.h"
#include "lobby/SceneSync.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/network/NetworkRuntime.h"

namespace kelvane::window {

struct SeatFiller::Bot {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<LobbyPilot> pilot;
    bool leaving = false;  // sent out of the room; never sits again
    uint32_t actor = 0;    // its member number in the window's room, once it sat there
    net::NetworkClient& client() const { return engine->Get<NetworkRuntime>().client(); }
};

SeatFiller::SeatFiller(Engine& window, EmbeddedServices& services, std::string saveRoot, uint64_t seed)
    : window_(window), services_(services), saveRoot_(std::move(saveRoot)), seed_(seed) {}

SeatFiller::~SeatFiller() = default;

bool SeatFiller::InWindowRoom(const Bot& bot) const {
    net::NetworkClient& me = window_.Get<NetworkRuntime>().client();
    net::NetworkClient& c = bot.client();
    return me.InRoom() && c.InRoom() && c.RoomName() == me.RoomName();
}

int SeatFiller::seated() const {
    return int(std::count_if(bots_.begin(), bots_.end(), [&](const auto& b) { return InWindowRoom(*b); }));
}

std::vector<std::string> SeatFiller::states() const {
    std::vector<std::string> out;
    for (const auto& b : bots_) out.push_back(b->pilot->state() + (InWindowRoom(*b) ? " (seated)" : ""));
    return out;
}

// Persons in the window's room: the members that are not computer players. A computer player
// sent away still counts as one until the window sees it go (its own client knows first).
int SeatFiller::People() {
    net::NetworkClient& me = window_.Get<NetworkRuntime>().client();
    for (auto& b : bots_)
        if (InWindowRoom(*b)) b->actor = b->client().LocalActor();
    int people = 0;
    for (const net::PlayerInfo& p : me.Players())
        if (std::none_of(bots_.begin(), bots_.end(), [&](const auto& b) { return b->actor == p.actor; })) ++people;
    return people;
}

int SeatFiller::Staying() const {
    return int(std::count_if(bots_.begin(), bots_.end(), [](const auto& b) { return !b->leaving; }));
}

// Engines for up to `count` computer players not sent away, each waiting in its own lobby until
// it is seated.
void SeatFiller::Warm(int count) {
    while (Staying() < count) {
        const int n = ++made_;
        EngineOptions o;
        o.dataDir = window_.dataDir();
        o.seed = seed_ * 1000 + uint64_t(n);
        // The same few profiles every time: a computer player's first-run windows come once.
        o.saveDir = saveRoot_ + "/bot-" + std::to_string((n - 1) % LobbyManager::kMaxPlayers + 1);
        o.clientName = "bot-" + std::to_string(n);
        std::error_code ec;
        std::filesystem::create_directories(o.saveDir, ec);
        auto b = std::make_unique<Bot>();
        b->engine = std::make_unique<Engine>(o);
        // The in-process services time their deliveries by the window's clock: a client that
        // starts later counts from the same moment, or it would wait that long for every answer.
        b->engine->time().unscaledTime = window_.time().unscaledTime;
        services_.Attach(*b->engine);
        b->engine->Get<SceneSync>();
        b->engine->scenes().LoadSceneNow(b->engine->scenes().NameOfBuildIndex(0));
        b->pilot = std::make_unique<LobbyPilot>(*b->engine);
        b->pilot->setNickName("Bot" + std::to_string((n - 1) % LobbyManager::kMaxPlayers + 1));
        b->pilot->setThinkInterval(0.3);
        b->pilot->setJoinAllowed(false);
        b->pilot->setWantPlayers(LobbyManager::kMaxPlayers);
        bots_.push_back(std::move(b));
    }
}

// Lets as many computer players join as the target asks, sends back one that found another
// room, and sends one away for each person too many.
void SeatFiller::Seat() {
    const int people = People();
    const int bots = int(std::count_if(bots_.begin(), bots_.end(),
                                       [&](const auto& b) { return !b->leaving && InWindowRoom(*b); }));
    const int wanted = std::max(0, LobbyManager::ComputerSeatTarget(people) - people);
    Warm(wanted);
    int joining = bots;
    for (auto& b : bots_) {
        b->pilot->setJoinAllowed(false);
        if (b->leaving || InWindowRoom(*b)) continue;
        if (b->client().InRoom()) {
            Leave(*b);  // random matchmaking put it somewhere else
            continue;
        }
        if (joining < wanted) {
            b->pilot->setJoinAllowed(true);
            ++joining;
        }
    }
    // A person took a seat: the last computer player to sit leaves.
    if (bots > wanted)
        for (auto it = bots_.rbegin(); it != bots_.rend(); ++it)
            if (!(*it)->leaving && InWindowRoom(**it)) {
                (*it)->leaving = true;
                Leave(**it);
                break;
            }
}

void SeatFiller::Leave(Bot& b) {
    if (LobbyManager* theirs = b.engine->Singleton<LobbyManager>()) theirs->LeaveRoom();
    else b.client().LeaveRoom();
}

void SeatFiller::SendAway() {
    for (auto& b : bots_) {
        b->pilot->setJoinAllowed(false);
        if (b->client().InRoom() && !b->leaving) {
            b->leaving = true;
            Leave(*b);
        }
    }
}

void SeatFiller::Step(float dt) {
    // The computer players first: their clients then know of a seat the window has just seen
    // taken, and one of them is not counted as a person for a frame.
    for (auto& b : bots_) {
        b->pilot->Tick();
        b->engine->Step(dt);
    }
    net::NetworkClient& me = window_.Get<NetworkRuntime>().client();
    LobbyManager* lobby = window_.Singleton<LobbyManager>();
    const bool inStage = Autoplay::IsStage(window_.scenes().activeName());
    if (lobby && me.InRoom() && !inStage) {
        const bool master = me.IsMasterClient();
        if (master && lobby->waiting() && !lobby->tutorial && me.PlayerCount() == 1 && !lobby->fillWithBots)
            Warm(LobbyManager::ComputerSeatTarget(1) - 1);  // ready before the offer is answered
        if (master && lobby->fillWithBots) Seat();
        else if (!master) SendAway();
    } else if (!me.InRoom() && !inStage) {
        // Out of the room (cancelled, or back from the match): the computer players go too, once
        // they are back in their lobbies with their results confirmed.
        SendAway();
        const bool settled = std::all_of(bots_.begin(), bots_.end(), [](const auto& b) {
            return !b->client().InRoom() && !Autoplay::IsStage(b->engine->scenes().activeName());
        });
        if (settled) bots_.clear();
    }
}

}  // namespace kelvane::window
