// Named operations called from data: animation events and scene-bound action lists.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

using namespace kelvane;

namespace {

// Each handler appends its name and arguments to calls, so the test can see what ran, with which
// values and in what order. Reflect binds public names to methods, and the two may differ:
// PlayerCustomEvent runs Custom. Message entries are reached through SendMessage on the object
// with at most one argument here, while the Call entry is fetched from the type information and
// invoked on the component with a list of values.
struct Target : Behaviour {
    std::vector<std::string> calls;
    void EndSlash() { calls.push_back("EndSlash"); }
    void Custom(std::string s) { calls.push_back("Custom:" + s); }
    void Level(int n) { calls.push_back("Level:" + std::to_string(n)); }
    void Init(int level, int team, std::string name) {
        calls.push_back("Init:" + std::to_string(level) + "," + std::to_string(team) + "," + name);
    }
    static void Reflect(TypeBuilder<Target>& t) {
        t.Message("EndSlash", &Target::EndSlash)
            .Message("PlayerCustomEvent", &Target::Custom)
            .Message("Level", &Target::Level)
            .Call("InitRPC", &Target::Init);
    }
};

TEST(MessageTest, HandlersRunByNameWithTheirArgumentAndUnknownNamesDoNothing) {
    Register<Target>("MessageTarget");
    Engine engine;
    GameObject* g = engine.CreateGameObject("t");
    Target* t = g->AddComponent<Target>();
    g->SendMessage("EndSlash");
    g->SendMessage("PlayerCustomEvent", "Slash");
    g->SendMessage("Level", 5);
    g->SendMessage("NoSuchOperation", 1);
    EXPECT_EQ(t->calls, (std::vector<std::string>{"EndSlash", "Custom:Slash", "Level:5"}));

    const CallHandler* call = t->typeInfo()->FindCall("InitRPC");
    ASSERT_NE(call, nullptr);
    (*call)(*t, ValueList{5, 1, std::string("kim")});
    (*call)(*t, ValueList{});  // missing arguments read as zero values
    // Three messages were recorded before, and the unknown one added nothing, so the two calls
    // land at 3 and 4.
    EXPECT_EQ(t->calls[3], "Init:5,1,kim");
    EXPECT_EQ(t->calls[4], "Init:0,0,");
}

}  // namespace
