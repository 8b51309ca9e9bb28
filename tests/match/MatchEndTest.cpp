// The end of a match: side checks on the owners, the exclusive screens, the win sequence, the
// crystal multiplier and the result saved before the room is left.
#include "match/PlayerTestFixture.h"
#include "match/WinCanvas.h"
#include "platform/animation/Animator.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/net/LocalHub.h"
#include "profile/ProfileStore.h"

namespace kelvane::testing {
namespace {

// A null screen counts as not showing, so a manager without that screen fails a positive check
// instead of crashing the test.
bool Showing(GameObject* screen) { return screen && screen->activeSelf(); }

// The call starts on the owner's own copy and is addressed to all clients, so a death reaches
// every copy of the character.
void Kill(PlayerCluster& c, int owner, uint32_t view) {
    c.engine(owner).Run([&] { c.Copy(owner, view)->CallRpc("Die", CallTarget::All); });
}

TEST(MatchEnd, TwoAgainstTwoEndsWhenTheSecondOfASideDies) {
    PlayerCluster c(4);
    ASSERT_TRUE(c.Join());
    const int teams[] = {0, 0, 1, 1};
    std::vector<uint32_t> views;
    for (int i = 0; i < 4; ++i) {
        // The last argument turns versus mode on. The characters then spawn 10 units apart, at x =
        // 0, 10, 20 and 30.
        c.SetProperties(i, teams[i], "p" + std::to_string(i), 1);
        views.push_back(c.Spawn(i, 0, {float(i) * 10, 0, 0}));
    }
    ASSERT_TRUE(c.AllSpawned(views));
    // Nobody may die before the sides have crossed the network in both directions, because the
    // result depends on which side each copy belongs to.
    ASSERT_TRUE(c.cluster.StepUntil([&] { return c.Copy(3, views[0])->team == 0 && c.Copy(0, views[3])->team == 1; }));

    // Side 0 still has its second player, so 1.5 seconds must pass without a screen on any client.
    Kill(c, 0, views[0]);
    c.cluster.StepSeconds(1.5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(Showing(c.managers[size_t(i)]->loseCanvas)) << i;
        EXPECT_FALSE(Showing(c.managers[size_t(i)]->winCanvas)) << i;
    }
    Kill(c, 1, views[1]);
    ASSERT_TRUE(c.cluster.StepUntil(
        [&] {
            return Showing(c.managers[0]->loseCanvas) && Showing(c.managers[1]->loseCanvas) &&
                   Showing(c.managers[2]->winCanvas) && Showing(c.managers[3]->winCanvas);
        },
        3));
    // Half a second more shows that the screens stay exclusive after they first appear. Clients 0
    // and 1 have lost, 2 and 3 have won.
    c.cluster.StepSeconds(0.5);
    for (int i = 0; i < 4; ++i) {
        bool lost = i < 2;
        EXPECT_EQ(Showing(c.managers[size_t(i)]->loseCanvas), lost) << i;
        EXPECT_EQ(Showing(c.managers[size_t(i)]->winCanvas), !lost) << i;
    }
    for (int i = 2; i < 4; ++i) {
        // The winner is read on its own client. `isAlive` turns false on a win as well as on a
        // death, so it cannot be used to tell who won.
        Player* winner = c.Copy(i, views[size_t(i)]);
        EXPECT_FALSE(winner->isAlive) << "a winner takes no more input";
        EXPECT_EQ(winner->rig->GetDirection(), Vector2(0, -1));
        EXPECT_EQ(winner->rig->expression(0), "Happy");
        EXPECT_TRUE(winner->rig->animator()->IsInState("Dance"));
        EXPECT_LE(winner->hp, winner->fullHp);
    }
}

// The first result stands. Once the lose screen is up, neither the remote side check nor a direct
// Win may replace it.
TEST(MatchEnd, ABossDeathAfterTheWipeKeepsTheLoseScreen) {
    PlayerCluster c(1, "Level3");
    ASSERT_TRUE(c.Join());
    c.SetProperties(0, 0, "solo");
    uint32_t a = c.Spawn(0, 0);
    ASSERT_TRUE(c.AllSpawned({a}));
    Kill(c, 0, a);
    ASSERT_TRUE(c.cluster.StepUntil([&] { return Showing(c.managers[0]->loseCanvas); }, 2));
    Player* p = c.Copy(0, a);
    c.engine(0).Run([&] {
        p->CallRpc("TeamWinCheck", CallTarget::All);  // the boss's death
        p->Win();                                     // a kill target reached
    });
    // The frames give a late win the chance to show up before the screens are checked.
    c.cluster.StepFrames(2);
    EXPECT_FALSE(Showing(c.managers[0]->winCanvas));
    EXPECT_TRUE(Showing(c.managers[0]->loseCanvas));
}

TEST(MatchEnd, ABossDeathWinsTheSingleSideAndThenNoLossShows) {
    PlayerCluster c(2, "Level3");
    ASSERT_TRUE(c.Join());
    c.SetProperties(0, 0, "a");
    c.SetProperties(1, 0, "b");
    uint32_t a = c.Spawn(0, 0), b = c.Spawn(1, 0);
    ASSERT_TRUE(c.AllSpawned({a, b}));
    // Each client must know the other's side first, since both players have to be recognised as
    // one side.
    ASSERT_TRUE(c.cluster.StepUntil([&] { return c.Copy(0, b)->team == 0 && c.Copy(1, a)->team == 0; }));
    // The boss (owned by client 0) sends TeamWinCheck through every character.
    c.engine(0).Run([&] {
        // Client 0 sends the call through both characters, including the one that client 1 owns,
        // and each client must end up with its own win screen.
        for (uint32_t v : {a, b}) c.Copy(0, v)->CallRpc("TeamWinCheck", CallTarget::All);
    });
    ASSERT_TRUE(
        c.cluster.StepUntil([&] { return Showing(c.managers[0]->winCanvas) && Showing(c.managers[1]->winCanvas); }));
    // The winners are out of play; a later side check cannot show the lose screen.
    c.engine(0).Run([&] { c.Copy(0, a)->TeamLoseCheck(); });
    EXPECT_FALSE(Showing(c.managers[0]->loseCanvas));
}

// The multiplier steps up at 12 and at 18 tiles: 11 gives 1, 12 to 17 give 2, and 18 or more give
// 3, with 40 still giving 3. For a multiplier of 1 the label is left alone, which the text "as
// set" makes visible.
TEST(MatchEnd, WinCanvasShowsTheCrystalMultiplier) {
    struct Case {
        int tiles;
        const char* text;
        int crystals;
    } cases[] = {
        {11, "as set", 1}, {12, "X 2", 2}, {17, "X 2", 2}, {18, "X 3", 3}, {0, "as set", 1}, {40, "X 3", 3},
    };
    PlayerCluster c(1);
    ASSERT_TRUE(c.Join());
    uint32_t a = c.Spawn(0, 0);
    ASSERT_TRUE(c.AllSpawned({a}));
    Player* p = c.Copy(0, a);
    Engine& e = c.engine(0);
    GameObject* screen = e.CreateGameObject("WinScreen");
    // The screen is inactive while it is put together, so `crystalCounttext` is assigned before
    // the screen is first shown.
    screen->SetActive(false);
    auto* group = screen->AddComponent<CanvasGroup>();
    GameObject* label = e.CreateGameObject("Crystal", &screen->transform());
    auto* text = label->AddComponent<Text>();
    auto* canvas = screen->AddComponent<WinCanvas>();
    canvas->crystalCounttext = text;
    for (const Case& k : cases) {
        EXPECT_EQ(WinCanvas::CrystalsFor(k.tiles), k.crystals) << k.tiles;
        // One screen serves all cases, so the label and the alpha are put back before each
        // showing. The tile count is also set before activation.
        text->text = "as set";
        group->alpha = 0;
        p->groundAmount = k.tiles;
        e.Run([&] { screen->SetActive(true); });
        // By 1.1 seconds the fade from 0 to 1 has finished.
        c.cluster.StepSeconds(1.1);
        EXPECT_EQ(text->text, k.text) << k.tiles;
        EXPECT_FLOAT_EQ(group->alpha, 1);
        // Switching the screen off makes the next SetActive(true) a real activation.
        e.Run([&] { screen->SetActive(false); });
    }
}

TEST(MatchEnd, ConfirmingTheWinSavesTheResultBeforeLeavingTheRoom) {
    PlayerCluster c(1, "Level6");
    ASSERT_TRUE(c.Join());
    c.SetProperties(0, 0, "solo");
    uint32_t a = c.Spawn(0, 0);
    ASSERT_TRUE(c.AllSpawned({a}));
    Player* p = c.Copy(0, a);
    PlayerData* data = c.profiles[0];
    // Starting values for the sums checked below: stage 5 becomes 6, 3 wins become 4, and 12 tiles
    // pay 2 crystals.
    data->lastStage = 5;
    data->winCount = 3;
    p->groundAmount = 12;
    // The character's Win ends play, and the manager's Win is the confirmation that pays. The room
    // must already be left when this block returns, as no frame is stepped before the check.
    c.engine(0).Run([&] {
        p->Win();
        c.managers[0]->Win();
    });
    EXPECT_FALSE(c.client(0).InRoom());
    // What the store holds now is what the lobby will pay.
    GameObject* holder = c.engine(0).CreateGameObject("Reader");
    // The holder stays inactive and is filled by an explicit Load, so the values compared below
    // come from the store and not from the live profile in `data`.
    holder->SetActive(false);
    Behaviour* saved = holder->AddComponent("PlayerData");
    ASSERT_NE(saved, nullptr);
    ProfileStore(c.engine(0)).Load(PlayerData::kSaveKey, *saved);
    auto* s = static_cast<PlayerData*>(saved);
    EXPECT_EQ(s->lastStage, 6);
    EXPECT_EQ(s->winCount, 4);
    EXPECT_EQ(s->getCrystal, 2);
    EXPECT_TRUE(s->isGetCrystal);
    EXPECT_FALSE(s->isGetCoin);
}

// What the save store holds for client i's profile (what the lobby will pay on the next start).
PlayerData* Saved(PlayerCluster& c, int i) {
    // Each call builds a new holder and reads the store again. A pointer from an earlier call
    // keeps the values of that moment, so call this again after anything that may save.
    GameObject* holder = c.engine(i).CreateGameObject("Reader");
    holder->SetActive(false);
    auto* saved = static_cast<PlayerData*>(holder->AddComponent("PlayerData"));
    ProfileStore(c.engine(i)).Load(PlayerData::kSaveKey, *saved);
    return saved;
}

// One player faces three, so a single death decides the match and leaves one loser and three
// winners.
TEST(MatchEnd, AShownResultIsPaidOnceWhenTheConnectionDropsBeforeItIsConfirmed) {
    PlayerCluster c(4);
    ASSERT_TRUE(c.Join());
    const int teams[] = {0, 1, 1, 1};
    std::vector<uint32_t> views;
    for (int i = 0; i < 4; ++i) {
        c.SetProperties(i, teams[i], "p" + std::to_string(i), 1);
        views.push_back(c.Spawn(i, 0, {float(i) * 10, 0, 0}));
        // The counts start above zero so that a double payment stands out: paid once they become 5
        // and 8, paid twice 6 and 9.
        c.profiles[size_t(i)]->loseCount = 4;
        c.profiles[size_t(i)]->winCount = 7;
    }
    ASSERT_TRUE(c.AllSpawned(views));
    ASSERT_TRUE(c.cluster.StepUntil([&] { return c.Copy(1, views[0])->team == 0 && c.Copy(0, views[1])->team == 1; }));
    Kill(c, 0, views[0]);
    ASSERT_TRUE(c.cluster.StepUntil(
        [&] { return Showing(c.managers[0]->loseCanvas) && Showing(c.managers[1]->winCanvas); }, 3));
    c.cluster.StepFrames(2);

    // The loser and one winner lose the connection with their screens up; the other winners'
    // connections hold and pay nothing until confirmed.
    for (int i : {0, 1}) {
        auto* transport = dynamic_cast<net::LocalTransport*>(c.client(i).Transport());
        ASSERT_NE(transport, nullptr);
        // Only the transports of clients 0 and 1 are cut. Neither client confirms its result, so
        // what is found in their stores was saved because of the drop.
        transport->ForceDisconnect();
    }
    c.cluster.StepFrames(5);
    ASSERT_FALSE(c.client(0).IsConnected());  // taking the seat back, or gone
    PlayerData* loser = Saved(c, 0);
    EXPECT_TRUE(loser->isGetCoin);
    EXPECT_EQ(loser->getCoin, 2);
    EXPECT_EQ(loser->loseCount, 5);
    PlayerData* winner = Saved(c, 1);
    EXPECT_TRUE(winner->isGetCrystal);
    EXPECT_EQ(winner->winCount, 8);
    EXPECT_FALSE(Saved(c, 2)->isGetCrystal);

    // The winners whose connections held: a kept result is not paid again by the confirm control
    // (a connection that comes back keeps the stage), nor a confirmed one by a drop just after.
    c.engine(2).Run([&] { c.managers[2]->KeepShownResult(); });
    EXPECT_EQ(Saved(c, 2)->winCount, 8);
    c.engine(2).Run([&] { c.managers[2]->Win(); });
    c.engine(3).Run([&] {
        c.managers[3]->Win();
        c.managers[3]->KeepShownResult();
    });
    c.cluster.StepFrames(2);
    for (int i : {2, 3}) {
        EXPECT_EQ(Saved(c, i)->winCount, 8) << i;
        EXPECT_TRUE(Saved(c, i)->isGetCrystal) << i;
    }
}

}  // namespace
}  // namespace kelvane::testing
