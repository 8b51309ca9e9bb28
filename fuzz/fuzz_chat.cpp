// Fuzz target for the chat protocol and service. The input is read as a series of datagrams (a
// length byte, then that many bytes). Each frame must decode to a message whose encoding decodes
// to the same encoding, or be refused; then every frame is sent to a live service by a welcomed
// user and by a connection that never introduced itself, and the service must stay up.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/chat/ChatClient.h"
#include "platform/net/LocalHub.h"
#include "server/chat/ChatService.h"

namespace {

using namespace kelvane::chat;
using kelvane::net::Channel;
using kelvane::net::LocalHub;
using kelvane::net::LocalTransport;

template <class Decode>
void CheckRoundTrip(std::span<const uint8_t> frame, Decode decode) {
    auto m = decode(frame);
    if (!m) return;
    const auto bytes = Encode(*m);
    auto again = decode(std::span<const uint8_t>(bytes));
    if (!again || Encode(*again) != bytes) __builtin_trap();
}

}  // namespace

int FuzzChat(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = 0; i < size;) {
        const size_t n = data[i++];
        const size_t take = n < size - i ? n : size - i;
        frames.emplace_back(data + i, data + i + take);
        i += take;
    }
    for (const auto& f : frames) {
        CheckRoundTrip(f, [](std::span<const uint8_t> s) { return DecodeClientMessage(s); });
        CheckRoundTrip(f, [](std::span<const uint8_t> s) { return DecodeServerMessage(s); });
    }

    double now = 0;
    ChatService service;
    LocalHub hub(service);
    ChatClient listener(std::make_unique<LocalTransport>(hub));
    listener.SetClock([&now] { return now; });
    listener.Connect({"app", "1", "EU", "L", "listener-secret-0001"});
    auto fuzzed = std::make_unique<LocalTransport>(hub);
    LocalTransport* raw = fuzzed.get();
    ChatClient user(std::move(fuzzed));
    user.SetClock([&now] { return now; });
    user.Connect({"app", "1", "EU", "F", "fuzzed-secret-00001"});
    LocalTransport stranger(hub);
    stranger.Connect();
    for (int i = 0; i < 3; ++i) {
        hub.Pump(now);
        listener.Service();
        user.Service();
    }
    listener.AddFriends({"F"});
    listener.Subscribe({"QM"});
    for (const auto& f : frames) {
        raw->Send(Channel::Reliable, f);
        stranger.Send(Channel::Reliable, f);
        now += 0.01;
        hub.Pump(now);
        listener.Service();
        user.Service();
    }
    hub.Pump(now + 60);
    return 0;
}

#ifdef KELVANE_LIBFUZZER_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzChat(data, size); }
#endif
