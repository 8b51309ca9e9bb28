// The input model: a stable snapshot per frame of keys, pointers and text.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"

namespace kelvane {
namespace {

struct Reader : Behaviour {
    std::vector<std::string> seen;
    void Update() override {
        Input& in = engine().Get<Input>();
        if (in.GetKeyDown("Escape")) seen.push_back("down");
        if (in.GetKey("escape")) seen.push_back("held");
        if (in.GetKeyUp("ESCAPE")) seen.push_back("up");
        // Feeding during a frame counts from the next one.
        if (feedInUpdate) {
            in.FeedKeyDown("Escape");
            feedInUpdate = false;
        }
    }
    bool feedInUpdate = false;
};

TEST(InputTest, KeysGoDownAreHeldAndGoUpOncePerFrame) {
    Engine engine;
    Input& input = engine.Get<Input>();
    auto* reader = engine.CreateGameObject("r")->AddComponent<Reader>();
    engine.Step(Engine::kHeadlessFrame);  // Start

    reader->feedInUpdate = true;
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_TRUE(reader->seen.empty());
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_EQ(reader->seen, (std::vector<std::string>{"down", "held"}));
    input.FeedKeyDown("Escape");  // a repeat of a held key is not a new press
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_EQ(reader->seen, (std::vector<std::string>{"down", "held", "held"}));
    EXPECT_TRUE(input.events().at(0).repeat);
    input.FeedKeyUp("Escape");
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_EQ(reader->seen.back(), "up");
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_EQ(reader->seen.size(), 4u);

    // Down and up within one frame: seen down and up, not held.
    reader->seen.clear();
    input.FeedKeyPress("Escape");
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_EQ(reader->seen, (std::vector<std::string>{"down", "up"}));
    EXPECT_TRUE(input.anyKeyDown());
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_FALSE(input.anyKeyDown());
}

TEST(InputTest, PointersAndTextOfAFrame) {
    Engine engine;
    Input& input = engine.Get<Input>();
    input.FeedPointerMove(Input::kMouse, {10, 20});
    input.FeedPointerDown(Input::kMouse, {30, 40});
    input.FeedPointerDown(1, {500, 500});
    input.FeedPointerDown(2, {600, 500});
    input.FeedText("가");
    input.FeedText("b");
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.mousePosition(), (Vector2{600, 500}));
    EXPECT_EQ(input.inputString(), "가b");
    ASSERT_NE(input.FindPointer(1), nullptr);
    EXPECT_EQ(input.FindPointer(1)->pressPosition, (Vector2{500, 500}));

    input.FeedPointerMove(1, {520, 510});
    input.FeedPointerUp(2, {600, 500});
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_FALSE(input.GetMouseButtonDown(0));
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.FindPointer(1)->position, (Vector2{520, 510}));
    EXPECT_TRUE(input.inputString().empty());

    // Losing the focus releases everything held, on the next frame.
    input.FeedKeyDown("W");
    input.ReleaseAll();
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_FALSE(input.GetKey("W"));
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_EQ(input.touchCount(), 0);
}

}  // namespace
}  // namespace kelvane
