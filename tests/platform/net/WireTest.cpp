/*
 * Checks the wire format from the bottom up: integers and strings, then variants and whole
 * messages, then datagrams packed from many messages. Most tests write into a byte vector, read it
 * back and compare. The others feed bytes that break a rule and expect a refusal. A read fault
 * stays with the reader, so a caller may read several fields and check once.
 */
#include "platform/net/Wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/net/Protocol.h"

namespace kelvane::net {
namespace {

TEST(Wire, VarintsRoundTripAtTheirByteBoundaries) {
    // Seven payload bits fit in a byte, so 127 is the last one-byte value and 128 the first of two
    // bytes; 16383 and 16384 sit on the next step.
    for (uint32_t v : {0u, 1u, 127u, 128u, 16383u, 16384u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> buf;
        WireWriter w(buf);
        w.VarU32(v);
        WireReader r(buf);
        EXPECT_EQ(r.VarU32(), v);
        EXPECT_TRUE(r.AtEnd());
    }
    for (int32_t v : {0, -1, 1, -64, 64, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        std::vector<uint8_t> buf;
        WireWriter w(buf);
        w.VarI32(v);
        WireReader r(buf);
        EXPECT_EQ(r.VarI32(), v);
        EXPECT_LE(buf.size(), 5u);
    }
}

TEST(Wire, ReaderRejectsMalformedInput) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<void(WireReader&)> read;
    };
    // Each row breaks one rule. In the 32-bit row four bytes give 28 bits and 0x1F adds five more,
    // 33 in all. The string of 5 is within its limit of 64 but has one byte left to read.
    const std::vector<Case> cases = {
        {"varint of six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, [](WireReader& r) { r.VarU32(); }},
        {"varint over 32 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, [](WireReader& r) { r.VarU32(); }},
        {"truncated varint", {0x80}, [](WireReader& r) { r.VarU32(); }},
        {"string longer than allowed", {4, 'a', 'b', 'c', 'd'}, [](WireReader& r) { r.String(3); }},
        {"string past the end", {5, 'a'}, [](WireReader& r) { r.String(64); }},
        {"bool of 2", {2}, [](WireReader& r) { r.Bool(); }},
        {"NaN", {0x00, 0x00, 0xC0, 0x7F}, [](WireReader& r) { r.F32(); }},
        {"infinity", {0x00, 0x00, 0x80, 0x7F}, [](WireReader& r) { r.F32(); }},
        {"u32 short", {1, 2, 3}, [](WireReader& r) { r.U32(); }},
        {"value over max", {10}, [](WireReader& r) { r.VarU32Max(9); }},
    };
    for (const auto& c : cases) {
        WireReader r(c.bytes);
        c.read(r);
        EXPECT_FALSE(r.Ok()) << c.name;
        EXPECT_EQ(r.U8(), 0) << c.name << ": reads after a failure yield zero";
    }
    // The limit is inclusive: three characters pass a maximum of 3.
    std::vector<uint8_t> exact = {3, 'a', 'b', 'c'};
    WireReader ok(exact);
    EXPECT_EQ(ok.String(3), "abc");
    EXPECT_TRUE(ok.AtEnd());
}

TEST(Wire, VariantsAndMessagesRoundTrip) {
    const VariantList args = {int32_t(-7), 1.5f, false, true, std::string("Turn"), NetVec2{1, -1}, NetVec3{1, 2, 3}};
    RpcMsg rpc{1000001, 3, RpcTarget::AllBuffered, args};
    std::vector<uint8_t> buf;
    WireWriter w(buf);
    Encode(w, rpc);
    WireReader r(buf);
    RpcMsg back;
    ASSERT_TRUE(Decode(r, back));
    EXPECT_EQ(back.viewId, rpc.viewId);
    EXPECT_EQ(back.target, rpc.target);
    EXPECT_EQ(back.args, args);

    RoomJoinedMsg joined;
    joined.name = "room";
    joined.localActor = 2;
    joined.master = 1;
    joined.options = {6, false, true, true, false};
    joined.players = {{1, "abcde", "Ann", {{"team", int32_t(1)}}}, {2, "", "Bob", {}}};
    // The writer appends to this same vector, so the first message has to go before the second is
    // encoded.
    buf.clear();
    Encode(w, joined);
    WireReader r2(buf);
    RoomJoinedMsg j2;
    ASSERT_TRUE(Decode(r2, j2));
    EXPECT_EQ(j2.options, joined.options);
    ASSERT_EQ(j2.players.size(), 2u);
    EXPECT_EQ(j2.players[0].props, joined.players[0].props);
    EXPECT_EQ(j2.players[1].nickname, "Bob");

    // Every prefix of a valid message fails to decode, and so does a trailing byte.
    for (size_t cut = 0; cut < buf.size(); ++cut) {
        WireReader shorter(buf.data(), cut);
        RoomJoinedMsg m;
        EXPECT_FALSE(Decode(shorter, m)) << cut;
    }
    // Decoding must use up the whole input, even when each field reads well. The reader is built
    // after the append because push_back may move the bytes.
    buf.push_back(0);
    WireReader longer(buf);
    EXPECT_FALSE(Decode(longer, j2));
}

// Floats holding small whole numbers travel as a byte or three each; every float comes back bit for bit.
TEST(Wire, WholeNumberFloatsAreShortAndExact) {
    struct Case {
        Variant value;
        // Total size with one leading byte for the type: 1.0f is 1 + 1, 0.5f is 1 + 4 raw bytes. A
        // vector is short only if all its components are, so {1, 0.25f} costs 1 + 8. Negative zero
        // goes raw, since a whole number would lose its sign.
        size_t bytes;
    };
    const Case cases[] = {
        {1.0f, 2},
        {-1.0f, 2},
        {0.0f, 2},
        {-0.0f, 5},
        {0.5f, 5},
        {1048575.0f, 4},
        {1048576.0f, 5},
        {NetVec2{1, -1}, 3},
        {NetVec2{1, 0.25f}, 9},
        {NetVec3{0, 0, -10}, 4},
        {NetVec3{0, 0, 1e9f}, 13},
    };
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buf;
        WireWriter w(buf);
        WriteVariant(w, c.value);
        EXPECT_EQ(buf.size(), c.bytes) << c.value.index();
        WireReader r(buf);
        Variant back;
        ASSERT_TRUE(ReadVariant(r, back)) << c.value.index();
        ASSERT_EQ(back.index(), c.value.index());
        // Plain equality would let 0.0f pass for -0.0f, so floats are compared by their bits.
        if (const float* f = std::get_if<float>(&c.value)) EXPECT_EQ(bits(std::get<float>(back)), bits(*f));
        else EXPECT_EQ(back, c.value);
    }
    // A whole number outside the short range is a forged message, not a value.
    std::vector<uint8_t> forged;
    WireWriter w(forged);
    w.U8(7);
    // 1 << 20 is 1048576, one past the largest value the table above sends short.
    w.VarI32(1 << 20);
    WireReader r(forged);
    Variant v;
    EXPECT_FALSE(ReadVariant(r, v));
}

TEST(Wire, PropertiesRefuseVectorsAndOversizedValues) {
    std::vector<uint8_t> buf;
    WireWriter w(buf);
    // A map is a count, then key and value pairs. This one is well formed, so the refusal comes
    // from the vector value.
    w.VarU32(1);
    w.String("pos");
    WriteVariant(w, NetVec2{1, 2});
    WireReader r(buf);
    PropertyMap props;
    EXPECT_FALSE(ReadPropertyMap(r, props));
    EXPECT_FALSE(IsValidPropertyMap({{"s", std::string(kMaxPropertyString + 1, 'x')}}));
    EXPECT_FALSE(IsValidPropertyMap({{"", int32_t(1)}}));
    EXPECT_TRUE(
        IsValidPropertyMap({{"nickName", std::string("닉네임")}, {"team", int32_t(0)}, {"f", 1.0f}, {"b", true}}));
}

TEST(Wire, PackerFillsDatagramsAndTheWalkerStopsAtAFault) {
    DatagramPacker packer(100);
    for (int i = 0; i < 30; ++i) packer.Add(MsgType::Ping, PingMsg{uint32_t(i)});
    EXPECT_EQ(packer.MessageCount(), 30u);
    auto datagrams = packer.Take();
    EXPECT_EQ(packer.MessageCount(), 0u);
    ASSERT_GT(datagrams.size(), 1u);
    EXPECT_LT(datagrams.size(), 5u);
    // Runs on across datagrams, so the order is checked over their boundaries too.
    uint32_t next = 0;
    for (auto& d : datagrams) {
        EXPECT_LE(d.size(), 100u);
        EXPECT_TRUE(ForEachMessage(d, 64, [&](MsgType t, WireReader& r) {
            PingMsg m;
            EXPECT_EQ(t, MsgType::Ping);
            EXPECT_TRUE(Decode(r, m));
            EXPECT_EQ(m.timeMs, next++);
            return true;
        }));
    }
    EXPECT_EQ(next, 30u);

    auto d = datagrams[0];
    // 127 exceeds the 100 bytes a whole datagram may hold, and the length is checked before the
    // callback runs, so nothing is seen.
    d[2] = 0x7F;  // the first message's length now runs past the end
    int seen = 0;
    EXPECT_FALSE(ForEachMessage(d, 1024, [&](MsgType, WireReader&) { return ++seen, true; }));
    EXPECT_EQ(seen, 0);
    EXPECT_FALSE(ForEachMessage(std::vector<uint8_t>{kProtocolVersion}, 64, [](MsgType, WireReader&) { return true; }));
}

}  // namespace
}  // namespace kelvane::net
