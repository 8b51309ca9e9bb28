// The ranking through the lobby: uploads at lobby load, the window's order and own positions,
// nicknames the database could not take as keys, and nicknames that belong to someone else.
#include <gtest/gtest.h>

#include "platform/ui/NativeAlert.h"
#include "social/SocialWorld.h"

namespace kelvane::testing {
namespace {

std::string Label(Text* t) { return SocialWorld::TextOf(t); }

struct Opened {
    GetRankingRealTimeDatabase* r;
    bool done() const { return !r->loading() && r->rankingObject && r->rankingObject->activeSelf(); }
};

TEST(Ranking, ThreeClientsInOrderOfPointsWithTheirOwnPositions) {
    SocialWorld world(3);
    ASSERT_TRUE(world.started());
    world.OpenLobby(0, "aaaaa", "a.b", {{"rankingPoint", 1}});
    world.OpenLobby(1, "bbbbb", "Top", {{"rankingPoint", 3}});
    world.OpenLobby(2, "ccccc", "Zero", {{"rankingPoint", 0}});
    ASSERT_TRUE(world.StepUntil([&] { return world.db().Get().size() == 3; })) << world.db().Get().dump();
    EXPECT_EQ(world.db().Get(), (nlohmann::json{{"a%2Eb", 1}, {"Top", 3}, {"Zero", 0}}));
    EXPECT_EQ(Label(world.ranking(1)->rankingPointText), "3");

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        GetRankingRealTimeDatabase* r = world.ranking(i);
        r->rankingCanvas->SetActive(true);  // the lobby's ranking button shows the window
        EXPECT_FALSE(r->rankingObject->activeSelf()) << "the list hides while loading";
        ASSERT_TRUE(world.StepUntil([&] { return Opened{r}.done(); }));
        EXPECT_EQ(Label(r->rankings[0]), "Top ( 3 )");
        EXPECT_EQ(Label(r->rankings[1]), "a.b ( 1 )");
        EXPECT_EQ(Label(r->rankings[2]), "Zero ( 0 )");
        EXPECT_EQ(Label(r->rankings[3]), "");
    }
    EXPECT_EQ(Label(world.ranking(1)->myranking), "1");
    EXPECT_EQ(Label(world.ranking(1)->myrankingText), "Top ( 3 )");
    EXPECT_EQ(Label(world.ranking(0)->myranking), "2");
    EXPECT_EQ(Label(world.ranking(0)->myrankingText), "a.b ( 1 )");
    // No points, no own row: the labels keep what they showed.
    EXPECT_EQ(Label(world.ranking(2)->myranking), "-");
    EXPECT_EQ(Label(world.ranking(2)->myrankingText), "");
}

// A second player picks a nickname someone already holds in the ranking: its write is refused,
// the first player's points stay, and the second player is told.
TEST(Ranking, ANicknameOfAnotherIdentityIsRefusedAndThePlayerTold) {
    SocialWorld world(2);
    ASSERT_TRUE(world.started());
    world.OpenLobby(0, "aaaaa", "Same", {{"rankingPoint", 7}});
    ASSERT_TRUE(world.StepUntil([&] { return world.db().Get().size() == 1; }));
    world.OpenLobby(1, "bbbbb", "Same", {{"rankingPoint", 99}});
    ASSERT_TRUE(world.StepUntil([&] { return world.ranking(1)->nicknameTaken(); }));
    EXPECT_EQ(world.db().Get(), (nlohmann::json{{"Same", 7}}));
    const AlertDialog* alert = world.engine(1).Get<NativeAlert>().current();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message, "nickname taken in the ranking");
    EXPECT_FALSE(world.ranking(0)->nicknameTaken());
}

TEST(Ranking, AFailedReadShowsTheErrorAndKeepsTheListHidden) {
    SocialWorld world(1);
    ASSERT_TRUE(world.started());
    world.OpenLobby(0, "aaaaa", "Ann", {{"rankingPoint", 2}});
    world.StepSeconds(0.5);
    world.engine(0).Get<HttpRuntime>().SetRankingBaseUrl("http://127.0.0.1:1");
    GetRankingRealTimeDatabase* r = world.ranking(0);
    r->rankingCanvas->SetActive(true);
    NativeAlert& alerts = world.engine(0).Get<NativeAlert>();
    ASSERT_TRUE(world.StepUntil([&] { return alerts.isShowing(); }));
    EXPECT_EQ(alerts.current()->title, "Error");
    EXPECT_FALSE(alerts.current()->message.empty());
    EXPECT_FALSE(r->rankingObject->activeSelf());
}

}  // namespace
}  // namespace kelvane::testing
