// The binding of registered fields to the save store: order, round trip, unreadable entries kept
// aside with repairs held for a deliberate save, and a store that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/save/SaveStore.h"
#include "profile/ProfileStore.h"
#include "profile/TempSaveDir.h"

using namespace kelvane;

namespace {

// One field of each kind the tests save: int, bool, string, float and a list of strings. The
// registration order in Reflect matters, since the saved text and the list of bad fields are both
// expected to follow it.
struct Record : Behaviour {
    int count = 0;
    bool flag = false;
    std::string name;
    float speed = 0;
    std::vector<std::string> list;
    GameObject* window = nullptr;  // a reference: never saved
    static void Reflect(TypeBuilder<Record>& t) {
        t.Field("count", &Record::count)
            .Field("flag", &Record::flag)
            .Field("name", &Record::name)
            .Field("speed", &Record::speed)
            .Field("list", &Record::list)
            .Field("window", &Record::window);
    }
};

// Called from every test's setup, so the same type is registered repeatedly in one process under
// one name.
void RegisterRecord() { Register<Record>("ProfileStoreTestRecord"); }

struct ProfileStoreTest : ::testing::Test {
    TempSaveDir dir;
    EngineOptions Options() {
        EngineOptions o;
        o.saveDir = dir.path();
        return o;
    }
    // Must stay declared after dir: Options() reads dir.path() while this member is being
    // initialized, and members are destroyed in reverse, so the engine is gone before its folder
    // is removed.
    Engine engine{Options()};
    Record* a = nullptr;
    Record* b = nullptr;
    void SetUp() override {
        RegisterRecord();
        a = engine.CreateGameObject("a")->AddComponent<Record>();
        b = engine.CreateGameObject("b")->AddComponent<Record>();
    }
    // Goes past ProfileStore to the text underneath, so a test can plant an entry of its own or
    // compare what was written character by character.
    save::SaveStore& raw() { return engine.Get<SaveStoreModule>().store(); }
};

TEST_F(ProfileStoreTest, SavesFieldsInDeclarationOrderAndLoadsThemBack) {
    a->count = -7;
    a->flag = true;
    a->name = "공격 x";
    a->speed = 2.5f;
    a->list = {"Knight", "Mage"};
    ProfileStore store(engine);
    ASSERT_TRUE(store.Save("rec", *a, SaveKind::Automatic).ok());
    EXPECT_TRUE(store.HasKey("rec"));
    EXPECT_FALSE(store.HasKey("other"));

    std::string text = raw().LoadText("rec").value();
    // The comparison is exact, so it also proves that the registered window reference leaves no
    // member behind.
    EXPECT_EQ(text, R"({"count":-7,"flag":true,"name":"공격 x","speed":2.5,"list":["Knight","Mage"]})");

    // A second engine on the same folder reads what the first wrote.
    Engine other(Options());
    // A new record starts from its defaults (0, false, empty), so each value checked below can
    // only have come from the file.
    Record* c = other.CreateGameObject("c")->AddComponent<Record>();
    ProfileLoadResult r = ProfileStore(other).Load("rec", *c);
    EXPECT_EQ(r.status, ProfileLoadResult::Status::Ok);
    EXPECT_EQ(c->count, -7);
    EXPECT_TRUE(c->flag);
    EXPECT_EQ(c->name, "공격 x");
    EXPECT_FLOAT_EQ(c->speed, 2.5f);
    EXPECT_EQ(c->list, (std::vector<std::string>{"Knight", "Mage"}));
}

// Loading writes over just the members the entry holds. With {"count": 3} the count becomes 3,
// while the name and speed set beforehand stay, which is how an older, shorter entry keeps
// configured values.
TEST_F(ProfileStoreTest, LoadKeepsFieldsTheEntryDoesNotHaveAndMissingKeyChangesNothing) {
    ASSERT_TRUE(raw().SaveText("rec", R"({"count": 3})"));
    b->name = "configured";
    b->speed = 9;
    ProfileStore store(engine);
    EXPECT_EQ(store.Load("rec", *b).status, ProfileLoadResult::Status::Ok);
    EXPECT_EQ(b->count, 3);
    EXPECT_EQ(b->name, "configured");
    EXPECT_FLOAT_EQ(b->speed, 9);

    // A key that does not exist gives Missing, which is neither an error nor a repair, and the
    // count loaded before is still 3.
    EXPECT_EQ(store.Load("absent", *b).status, ProfileLoadResult::Status::Missing);
    EXPECT_EQ(b->count, 3);
}

TEST_F(ProfileStoreTest, EntryThatIsNotJsonIsKeptAsideAndHeldUntilADeliberateSave) {
    // The closing brace is missing, so the text as a whole does not parse even though its members
    // look complete.
    const std::string broken = R"({"count": 5, "name": "x")";  // cut short
    ASSERT_TRUE(raw().SaveText("rec", broken));
    ProfileStore store(engine);
    b->count = 1;
    ProfileLoadResult r = store.Load("rec", *b);
    EXPECT_EQ(r.status, ProfileLoadResult::Status::Repaired);
    EXPECT_TRUE(r.wholeEntryUnreadable);
    // Nothing is salvaged from the part before the cut: the count stays 1 and does not become 5.
    EXPECT_EQ(b->count, 1);
    ASSERT_FALSE(r.asideKey.empty());
    EXPECT_EQ(raw().LoadText(r.asideKey).value(), broken);
    EXPECT_EQ(store.state("rec"), SaveStoreModule::KeyState::RepairPending);

    b->count = 2;
    // An automatic save must not replace text the player may still want back, so it is held and
    // the broken entry stays under its key.
    EXPECT_EQ(store.Save("rec", *b, SaveKind::Automatic).status, ProfileSaveResult::Status::HeldForRepair);
    EXPECT_EQ(raw().LoadText("rec").value(), broken);

    // A deliberate save ends the repair: the key returns to Normal, and the automatic save after
    // it goes through again.
    EXPECT_TRUE(store.Save("rec", *b, SaveKind::Deliberate).ok());
    EXPECT_EQ(store.state("rec"), SaveStoreModule::KeyState::Normal);
    EXPECT_TRUE(store.Save("rec", *b, SaveKind::Automatic).ok());
    EXPECT_EQ(raw().LoadText(r.asideKey).value(), broken);  // the copy stays
}

TEST_F(ProfileStoreTest, WrongTypedFieldsAreReportedWhileTheReadableOnesLoad) {
    // Three members have the wrong type: count is a string, name is a number, and list holds a
    // number as its second element.
    const std::string mixed = R"({"count": "lots", "flag": true, "name": 12, "speed": 1.5, "list": ["a", 3]})";
    ASSERT_TRUE(raw().SaveText("rec", mixed));
    ProfileStore store(engine);
    b->count = 4;
    b->list = {"keep"};
    ProfileLoadResult r = store.Load("rec", *b);
    EXPECT_EQ(r.status, ProfileLoadResult::Status::Repaired);
    EXPECT_FALSE(r.wholeEntryUnreadable);
    EXPECT_EQ(r.badFields, (std::vector<std::string>{"count", "name", "list"}));
    EXPECT_EQ(b->count, 4);
    EXPECT_TRUE(b->flag);
    EXPECT_FLOAT_EQ(b->speed, 1.5f);
    // A list loads whole or not at all; one bad element keeps the old {"keep"} instead of leaving
    // {"a"}.
    EXPECT_EQ(b->list, (std::vector<std::string>{"keep"}));
    EXPECT_EQ(raw().LoadText(r.asideKey).value(), mixed);

    // A second load of the same text reuses the copy instead of piling up new ones.
    ProfileLoadResult again = store.Load("rec", *b);
    EXPECT_EQ(again.asideKey, r.asideKey);
    int copies = 0;
    // Each comparison adds 0 or 1, so the sum is the number of copies set aside for this key.
    for (const std::string& k : raw().Keys()) copies += k.starts_with("rec.unreadable.");
    EXPECT_EQ(copies, 1);
    // Loading some good fields does not lift the hold, as an automatic save now would drop the
    // values that could not be read.
    EXPECT_EQ(store.Save("rec", *b, SaveKind::Automatic).status, ProfileSaveResult::Status::HeldForRepair);
    EXPECT_EQ(raw().LoadText("rec").value(), mixed);

    for (bool korean : {true, false}) {
        // The message has to name the copy's key in both languages, since that is how the kept
        // text can be found again.
        std::string message = ProfileStore::RepairMessage(r, korean);
        EXPECT_NE(message.find(r.asideKey), std::string::npos) << message;
    }
}

// Stands outside the fixture because it needs an engine whose save folder fails to open.
TEST(ProfileStoreUnavailable, StoreThatCannotBeOpenedGivesErrorsAndWritesNothing) {
    TempSaveDir dir;
    // An ordinary file takes the place of a parent folder, so no folder can be created beneath it.
    const std::string blocker = dir.path() + "/not-a-folder";
    std::ofstream(blocker) << "x";
    EngineOptions o;
    o.saveDir = blocker + "/save";
    Engine engine(o);
    RegisterRecord();
    Record* r = engine.CreateGameObject("r")->AddComponent<Record>();
    ProfileStore store(engine);
    EXPECT_FALSE(engine.Get<SaveStoreModule>().isOpen());
    ProfileLoadResult load = store.Load("rec", *r);
    EXPECT_EQ(load.status, ProfileLoadResult::Status::Error);
    EXPECT_FALSE(load.message.empty());
    EXPECT_FALSE(ProfileStore::RepairMessage(load, false).empty());
    ProfileSaveResult save = store.Save("rec", *r, SaveKind::Deliberate);
    EXPECT_EQ(save.status, ProfileSaveResult::Status::Failed);
    EXPECT_FALSE(save.message.empty());
}

TEST_F(ProfileStoreTest, KeyThatCouldNotBeReadIsNotOverwrittenEvenDeliberately) {
    // Sets by hand the state of a key whose read failed. Nothing is known about its content, so
    // unlike RepairPending even a deliberate save is refused.
    engine.Get<SaveStoreModule>().SetState("rec", SaveStoreModule::KeyState::Unavailable);
    ProfileStore store(engine);
    EXPECT_EQ(store.Save("rec", *a, SaveKind::Deliberate).status, ProfileSaveResult::Status::Failed);
    EXPECT_FALSE(store.HasKey("rec"));
    // A later load that reaches the store clears the state.
    EXPECT_EQ(store.Load("rec", *a).status, ProfileLoadResult::Status::Missing);
    // The load above found no entry, so there is nothing to lose and saving is allowed again.
    EXPECT_TRUE(store.Save("rec", *a, SaveKind::Deliberate).ok());
}

}  // namespace
