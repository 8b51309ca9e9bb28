// The compact stream format: floats come back exact, vectors to a fine step, angles to a byte;
// a cut or malformed stream reads as bad, never past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/network/NetworkStream.h"

using namespace kelvane;

namespace {

NetworkStreamReader ReaderOf(const NetworkStreamWriter& w) { return NetworkStreamReader(w.bytes()); }

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(NetworkStreamTest, FloatsComeBackExactAndWholeOnesAreShort) {
    struct Case {
        float value;
        size_t maxBytes;
    };
    const Case cases[] = {{0.0f, 1},
                          {-0.0f, 5},
                          {1.0f, 1},
                          {-1.0f, 1},
                          {31.0f, 1},
                          {63.0f, 2},
                          {100.0f, 2},
                          {-4096.0f, 3},
                          {1048576.0f, 4},
                          {0.5f, 5},
                          {33.333f, 5},
                          {3.0e9f, 5},
                          {-1.0e-30f, 5},
                          {std::numeric_limits<float>::infinity(), 5},
                          {std::numeric_limits<float>::quiet_NaN(), 5}};
    for (const Case& c : cases) {
        NetworkStreamWriter w;
        w.Write(c.value);
        EXPECT_LE(w.bytes().size(), c.maxBytes) << c.value;
        NetworkStreamReader r = ReaderOf(w);
        const float back = r.ReadFloat();
        EXPECT_TRUE(r.ok()) << c.value;
        EXPECT_TRUE(r.atEnd()) << c.value;
        EXPECT_TRUE(SameBits(back, c.value) || (std::isnan(back) && std::isnan(c.value))) << c.value << " -> " << back;
    }
}

TEST(NetworkStreamTest, MixedValuesReadBackInOrder) {
    NetworkStreamWriter w;
    w.Write(int32_t(-7));
    w.Write(true);
    w.Write(Vector3(12.3456f, -0.01f, 0));
    w.Write(Vector2(-250.7f, 3.0f));
    w.WriteAngle(-90);
    w.Write(int32_t(2000000000));
    w.Write(7.25f);
    NetworkStreamReader r = ReaderOf(w);
    EXPECT_EQ(r.ReadInt(), -7);
    EXPECT_TRUE(r.ReadBool());
    const Vector3 p = r.ReadVector3();
    const Vector2 q = r.ReadVector2();
    const float step = 0.5f / NetworkStreamWriter::kVectorSteps;
    EXPECT_NEAR(p.x, 12.3456f, step);
    EXPECT_NEAR(p.y, -0.01f, step);
    EXPECT_EQ(p.z, 0);
    EXPECT_NEAR(q.x, -250.7f, step);
    EXPECT_EQ(q.y, 3.0f);
    EXPECT_NEAR(r.ReadAngle(), 270, 360.0f / 512);
    EXPECT_EQ(r.ReadInt(), 2000000000);
    EXPECT_EQ(r.ReadFloat(), 7.25f);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
    // A character's state (health, skill points, position) takes about half its raw size.
    NetworkStreamWriter state;
    state.Write(80.0f);
    state.Write(12.5f);
    state.Write(Vector3(4.2f, -3.1f, 0));
    EXPECT_LE(state.bytes().size(), 12u);
}

TEST(NetworkStreamTest, AnglesWrapIntoOneTurn) {
    for (float a : {0.0f, 45.0f, 359.9f, 360.0f, 720.0f + 90, -45.0f, -720.0f}) {
        NetworkStreamWriter w;
        w.WriteAngle(a);
        ASSERT_EQ(w.bytes().size(), 1u);
        NetworkStreamReader r = ReaderOf(w);
        const float back = r.ReadAngle();
        EXPECT_GE(back, 0);
        EXPECT_LT(back, 360);
        float off = std::fmod(std::abs(back - a), 360.0f);
        EXPECT_LE(std::min(off, 360 - off), 360.0f / 512 + 1e-3f) << a << " -> " << back;
    }
}

TEST(NetworkStreamTest, ACutOrMalformedStreamReadsAsBad) {
    NetworkStreamWriter w;
    w.Write(33.333f);
    w.Write(Vector3(1000, 2000, 3));
    const std::vector<uint8_t>& full = w.bytes();
    for (size_t cut = 0; cut < full.size(); ++cut) {
        NetworkStreamReader r(std::span<const uint8_t>(full.data(), cut));
        r.ReadFloat();
        r.ReadVector3();
        EXPECT_FALSE(r.ok()) << cut;
        EXPECT_TRUE(r.atEnd()) << cut;
    }
    // A float's form number is 1 (raw bytes follow) or even; a number longer than 32 bits is bad.
    const uint8_t oddForm[] = {3};
    const uint8_t tooLong[] = {0xff, 0xff, 0xff, 0xff, 0x7f};
    for (std::span<const uint8_t> bad : {std::span<const uint8_t>(oddForm), std::span<const uint8_t>(tooLong)}) {
        NetworkStreamReader r(bad);
        EXPECT_EQ(r.ReadFloat(), 0);
        EXPECT_FALSE(r.ok());
    }
}

TEST(NetworkStreamTest, DriftTellsABarelyMovingObjectFromAChangedOne) {
    auto state = [](float hp, Vector3 at) {
        NetworkStreamWriter w;
        w.Write(hp);
        w.Write(at);
        return w;
    };
    const NetworkStreamWriter before = state(50, {1, 1, 0});
    EXPECT_EQ(NetworkStreamWriter::Drift(state(50, {1, 1, 0}), before), 0);
    EXPECT_EQ(NetworkStreamWriter::Drift(state(50, {1 + 3.0f / 128, 1, 0}), before), 3);
    // Far enough to change a component's length on the wire: still a drift, not a new layout.
    EXPECT_EQ(NetworkStreamWriter::Drift(state(50, {-1, 1, 0}), before), 256);
    EXPECT_EQ(NetworkStreamWriter::Drift(state(49, {1, 1, 0}), before), -1);
    NetworkStreamWriter shorter;
    shorter.Write(50.0f);
    EXPECT_EQ(NetworkStreamWriter::Drift(shorter, before), -1);
}

// A moving position is sent as its two vectors and drifts only from where its last velocity
// carries it; a change of the velocity counts by how far off it puts the position by the next
// chance to send.
TEST(NetworkStreamTest, AMovingPositionDriftsFromWhereItsVelocityCarriesIt) {
    auto moving = [](Vector2 at, Vector2 v) {
        NetworkStreamWriter w;
        w.WriteMoving(at, v);
        w.WriteAngle(90);
        return w;
    };
    const NetworkStreamWriter before = moving({1, 1}, {8, 0});
    struct Case {
        Vector2 at, velocity;
        int32_t drift;  // half a second later, the next send a tenth of a second away
    };
    for (const Case& c : {Case{{5, 1}, {8, 0}, 0}, Case{{5 + 3.0f / 128, 1}, {8, 0}, 3},
                          Case{{1, 1}, {0, 0}, 512}, Case{{5, 1}, {8, 1}, 13}})
        EXPECT_EQ(NetworkStreamWriter::Drift(moving(c.at, c.velocity), before, 0.5f, 0.1f), c.drift)
            << c.at.x << "," << c.velocity.y;

    NetworkStreamWriter plain;
    plain.Write(Vector2{1, 1});
    plain.Write(Vector2{8, 0});
    plain.WriteAngle(90);
    EXPECT_EQ(plain.bytes(), before.bytes()) << "the same bytes on the wire";
    EXPECT_EQ(NetworkStreamWriter::Drift(plain, before), -1) << "but not the same kind of state";
    NetworkStreamReader r = ReaderOf(before);
    EXPECT_EQ(r.ReadVector2(), (Vector2{1, 1}));
    EXPECT_EQ(r.ReadVector2(), (Vector2{8, 0}));
    EXPECT_TRUE(r.ok());
}
