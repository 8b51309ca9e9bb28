// The character: set-up from the player properties, stick and facing, the physics steps of owner
// and remote copies, streaming, the bars and pips.
#include "match/PlayerJoystick.h"
#include "match/PlayerTestFixture.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"

namespace kelvane::testing {
namespace {

// Counts the Turn calls that reach a copy (it declares the same replicated call).
struct TurnSpy : NetworkBehaviour {
    // Calls in arrival order. The tests index into this list, so the fixture empties it once the
    // spawn has settled.
    std::vector<Vector2> turns;
    void Turn(Vector2 d) { turns.push_back(d); }
    static void Reflect(TypeBuilder<TurnSpy>& t) { t.Call("Turn", &TurnSpy::Turn); }
};

// Client 0's character has a level 5 profile and client 1's keeps the template's 100 health, so
// one run shows both the raised and the plain figure, on the owner's engine and on the other one.
// The power text adds up as level 5 + 0 tiles + attackPower 3 from CharacterTemplate = 8.
TEST(PlayerSetup, LevelFiveRaisesFullHealthOnEveryCopyAfterInitRpc) {
    PlayerCluster c(2);
    ASSERT_TRUE(c.Join());
    c.profiles[0]->characterLevel = 5;
    c.SetProperties(0, 0, "Red");
    c.SetProperties(1, 1, "Blue");
    uint32_t a = c.Spawn(0, 0), b = c.Spawn(1, 0);
    // Copy returns null until a character has arrived, so this wait has to come before the lambdas
    // and checks that dereference it.
    ASSERT_TRUE(c.AllSpawned({a, b}));
    ASSERT_TRUE(
        c.cluster.StepUntil([&] { return c.Copy(1, a)->nickName == "Red" && c.Copy(0, b)->nickName == "Blue"; }));
    // Half a second outlasts the bar's 0.25 s easing, so the fill read below is its resting value.
    c.cluster.StepSeconds(0.5);
    for (int i = 0; i < 2; ++i) {
        Player* p = c.Copy(i, a);
        EXPECT_FLOAT_EQ(p->fullHp, 110);
        EXPECT_EQ(p->level, 5);
        EXPECT_EQ(p->team, 0);
        EXPECT_EQ(p->nameText->text, "Red");
        // 110 / 100 would be 1.1; the cap leaves a full bar.
        EXPECT_FLOAT_EQ(p->hpbar->fillAmount, 1.0f) << "the bar is a fraction of 100 points, capped at 1";
        EXPECT_FLOAT_EQ(c.Copy(i, b)->fullHp, 100);
        EXPECT_EQ(c.Copy(i, b)->team, 1);
    }
    EXPECT_GE(c.Copy(0, a)->hp, 109) << "health starts full (regeneration may not pass fullHp)";
    EXPECT_LE(c.Copy(0, a)->hp, 110);
    // The owner's own HUD shows the power figure: level + tiles + the template's bonus.
    EXPECT_EQ(c.huds[0]->powerText->text, "8");
    EXPECT_EQ(c.huds[0]->player, c.Copy(0, a));
    // The clients share one process, so the static instance is read inside Run, with engine 0 as
    // the current one.
    c.engine(0).Run([&] { EXPECT_EQ(Player::instance(), c.Copy(0, a)); });
}

TEST(PlayerSetup, NameColourFollowsTheTeamAtTheFirstFrameAndTheTutorialIgnoresVs) {
    PlayerCluster c(1, "Tutorial");
    ASSERT_TRUE(c.Join());
    // The last argument asks for vs mode 1, which the tutorial scene must override with 0. Setting
    // the properties before Spawn is what makes them known at the first frame.
    c.SetProperties(0, 0, "Solo", 1);
    uint32_t a = c.Spawn(0, 0);
    ASSERT_TRUE(c.AllSpawned({a}));
    Player* p = c.Copy(0, a);
    // The properties were known at the first frame: the name is red at once.
    EXPECT_EQ(p->team, 0);
    EXPECT_EQ(p->nameText->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(p->vsMode, 0);
    EXPECT_EQ(p->nickName, "Solo");
}

// No SetProperties call precedes the spawn here. The character must stay in its waiting state for
// a whole second, then pick the properties up when they finally arrive.
TEST(PlayerSetup, WithoutTheTeamPropertyTheCharacterKeepsWaiting) {
    PlayerCluster c(1, "Level2");
    ASSERT_TRUE(c.Join());
    uint32_t a = c.Spawn(0, 0);
    ASSERT_TRUE(c.AllSpawned({a}));
    c.cluster.StepSeconds(1);
    Player* p = c.Copy(0, a);
    EXPECT_EQ(p->team, 1);
    EXPECT_TRUE(p->nickName.empty());
    // Team 0 differs from the waiting value of 1, so the wait below can tell that the properties
    // were applied.
    c.client(0).SetLocalPlayerProperties({{"team", 0}, {"nickName", std::string("Late")}, {"vs", 1}});
    ASSERT_TRUE(c.cluster.StepUntil([&] { return p->team == 0; }));
    EXPECT_EQ(p->vsMode, 1);
    EXPECT_EQ(p->nameText->text, "Late");
    // Blue is the colour taken while the team was still 1; a character that knows team 0 at its
    // first frame gets red, as the tutorial case shows.
    EXPECT_EQ(p->nameText->color, (Color{0, 0, 1, 1})) << "InitRPC does not recolour the name";
}

struct PlayerFacingTest : ::testing::Test {
    PlayerCluster c{2};
    uint32_t a = 0;
    Player* own = nullptr;
    TurnSpy* remoteSpy = nullptr;
    void SetUp() override {
        Register<TurnSpy>("TurnSpy");
        // Both engines need the changed template, since each builds its own copy of the character;
        // Hero0 is the name Spawn(0, 0) instantiates.
        for (int i = 0; i < 2; ++i) {
            auto t = CharacterTemplate(0);
            t["components"].push_back({{"type", "TurnSpy"}});
            c.engine(i).templates().Add("Hero0", t);
        }
        ASSERT_TRUE(c.Join());
        a = c.Spawn(0, 0);
        ASSERT_TRUE(c.AllSpawned({a}));
        own = c.Copy(0, a);
        remoteSpy = c.Copy(1, a)->GetComponent<TurnSpy>();
        // Turns sent while spawning must land before the list is cleared, or they would shift the
        // counts and indices in the tests.
        c.cluster.StepSeconds(0.2);
        remoteSpy->turns.clear();
    }
    void Drag(Vector2 d) {
        // The drag runs on the owner's engine, and the following 0.2 s gives the call time to
        // reach client 1.
        c.engine(0).Run([&] { own->OnStickDrag(d); });
        c.cluster.StepSeconds(0.2);
    }
};

TEST_F(PlayerFacingTest, TurnsAreSentOncePerChangeAndReachTheOtherCopies) {
    Drag({-1, 0});
    Drag({-1, 0});
    ASSERT_EQ(remoteSpy->turns.size(), 1u);
    EXPECT_EQ(remoteSpy->turns[0], Vector2(-1, 0));
    EXPECT_EQ(c.Copy(1, a)->rig->GetDirection(), Vector2(-1, 0));
    EXPECT_EQ(own->moveVector, Vector2(-1, 0));
    // A diagonal sends the horizontal turn, then the vertical one; the vertical facing wins.
    Drag({0.6f, 0.8f});
    ASSERT_EQ(remoteSpy->turns.size(), 3u);
    EXPECT_EQ(remoteSpy->turns[1], Vector2(1, 0));
    EXPECT_EQ(remoteSpy->turns[2], Vector2(0, 1));
    EXPECT_EQ(c.Copy(1, a)->rig->GetDirection(), Vector2(0, 1));
}

TEST_F(PlayerFacingTest, VerticalThresholdsAndTheZeroX) {
    struct Case {
        Vector2 d;
        Vector2 facing;
    } cases[] = {
        {{0.6f, 0.8f}, {0, 1}},     {{0.8f, 0.6f}, {1, 0}}, {{0.8f, -0.6f}, {1, 0}},
        {{0.6f, -0.8f}, {0, -1}},   {{0, 0.6f}, {-1, 0}},  // x exactly 0 faces left before the vertical test
        {{-0.71f, 0.70f}, {-1, 0}},
    };
    // The cases share one character, so each starts from the facing the previous one left;
    // reordering them changes which turns are actually made.
    for (const Case& k : cases) {
        Drag(k.d);
        EXPECT_EQ(own->rig->GetDirection(), k.facing) << k.d.x << "," << k.d.y;
    }
}

TEST_F(PlayerFacingTest, ADeadCharacterNeitherTurnsNorStands) {
    c.engine(0).Run([&] { own->CallRpc("Die", CallTarget::All); });
    c.cluster.StepSeconds(0.2);
    // Cleared after the death has spread, so that whatever is recorded next comes from the drag.
    remoteSpy->turns.clear();
    Drag({-1, 0});
    EXPECT_TRUE(remoteSpy->turns.empty());
    EXPECT_EQ(own->rig->GetDirection(), Vector2(0, -1));
}

TEST(PlayerMovement, VelocityFollowsTheStickAndTheShieldHalvesIt) {
    PlayerCluster c(1);
    ASSERT_TRUE(c.Join());
    uint32_t a = c.Spawn(0, 0);
    ASSERT_TRUE(c.AllSpawned({a}));
    Player* p = c.Copy(0, a);
    p->moveVector = {1, 0};
    c.cluster.StepFrames(2);
    // 0.02 times the template's default speed of 250 gives 5 units per second, and 2.5 under the
    // shield.
    const float full = 0.02f * 250;
    EXPECT_NEAR(p->rb->velocity().x, full, 1e-4f);
    p->shield = true;
    c.cluster.StepFrames(2);
    EXPECT_NEAR(p->rb->velocity().x, full / 2, 1e-4f);
    c.engine(0).Run([&] { p->Stand(); });
    c.cluster.StepFrames(2);
    EXPECT_EQ(p->moveVector, Vector2{});
    EXPECT_NEAR(p->rb->velocity().x, 0, 1e-4f);
}

TEST(PlayerMovement, RemoteCopiesGlideWithinRootFiveAndJumpBeyond) {
    PlayerCluster c(2);
    ASSERT_TRUE(c.Join());
    uint32_t a = c.Spawn(0, 0);
    ASSERT_TRUE(c.AllSpawned({a}));
    Player* remote = c.Copy(1, a);
    // Position, target and step are handled in one Run with FixedUpdate called by hand, so no
    // streamed update or frame can move the copy in between.
    c.engine(1).Run([&] {
        remote->transform().SetPosition({0, 0, 0});
        remote->movePosition = {2, 0, 0};
        // Squared distance 4 is below 5, so the copy covers 10 x 0.02 = 0.2 of the gap: 0.2 x 2 =
        // 0.4.
        remote->FixedUpdate();
        EXPECT_NEAR(remote->transform().position().x, 0.4f, 1e-5f) << "glides by 10 x the fixed step";
        remote->transform().SetPosition({0, 0, 0});
        remote->movePosition = {3, 0, 0};
        remote->FixedUpdate();
        EXPECT_NEAR(remote->transform().position().x, 3, 1e-5f) << "squared distance 9 > 5 jumps";
    });
}

TEST(PlayerMovement, TheOwnerStreamsHealthSkillAndPosition) {
    PlayerCluster c(2);
    ASSERT_TRUE(c.Join());
    uint32_t a = c.Spawn(0, 0);
    ASSERT_TRUE(c.AllSpawned({a}));
    Player* own = c.Copy(0, a);
    Player* remote = c.Copy(1, a);
    own->hp = 42;
    own->transform().SetPosition({1, 0.5f, 0});
    // With no stick input the owner stays at the point being streamed, so the exact comparison
    // below can hold.
    own->moveVector = {};
    ASSERT_TRUE(
        c.cluster.StepUntil([&] { return remote->hp == 42 && remote->movePosition == Vector3(1, 0.5f, 0); }, 2));
    // movePosition is just the target; the remote transform glides there over several steps, hence
    // a second wait with a tolerance of about 0.03 units.
    ASSERT_TRUE(c.cluster.StepUntil(
        [&] { return (remote->transform().position() - Vector3(1, 0.5f, 0)).sqrMagnitude() < 1e-3f; }, 3));
    // Skill points keep changing on the owner between updates, so the copies may differ slightly,
    // while the remote bar must match its own sp exactly.
    EXPECT_NEAR(remote->sp, own->sp, 2);
    EXPECT_NEAR(remote->mpbar->fillAmount, remote->sp / 100, 1e-5f);
}

// A pip needs more than a third of the 100 points: 33 lights none, 34 one, 67 two and 100 three.
// The attack image fills at sp / 33 up to 1, so it is already full at 33, where no pip shows yet.
TEST(PlayerBars, PipsAndHudFillsFollowTheSkillPoints) {
    PlayerCluster c(1);
    ASSERT_TRUE(c.Join());
    uint32_t a = c.Spawn(0, 0);
    ASSERT_TRUE(c.AllSpawned({a}));
    Player* p = c.Copy(0, a);
    struct Case {
        float sp;
        bool m1, m2, m3;
        float attackFill;
    } cases[] = {
        {70, true, true, false, 1}, {33, false, false, false, 1},          {34, true, false, false, 1},
        {100, true, true, true, 1}, {10, false, false, false, 10.0f / 33}, {67, true, true, false, 1},
    };
    for (const Case& k : cases) {
        // Setting sp and refreshing in one Run, with no frame stepped before the checks, keeps the
        // value from drifting.
        c.engine(0).Run([&] {
            p->sp = k.sp;
            p->RefreshMPBar();
        });
        EXPECT_EQ(p->mp1->gameObject().activeSelf(), k.m1) << k.sp;
        EXPECT_EQ(p->mp2->gameObject().activeSelf(), k.m2) << k.sp;
        EXPECT_EQ(p->mp3->gameObject().activeSelf(), k.m3) << k.sp;
        EXPECT_NEAR(p->mpbar->fillAmount, k.sp / 100, 1e-5f);
        EXPECT_NEAR(c.huds[0]->skillImg->fillAmount, k.sp / 100, 1e-5f);
        EXPECT_NEAR(c.huds[0]->attackImg->fillAmount, k.attackFill, 1e-5f);
    }
    // The health bar eases to hp / 100 over 0.25 s.
    c.engine(0).Run([&] {
        p->hp = 40;
        p->RefreshHPBar();
    });
    c.cluster.StepFrames(3);
    EXPECT_GT(p->hpbar->fillAmount, 0.4f);
    // Together with the three frames above this outlasts the easing; the 0.01 tolerance leaves
    // room for one regained health point.
    c.cluster.StepSeconds(0.3);
    EXPECT_NEAR(p->hpbar->fillAmount, 0.4f, 0.01f);
}

TEST(PlayerInput, TheBackKeyKillsTheCharacterAndHandsTheMasterRoleOn) {
    PlayerCluster c(2);
    ASSERT_TRUE(c.Join());
    uint32_t a = c.Spawn(0, 0), b = c.Spawn(1, 0);
    ASSERT_TRUE(c.AllSpawned({a, b}));
    ASSERT_TRUE(c.client(0).IsMasterClient());
    // The key goes to client 0's engine alone, so b on client 1 must survive while a dies on both.
    c.engine(0).Get<Input>().FeedKeyPress("Escape");
    ASSERT_TRUE(c.cluster.StepUntil([&] { return !c.Copy(1, a)->isAlive; }));
    EXPECT_FALSE(c.Copy(0, a)->isAlive);
    EXPECT_EQ(c.Copy(1, a)->hp, 0);
    ASSERT_TRUE(c.cluster.StepUntil([&] { return c.client(1).IsMasterClient(); }));
    EXPECT_TRUE(c.Copy(1, b)->isAlive);
}

TEST(PlayerInput, TheStickBindsTheOwnCharacterOnceEveryoneHasSpawned) {
    PlayerCluster c(2);
    ASSERT_TRUE(c.Join());
    Engine& e = c.engine(1);
    GameObject* canvas = e.CreateGameObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* s = e.CreateGameObject("Stick", &canvas->transform());
    auto* layout = s->AddComponent<RectLayout>();
    // Anchors and pivot at the corner make the stick span 100 to 300 on both axes, with its centre
    // at (200, 200). The press at (120, 200) is then 80 left of centre and level with it, a pure
    // left direction.
    layout->anchorMin = layout->anchorMax = layout->pivot = {0, 0};
    layout->sizeDelta = {200, 200};
    layout->SetAnchoredPosition({100, 100});
    s->AddComponent<Image>();
    auto* stick = s->AddComponent<PlayerJoystick>();
    uint32_t a = c.Spawn(0, 0);
    // Time enough for a premature binding to show while client 1 has no character yet.
    c.cluster.StepSeconds(0.5);
    EXPECT_EQ(stick->player(), nullptr) << "one member's character is still missing";
    uint32_t b = c.Spawn(1, 0);
    ASSERT_TRUE(c.AllSpawned({a, b}));
    ASSERT_TRUE(c.cluster.StepUntil([&] { return stick->player() != nullptr; }));
    Player* mine = c.Copy(1, b);
    EXPECT_EQ(stick->player(), mine);
    // A press left of the centre turns left and runs; the release stands.
    c.engine(1).Get<Input>().FeedPointerDown(3, {120, 200});
    c.cluster.StepFrames(2);
    EXPECT_EQ(mine->rig->GetDirection(), Vector2(-1, 0));
    EXPECT_EQ(mine->moveVector, Vector2(-1, 0));
    EXPECT_EQ(mine->rig->state(), RigState::Run);
    // The release carries the same pointer id, 3, as the press, so it ends that drag.
    c.engine(1).Get<Input>().FeedPointerUp(3, {120, 200});
    c.cluster.StepFrames(2);
    EXPECT_EQ(mine->moveVector, Vector2{});
    EXPECT_EQ(mine->rig->state(), RigState::Idle);
}

}  // namespace
}  // namespace kelvane::testing
