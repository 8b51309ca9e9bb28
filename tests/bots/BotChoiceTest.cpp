// The computer player's decisions from what the screen shows: pickups and boxes when nothing
// threatens, breaking off and turning back, pressing a Cleric whose heal is spent, healing the side
// and spending each kind's skill where it works.
#include "bots/BotController.h"
#include "match/AbilityTestFixture.h"
#include "match/Ground.h"
#include "platform/network/NetworkIdentity.h"

namespace kelvane::testing {
namespace {

using Kind = Player::CharacterType;

// Client 0's character is played by the bot; every other character is still.
struct BotRoom {
    AbilityRoom r;
    BotController* bot = nullptr;

    BotRoom(const std::vector<int>& kinds, const std::vector<Vector3>& at, const std::vector<int>& teams)
        : r(kinds, at, teams) {
        r.On(0, [&] { bot = r.engine(0).CreateGameObject("Bot")->AddComponent<BotController>(); });
        for (int i = 0; i < int(kinds.size()); ++i) Bars(i, 1, 0.5f);
    }
    Player* me() { return r.Mine(0); }
    // Client 0's copy of character k: what the bot sees of it.
    Player* seen(int k) { return r.P(k, 0); }
    // Health and skill as the bars show them (the characters are 100-point templates).
    void Bars(int k, float health, float skill) {
        Player* p = seen(k);
        p->hp = p->fullHp * health;
        p->sp = 100 * skill;
        if (p->hpbar) p->hpbar->fillAmount = health;
        if (p->mpbar) p->mpbar->fillAmount = skill;
    }
    void Place(int k, Vector3 at) { seen(k)->transform().SetPosition(at); }
    GameObject* Put(const char* tag, Vector3 at) {
        GameObject* g = nullptr;
        r.On(0, [&] {
            g = r.engine(0).CreateGameObject(tag);
            g->SetTag(tag);
            g->transform().SetPosition(at);
        });
        return g;
    }
    BotController::Choice Choose() {
        BotController::Choice c;
        r.On(0, [&] { c = bot->Choose(*me()); });
        return c;
    }
};

bool Towards(Vector2 move, Vector2 dir) { return (move - dir.normalized()).magnitude() < 0.05f; }

TEST(BotChoice, TakesPickupsAndBreaksBoxesOnlyWhileNothingThreatens) {
    struct Case {
        const char* tag;
        float health, skill;
        bool wanted;
    } cases[] = {
        {"Meat", 0.8f, 0.5f, true},  {"Meat", 1.0f, 0.5f, false},     {"Star", 1.0f, 0.2f, true},
        {"Star", 1.0f, 0.9f, false}, {"AllGround", 1.0f, 0.9f, true}, {"DoubleGroundCount", 1.0f, 0.9f, true},
    };
    BotRoom b({int(Kind::Knight), int(Kind::Knight)}, {{0, 0, 0}, {40, 0, 0}}, {0, 1});
    for (const Case& k : cases) {
        GameObject* pickup = b.Put(k.tag, {3, 2, 0});
        b.Bars(0, k.health, k.skill);
        EXPECT_EQ(Towards(b.Choose().move, {3, 2}), k.wanted) << k.tag << " at health " << k.health;
        b.r.On(0, [&] { b.r.engine(0).Destroy(pickup); });
        b.r.c.cluster.StepFrames(1);
    }
    // With an opponent upon it, the star waits.
    GameObject* star = b.Put("Star", {-3, 2, 0});
    b.Bars(0, 1, 0.2f);
    b.Place(1, {2, 0, 0});
    EXPECT_FALSE(Towards(b.Choose().move, {-3, 2}));
    b.r.On(0, [&] { b.r.engine(0).Destroy(star); });
    b.r.c.cluster.StepFrames(1);

    // A box: walked to, then struck from beside it; left alone while an opponent is near.
    b.Place(1, {40, 0, 0});
    b.Bars(0, 1, 0.5f);
    GameObject* box = b.Put("Box", {4, 0, 0});
    EXPECT_TRUE(Towards(b.Choose().move, {1, 0}));
    box->transform().SetPosition({1.3f, 0, 0});
    EXPECT_TRUE(b.Choose().attack);
    b.Place(1, {-2.5f, 0, 0});
    const BotController::Choice c = b.Choose();
    EXPECT_FALSE(c.attack && Towards(c.move, {1, 0})) << "the opponent comes first";
}

TEST(BotChoice, TurnsAndFightsWhenItsFlightFails) {
    BotRoom b({int(Kind::Knight), int(Kind::Knight)}, {{0, 0, 0}, {2, 0, 0}}, {0, 1});
    b.Bars(0, 0.4f, 0.5f);
    EXPECT_LT(b.Choose().move.x, -0.5f) << "hurt, it breaks off";
    EXPECT_TRUE(b.bot->retreating());
    // The opponent stays on its heels: running does not work, so it turns and fights.
    for (int i = 0; i < 8 && b.bot->retreating(); ++i) b.Choose();
    EXPECT_FALSE(b.bot->retreating());
    EXPECT_TRUE(b.bot->standing());
    EXPECT_GT(b.Choose().move.x, 0.5f);

    // Shot at from afar while it runs: its bar keeps falling, so it turns as well.
    BotRoom far({int(Kind::Knight), int(Kind::Mage)}, {{0, 0, 0}, {4, 0, 0}}, {0, 1});
    far.Bars(0, 0.5f, 0.5f);
    far.Choose();
    ASSERT_TRUE(far.bot->retreating());
    far.Bars(0, 0.45f, 0.5f);
    far.Choose();
    EXPECT_TRUE(far.bot->retreating()) << "a little lost on the way out is no failure";
    far.Bars(0, 0.3f, 0.5f);
    EXPECT_GT(far.Choose().move.x, 0.5f);
    EXPECT_TRUE(far.bot->standing());
}

// A hurt bot keeps at an opponent only when the bars show the upper hand: a wounded Cleric whose
// skill bar shows the heal spent, or any opponent far weaker than itself.
TEST(BotChoice, PressesAWoundedClericWhileItsHealIsSpent) {
    struct Case {
        Kind opponent;
        float health, skill;
        bool presses;
    } cases[] = {
        {Kind::Cleric, 0.6f, 0.2f, true},
        {Kind::Cleric, 0.6f, 1.0f, false},
        {Kind::Knight, 0.6f, 0.2f, false},
        {Kind::Knight, 0.2f, 1.0f, true},
    };
    for (const Case& k : cases) {
        BotRoom b({int(Kind::Knight), int(k.opponent)}, {{0, 0, 0}, {2.5f, 0, 0}}, {0, 1});
        b.Bars(0, 0.5f, 0.5f);
        b.Bars(1, k.health, k.skill);
        EXPECT_EQ(b.Choose().move.x > 0.5f, k.presses) << int(k.opponent) << " at " << k.health << "/" << k.skill;
        EXPECT_EQ(b.bot->retreating(), !k.presses);
    }
}

TEST(BotChoice, ClericHealsAHurtMemberItsStreamsReach) {
    BotRoom b({int(Kind::Cleric), int(Kind::Knight), int(Kind::Knight)}, {{0, 0, 0}, {2, 0, 0}, {40, 0, 0}}, {0, 0, 1});
    b.Bars(0, 1, 1);
    b.Bars(1, 0.9f, 0.5f);
    EXPECT_FALSE(b.Choose().skill) << "nobody needs it";
    b.Bars(1, 0.4f, 0.5f);
    EXPECT_TRUE(b.Choose().skill);
    b.Place(1, {8, 0, 0});
    EXPECT_FALSE(b.Choose().skill) << "too far for the streams";

    // Itself it heals late, the heal being to full: not yet at half health in a fight.
    BotRoom self({int(Kind::Cleric), int(Kind::Knight)}, {{0, 0, 0}, {3, 0, 0}}, {0, 1});
    self.Bars(0, 0.5f, 1);
    EXPECT_FALSE(self.Choose().skill);
    self.Bars(0, 0.38f, 1);
    EXPECT_TRUE(self.Choose().skill);
}

TEST(BotChoice, SpendsEachKindsSkillWhereItWorks) {
    struct Case {
        Kind kind;
        Vector3 opponent;
        bool skill;
    } cases[] = {
        {Kind::Poet, {4, 0, 0}, false},     {Kind::Poet, {2, 0.5f, 0}, true},  // the ring of notes
        {Kind::Monk, {4, 0, 0}, false},     {Kind::Monk, {1.5f, 1, 0}, true},  // the aura's free blows
        {Kind::Knight, {4, 0.4f, 0}, true}, {Kind::Knight, {3, 3, 0}, false},  // the rush goes straight
        {Kind::Mage, {3, 2, 0}, true},                                         // meteors find their targets
        {Kind::BombMan, {2, 0, 0}, false},                                     // the fog does not fight
    };
    for (const Case& k : cases) {
        BotRoom b({int(k.kind), int(Kind::Knight)}, {{0, 0, 0}, k.opponent}, {0, 1});
        b.Bars(0, 1, 1);
        EXPECT_EQ(b.Choose().skill, k.skill)
            << int(k.kind) << " with the opponent at " << k.opponent.x << "," << k.opponent.y;
    }
}

TEST(BotChoice, BombManLinesUpItsThrowAlongAnAxis) {
    BotRoom b({int(Kind::BombMan), int(Kind::Knight)}, {{0, 0, 0}, {3, 0.4f, 0}}, {0, 1});
    BotController::Choice c = b.Choose();
    EXPECT_TRUE(c.attack);
    EXPECT_TRUE(Towards(c.move, {1, 0})) << "thrown sideways, it lands three units ahead";
    b.Place(1, {0.3f, 2, 0});
    c = b.Choose();
    EXPECT_TRUE(c.attack);
    EXPECT_TRUE(Towards(c.move, {0, 1}));
    b.Place(1, {2, 2, 0});
    c = b.Choose();
    EXPECT_FALSE(c.attack) << "off both axes a bomb misses";
    EXPECT_TRUE(Towards(c.move, {-1, 2})) << "to the spot three units beside it";
}

// Each opponent as its kind asks: a ranged kind keeps a melee one further off than a ranged one
// (each as far as its own kind asks), aims before it backs away, shoots back when caught up close,
// holds its fire while a shield is up, steps in to use a skill that strikes only near it; a melee
// kind comes at a BombMan off the axes its bombs fly along.
TEST(BotChoice, FightsEachOpponentAsItsKindAsks) {
    struct Spacing {
        Kind opponent;
        bool backs;
    } spacing[] = {{Kind::Knight, true}, {Kind::Berserker, true}, {Kind::Archer, false}, {Kind::Weather, false}};
    for (const Spacing& k : spacing) {
        BotRoom b({int(Kind::Mage), int(k.opponent)}, {{0, 0, 0}, {3, 0, 0}}, {0, 1});
        b.Bars(0, 1, 0.2f);  // too little for a shot: only the footwork shows
        EXPECT_EQ(b.Choose().move.x < -0.5f, k.backs) << "opponent kind " << int(k.opponent);
    }

    // Against a melee kind: the Weather stands (its gust pulls the opponent in under its thunder)
    // and the Poet already backs away where the Mage still holds its ground.
    struct Keeps {
        Kind me;
        float apart;
        bool backs;
    } keeps[] = {{Kind::Weather, 3, false}, {Kind::Poet, 4, true}, {Kind::Mage, 4, false}};
    for (const Keeps& k : keeps) {
        BotRoom b({int(k.me), int(Kind::Knight)}, {{0, 0, 0}, {k.apart, 0, 0}}, {0, 1});
        b.Bars(0, 1, 0.2f);
        EXPECT_EQ(b.Choose().move.x < -0.5f, k.backs) << "kind " << int(k.me);
    }

    // Outnumbered in view, the Weather backs off from melee opponents as the others do.
    BotRoom two({int(Kind::Weather), int(Kind::Knight), int(Kind::Knight)}, {{0, 0, 0}, {3, 0, 0}, {5, 1, 0}},
                {0, 1, 1});
    two.Bars(0, 1, 0.2f);
    EXPECT_LT(two.Choose().move.x, -0.5f);

    // A shot on its way leaves by the facing: backing off, the bot steps aside rather than turn
    // its back on the opponent until the shot is out.
    BotRoom aiming({int(Kind::Mage), int(Kind::Knight)}, {{0, 0, 0}, {3, 0, 0}}, {0, 1});
    aiming.Bars(0, 1, 0.2f);
    aiming.me()->attacking = true;
    const Vector2 aside = aiming.Choose().move;
    EXPECT_GE(aside.x, 0.0f);
    EXPECT_GT(std::abs(aside.y), 0.7f);

    // The Summoner teleports away from a Monk whose aura ring shows, and fights it once it is gone.
    BotRoom aura({int(Kind::Summoner), int(Kind::Monk)}, {{0, 0, 0}, {2.5f, 0, 0}}, {0, 1});
    aura.Bars(0, 1, 0.5f);
    GameObject& ring = aura.seen(1)->transform().Find("NoDeal")->gameObject();
    aura.r.On(0, [&] { ring.SetActive(true); });
    const BotController::Choice away = aura.Choose();
    EXPECT_TRUE(away.dash);
    EXPECT_LT(away.move.x, -0.5f);
    aura.r.On(0, [&] { ring.SetActive(false); });
    EXPECT_GT(aura.Choose().move.x, 0.3f);

    BotRoom shield({int(Kind::Mage), int(Kind::Cleric)}, {{0, 0, 0}, {3, 0, 0}}, {0, 1});
    shield.seen(1)->shield = true;
    EXPECT_FALSE(shield.Choose().attack) << "a shot into the shield is lost";
    shield.seen(1)->shield = false;
    EXPECT_TRUE(shield.Choose().attack);

    // The Poet shoots from afar, and once it saves a full bar it walks in for the ring of notes.
    BotRoom poet({int(Kind::Poet), int(Kind::Knight)}, {{0, 0, 0}, {4, 0, 0}}, {0, 1});
    bool closes = false;
    for (int i = 0; i < 8 && !closes; ++i) {
        poet.Bars(0, 1, 1);
        const BotController::Choice c = poet.Choose();
        closes = !c.attack && !c.skill && c.move.x > 0.5f;
    }
    EXPECT_TRUE(closes);

    for (Kind opponent : {Kind::BombMan, Kind::Knight}) {
        BotRoom b({int(Kind::Knight), int(opponent)}, {{0, 0, 0}, {3.5f, 0.2f, 0}}, {0, 1});
        b.Bars(0, 1, 0.2f);
        const Vector2 move = b.Choose().move;
        EXPECT_GT(move.x, 0.3f) << "it still closes in";
        EXPECT_EQ(std::abs(move.y) > 0.4f, opponent == Kind::BombMan) << "opponent kind " << int(opponent);
    }

    // Caught up close by a melee kind, an aimed kind shoots back at point blank; a ranged
    // opponent that near it backs away from before it shoots.
    for (Kind opponent : {Kind::Knight, Kind::Archer}) {
        BotRoom b({int(Kind::Archer), int(opponent)}, {{0, 0, 0}, {1.2f, 0, 0}}, {0, 1});
        b.Bars(0, 1, 0.5f);
        EXPECT_EQ(b.Choose().attack, opponent == Kind::Knight) << "opponent kind " << int(opponent);
    }
}

// Network objects made by client `owner`, as client 0 sees them.
GameObject* Make(BotRoom& b, int owner, const char* templateName, Vector3 at) {
    uint32_t view = 0;
    b.r.On(owner, [&] { view = b.r.c.cluster.net(owner).Instantiate(templateName, at, {})->GetComponent<NetworkIdentity>()->viewId(); });
    GameObject* seen = nullptr;
    EXPECT_TRUE(b.r.c.cluster.StepUntil([&] { return (seen = b.r.c.cluster.net(0).FindByViewId(view)) != nullptr; }));
    return seen;
}

// The Cleric's blow lands a step ahead of it: against a kind that fights up close it steps in to
// where the blow reaches before it swings, while a ranged kind is struck from anywhere in reach.
TEST(BotChoice, ClericSwingsOnlyWhereItsBlowLands) {
    struct Case {
        Kind opponent;
        Vector3 at;
        bool strikes;
    } cases[] = {
        {Kind::Knight, {1.9f, 0, 0}, false},
        {Kind::Knight, {0.8f, 0.1f, 0}, true},
        {Kind::Knight, {1.2f, 1.2f, 0}, false},
        {Kind::Mage, {1.9f, 0, 0}, true},
    };
    for (const Case& k : cases) {
        BotRoom b({int(Kind::Cleric), int(k.opponent)}, {{0, 0, 0}, k.at}, {0, 1});
        const BotController::Choice c = b.Choose();
        EXPECT_EQ(c.attack, k.strikes) << "opponent kind " << int(k.opponent) << " at " << k.at.x << "," << k.at.y;
        if (!k.strikes) {
            EXPECT_GT(c.move.x, 0.3f) << "it steps in";
        }
    }
}

// What an opponent drops from above lands where it was aimed: a ranged kind standing to shoot
// steps out of it (a melee kind keeps on at its target), and a shield up in front of it sends a
// ranged kind to the free tiles near it rather than wait.
TEST(BotChoice, RangedKindsStepAsideFromStrikesAndClaimWhileAShieldIsUp) {
    struct Case {
        Kind me;
        int maker;  // the client that made the marker: 1 the opponent's, 0 its own
        bool steps;
    } cases[] = {{Kind::Mage, 1, true}, {Kind::Mage, 0, false}, {Kind::Knight, 1, false}};
    for (const Case& k : cases) {
        BotRoom b({int(k.me), int(Kind::Archer)}, {{0, 0, 0}, {4, 0, 0}}, {0, 1});
        b.Bars(0, 1, 0.2f);  // too little for a shot: only the footwork shows
        for (int i = 0; i < 2; ++i)
            b.r.engine(i).templates().Add("MeteoTarget", {{"name", "MeteoTarget"}, {"components", {{{"type", "Meteo"}}}}});
        Make(b, k.maker, "MeteoTarget", {0.6f, 0.3f, 0});
        const Vector2 move = b.Choose().move;
        EXPECT_EQ(move.x < -0.5f, k.steps) << "kind " << int(k.me) << ", marker of client " << k.maker;
    }

    // The arrow rain falls along the character's column: it steps sideways out of it.
    BotRoom rain({int(Kind::Poet), int(Kind::Archer)}, {{0, 0, 0}, {4, 2, 0}}, {0, 1});
    rain.Bars(0, 1, 0.2f);
    for (int i = 0; i < 2; ++i)
        rain.r.engine(i).templates().Add("SkillArrow", {{"name", "SkillArrow"},
                                                         {"tag", "Attack"},
                                                         {"components", {{{"type", "Attack"}, {"power", 5}}}}});
    Make(rain, 1, "SkillArrow", {0.4f, 8, 0});
    const Vector2 aside = rain.Choose().move;
    EXPECT_LT(aside.x, -0.9f);
    EXPECT_LT(std::abs(aside.y), 0.1f);

    // A shield up: the Mage takes the free tile beside it instead of waiting at range (the
    // Cleric this near: farther off, the Mage claims first anyway).
    BotRoom shield({int(Kind::Mage), int(Kind::Cleric)}, {{0, 0, 0}, {2.4f, 0, 0}}, {0, 1});
    shield.Bars(0, 1, 0.5f);
    GameObject* tile = shield.Put("Ground", {0, -1.5f, 0});
    shield.r.On(0, [&] { tile->AddComponent<Ground>()->team = Ground::kBlueTeam; });
    const BotController::Choice open = shield.Choose();
    EXPECT_TRUE(open.attack);
    shield.seen(1)->shield = true;
    const BotController::Choice shut = shield.Choose();
    EXPECT_FALSE(shut.attack);
    EXPECT_TRUE(Towards(shut.move, {0, -1})) << "to the free tile";
}

// A matchup changes the play only against its kind: the Mage claims the free tile first while a
// Cleric is still off (a Knight there it fights), the Knight breaks off sooner against a Cleric,
// the BombMan runs and throws by turns against a Mage, and it steps out of a Weather's thunder
// marker where a Mage stands to shoot.
TEST(BotChoice, PlaysEachMatchupItKnows) {
    for (Kind opponent : {Kind::Cleric, Kind::Knight}) {
        BotRoom b({int(Kind::Mage), int(opponent)}, {{0, 0, 0}, {4, 0, 0}}, {0, 1});
        b.Bars(0, 1, 0.5f);
        GameObject* tile = b.Put("Ground", {0, -1.5f, 0});
        b.r.On(0, [&] { tile->AddComponent<Ground>()->team = Ground::kBlueTeam; });
        const BotController::Choice c = b.Choose();
        EXPECT_EQ(Towards(c.move, {0, -1}), opponent == Kind::Cleric) << "opponent kind " << int(opponent);
        EXPECT_EQ(c.attack, opponent == Kind::Knight) << "opponent kind " << int(opponent);
    }

    for (Kind opponent : {Kind::Cleric, Kind::Mage}) {
        BotRoom b({int(Kind::Knight), int(opponent)}, {{0, 0, 0}, {3, 0, 0}}, {0, 1});
        b.Bars(0, 0.85f, 0.2f);
        b.Bars(1, 0.85f, 0.2f);
        b.Choose();
        EXPECT_EQ(b.bot->retreating(), opponent == Kind::Cleric) << "opponent kind " << int(opponent);
    }

    // Coming back below where it breaks off, the BombMan steps back every other decision against
    // a Mage and fights in between; against a Knight it breaks off until it has recovered.
    for (Kind opponent : {Kind::Mage, Kind::Knight}) {
        BotRoom b({int(Kind::BombMan), int(opponent)}, {{0, 0, 0}, {4, 0, 0}}, {0, 1});
        b.Bars(0, 0.5f, 0.2f);
        std::vector<bool> retreats;
        for (int i = 0; i < 4; ++i) {
            b.Choose();
            retreats.push_back(b.bot->retreating());
        }
        const std::vector<bool> expected = opponent == Kind::Mage ? std::vector<bool>{true, false, true, false}
                                                                  : std::vector<bool>{true, true, true, true};
        EXPECT_EQ(retreats, expected) << "opponent kind " << int(opponent);
    }

    for (Kind me : {Kind::BombMan, Kind::Mage}) {
        BotRoom b({int(me), int(Kind::Weather)}, {{0, 0, 0}, {4, 0, 0}}, {0, 1});
        b.Bars(0, 1, 0.2f);  // too little for a throw or a shot: only the footwork shows
        for (int i = 0; i < 2; ++i)
            b.r.engine(i).templates().Add("ThunderTarget", {{"name", "ThunderTarget"}, {"components", {{{"type", "Thunder"}}}}});
        Make(b, 1, "ThunderTarget", {0.6f, 0.3f, 0});
        EXPECT_EQ(b.Choose().move.x < -0.5f, me == Kind::BombMan) << "kind " << int(me);
    }

    // A trap shows only as it is laid: the Knight walks around one it saw, and on over one that had
    // faded from sight before it came into view.
    for (const float alpha : {1.0f, 0.0f}) {
        BotRoom b({int(Kind::Knight), int(Kind::BombMan)}, {{0, 0, 0}, {4, 0, 0}}, {0, 1});
        b.Bars(0, 1, 0.2f);  // too little for a blow or a hop
        const Vector2 chase = b.Choose().move;
        ASSERT_GT(chase.x, 0.5f);
        for (int i = 0; i < 2; ++i)
            b.r.engine(i).templates().Add(
                "Trap", {{"name", "Trap"},
                         {"components", {{{"type", "Trap"}, {"timer", 10.0}},
                                         {{"type", "SpriteRenderer"}, {"color", {1.0, 1.0, 1.0, alpha}}}}}});
        const Vector2 ahead = chase * 2.5f;  // on its way, a little beyond the distance it keeps
        Make(b, 1, "Trap", {ahead.x, ahead.y, 0});
        const Vector2 move = b.Choose().move;
        EXPECT_EQ(std::abs(move.x * chase.x + move.y * chase.y) < 0.3f, alpha > 0) << "alpha " << alpha;
    }
}

}  // namespace
}  // namespace kelvane::testing
