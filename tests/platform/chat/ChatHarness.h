/*
 * Runs a chat service and its clients inside the test process, with message delivery and time both
 * moved by hand. ChatWorld owns the service, the hub and the clients; Add puts an unconnected
 * client on the hub, and Connect also logs it in. Traffic moves when Settle pumps the hub and
 * services the clients, whose callbacks then append to the recorder of the client concerned. A
 * test therefore acts, calls Settle and reads what was seen.
 */
#pragma once
// Chat clients on the in-process transport, each recording what its callbacks reported, around
// one ChatService on a manual clock.
#include <memory>
#include <string>
#include <vector>

#include "platform/chat/ChatClient.h"
#include "platform/net/LocalHub.h"
#include "server/chat/ChatService.h"

namespace kelvane::testing {

struct Recorder {
    struct Status {
        std::string user;
        int status;
        bool gotMessage;
        std::string message;
        // Memberwise equality lets a test compare a whole list of records with the expected one.
        bool operator==(const Status&) const = default;
    };
    struct Private {
        std::string sender, text, channel;
        bool operator==(const Private&) const = default;
    };
    std::vector<chat::ChatState> states;
    int connected = 0;
    std::vector<chat::Cause> disconnects;
    std::string disconnectText;
    std::vector<Status> statuses;
    std::vector<Private> privates;
    std::vector<Private> channelMessages;  // sender, text, channel
    std::vector<std::string> notices;
    std::vector<std::vector<std::string>> subscribed;
};

struct TestChatClient {
    // Declared before client and so destroyed after it, which keeps the recorder alive for
    // callbacks that come while the client is being destroyed.
    Recorder seen;
    // Not owned: the client holds the transport, and this pointer is valid as long as the client
    // is. Tests use it to cut the link.
    net::LocalTransport* transport = nullptr;
    std::unique_ptr<chat::ChatClient> client;

    // Keeps a reference to `now`, so the variable must outlive the client, and changing it moves
    // this client's clock. The callbacks capture `this`, so the object must stay at its address
    // once built.
    TestChatClient(net::LocalHub& hub, const double& now) {
        auto t = std::make_unique<net::LocalTransport>(hub);
        transport = t.get();
        chat::ChatCallbacks cb;
        cb.connected = [this] { ++seen.connected; };
        cb.disconnected = [this](chat::Cause c, const std::string& text) {
            seen.disconnects.push_back(c);
            seen.disconnectText = text;
        };
        cb.stateChanged = [this](chat::ChatState s) { seen.states.push_back(s); };
        cb.statusUpdate = [this](const std::string& u, int s, bool g, const std::string& m) {
            seen.statuses.push_back({u, s, g, m});
        };
        cb.privateMessage = [this](const std::string& sender, const std::string& text, const std::string& channel) {
            seen.privates.push_back({sender, text, channel});
        };
        cb.channelMessage = [this](const std::string& channel, const std::string& sender, const std::string& text) {
            // The callback delivers the channel first, while Private stores the sender first, so
            // the arguments are reordered here.
            seen.channelMessages.push_back({sender, text, channel});
        };
        cb.notice = [this](const std::string& text) { seen.notices.push_back(text); };
        cb.subscribed = [this](const std::vector<std::string>& c) { seen.subscribed.push_back(c); };
        client = std::make_unique<chat::ChatClient>(std::move(t), std::move(cb));
        client->SetClock([&now] { return now; });
    }
    // Lets tests write a->Connect(...) for the client and a.seen for what was recorded.
    chat::ChatClient* operator->() { return client.get(); }
};

struct ChatWorld {
    double now = 100;
    chat::ChatService service;
    // Built from service, so it has to be declared after it; clients come later still and are
    // destroyed before both.
    net::LocalHub hub{service};
    std::vector<std::unique_ptr<TestChatClient>> clients;
    std::vector<std::string> log;

    explicit ChatWorld(chat::ChatServiceOptions options = {}) : service(WithLog(std::move(options))) {}

    // Replaces any log callback in the given options with one that fills the world's log; the
    // other options pass through unchanged.
    chat::ChatServiceOptions WithLog(chat::ChatServiceOptions o) {
        o.log = [this](const std::string& line) { log.push_back(line); };
        return o;
    }

    // Pumps the hub and services every client until nothing is left in flight.
    void Settle() {
        // The count is fixed. Clients are serviced after the pump, so what they send in answer
        // waits for the next round; an exchange that needs more than four rounds takes another
        // call.
        for (int i = 0; i < 4; ++i) {
            hub.Pump(now);
            for (auto& c : clients) c->client->Service();
        }
    }

    TestChatClient& Add() {
        // Held by pointer so that growth of the vector does not move the client; references
        // returned earlier stay valid.
        clients.push_back(std::make_unique<TestChatClient>(hub, now));
        return *clients.back();
    }

    // The same user always gets the same secret, so a test can connect again under that name, and
    // different users get different ones.
    static std::string SecretOf(const std::string& user) { return "secret-of-" + user + "-0123456789"; }

    // A client connected as `user` with its own secret.
    TestChatClient& Connect(const std::string& user, const std::string& secret = {}) {
        TestChatClient& c = Add();
        // The result is not checked here: a login that is refused still returns the client, and
        // the test has to look at its state.
        c->Connect({"app", "1", "EU", user, secret.empty() ? SecretOf(user) : secret});
        Settle();
        return c;
    }

    bool LogHas(const std::string& part) const {
        for (const auto& l : log) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
};

}  // namespace kelvane::testing
