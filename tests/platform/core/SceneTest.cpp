// Scenes: build order, loading at the end of the frame, background loads with progress,
// objects that survive loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

struct SceneTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("kelvane-scenes-" + std::to_string(::getpid()));
    std::unique_ptr<Engine> engine;
    void SetUp() override {
        fs::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes/build.json") << R"(["Start", "Lobby", "Stage"])";
        std::ofstream(dir / "scenes/Start.json") << R"({"objects": [{"name": "Loader"}]})";
        std::ofstream(dir / "scenes/Lobby.json") << R"({"objects": [{"name": "Lobby"}, {"name": "Roster",
            "children": [{"name": "Knight"}]}]})";
        std::ofstream(dir / "scenes/Stage.json") << R"({"objects": [{"name": "Stage"}]})";
        EngineOptions o;
        o.dataDir = dir.string();
        engine = std::make_unique<Engine>(o);
    }
    void TearDown() override {
        engine.reset();
        fs::remove_all(dir);
    }
};

TEST_F(SceneTest, LoadByIndexHappensAtTheEndOfTheFrameAndReplacesTheScene) {
    // Takes effect within the call, unlike LoadScene below, which only accepts the request and
    // leaves the old scene in place until the step.
    ASSERT_TRUE(engine->scenes().LoadSceneNow("Start"));
    EXPECT_EQ(engine->scenes().activeBuildIndex(), 0);
    GameObject* keep = engine->CreateGameObject("Keeper");
    engine->DontDestroyOnLoad(keep);
    EXPECT_TRUE(engine->scenes().LoadScene(2));
    EXPECT_NE(engine->FindByName("Loader"), nullptr);
    engine->Step(Engine::kHeadlessFrame);
    EXPECT_EQ(engine->scenes().activeName(), "Stage");
    EXPECT_EQ(engine->scenes().activeBuildIndex(), 2);
    EXPECT_EQ(engine->FindByName("Loader"), nullptr);
    EXPECT_NE(engine->FindByName("Stage"), nullptr);
    // The same pointer comes back, so the object was carried over and not rebuilt.
    EXPECT_EQ(engine->FindByName("Keeper"), keep);
    EXPECT_FALSE(engine->scenes().LoadScene("Nowhere"));
    EXPECT_FALSE(engine->scenes().LoadScene(99));
}

TEST_F(SceneTest, BackgroundLoadReportsProgressThenActivates) {
    engine->scenes().LoadSceneNow("Start");
    auto op = engine->scenes().LoadSceneAsync(1, LoadSceneMode::Additive);
    ASSERT_TRUE(op);
    float last = -1;
    int frames = 0;
    // The frame limit ends the loop if the load never finishes; the check after it then fails.
    while (!op->isDone() && frames < 200) {
        engine->Step(Engine::kHeadlessFrame);
        EXPECT_GE(op->progress(), last);
        // Progress stays at or below 0.9 until the scene is active and reads 1 only when the load
        // is done.
        if (!op->isDone()) EXPECT_LE(op->progress(), 0.9f);
        last = op->progress();
        frames++;
    }
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_GT(frames, 5);
    EXPECT_NE(engine->FindByName("Knight"), nullptr);
    EXPECT_NE(engine->FindByName("Loader"), nullptr);  // additive keeps the start scene
    // With the start scene gone, the additively loaded Lobby, index 1, is the active one.
    engine->scenes().UnloadScene(0);
    engine->Step(Engine::kHeadlessFrame);
    EXPECT_EQ(engine->FindByName("Loader"), nullptr);
    EXPECT_EQ(engine->scenes().activeBuildIndex(), 1);
}

}  // namespace
