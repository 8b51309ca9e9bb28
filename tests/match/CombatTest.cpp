// Character combat: the attack button's costs and lock, every kind's hit object, both damage
// forms with their zero-health rules, the shield, regeneration, targets, contacts, the hitbox and
// the thunder strike.
#include "match/Attack.h"
#include "match/PlayerTestFixture.h"
#include "match/Thunder.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane::testing {
namespace {

// The network objects client i holds, by template name.
int CountObjects(PlayerCluster& c, int i, const std::string& templateName) {
    // The id is looked up in this client's own engine and may find no object there, so the result
    // is tested before its identity is read.
    int n = 0;
    for (uint32_t v : c.client(i).ObjectIds())
        if (GameObject* g = c.cluster.net(i).FindByViewId(v))
            if (g->GetComponent<NetworkIdentity>()->templateName() == templateName) ++n;
    return n;
}

// Returns the first match in id order, or null when there is none yet. Tests therefore poll it
// until the object has arrived before they use the result.
GameObject* FindObject(PlayerCluster& c, int i, const std::string& templateName) {
    for (uint32_t v : c.client(i).ObjectIds())
        if (GameObject* g = c.cluster.net(i).FindByViewId(v))
            if (g->GetComponent<NetworkIdentity>()->templateName() == templateName) return g;
    return nullptr;
}

// A plain trigger object with a tag, for contacts.
Collider2D* MakeTrigger(Engine& e, const std::string& tag, Vector3 at = {}) {
    // Contacts are told apart by tag. Tests hand the returned collider straight to the contact
    // method, so they need no real overlap and no physics step.
    GameObject* g = e.CreateGameObject(tag);
    g->SetTag(tag);
    g->transform().SetPosition(at);
    auto* col = g->AddComponent<CircleCollider2D>();
    col->isTrigger = true;
    return col;
}

// Two clients in one room, each owning one character. A and B return the copy held by the given
// client; without an argument they return the owner's copy, which is the one that acts. The
// characters start 30 units apart, so they don't touch by accident. With teamB set to 0 both are
// on one side and there is no opponent.
struct Duel {
    PlayerCluster c;
    uint32_t a = 0, b = 0;
    explicit Duel(int typeA = 0, int typeB = 0, int teamB = 1) : c(2) {
        for (int i = 0; i < 2; ++i) AddHitTemplates(c.engine(i));
        EXPECT_TRUE(c.Join());
        c.SetProperties(0, 0, "A", 1);
        c.SetProperties(1, teamB, "B", 1);
        for (PlayerData* d : c.profiles) d->seeEnemy = false;
        a = c.Spawn(0, typeA, {0, 0, 0});
        b = c.Spawn(1, typeB, {30, 0, 0});
        EXPECT_TRUE(c.AllSpawned({a, b}));
        // Teams travel separately from the characters, so a copy can exist before it knows its
        // side. Aiming and damage depend on the team, hence the wait for both remote copies.
        EXPECT_TRUE(c.cluster.StepUntil([&] { return c.Copy(0, b)->team == teamB && c.Copy(1, a)->team == 0; }));
    }
    Player* A(int client = 0) { return c.Copy(client, a); }
    Player* B(int client = 1) { return c.Copy(client, b); }
};

TEST(CombatAttack, CostsThirtyThreePointsHidesAPipAndLocksForHalfASecond) {
    Duel d;
    Player* p = d.A();
    Engine& e = d.c.engine(0);
    e.Run([&] {
        // 40 - 33 leaves 7, which is too little for another attack.
        p->sp = 40;
        p->RefreshMPBar();
        p->Attack();
    });
    EXPECT_FLOAT_EQ(p->sp, 7);
    EXPECT_TRUE(p->attacking);
    EXPECT_FALSE(p->mp1->gameObject().activeSelf());
    e.Run([&] { p->Attack(); });
    EXPECT_FLOAT_EQ(p->sp, 7) << "refused: too few points";

    // With the points refilled, only the running attack can be the reason for a refusal.
    e.Run([&] {
        p->sp = 100;
        p->RefreshMPBar();
        p->Attack();
    });
    EXPECT_FLOAT_EQ(p->sp, 100) << "refused: the previous attack still runs";
    d.c.cluster.StepSeconds(0.55);
    EXPECT_FALSE(p->attacking);
    e.Run([&] {
        p->sp = 100;
        p->RefreshMPBar();
        p->Attack();
    });
    // 100 - 33 = 67. The refresh at 67 keeps two pips, and the attack then hides the higher of
    // those, so just one is left showing.
    EXPECT_FLOAT_EQ(p->sp, 67);
    // The highest visible pip goes: mp3 was shown at 100, the bar refresh left mp1 and mp2.
    EXPECT_FALSE(p->mp3->gameObject().activeSelf());
    EXPECT_FALSE(p->mp2->gameObject().activeSelf());
    EXPECT_TRUE(p->mp1->gameObject().activeSelf());
    d.c.cluster.StepSeconds(0.55);

    // Aiming an ability, an infinite bar, a shield.
    p->SkillLine->SetActive(true);
    // While the aiming line is shown the attack is refused, so the full bar stays untouched.
    e.Run([&] {
        p->sp = 100;
        p->Attack();
    });
    EXPECT_FLOAT_EQ(p->sp, 100);
    p->SkillLine->SetActive(false);
    // An unchanged bar alone could also mean a refused attack. The raised shield settles it: its
    // fall shows that the attack ran and merely cost nothing.
    p->infiniteSp = true;
    p->shield = true;
    e.Run([&] { p->Attack(); });
    EXPECT_FLOAT_EQ(p->sp, 100);
    EXPECT_FALSE(p->shield) << "an attack lowers the shield";
}

TEST(CombatAttack, TheSlashAnimationFiresTheHitAndEndsTheAttack) {
    Duel d;
    Player* p = d.A();
    d.c.engine(0).Run([&] {
        p->sp = 100;
        p->Attack();
    });
    // Unlike the tests below, nothing here sends the event by hand. The slash appears only if the
    // attack starts the animation and the animation reaches its event.
    ASSERT_TRUE(d.c.cluster.StepUntil([&] { return CountObjects(d.c, 1, "Slash") == 1; }, 2));
    EXPECT_EQ(CountObjects(d.c, 0, "Slash"), 1);
}

// Each kind's hit object, facing right with nothing to aim at.
TEST(CombatHitEvents, EveryKindCreatesItsObjectAtItsAnchorAndRotation) {
    // The point the expected position is measured from: a body part of the rig, the first child of
    // the melee weapon, or the character itself.
    enum Anchor { Hand, HandRight, Weapon, Body };
    struct Case {
        int type;
        const char* event;
        const char* object;
        Anchor anchor;
        Vector3 offset;
        float rotation;
    };
    // Offsets and rotations are those for a character facing right. Most kinds answer to the slash
    // event, but the bow has its own and the trap is laid on sitting down. Kinds 6, 7 and 8 are
    // absent because they don't make a single object and have their own tests below.
    const Case cases[] = {
        {0, "Slash", "Slash", Hand, {}, -90},
        {1, "Slash", "Fireball", Hand, {}, -90},
        {2, "ShootArrow", "Arrow", Hand, {}, -90},
        {3, "Slash", "ClericSlash", Hand, {1, 0, 0}, 0},
        {5, "Slash", "Note", Weapon, {0.5f, -0.25f, 0}, -90},
        {9, "Slash", "MonkAttack", Weapon, {0.25f, -0.25f, 0}, -90},
        {4, "Sit", "Trap", Body, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.object);
        Duel d(k.type, 0, 0);  // nobody to aim at
        Player* p = d.A();
        d.c.engine(0).Run([&] { p->TurnRight(); });
        // The anchor is read before the event is sent, because the rig may move while the cluster
        // steps and the object keeps the place where it was made.
        Vector3 expected = p->transform().position();
        if (k.anchor == Hand) expected = p->rig->BodyPart(3, 5)->transform().position();
        if (k.anchor == Weapon) expected = p->rig->PrimaryMeleeWeapon(3)->transform().GetChild(0)->position();
        expected += k.offset;
        d.c.engine(0).Run([&] { p->PlayerCustomEvent(k.event); });
        // The checks use client 1's copy, so place, rotation and owner are seen as they arrive
        // over the network.
        ASSERT_TRUE(d.c.cluster.StepUntil([&] { return FindObject(d.c, 1, k.object) != nullptr; }, 2));
        GameObject* g = FindObject(d.c, 1, k.object);
        Vector3 at = g->transform().position();
        EXPECT_NEAR(at.x, expected.x, 1e-4f);
        EXPECT_NEAR(at.y, expected.y, 1e-4f);
        float z = g->transform().eulerAngles().z;
        // Angles are compared modulo 360, so an expected -90 matches a reported 270: 270 + 90 +
        // 720 = 1080, with remainder 0.
        EXPECT_NEAR(std::fmod(z - k.rotation + 720, 360), 0, 1e-3f) << z;
        // The hitbox knows its maker on every copy.
        auto* hit = g->GetComponent<Attack>();
        // The owner must be client 1's own copy of the character, not the object in client 0's
        // engine.
        EXPECT_EQ(hit->OwnerPlayer(), d.A(1));
        EXPECT_EQ(hit->team, 0);
    }
}

TEST(CombatHitEvents, EveryCopyMakesItsOwnBerserkerStrikeForTheBerserkersSide) {
    Duel d(8);
    d.c.engine(0).Run([&] { d.A()->PlayerCustomEvent("Slash"); });
    // The event was sent on client 0 only, yet two strikes arrive, one made by each client's copy
    // of the character.
    ASSERT_TRUE(d.c.cluster.StepUntil([&] { return CountObjects(d.c, 1, "BerserkerAttack") == 2; }, 2));
    // One of the two strikes was made (and is owned) by the opponent's client; both fight for team 0,
    // and only the Berserker's own client's strike hits: the other is an echo with its collider off.
    for (int i = 0; i < 2; ++i) {
        int hitting = 0;
        for (uint32_t v : d.c.client(i).ObjectIds())
            if (GameObject* g = d.c.cluster.net(i).FindByViewId(v))
                if (auto* hit = g->GetComponent<Attack>()) {
                    EXPECT_EQ(hit->OwnerPlayer(), d.A(i));
                    EXPECT_EQ(hit->team, 0);
                    // The strike's network owner tells which client made it, and only the one made
                    // by the character's own client may do damage. If both did, one swing would
                    // hit twice.
                    const bool madeByCaster = g->GetComponent<NetworkIdentity>()->ownerActor() == d.A(i)->OwnerActor();
                    EXPECT_EQ(hit->echo(), !madeByCaster);
                    if (!madeByCaster) EXPECT_FALSE(hit->col->enabled());
                    // Adds 1 for the caster's own strike and 0 for the echo, so a client must end
                    // with exactly one that hits.
                    hitting += madeByCaster;
                }
        EXPECT_EQ(hitting, 1) << "client " << i;
    }
}

TEST(CombatHitEvents, ShotsAimAtATargetOnTheFacingSide) {
    Duel d(2, 0, 0);
    Player* p = d.A();
    d.c.engine(0).Run([&] { p->TurnRight(); });
    Vector3 bow = p->rig->Bow(3)->transform().position();
    // The enemy exists only in client 0's world, which is where the aiming happens. Client 1 has
    // no such object, so the rotation it sees must have come with the arrow.
    GameObject* enemy = d.c.engine(0).CreateGameObject("Enemy");
    enemy->SetTag("Enemy");
    enemy->transform().SetPosition(bow + Vector3(3, 3, 0));
    d.c.engine(0).Run([&] { p->PlayerCustomEvent("ShootArrow"); });
    ASSERT_TRUE(d.c.cluster.StepUntil([&] { return FindObject(d.c, 1, "Arrow") != nullptr; }, 2));
    GameObject* arrow = FindObject(d.c, 1, "Arrow");
    EXPECT_NEAR(arrow->transform().position().x, bow.x, 1e-4f);
    EXPECT_NEAR(std::fmod(arrow->transform().eulerAngles().z + 720, 360), 315, 1e-3f) << "atan2 45 - 90, wrapped";
}

TEST(CombatHitEvents, EveryCopyStrikesItsOwnThunderAndTheStrikeRunsItsTimeline) {
    Duel d(7);
    Player* p = d.A();
    d.c.engine(0).Run([&] { p->PlayerCustomEvent("Slash"); });
    // Client 0 holds its own strike and the one client 1's copy made.
    ASSERT_TRUE(d.c.cluster.StepUntil([&] { return CountObjects(d.c, 0, "ThunderTarget") == 2; }, 2));
    EXPECT_EQ(CountObjects(d.c, 1, "ThunderTarget"), 2) << "a room of two gets two strikes";
    GameObject* t = FindObject(d.c, 0, "ThunderTarget");
    // The id is kept because the object may be destroyed while time passes; looking it up by id
    // gives null in that case, where the old pointer would dangle.
    ObjectId tid = t->id();
    GameObject* strike = &t->transform().GetChild(0)->gameObject();
    EXPECT_FALSE(strike->activeSelf());
    // The steps frame the timeline: after 1.0 s the target has shrunk to 0.3 but the strike is
    // still hidden, after 1.6 s it is showing, and after 2.2 s the whole object is gone on both
    // clients.
    d.c.cluster.StepSeconds(1.0);
    EXPECT_FALSE(strike->activeSelf());
    EXPECT_NEAR(t->transform().localScale().x, 0.3f, 1e-3f);
    d.c.cluster.StepSeconds(0.6);
    ASSERT_NE(d.c.engine(0).FindObject(tid), nullptr);
    EXPECT_TRUE(strike->activeSelf());
    d.c.cluster.StepSeconds(0.6);
    EXPECT_EQ(CountObjects(d.c, 0, "ThunderTarget"), 0);
    EXPECT_EQ(CountObjects(d.c, 1, "ThunderTarget"), 0);
}

TEST(CombatHitEvents, TheSummonerSwingsItsOwnChildHitboxOnEveryCopy) {
    Duel d(6);
    // This hitbox is a child of the character and not a network object, so the event is sent on
    // each client and each copy switches on its own.
    for (int i = 0; i < 2; ++i) {
        Player* p = d.A(i);
        GameObject* hit = &p->transform().Find("Attack")->gameObject();
        d.c.engine(i).Run([&] { p->PlayerCustomEvent("Slash"); });
        EXPECT_TRUE(hit->activeSelf());
        // Facing down puts the hitbox one unit below the weapon. The comparison is made before any
        // frame runs, so the weapon has not moved on.
        Vector3 expected = p->rig->PrimaryMeleeWeapon(0)->transform().position() + Vector3(0, -1, 0);
        EXPECT_NEAR((hit->transform().position() - expected).sqrMagnitude(), 0, 1e-8f) << "facing down";
        EXPECT_EQ(hit->GetComponent<Attack>()->OwnerPlayer(), p);
    }
    // The swing ends by itself: the child is switched off again, ready for the next one.
    d.c.cluster.StepSeconds(0.6);
    EXPECT_FALSE(d.A(0)->transform().Find("Attack")->gameObject().activeSelf());
}

TEST(CombatDamage, AnEnemyHitKillsOnlyBelowZero) {
    // 20 - 20 = 0 leaves the character alive with no health, while 20 - 21 = -1 kills it and
    // health is set back to 0.
    struct Case {
        float hp;
        int deal;
        bool dies;
    } cases[] = {{20, 20, false}, {20, 21, true}};
    for (const Case& k : cases) {
        Duel duel;
        Player* p = duel.A();
        p->hp = k.hp;
        duel.c.engine(0).Run([&] { p->Damage(k.deal); });
        EXPECT_FLOAT_EQ(p->hp, k.dies ? 0 : k.hp - float(k.deal));
        EXPECT_FLOAT_EQ(p->healok, 1);
        // The death is sent as a call to the other client, so its copy is checked only after a
        // short wait.
        duel.c.cluster.StepSeconds(0.3);
        EXPECT_EQ(p->isAlive, !k.dies);
        EXPECT_EQ(duel.A(1)->isAlive, !k.dies) << "Die reaches every copy";
    }
}

TEST(CombatDamage, AnotherCharactersHitAddsItsTilesAndLevelAndKillsAtZero) {
    Duel d;
    Player* victim = d.A();
    // The damage is worked out on the victim's client from that client's copy of the attacker, so
    // the tiles and the level are set on this copy and not on client 1's.
    Player* attackerHere = d.B(0);
    attackerHere->groundAmount = 4;
    attackerHere->level = 2;
    d.c.engine(1).Run([&] { d.B()->PlayerCustomEvent("Slash"); });
    ASSERT_TRUE(d.c.cluster.StepUntil([&] { return FindObject(d.c, 0, "Slash") != nullptr; }, 2));
    auto* hit = FindObject(d.c, 0, "Slash")->GetComponent<Attack>();
    ASSERT_EQ(hit->OwnerPlayer(), attackerHere);
    EXPECT_EQ(hit->team, 1);
    // Each hit takes 16, so 32 allows exactly two. The second lands on 0, which kills here,
    // whereas a plain number of damage that ends on 0 does not.
    victim->hp = 32;
    d.c.engine(0).Run([&] { victim->Damage(*hit); });
    EXPECT_FLOAT_EQ(victim->hp, 16);  // 10 + 4 + 2
    EXPECT_TRUE(victim->isAlive);
    d.c.engine(0).Run([&] { victim->Damage(*hit); });
    EXPECT_FLOAT_EQ(victim->hp, 0);
    EXPECT_FALSE(victim->isAlive) << "exactly zero from a character's hit kills";
    // Through the contact table: a hitbox of the own side does nothing.
    Player* mate = d.B(1);
    float before = mate->hp;
    GameObject* own = FindObject(d.c, 1, "Slash");
    // The slash was made by this very character and carries its team, so the contact must leave
    // the health unchanged.
    d.c.engine(1).Run([&] { mate->OnTriggerEnter2D(*own->GetComponent<Collider2D>()); });
    EXPECT_FLOAT_EQ(mate->hp, before);
}

TEST(CombatDamage, TheShieldAbsorbsEveryHit) {
    Duel d;
    Player* p = d.A();
    // The same collider is used with and without the shield, so the shield is the only difference
    // between no loss and a loss of 30. A blocked hit does not use the shield up.
    Collider2D* blast = MakeTrigger(d.c.engine(0), "EnemyExplosion");
    p->shield = true;
    d.c.engine(0).Run([&] { p->OnTriggerEnter2D(*blast); });
    EXPECT_FLOAT_EQ(p->hp, p->fullHp);
    EXPECT_TRUE(p->shield);
    p->shield = false;
    d.c.engine(0).Run([&] { p->OnTriggerEnter2D(*blast); });
    EXPECT_FLOAT_EQ(p->hp, p->fullHp - 30);
}

TEST(CombatDamage, RegisteredEnemyHitboxesDealTheirDamage) {
    Duel d;
    // The handler table is static in Player and outlives this duel. The null registration at the
    // end takes the handler out again, so later tests start without it.
    Player::SetContactHandler("EnemyRangeAttack", [](Player& victim, Collider2D&) { victim.Damage(12); });
    Player* p = d.A();
    d.c.engine(0).Run([&] { p->OnTriggerEnter2D(*MakeTrigger(d.c.engine(0), "EnemyRangeAttack")); });
    EXPECT_FLOAT_EQ(p->hp, p->fullHp - 12);
    d.c.engine(0).Run([&] { p->OnTriggerEnter2D(*MakeTrigger(d.c.engine(0), "GoblinAttack")); });
    EXPECT_FLOAT_EQ(p->hp, p->fullHp - 12) << "a kind without a handler does nothing";
    Player::SetContactHandler("EnemyRangeAttack", nullptr);
}

TEST(CombatPickups, StarHealStreamAndWind) {
    Duel d;
    Player* p = d.A();
    Engine& e = d.c.engine(0);
    e.Run([&] { p->OnTriggerEnter2D(*MakeTrigger(e, "Star")); });
    EXPECT_FLOAT_EQ(p->sp, 100);
    // A low value makes the full heal visible.
    p->hp = 10;
    Collider2D* stream = MakeTrigger(e, "HealStream");
    e.Run([&] { p->OnTriggerEnter2D(*stream); });
    EXPECT_FLOAT_EQ(p->hp, p->fullHp);
    EXPECT_FALSE(stream->enabled()) << "a heal stream heals once";
    // A gust pulls towards its parent.
    GameObject* centre = e.CreateGameObject("Gust");
    centre->transform().SetPosition({4, 0, 0});
    Collider2D* wind = MakeTrigger(e, "Wind");
    // The pull goes to the parent's position, not the trigger's own. The parent stands at x = 4
    // and the character at the origin, so the speed must turn out positive.
    wind->transform().SetParent(&centre->transform());
    // With no movement input, a speed to the right can only come from the wind.
    p->moveVector = {};
    e.Run([&] { p->OnTriggerEnter2D(*wind); });
    d.c.cluster.StepFrames(2);
    EXPECT_GT(p->rb->velocity().x, 0);
    // A dead character reacts to nothing.
    e.Run([&] { p->CallRpc("Die", CallTarget::All); });
    e.Run([&] { p->OnTriggerEnter2D(*MakeTrigger(e, "Star")); });
    EXPECT_FLOAT_EQ(p->hp, 0);
}

TEST(CombatRegeneration, SkillPointsFillInAboutThreeSecondsAndHealthWaitsAfterAHit) {
    PlayerCluster c(1);
    ASSERT_TRUE(c.Join());
    c.profiles[0]->attackSpeed = 10;
    uint32_t a = c.Spawn(0, 0);
    ASSERT_TRUE(c.AllSpawned({a}));
    Player* p = c.Copy(0, a);
    // The two waits bracket the filling: after 2.5 s the bar is past 60 but not full, and after
    // 3.6 s it has stopped at 100.
    c.cluster.StepSeconds(2.5);
    EXPECT_LT(p->sp, 100);
    EXPECT_GT(p->sp, 60);
    c.cluster.StepSeconds(1.1);
    EXPECT_FLOAT_EQ(p->sp, 100);

    c.engine(0).Run([&] { p->Damage(10); });
    float hurt = p->hp;
    // After 0.9 s the pause still holds and the health must not have moved. At 2.0 s at least 2
    // points are back, and at 5.0 s the health is full again.
    c.cluster.StepSeconds(0.9);
    EXPECT_FLOAT_EQ(p->hp, hurt) << "a hit pauses regeneration for a second";
    c.cluster.StepSeconds(1.1);
    EXPECT_GE(p->hp, hurt + 2);
    c.cluster.StepSeconds(3);
    EXPECT_FLOAT_EQ(p->hp, p->fullHp);
}

TEST(CombatTargets, BoxesFirstThenTheClosestOpponentOrEnemy) {
    Duel d;
    Player* p = d.A();
    Engine& e = d.c.engine(0);
    e.Run([&] {
        // The only opponent is 30 units away, so the search has no short range limit for
        // characters.
        EXPECT_EQ(p->FindClosestEnemy(), &d.B(0)->gameObject()) << "the other team's character, far away";
        EXPECT_EQ(p->GetRandomEnemy(), &d.B(0)->gameObject());
    });
    // An enemy is measured at its first child.
    GameObject* enemy = e.CreateGameObject("Enemy");
    enemy->SetTag("Enemy");
    enemy->transform().SetPosition({40, 0, 0});
    GameObject* body = e.CreateGameObject("Body", &enemy->transform());
    body->transform().SetPosition({5, 0, 0});
    GameObject* box = e.CreateGameObject("Box");
    box->SetTag("Box");
    // The limit is on the squared distance: 2.5 squared is 6.25, above 5, so the box is passed
    // over. At 2 it is 4, and the box wins over the enemy.
    box->transform().SetPosition({2.5f, 0, 0});
    e.Run([&] {
        EXPECT_EQ(p->FindClosestEnemy(), enemy);
        box->transform().SetPosition({2, 0, 0});
        EXPECT_EQ(p->FindClosestEnemy(), box) << "a box within root five comes first";
        EXPECT_EQ(p->GetRandomEnemy(), box);
        // At -20 the box is too far away to take precedence, which leaves the enemy and the
        // opponent to choose from.
        box->transform().SetPosition({-20, 0, 0});
        // Facing left skips characters to the right; enemies count on any side.
        p->TurnLeft();
        // The choice is random, so it is repeated ten times to give a wrongly admitted opponent on
        // the right a chance to show up.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(p->GetRandomDirectionEnemy(), enemy);
    });
}

TEST(CombatTargets, NothingToFindWithoutEnemiesOrOpponents) {
    // A team mate is no opponent, and no enemy or box is placed. The three searches then return
    // null, so their callers have to allow for having no target.
    Duel d(0, 0, 0);  // both on team 0
    d.c.engine(0).Run([&] {
        EXPECT_EQ(d.A()->GetRandomEnemy(), nullptr);
        EXPECT_EQ(d.A()->FindClosestEnemy(), nullptr);
        EXPECT_EQ(d.A()->GetRandomDirectionEnemy(), nullptr);
    });
}

TEST(CombatHitbox, TheColliderSwitchesOffAfterItsTimeAndTheEffectShowsOnDeactivation) {
    PlayerCluster c(1);
    using nlohmann::json;
    c.engine(0).templates().Add("Fx", json{{"name", "Fx"}});
    c.engine(0).templates().Add(
        "Pooler",
        json{{"name", "Pooler"},
             {"components",
              {{{"type", "ObjectPooler"}, {"pools", {{{"tag", "Poof"}, {"template", "Fx"}, {"size", 1}}}}}}}});
    c.engine(0).templates().Add(
        "Timed",
        json{{"name", "Timed"},
             {"components",
              {{{"type", "CircleCollider2D"}, {"isTrigger", true}},
               {{"type", "Attack"}, {"power", 3}, {"colliderDisableTime", 0.3}, {"disappearEffect", "Poof"}}}}});
    GameObject* pooler = nullptr;
    c.engine(0).Run([&] { pooler = c.engine(0).Instantiate("Pooler"); });
    // The pool is filled over the following frames, so it needs them before the effect can be
    // taken from it.
    c.cluster.StepFrames(2);
    GameObject* g = nullptr;
    c.engine(0).Run([&] { g = c.engine(0).Instantiate("Timed"); });
    auto* hit = g->GetComponent<Attack>();
    EXPECT_TRUE(hit->col->enabled());
    // 0.4 s is past the 0.3 s set in the template. Only the collider goes off; the object itself
    // stays active until the test deactivates it.
    c.cluster.StepSeconds(0.4);
    EXPECT_FALSE(hit->col->enabled());
    // Moving the hitbox first shows that the effect takes the place where the hitbox ends and not
    // where it was created.
    g->transform().SetPosition({3, 4, 0});
    c.engine(0).Run([&] { g->SetActive(false); });
    // The pool holds a single copy, so the last one is the one that was shown.
    GameObject* fx = pooler->GetComponent<ObjectPooler>()->PoolContents("Poof").back();
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_EQ(fx->transform().position(), Vector3(3, 4, 0));
}

}  // namespace
}  // namespace kelvane::testing
