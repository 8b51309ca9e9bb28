// Object pools: made one per frame, drawn in a fixed cyclic order by tag, never growing.
#include <gtest/gtest.h>

#include "platform/audio/AudioComponents.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/SpriteRenderer.h"
#include "presentation/AudioManager.h"
#include "profile/PlayerData.h"
#include "services/GameManager.h"
#include "services/LocalObjectDisable.h"
#include "services/ObjectPooler.h"
#include "services/Owner.h"

using namespace kelvane;
using nlohmann::json;

namespace {

// Counts the activations of a pooled copy.
struct EnableCounter : Behaviour {
    int enables = 0;
    void OnEnable() override { ++enables; }
};

// Gives each test a fresh engine with two templates to pool. SetUp registers the component types
// before any template that names them is instantiated. MakePooler wraps a list of pools in a
// pooler template and instantiates it, and SparkPooler is the shorthand for a single Spark pool.
// The first pool is already filled when Instantiate returns, so tests with one pool may spawn
// without stepping the engine; later pools need one step each.
struct ObjectPoolerTest : ::testing::Test {
    Engine engine;
    void SetUp() override {
        RegisterServiceComponents();
        RegisterPresentationAudio();
        RegisterAudioComponents();
        Register<EnableCounter>("EnableCounter");
        // Each Spark component serves a check: EnableCounter shows whether a spawn re-activated
        // the copy, LocalObjectDisable switches it off after 1 s, and Owner receives the transform
        // passed to a rotation spawn.
        engine.templates().Add("Spark", json::parse(R"({"name": "Spark", "components": [
            {"type": "EnableCounter"}, {"type": "LocalObjectDisable", "delay": 1.0}, {"type": "Owner"}]})"));
        // Puff has no components, hence no timer that could switch a copy off; it suits tests that
        // look only at pools and child counts.
        engine.templates().Add("Puff", json::parse(R"({"name": "Puff"})"));
    }
    // poolsJson must be a complete JSON array, brackets included, because it is pasted as text
    // between the two halves of the template. Returns null if the pooler could not be
    // instantiated.
    ObjectPooler* MakePooler(const std::string& poolsJson) {
        engine.templates().Add("Pooler", json::parse(R"({"name": "Pooler", "components": [
            {"type": "ObjectPooler", "pools": )" + poolsJson +
                                                     "}]}"));
        GameObject* g = engine.Instantiate("Pooler");
        return g ? g->GetComponent<ObjectPooler>() : nullptr;
    }
    ObjectPooler* SparkPooler(int size = 3) {
        return MakePooler(R"([{"tag": "Spark", "template": "Spark", "size": )" + std::to_string(size) + "}]");
    }
};

TEST_F(ObjectPoolerTest, CopiesAreParkedInactiveChildrenOfThePooler) {
    ObjectPooler* pooler = SparkPooler(3);
    ASSERT_NE(pooler, nullptr);
    EXPECT_EQ(ObjectPooler::instance(), nullptr);  // no engine is current outside a step
    // Run makes this engine the current one for the length of the callback, which is what
    // instance() needs to find the pooler.
    engine.Run([&] { EXPECT_EQ(ObjectPooler::instance(), pooler); });
    auto copies = pooler->PoolContents("Spark");
    ASSERT_EQ(copies.size(), 3u);
    for (GameObject* c : copies) {
        EXPECT_FALSE(c->activeSelf());
        EXPECT_EQ(c->transform().parent(), &pooler->transform());
        EXPECT_EQ(c->transform().position(), Vector3(0, 1000, 0));
        // A count of zero shows that filling the pool never enabled a copy, not even briefly;
        // activeSelf alone would miss that.
        EXPECT_EQ(c->GetComponent<EnableCounter>()->enables, 0);
    }
}

TEST_F(ObjectPoolerTest, FourthSpawnOfAPoolOfThreeTakesOverTheFirstCopyWithoutRestartingIt) {
    ObjectPooler* pooler = SparkPooler(3);
    auto copies = pooler->PoolContents("Spark");
    GameObject* first = copies[0];
    std::vector<GameObject*> spawned;
    // The x coordinate carries the spawn number, 0 to 3, so the first copy standing at x = 3
    // proves that the fourth spawn moved it.
    for (int i = 0; i < 4; ++i) spawned.push_back(pooler->GetSpawnFromPool("Spark", {float(i), 1, 0}));
    EXPECT_EQ(spawned[0], first);
    EXPECT_EQ(spawned[1], copies[1]);
    EXPECT_EQ(spawned[2], copies[2]);
    EXPECT_EQ(spawned[3], first);
    EXPECT_EQ(first->transform().position(), Vector3(3, 1, 0));
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->GetComponent<EnableCounter>()->enables, 1);  // taken over, not re-activated
    // The queue goes on cycling from the copy spawned longest ago.
    EXPECT_EQ(pooler->PoolContents("Spark"), (std::vector<GameObject*>{copies[1], copies[2], first}));

    // Its only timer is the one of its first spawn.
    engine.StepSeconds(0.9);
    EXPECT_TRUE(first->activeSelf());
    // 0.9 s lies before the 1 s delay of the template and 0.9 + 0.2 = 1.1 s after it, so the two
    // steps bracket the moment the copy switches itself off.
    engine.StepSeconds(0.2);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(pooler->PoolContents("Spark").size(), 3u);  // the pool never grows or shrinks
}

// The two ways to spawn treat z differently: GetSpawnFromPool turns {5, 2, 7} into (5, 2, 0),
// while SpawnFromPool with a direction leaves the 7 in place.
TEST_F(ObjectPoolerTest, PositionSpawnDropsDepthAndDirectionSpawnKeepsIt) {
    ObjectPooler* pooler = SparkPooler(2);
    GameObject* a = pooler->GetSpawnFromPool("Spark", {5, 2, 7});
    EXPECT_EQ(a->transform().position(), Vector3(5, 2, 0));
    pooler->SpawnFromPool("Spark", {5, 2, 7}, Vector2{1, 0});
    // A spawned copy moves to the end of the queue, so back() is the one just used.
    GameObject* b = pooler->PoolContents("Spark").back();
    EXPECT_EQ(b->transform().position(), Vector3(5, 2, 7));
}

TEST_F(ObjectPoolerTest, DirectionSpawnFacesTheDirectionAboutTheDepthAxis) {
    // With a single copy every spawn reuses the same object, so each case starts from the rotation
    // set just before it.
    ObjectPooler* pooler = SparkPooler(1);
    GameObject* copy = pooler->PoolContents("Spark")[0];
    // The angle is in degrees, counted anticlockwise from +x and read back in the range 0 to 360:
    // straight down is 270, not -90, and {-1, -1} is 225.
    struct Case {
        Vector2 dir;
        float angle;
    } cases[] = {
        {{1, 0}, 0}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, 270}, {{1, 1}, 45}, {{-1, -1}, 225}, {{1, -1}, 315},
    };
    for (const Case& c : cases) {
        // The x and y angles of 10 and 20 must be gone after the spawn. If only z were written,
        // the copy would stay tilted out of the plane.
        copy->transform().SetEulerAngles({10, 20, 30});  // left over from an earlier use
        pooler->SpawnFromPool("Spark", {}, c.dir);
        Vector3 e = copy->transform().eulerAngles();
        EXPECT_NEAR(e.z, c.angle, 1e-3) << c.dir.x << "," << c.dir.y;
        EXPECT_EQ(e.x, 0);
        EXPECT_EQ(e.y, 0);
    }
}

// Pool A is made while the pooler is instantiated, B in the first step and C in the second. Until
// its turn comes a tag behaves like an unknown one: the getter returns null and SpawnFromPool has
// no effect.
TEST_F(ObjectPoolerTest, OnePoolIsMadePerFrameAndAnUnmadeTagSpawnsNothing) {
    ObjectPooler* pooler = MakePooler(R"([{"tag": "A", "template": "Puff", "size": 2},
        {"tag": "B", "template": "Puff", "size": 2}, {"tag": "C", "template": "Puff", "size": 2}])");
    EXPECT_TRUE(pooler->hasDictionary());
    EXPECT_NE(pooler->GetSpawnFromPool("A", {}), nullptr);
    EXPECT_EQ(pooler->GetSpawnFromPool("C", {}), nullptr);  // the third pool, during the first frame
    pooler->SpawnFromPool("C", {1, 1, 0});                  // does nothing
    // Two children are the copies of A alone; the refused requests for C did not make its pool
    // early.
    EXPECT_EQ(pooler->transform().childCount(), 2);
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_TRUE(pooler->HasPool("B"));
    EXPECT_FALSE(pooler->HasPool("C"));
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_NE(pooler->GetSpawnFromPool("C", {}), nullptr);
    EXPECT_EQ(pooler->GetSpawnFromPool("Nowhere", {}), nullptr);
    // Three pools of two copies make six children, and the spawns in between added none.
    EXPECT_EQ(pooler->transform().childCount(), 6);
}

// A tag whose template does not exist still gets a pool, only an empty one. HasPool is therefore
// no promise that a spawn succeeds, and callers of GetSpawnFromPool must be ready for null.
TEST_F(ObjectPoolerTest, BadPoolEntriesMakeNoCopiesAndSpawnNothing) {
    ObjectPooler* pooler = MakePooler(R"([{"tag": "Gone", "template": "NoSuchTemplate", "size": 3},
        {"tag": "None", "template": "Puff", "size": 0}])");
    engine.StepFrames(2);
    EXPECT_TRUE(pooler->HasPool("Gone"));
    EXPECT_EQ(pooler->GetSpawnFromPool("Gone", {}), nullptr);
    EXPECT_EQ(pooler->GetSpawnFromPool("None", {}), nullptr);
    EXPECT_EQ(pooler->transform().childCount(), 0);
}

TEST_F(ObjectPoolerTest, SecondPoolerDestroysItselfAndSoundIsMutedWhileFilling) {
    engine.templates().Add("Audio", json::parse(R"({"name": "Audio", "components": [{"type": "AudioManager"}]})"));
    AudioManager* audio = engine.Instantiate("Audio")->GetComponent<AudioManager>();
    // The loops over the children below would pass without checking anything if the audio object
    // had none.
    ASSERT_GT(audio->transform().childCount(), 0);
    ObjectPooler* first = MakePooler(R"([{"tag": "A", "template": "Puff", "size": 1},
        {"tag": "B", "template": "Puff", "size": 1}])");
    // Only A has been made at this point and B is still due, so the sound objects are switched
    // off.
    for (Transform* c : audio->transform().children()) EXPECT_FALSE(c->gameObject().activeSelf());
    ObjectPooler* second = MakePooler(R"([{"tag": "X", "template": "Puff", "size": 4}])");
    // The id is taken while the second pooler still exists. Its pointer must not be used after the
    // steps that destroy it, whereas an id can still be looked up and then yields null.
    ObjectId secondId = second->gameObject().id();
    EXPECT_FALSE(second->hasDictionary());
    engine.StepFrames(3);
    EXPECT_EQ(engine.FindObject(secondId), nullptr);
    engine.Run([&] { EXPECT_EQ(ObjectPooler::instance(), first); });
    EXPECT_TRUE(first->HasPool("B"));
    // Without a profile the sound comes back on once every pool is made.
    for (Transform* c : audio->transform().children()) EXPECT_TRUE(c->gameObject().activeSelf());
}

TEST_F(ObjectPoolerTest, ASecondPoolerAfterFillingLeavesTheSoundOn) {
    // A scene that brings its own pooler after the running game's has filled (the start scene
    // loaded again) must not silence the game for good.
    engine.templates().Add("Audio", json::parse(R"({"name": "Audio", "components": [{"type": "AudioManager"}]})"));
    AudioManager* audio = engine.Instantiate("Audio")->GetComponent<AudioManager>();
    MakePooler(R"([{"tag": "A", "template": "Puff", "size": 1}])");
    // One pool and three frames: filling has ended and the sound is back on before the second
    // pooler appears.
    engine.StepFrames(3);
    MakePooler(R"([{"tag": "X", "template": "Puff", "size": 1}])");
    engine.StepFrames(3);
    for (Transform* c : audio->transform().children()) EXPECT_TRUE(c->gameObject().activeSelf());
}

TEST_F(ObjectPoolerTest, AfterTheLastPoolTheSoundFollowsTheProfilesMuteSetting) {
    AudioManager* audio = engine.Instantiate("AudioManager")->GetComponent<AudioManager>();
    GameObject* profileObject = engine.CreateGameObject("Profile");
    // The object has to be inactive before AddComponent, otherwise the added component would start
    // up at once.
    profileObject->SetActive(false);  // a bare profile: none of its loading runs
    PlayerData* profile = profileObject->AddComponent<PlayerData>();
    profile->mute = true;
    GameObject* gmObject = engine.CreateGameObject("GameManager");
    // The mute setting is reached through the game manager's data, so the profile has to be linked
    // before the pooler finishes filling.
    gmObject->AddComponent<GameManager>()->data = profile;

    MakePooler(R"([{"tag": "A", "template": "Puff", "size": 1}])");
    engine.StepFrames(3);
    // Makes sure there are children to check, since an empty loop would pass as well.
    ASSERT_EQ(audio->transform().childCount(), 5);
    for (Transform* c : audio->transform().children()) EXPECT_FALSE(c->gameObject().activeSelf());
}

TEST_F(ObjectPoolerTest, RotationSpawnsApplyAtTheNextTweenUpdateAndRecordTheOwner) {
    ObjectPooler* pooler = SparkPooler(2);
    auto copies = pooler->PoolContents("Spark");
    // The leftover 15 tells three results apart: 15 means untouched, 0 means reset, and 90 or 45
    // means that the requested rotation has arrived.
    copies[0]->transform().SetEulerAngles({0, 0, 15});
    pooler->SpawnFromPoolRotation("Spark", {1, 2, 3}, {0, 0, 90});
    EXPECT_EQ(copies[0]->transform().position(), Vector3(1, 2, 3));
    EXPECT_NEAR(copies[0]->transform().eulerAngles().z, 15, 1e-3);  // not inside the call
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_NEAR(copies[0]->transform().eulerAngles().z, 90, 1e-3);

    GameObject* caster = engine.CreateGameObject("caster");
    copies[1]->transform().SetEulerAngles({0, 0, 15});
    // Passing an owner changes the timing as well: the old angle is cleared to 0 inside the call,
    // and the 45 follows in the next step. Without an owner the old angle stays visible until
    // then.
    pooler->SpawnFromPoolRotation("Spark", {4, 5, 6}, {0, 0, 45}, &caster->transform());
    EXPECT_NEAR(copies[1]->transform().eulerAngles().z, 0, 1e-3);  // reset at once
    EXPECT_EQ(copies[1]->GetComponent<Owner>()->owner(), &caster->transform());
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_NEAR(copies[1]->transform().eulerAngles().z, 45, 1e-3);
}

TEST_F(ObjectPoolerTest, DisableAllDeactivatesEveryCopy) {
    ObjectPooler* pooler = SparkPooler(3);
    // Three spawns from a pool of three activate every copy. Copies start out inactive, so without
    // this the check after DisableAll would prove nothing.
    for (int i = 0; i < 3; ++i) pooler->SpawnFromPool("Spark", {});
    pooler->DisableAll();
    for (GameObject* c : pooler->PoolContents("Spark")) EXPECT_FALSE(c->activeSelf());
    EXPECT_TRUE(pooler->gameObject().activeSelf());
}

// The game's own pooler: every tag the game spawns by name has a pool of built copies.
TEST(GamePoolsTest, TheShippedPoolerFillsAPoolForEveryTagTheGameSpawns) {
    RegisterServiceComponents();
    RegisterRenderComponents();
    Engine engine;
    GameObject* g = engine.Instantiate("ObjectPooler");
    ASSERT_NE(g, nullptr);
    ObjectPooler* pooler = g->GetComponent<ObjectPooler>();
    // One pool is made per frame, so as many frames as there are pools are enough to fill them
    // all.
    engine.StepFrames(int(pooler->pools.size()));
    for (const char* tag :
         {"SummonEffect", "EnemyHit", "GoblinDisappear", "AppearBox", "Teleport", "Sparkle", "PlayerDamage", "Heal",
          "Shield", "PigJump", "NoteDisappear", "GetStar", "BoxDestroy", "BoxDamage", "Fog", "FogTrans", "Bomb"}) {
        auto copies = pooler->PoolContents(tag);
        EXPECT_GE(copies.size(), 6u) << tag;
        for (GameObject* c : copies) {
            ASSERT_NE(c, nullptr) << tag;
            EXPECT_NE(c->GetComponent<SpriteRenderer>(), nullptr) << tag;
            // The timer component is what lets a spawned effect switch itself off again, so a copy
            // without it would stay on screen until something else disabled it.
            EXPECT_NE(c->GetComponent<LocalObjectDisable>(), nullptr) << tag;
        }
    }
}

}  // namespace
