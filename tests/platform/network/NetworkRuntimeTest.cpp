// Network objects on engines: every member builds its copy from the template, replicated calls
// run on the components that declare them, observed state streams from the owner.
#include <gtest/gtest.h>

#include "platform/core/Reflect.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/core/SceneManager.h"
#include "server/room/RoomService.h"
#include "support/StageScenes.h"
#include "support/TestCluster.h"

using namespace kelvane;

namespace {

struct Pinger : NetworkBehaviour {
    std::vector<std::string> got;
    float hp = 100;
    Vector3 at{};
    int reads = 0;
    bool awakeSawIdentity = false;
    void Awake() override { awakeSawIdentity = identity() && identity()->viewId() != 0; }
    void Ping(int n, std::string who) { got.push_back(std::to_string(n) + who); }
    bool Observed() const override { return true; }
    void OnSerialize(NetworkStreamWriter& w) override {
        w.Write(hp);
        w.Write(at);
    }
    void OnDeserialize(NetworkStreamReader& r) override {
        hp = r.ReadFloat();
        at = r.ReadVector3();
        reads++;
    }
    static void Reflect(TypeBuilder<Pinger>& t) { t.Field("hp", &Pinger::hp).Call("Ping", &Pinger::Ping); }
};

// A second observed behaviour; `every` is its stream rate in serialization ticks.
struct Tally : NetworkBehaviour {
    int n = 0, reads = 0, every = 1;
    bool Observed() const override { return true; }
    int StreamTicks() const override { return every; }
    void OnSerialize(NetworkStreamWriter& w) override { w.Write(int32_t(n)); }
    void OnDeserialize(NetworkStreamReader& r) override {
        n = r.ReadInt();
        reads++;
    }
    static void Reflect(TypeBuilder<Tally>& t) { t.Field("every", &Tally::every); }
};

nlohmann::json PingerTemplate() {
    return nlohmann::json::parse(R"({"name": "Pinger", "components": [{"type": "Pinger"}]})");
}

struct NetworkRuntimeTest : ::testing::Test {
    kelvane::testing::TestCluster cluster{2};
    void SetUp() override {
        Register<Pinger>("Pinger");
        Register<Tally>("Tally");
        for (int i = 0; i < 2; ++i) {
            cluster.engine(i).templates().Add("Pinger", PingerTemplate());
            cluster.engine(i).templates().Add("Pair", nlohmann::json::parse(R"({"name": "Pair", "components": [
                {"type": "Pinger"}, {"type": "Tally"}]})"));
            cluster.engine(i).templates().Add("Slow", nlohmann::json::parse(R"({"name": "Slow", "components": [
                {"type": "Tally", "every": 3}]})"));
        }
        ASSERT_TRUE(cluster.ConnectAll());
        ASSERT_TRUE(cluster.JoinSameRoom());
    }
};

TEST_F(NetworkRuntimeTest, EveryMemberBuildsTheObjectWithItsIdentityBeforeAwake) {
    GameObject* mine = nullptr;
    cluster.engine(0).Run([&] { mine = cluster.net(0).Instantiate("Pinger", {1, 2, 0}, {}); });
    ASSERT_NE(mine, nullptr);
    auto* id = mine->GetComponent<NetworkIdentity>();
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->IsMine());
    EXPECT_TRUE(mine->GetComponent<Pinger>()->awakeSawIdentity);
    ASSERT_TRUE(cluster.StepUntil([&] { return cluster.net(1).FindByViewId(id->viewId()) != nullptr; }));
    GameObject* theirs = cluster.net(1).FindByViewId(id->viewId());
    EXPECT_FALSE(theirs->GetComponent<NetworkIdentity>()->IsMine());
    EXPECT_EQ(theirs->transform().position(), Vector3(1, 2, 0));
    EXPECT_TRUE(theirs->activeSelf());
}

TEST_F(NetworkRuntimeTest, CallsToAllRunAtOnceOnTheSenderAndLaterOnTheOthers) {
    GameObject* mine = cluster.net(0).Instantiate("Pinger", {}, {});
    uint32_t view = mine->GetComponent<NetworkIdentity>()->viewId();
    ASSERT_TRUE(cluster.StepUntil([&] { return cluster.net(1).FindByViewId(view) != nullptr; }));
    Pinger* theirs = cluster.net(1).FindByViewId(view)->GetComponent<Pinger>();
    // Any member may call through any object; the receiver runs it on its own copy.
    theirs->CallRpc("Ping", CallTarget::All, {7, std::string("b")});
    EXPECT_EQ(theirs->got, (std::vector<std::string>{"7b"}));
    Pinger* own = mine->GetComponent<Pinger>();
    own->CallRpc("Ping", CallTarget::Others, {1, std::string("a")});
    EXPECT_TRUE(own->got.empty());
    ASSERT_TRUE(cluster.StepUntil([&] { return own->got.size() == 1 && theirs->got.size() == 2; }));
    EXPECT_EQ(own->got[0], "7b");
    EXPECT_EQ(theirs->got[1], "1a");
}

TEST_F(NetworkRuntimeTest, TheOwnerStreamsObservedStateAndDestroyRemovesEveryCopy) {
    GameObject* mine = cluster.net(0).Instantiate("Pinger", {}, {});
    uint32_t view = mine->GetComponent<NetworkIdentity>()->viewId();
    ASSERT_TRUE(cluster.StepUntil([&] { return cluster.net(1).FindByViewId(view) != nullptr; }));
    mine->GetComponent<Pinger>()->hp = 42;
    Pinger* theirs = cluster.net(1).FindByViewId(view)->GetComponent<Pinger>();
    ASSERT_TRUE(cluster.StepUntil([&] { return theirs->hp == 42; }));
    // A non-owner's state never wins.
    theirs->hp = 5;
    cluster.StepSeconds(0.5);
    EXPECT_EQ(mine->GetComponent<Pinger>()->hp, 42);

    EXPECT_FALSE(cluster.net(1).Destroy(cluster.net(1).FindByViewId(view)));
    EXPECT_TRUE(cluster.net(0).Destroy(mine));
    ASSERT_TRUE(cluster.StepUntil([&] { return cluster.net(1).FindByViewId(view) == nullptr; }));
    cluster.StepFrames(2);
    EXPECT_EQ(cluster.engine(0).FindByName("Pinger"), nullptr);
    EXPECT_EQ(cluster.engine(1).FindByName("Pinger"), nullptr);
}

// Streams are written in the frames that send them: an object made and removed a frame later,
// over and over, never has a state of it reach the room after its removal (each frame's new
// object has its own state, so every write tick sends). The write rate is one the send ticks
// do not divide, as in a window whose frames come unevenly.
TEST_F(NetworkRuntimeTest, AnObjectsLastStateNeverTrailsItsRemoval) {
    auto* room = dynamic_cast<server::RoomService*>(&cluster.hub().Core());
    ASSERT_NE(room, nullptr);
    cluster.client(0).SetSerializationRate(7);
    GameObject* last = nullptr;
    for (int frame = 0; frame < 90; ++frame) {
        GameObject* made = cluster.net(0).Instantiate("Pinger", {}, {});
        made->GetComponent<Pinger>()->hp = float(frame);
        if (last) EXPECT_TRUE(cluster.net(0).Destroy(last));
        last = made;
        cluster.Step();
    }
    EXPECT_GT(room->Stats().messagesIn, 90u);
    EXPECT_EQ(room->Stats().crossedStreams, 0u);
    EXPECT_EQ(room->Stats().refusedStream, 0u);
}

// The owner sends an object's state when it changes; unchanged state goes out once a second
// (for a member that lost an update), and an object that barely moves at a third of the rate.
TEST_F(NetworkRuntimeTest, StateIsSentWhenItChangesAndRarelyWhenItDoesNot) {
    GameObject* mine = cluster.net(0).Instantiate("Pinger", {}, {});
    uint32_t view = mine->GetComponent<NetworkIdentity>()->viewId();
    ASSERT_TRUE(cluster.StepUntil([&] { return cluster.net(1).FindByViewId(view) != nullptr; }));
    Pinger* own = mine->GetComponent<Pinger>();
    Pinger* theirs = cluster.net(1).FindByViewId(view)->GetComponent<Pinger>();
    ASSERT_TRUE(cluster.StepUntil([&] { return theirs->reads > 0; }));

    theirs->reads = 0;
    cluster.StepSeconds(3);
    EXPECT_GE(theirs->reads, 2);
    EXPECT_LE(theirs->reads, 4);  // not 30

    own->hp = 60;
    ASSERT_TRUE(cluster.StepUntil([&] { return theirs->hp == 60; }, 0.25));

    struct Case {
        float perTick;  // world units moved per serialization tick
        int minReads, maxReads;
    };
    for (const Case& c : {Case{0.5f, 18, 21}, Case{0.02f, 5, 8}}) {
        theirs->reads = 0;
        for (int frame = 0; frame < 120; ++frame) {  // two seconds, 20 ticks
            own->at.x += c.perTick / 6;
            cluster.Step();
        }
        EXPECT_GE(theirs->reads, c.minReads) << c.perTick;
        EXPECT_LE(theirs->reads, c.maxReads) << c.perTick;
        EXPECT_NEAR(theirs->at.x, own->at.x, c.perTick * 3 + 0.01f) << c.perTick;
    }
}

// Each observed behaviour reads the section its owner's counterpart wrote; one disabled on the
// owner sends nothing, and its copies keep what they had.
TEST_F(NetworkRuntimeTest, EachObservedBehaviourReadsItsOwnSectionAndADisabledOneNothing) {
    GameObject* mine = cluster.net(0).Instantiate("Pair", {}, {});
    uint32_t view = mine->GetComponent<NetworkIdentity>()->viewId();
    ASSERT_TRUE(cluster.StepUntil([&] { return cluster.net(1).FindByViewId(view) != nullptr; }));
    GameObject* copy = cluster.net(1).FindByViewId(view);
    mine->GetComponent<Pinger>()->hp = 60;
    mine->GetComponent<Tally>()->n = 5;
    ASSERT_TRUE(cluster.StepUntil([&] { return copy->GetComponent<Tally>()->n == 5; }, 0.5));
    EXPECT_EQ(copy->GetComponent<Pinger>()->hp, 60);

    mine->GetComponent<Pinger>()->SetEnabled(false);
    mine->GetComponent<Pinger>()->hp = 70;
    mine->GetComponent<Tally>()->n = 9;
    const int pingerReads = copy->GetComponent<Pinger>()->reads;
    ASSERT_TRUE(cluster.StepUntil([&] { return copy->GetComponent<Tally>()->n == 9; }, 0.5));
    cluster.StepSeconds(0.5);
    EXPECT_EQ(copy->GetComponent<Pinger>()->hp, 60);
    EXPECT_EQ(copy->GetComponent<Pinger>()->reads, pingerReads);
}

// A behaviour that asks for a lower rate is sent at it even when it changes every tick.
TEST_F(NetworkRuntimeTest, ABehaviourAskingForALowerRateIsSentAtIt) {
    GameObject* mine = cluster.net(0).Instantiate("Slow", {}, {});
    uint32_t view = mine->GetComponent<NetworkIdentity>()->viewId();
    ASSERT_TRUE(cluster.StepUntil([&] { return cluster.net(1).FindByViewId(view) != nullptr; }));
    Tally* own = mine->GetComponent<Tally>();
    Tally* theirs = cluster.net(1).FindByViewId(view)->GetComponent<Tally>();
    ASSERT_TRUE(cluster.StepUntil([&] { return theirs->reads > 0; }));
    theirs->reads = 0;
    for (int frame = 0; frame < 120; ++frame) {  // two seconds, 20 ticks
        own->n++;
        cluster.Step();
    }
    EXPECT_GE(theirs->reads, 6);
    EXPECT_LE(theirs->reads, 8);
    EXPECT_GT(theirs->n, own->n - 25) << "the newest state still arrives";
}

TEST_F(NetworkRuntimeTest, ALostUpdateIsRepairedWithinASecond) {
    GameObject* mine = cluster.net(0).Instantiate("Pinger", {}, {});
    uint32_t view = mine->GetComponent<NetworkIdentity>()->viewId();
    ASSERT_TRUE(cluster.StepUntil([&] { return cluster.net(1).FindByViewId(view) != nullptr; }));
    Pinger* theirs = cluster.net(1).FindByViewId(view)->GetComponent<Pinger>();
    cluster.hub().SetUnreliableLoss(1);
    mine->GetComponent<Pinger>()->hp = 7;
    cluster.StepSeconds(0.3);
    EXPECT_EQ(theirs->hp, 100);
    cluster.hub().SetUnreliableLoss(0);
    EXPECT_TRUE(cluster.StepUntil([&] { return theirs->hp == 7; }, 1.2));
}

}  // namespace

namespace {

// Loads the scene the room asks for, at the end of the frame as a scene change is.
struct FollowScenes : net::NetworkListener {
    Engine& engine;
    explicit FollowScenes(Engine& e) : engine(e) {}
    void OnLoadScene(const std::string& name) override { engine.scenes().LoadScene(name); }
};

// The room's request to load a scene and the master's first objects can reach a member in one
// batch: the objects must end up in the new scene, not in the old one that the load destroys.
TEST(NetworkRuntimeSceneChange, ObjectsArrivingWithTheSceneLoadLiveInTheNewScene) {
    kelvane::testing::StageScenes scenes;
    kelvane::testing::TestCluster cluster(2, 3, scenes.dir());
    Register<Pinger>("Pinger");
    for (int i = 0; i < 2; ++i) {
        cluster.engine(i).templates().Add("Pinger", PingerTemplate());
        ASSERT_TRUE(cluster.engine(i).scenes().LoadSceneNow("SelectCharacter"));
    }
    FollowScenes follow0(cluster.engine(0)), follow1(cluster.engine(1));
    cluster.client(0).AddListener(&follow0);
    cluster.client(1).AddListener(&follow1);
    ASSERT_TRUE(cluster.ConnectAll());
    ASSERT_TRUE(cluster.JoinSameRoom());
    uint32_t view = 0;
    // In one frame of the master's: the load request, then the master's object in the new scene,
    // sent together.
    cluster.client(0).LoadScene("Level2");
    cluster.engine(0).Step(Engine::kHeadlessFrame);
    ASSERT_EQ(cluster.engine(0).scenes().activeName(), "Level2");
    GameObject* mine = cluster.net(0).Instantiate("Pinger", {}, {});
    mine->GetComponent<Pinger>()->hp = 7;
    view = mine->GetComponent<NetworkIdentity>()->viewId();
    cluster.engine(0).Step(Engine::kHeadlessFrame);  // both reach the wire before the member's next frame
    ASSERT_TRUE(cluster.StepUntil([&] { return cluster.engine(1).scenes().activeName() == "Level2"; }));
    cluster.StepSeconds(0.5);
    GameObject* theirs = cluster.net(1).FindByViewId(view);
    ASSERT_NE(theirs, nullptr) << "the object outlived the scene change";
    EXPECT_FALSE(theirs->isDestroyed());
    EXPECT_EQ(theirs->GetComponent<Pinger>()->hp, 7);
    cluster.client(0).RemoveListener(&follow0);
    cluster.client(1).RemoveListener(&follow1);
}

}  // namespace
