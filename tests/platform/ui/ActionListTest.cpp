// Scene-bound action lists: built from data, invoked through message handlers.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiCodecs.h"
#include "platform/ui/UiComponents.h"

namespace kelvane {
namespace {

// Checks that actions described in JSON reach message handlers on scene objects, and that bad
// entries do no harm. Handlers append a line to the vector behind this pointer, and the tests
// compare those lines in order. The pointer is global because the engine creates the components
// from a template, which leaves no place to hand them the fixture's vector. SetUp must set it
// before a handler runs.
std::vector<std::string>* gCalls = nullptr;

struct Lobby : Behaviour {
    void JoinRoom(int n) { gCalls->push_back("JoinRoom:" + std::to_string(n)); }
    void Connect() { gCalls->push_back("Connect"); }
    void Say(std::string s) { gCalls->push_back("Say:" + s); }
    // Scaled by ten and cut to an int, so 0.5 is logged as "5" and not as a string with six
    // decimals.
    void Volume(float v) { gCalls->push_back("Volume:" + std::to_string(int(v * 10))); }
    static void Reflect(TypeBuilder<Lobby>& t) {
        t.Message("JoinRoom", &Lobby::JoinRoom)
            .Message("Connect", &Lobby::Connect)
            .Message("Say", &Lobby::Say)
            .Message("Volume", &Lobby::Volume);
    }
};

// Shares the message name Connect with Lobby and sits on the same object in the template, so the
// log shows which of the two components was called.
struct Other : Behaviour {
    void Connect() { gCalls->push_back("Other.Connect"); }
    static void Reflect(TypeBuilder<Other>& t) { t.Message("Connect", &Other::Connect); }
};

// A component of the game kind: an action list field of its own.
struct Relay : Behaviour {
    // Registered under its name, which lets LoadFields and SaveFields reach it in the
    // malformed-list test.
    ActionList events;
    static void Reflect(TypeBuilder<Relay>& t) { t.Field("events", &Relay::events); }
};

struct ActionListTest : ::testing::Test {
    std::vector<std::string> calls;
    Engine engine;
    void SetUp() override {
        gCalls = &calls;
        RegisterUiComponents();
        static bool registered = false;  // registering again would declare the fields again
        if (!registered) {
            Register<Lobby>("TestLobby");
            Register<Other>("TestOther");
            Register<Relay>("TestRelay");
            registered = true;
        }
        // The button's six actions mix working entries with an unknown method, a missing object, a
        // bare-name target, a component filter and a target that a test creates later. The input
        // field's action has no "arg" on purpose.
        engine.templates().Add("Canvas", nlohmann::json::parse(R"({
          "name": "Canvas", "components": [{"type": "Canvas"}],
          "children": [
            {"name": "Lobby", "components": [{"type": "TestLobby"}, {"type": "TestOther"}]},
            {"name": "Join", "components": [{"type": "Button", "onClick": [
              {"target": "/Canvas/Lobby", "method": "JoinRoom", "arg": 1},
              {"target": "/Canvas/Lobby", "method": "NoSuchOperation", "arg": 2},
              {"target": "/Canvas/Missing", "method": "JoinRoom", "arg": 3},
              {"target": "Lobby", "method": "Say", "arg": "hi"},
              {"target": "/Canvas/Lobby", "method": "Connect", "component": "TestOther"},
              {"target": "/Later", "method": "Volume", "arg": 0.5}
            ]}]},
            {"name": "Name", "components": [{"type": "InputField", "onEndEdit": [
              {"target": "/Canvas/Lobby", "method": "Say"}
            ]}]}
          ]})"));
    }
    // The vector dies with the fixture, so the pointer must not outlive the test.
    void TearDown() override { gCalls = nullptr; }
};

TEST_F(ActionListTest, ActionsFromDataCallTheNamedHandlersWithTheirArguments) {
    GameObject* canvas = engine.Instantiate("Canvas");
    ASSERT_NE(canvas, nullptr);
    auto* join = canvas->transform().Find("Join")->gameObject().GetComponent<Button>();
    ASSERT_NE(join, nullptr);
    // Entries that cannot run are kept too: loading does not drop the unknown method or the absent
    // targets.
    ASSERT_EQ(join->onClick.actions.size(), 6u);

    // "/Later" does not exist yet either, so three of the six actions leave a line.
    EXPECT_TRUE(join->Click());
    // Unknown operations and missing targets do nothing; the component filter leaves TestLobby out.
    EXPECT_EQ(calls, (std::vector<std::string>{"JoinRoom:1", "Say:hi", "Other.Connect"}));

    // An absolute target made after the list was built is found when the list runs.
    calls.clear();
    GameObject* later = engine.CreateGameObject("Later");
    later->AddComponent<Lobby>();
    join->Click();
    // Volume is the last action in the list, so its line comes after those of the others, which
    // run again.
    EXPECT_EQ(calls.back(), "Volume:5");

    // The target goes away: its action does nothing, the others still run.
    calls.clear();
    engine.Destroy(&canvas->transform().Find("Lobby")->gameObject());
    // Destruction is deferred, so a frame has to pass before the click can find the target gone.
    engine.Step(Engine::kHeadlessFrame);
    // Four of the six entries point at the destroyed object; "/Later" still answers.
    join->Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"Volume:5"}));
}

TEST_F(ActionListTest, ActionWithoutItsOwnArgumentPassesTheInvocationArgument) {
    GameObject* canvas = engine.Instantiate("Canvas");
    auto* name = canvas->transform().Find("Name")->gameObject().GetComponent<InputField>();
    ASSERT_NE(name, nullptr);
    int listened = 0;
    // Listeners may ignore the argument or take it; both forms are invoked below.
    name->onEndEdit.AddListener([&] { listened++; });
    name->onEndEdit.AddListener([&](const MessageArg& a) { calls.push_back("listener:" + a.AsString()); });
    name->onEndEdit.Invoke(engine, MessageArg("kim"));
    EXPECT_EQ(calls, (std::vector<std::string>{"Say:kim", "listener:kim"})) << "bound actions run before listeners";
    EXPECT_EQ(listened, 1);

    name->onEndEdit.RemoveAllListeners();
    calls.clear();
    name->onEndEdit.Invoke(engine, MessageArg("lee"));
    EXPECT_EQ(calls, (std::vector<std::string>{"Say:lee"})) << "bound actions stay";
}

TEST_F(ActionListTest, MalformedListsAreRefusedAndLeaveTheFieldAsItWas) {
    GameObject* g = engine.CreateGameObject("g");
    auto* relay = g->AddComponent<Relay>();
    // A recognisable entry, so that a refused load which cleared or partly filled the list would
    // show.
    relay->events.actions.push_back({0, "/x", "Keep", "", {}, false});
    // In turn: an object in place of the array, an entry without a method, a method that is a
    // number, an array as argument, and an entry that is not an object.
    for (const char* bad :
         {R"({"events": {"method": "A"}})", R"({"events": [{"target": "/x"}]})", R"({"events": [{"method": 5}]})",
          R"({"events": [{"method": "A", "arg": [1]}]})", R"({"events": ["A"]})"}) {
        auto wrong = LoadFields(*relay, nlohmann::json::parse(bad));
        // LoadFields returns the names of the fields it refused, so an empty result means success.
        EXPECT_EQ(wrong, (std::vector<std::string>{"events"})) << bad;
        ASSERT_EQ(relay->events.actions.size(), 1u) << bad;
        EXPECT_EQ(relay->events.actions[0].method, "Keep");
    }
    // An empty list is a valid list; action lists are not saved with the fields.
    EXPECT_TRUE(LoadFields(*relay, nlohmann::json::parse(R"({"events": []})")).empty());
    // Loading replaces the old content: the "Keep" entry is gone, not merged with the new list.
    EXPECT_TRUE(relay->events.actions.empty());
    nlohmann::ordered_json saved;
    SaveFields(*relay, saved);
    EXPECT_FALSE(saved.contains("events"));
}

}  // namespace
}  // namespace kelvane
