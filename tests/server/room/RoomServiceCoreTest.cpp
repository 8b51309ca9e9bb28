// The core driven directly with datagrams, as a transport would: limits on what a peer may send.
#include <gtest/gtest.h>

#include "server/room/IdentityRegistry.h"
#include "server/room/RoomService.h"
#include "server/room/Sha256.h"

#include <filesystem>
#include <sys/stat.h>

namespace kelvane::server {
namespace {

using namespace kelvane::net;

struct CaptureSink : PeerSink {
    std::vector<std::pair<PeerId, std::vector<uint8_t>>> sent;
    std::vector<std::pair<PeerId, DisconnectCause>> dropped;
    void SendToPeer(PeerId p, Channel, std::vector<uint8_t> d) override { sent.emplace_back(p, std::move(d)); }
    void DropPeer(PeerId p, DisconnectCause c) override { dropped.emplace_back(p, c); }
};

std::vector<uint8_t> HelloDatagram(const std::string& user) {
    DatagramPacker packer;
    HelloMsg h;
    h.appId = "kelvane";
    h.gameVersion = "1";
    h.userId = user;
    h.nickname = user;
    h.secret = "s";
    packer.Add(MsgType::Hello, h);
    return packer.Take().front();
}

TEST(RoomServiceCore, PeersThatNeverIntroduceThemselvesAreDropped) {
    CaptureSink sink;
    RoomService service;
    service.AttachSink(&sink);
    service.OnConnect(1, 0.0);
    service.OnConnect(2, 0.0);
    service.OnData(2, HelloDatagram("u2"), Channel::Reliable, 0.5);
    service.Update(1.9);
    EXPECT_TRUE(sink.dropped.empty());
    service.Update(2.1);
    ASSERT_EQ(sink.dropped.size(), 1u);
    EXPECT_EQ(sink.dropped[0], std::make_pair(PeerId(1), DisconnectCause::HelloTimeout));
    EXPECT_EQ(service.PeerCount(), 1u);
}

TEST(RoomServiceCore, BadDatagramsAreIgnoredUntilThePeerKeepsSendingThem) {
    CaptureSink sink;
    RoomServiceConfig cfg;
    cfg.maxBadDatagrams = 3;
    RoomService service(cfg);
    service.AttachSink(&sink);
    service.OnConnect(1, 0);
    service.OnData(1, HelloDatagram("u1"), Channel::Reliable, 0);
    const std::vector<std::vector<uint8_t>> bad = {
        {},                                                // empty
        {kProtocolVersion + 1, 1, 0},                      // other wire version
        {kProtocolVersion, uint8_t(MsgType::Ping), 9, 1},  // length past the end
        {kProtocolVersion, 200, 0},                        // unknown type
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        service.OnData(1, bad[i], Channel::Reliable, 0);
        EXPECT_EQ(sink.dropped.empty(), i < 3) << i;
    }
    ASSERT_EQ(sink.dropped.size(), 1u);
    EXPECT_EQ(sink.dropped[0].second, DisconnectCause::BadPackets);
    EXPECT_EQ(service.Stats().badDatagrams, 4u);
}

TEST(RoomServiceCore, OversizedDatagramsAndMessagesDropThePeer) {
    RoomServiceConfig cfg;
    cfg.maxDatagramBytes = 256;
    cfg.maxMessageBytes = 64;
    for (size_t payload : {size_t(64), size_t(65), size_t(300)}) {
        CaptureSink sink;
        RoomService service(cfg);
        service.AttachSink(&sink);
        service.OnConnect(1, 0);
        service.OnData(1, HelloDatagram("u1"), Channel::Reliable, 0);
        DatagramPacker packer(1 << 16);
        packer.AddRaw(MsgType::Ping, std::vector<uint8_t>(payload, 0));
        service.OnData(1, packer.Take().front(), Channel::Reliable, 0);
        if (payload <= 64) {
            EXPECT_TRUE(sink.dropped.empty()) << payload;  // at the limit: only a bad ping
        } else {
            ASSERT_EQ(sink.dropped.size(), 1u) << payload;
            EXPECT_EQ(sink.dropped[0].second, DisconnectCause::MessageTooLarge);
        }
    }
}

TEST(RoomServiceCore, ShutdownClosesEveryConnectionWithACause) {
    CaptureSink sink;
    RoomService service;
    service.AttachSink(&sink);
    for (PeerId p = 1; p <= 3; ++p) service.OnConnect(p, 0);
    service.Shutdown();
    ASSERT_EQ(sink.dropped.size(), 3u);
    for (auto& d : sink.dropped) EXPECT_EQ(d.second, DisconnectCause::ServerShutdown);
    EXPECT_EQ(service.PeerCount(), 0u);
}

TEST(IdentityRegistry, BindingsAreWrittenInBatchesAndOldTextFilesAreImported) {
    auto dir = std::filesystem::temp_directory_path() / ("kelvane-ids-batch-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "ids").string();
    {
        // The older format: one "id salt hash" line per binding.
        Sha256 h;
        std::array<uint8_t, 16> salt{};
        h.Update(salt);
        h.Update(std::string("old-secret"));
        FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f, "old01 %s %s\nbroken line\n", std::string(32, '0').c_str(), Sha256::Hex(h.Finish()).c_str());
        std::fclose(f);
    }
    {
        IdentityRegistry reg(path);
        EXPECT_EQ(reg.Check("old01", "old-secret"), IdentityRegistry::Result::Matched);
        for (int i = 0; i < 1000; ++i) reg.Check("n" + std::to_string(i), "s");
        EXPECT_EQ(reg.Pending(), 1000u);
        EXPECT_TRUE(reg.Flush());
        EXPECT_EQ(reg.Pending(), 0u);
        EXPECT_EQ(reg.Size(), 1001u);
        reg.Check("late", "s");  // written by the destructor
    }
    EXPECT_TRUE(std::filesystem::exists(path + ".txt"));
    IdentityRegistry again(path);
    EXPECT_EQ(again.Check("late", "s"), IdentityRegistry::Result::Matched);
    EXPECT_EQ(again.Check("n999", "other"), IdentityRegistry::Result::Mismatch);
    EXPECT_EQ(again.Check("old01", "old-secret"), IdentityRegistry::Result::Matched);
    std::filesystem::remove_all(dir);
}

TEST(Sha256, MatchesKnownDigests) {
    EXPECT_EQ(Sha256::Hex(Sha256::Of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::Hex(Sha256::Of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256::Hex(Sha256::Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    Sha256 h;  // split updates across the block boundary give the same digest
    std::string million(1000000, 'a');
    h.Update(std::string_view(million).substr(0, 63));
    h.Update(std::string_view(million).substr(63));
    EXPECT_EQ(Sha256::Hex(h.Finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(IdentityRegistry, BindsOnFirstUseAndPersistsOnlySaltedHashes) {
    auto dir = std::filesystem::temp_directory_path() / ("kelvane-ids-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string path = (dir / "ids").string();
    {
        IdentityRegistry reg(path);
        EXPECT_EQ(reg.Check("abcde", "top-secret"), IdentityRegistry::Result::Bound);
        EXPECT_EQ(reg.Check("abcde", "top-secret"), IdentityRegistry::Result::Matched);
        EXPECT_EQ(reg.Check("abcde", "guess"), IdentityRegistry::Result::Mismatch);
        EXPECT_TRUE(reg.LastSaveOk());
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string text;
    {
        FILE* f = std::fopen(path.c_str(), "r");
        char buf[512];
        size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        text.assign(buf, n);
    }
    EXPECT_EQ(text.find("top-secret"), std::string::npos);
    IdentityRegistry again(path);
    EXPECT_EQ(again.Check("abcde", "guess"), IdentityRegistry::Result::Mismatch);
    EXPECT_EQ(again.Check("abcde", "top-secret"), IdentityRegistry::Result::Matched);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvane::server
