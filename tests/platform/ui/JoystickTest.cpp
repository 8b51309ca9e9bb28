// The on-screen stick: pointer and keyboard drive, event order, limits.
#include <cmath>

#include "platform/ui/InputField.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/UiFixture.h"

namespace kelvane::testing {
namespace {

// Drives one stick and records what its three callbacks report: log keeps their order, while
// lastDirection and lastMagnitude keep the latest drag. Those two hold the raw input, a unit
// vector and an unclamped length in radii. Direction() is what remains after clamping, dead zone
// and axis options, so the tests compare both.
struct JoystickTest : UiFixture {
    Joystick* stick = nullptr;
    std::vector<std::string> log;
    Vector2 lastDirection;
    float lastMagnitude = 0;
    GameObject* canvas = nullptr;

    void SetUp() override {
        // Runs first because it registers the UI component types.
        UiFixture::SetUp();
        canvas = MakeCanvas("Canvas");
        // Centre (200, 200), radius 100.
        stick = MakePanel(canvas, "Stick", {100, 100, 200, 200})->AddComponent<Joystick>();
        stick->onPointerDown = [this] { log.push_back("down"); };
        stick->onPointerUp = [this] { log.push_back("up"); };
        stick->onDrag = [this](Vector2 d, float m) {
            lastDirection = d;
            lastMagnitude = m;
            log.push_back("drag");
        };
    }
    // Members of this struct are destroyed before those of UiFixture, so log is already gone when
    // engine goes. A callback left set could then push into a dead vector.
    void TearDown() override {
        // The engine outlives this fixture's log; a stick still held is released as it goes.
        stick->onPointerDown = nullptr;
        stick->onPointerUp = nullptr;
        stick->onDrag = nullptr;
    }
};

// Compares with a tolerance because directions come out of a division by a length and are rarely
// exact floats.
void ExpectNear(Vector2 a, Vector2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
}

TEST_F(JoystickTest, PressDragAndReleaseGiveDirectionsClampedToOne) {
    // 50 right of the centre with a radius of 100 gives unit direction (1, 0), magnitude 0.5 and
    // Direction() (0.5, 0).
    Press({250, 200});
    EXPECT_EQ(log, (std::vector<std::string>{"drag", "down"})) << "a press reports its drag first";
    ExpectNear(lastDirection, {1, 0});
    EXPECT_FLOAT_EQ(lastMagnitude, 0.5f);
    ExpectNear(stick->Direction(), {0.5f, 0});
    EXPECT_TRUE(stick->isHeld());

    Move({200 + 300, 200 + 400});  // five radii away
    // The offset (300, 400) has length 500, so its unit vector is (0.6, 0.8). The magnitude stays
    // 5, and only Direction() is limited to length 1.
    ExpectNear(lastDirection, {0.6f, 0.8f});
    EXPECT_FLOAT_EQ(lastMagnitude, 5);
    ExpectNear(stick->Direction(), {0.6f, 0.8f});
    EXPECT_FLOAT_EQ(stick->Horizontal(), 0.6f);
    EXPECT_FLOAT_EQ(stick->Vertical(), 0.8f);
    // The handle offset is in canvas units: the clamped direction times the radius, 0.6 * 100 and
    // 0.8 * 100.
    ExpectNear(stick->HandleOffset(), {60, 80});

    Move({200, 100});  // straight down at full reach
    ExpectNear(stick->Direction(), {0, -1});

    Release({200, 100});
    EXPECT_EQ(log.back(), "up");
    EXPECT_EQ(stick->Direction(), Vector2::zero());
    EXPECT_FALSE(stick->isHeld());
}

TEST_F(JoystickTest, DeadZoneAndAxisOptionsShapeTheInput) {
    struct Case {
        StickAxis axis;
        float deadZone;
        Vector2 offset;  // from the centre, in radii
        Vector2 direction;
        Vector2 raw;
    };
    // The dead zone zeroes Direction() but not the reported drag. Past it the value is not
    // rescaled: (0.3, 0.4) has length 0.5 and comes through unchanged. A locked axis is dropped
    // before normalising, so (0.3, 0.9) on Horizontal reports (1, 0) and not about (0.32, 0).
    const Case cases[] = {
        {StickAxis::Both, 0.2f, {0.1f, 0}, {0, 0}, {1, 0}},  // inside the dead zone
        {StickAxis::Both, 0.2f, {0.3f, 0.4f}, {0.3f, 0.4f}, {0.6f, 0.8f}},
        {StickAxis::Horizontal, 0, {0.3f, 0.9f}, {0.3f, 0}, {1, 0}},
        {StickAxis::Vertical, 0, {-0.3f, -0.9f}, {0, -0.9f}, {0, -1}},
        {StickAxis::Both, 0, {0, 0}, {0, 0}, {0, 0}},  // the exact centre
    };
    for (const Case& c : cases) {
        stick->axisOptions = c.axis;
        stick->deadZone = c.deadZone;
        Press({200 + c.offset.x * 100, 200 + c.offset.y * 100});
        ExpectNear(stick->Direction(), c.direction);
        // The case at the exact centre follows one that left (0, -1) here, so it passes only if a
        // press without any offset still reports a drag, with a zero direction.
        ExpectNear(lastDirection, c.raw);
        Release({0, 0});
    }
}

TEST_F(JoystickTest, KeysDriveTheStickLikeAPointerAtFullReach) {
    input.FeedKeyDown("D");
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"drag", "down"}));
    ExpectNear(stick->Direction(), {1, 0});
    EXPECT_TRUE(stick->heldByKeys());

    Frame();
    EXPECT_EQ(log.size(), 2u) << "a held key repeats nothing";

    input.FeedKeyDown("Up");
    Frame();
    // Right and up together make (1, 1), which is scaled to length 1: 1 / sqrt(2) is sqrt(0.5),
    // about 0.707 on each axis.
    float d = std::sqrt(0.5f);
    ExpectNear(stick->Direction(), {d, d});
    ExpectNear(lastDirection, {d, d});

    input.FeedKeyUp("D");
    Frame();
    ExpectNear(stick->Direction(), {0, 1});

    input.FeedKeyDown("S");  // up and down together cancel out
    input.FeedKeyUp("Up");
    Frame();
    // Both key events were fed before a single Frame, so only S is down when the stick reads the
    // keys.
    ExpectNear(stick->Direction(), {0, -1});
    input.FeedKeyUp("S");
    Frame();
    EXPECT_EQ(log.back(), "up");
    EXPECT_FALSE(stick->isHeld());

    // Left arrow and A are the same direction.
    input.FeedKeyDown("Left");
    input.FeedKeyDown("a");
    Frame();
    // Two keys for one direction still give length 1, not 2.
    ExpectNear(stick->Direction(), {-1, 0});
}

TEST_F(JoystickTest, PointerHoldWinsOverKeysAndTypingDoesNotSteer) {
    Press({250, 200});
    input.FeedKeyDown("W");
    Frame();
    SCOPED_TRACE("keys wait while a finger holds the stick, then take over");
    ExpectNear(stick->Direction(), {0.5f, 0});
    Release({250, 200});
    // W has been down all along, so the keys take over without a new key event.
    Frame();
    ExpectNear(stick->Direction(), {0, 1});
    input.FeedKeyUp("W");
    Frame();

    auto* field = MakePanel(canvas, "Chat", {600, 0, 300, 50})->AddComponent<InputField>();
    Tap({700, 20});
    ASSERT_EQ(ui.focusedField(), field);
    // Drops what the pointer and W logged above, so that the empty check below covers only the
    // typing.
    log.clear();
    // A typed letter arrives as a key event and as text. With the field focused, the text reaches
    // it and the key must not reach the stick.
    input.FeedKeyDown("W");
    input.FeedText("w");
    Frame();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(field->text, "w");
}

TEST_F(JoystickTest, DeactivatingAHeldStickReleasesItAndOtherFingersStillWork) {
    std::vector<std::string> clicks;
    MakeButton(canvas, "Attack", {1000, 100, 100, 100}, &clicks);
    input.FeedPointerDown(1, {250, 200});
    Frame();
    input.FeedTap(2, {1050, 150});  // a second finger presses a button meanwhile
    Frame();
    EXPECT_EQ(clicks, (std::vector<std::string>{"Attack"}));
    ExpectNear(stick->Direction(), {0.5f, 0});

    stick->gameObject().SetActive(false);
    // No Frame runs in between: SetActive itself ends the hold and reports it.
    EXPECT_EQ(log.back(), "up");
    EXPECT_EQ(stick->Direction(), Vector2::zero());
    // Pointer 1 was never lifted, yet its moves no longer steer, because the hold ended with the
    // deactivation.
    input.FeedPointerMove(1, {300, 200});
    Frame();
    EXPECT_EQ(stick->Direction(), Vector2::zero());
}

}  // namespace
}  // namespace kelvane::testing
