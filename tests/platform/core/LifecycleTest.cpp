// Object lifecycle: hook order, Start timing, deactivation, deferred destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/TemplateLibrary.h"

using namespace kelvane;

namespace {

// Probes write each hook they receive as "label:hook" into the log that gLog points to, and the
// tests read order and counts from it while stepping the engine by hand. The pointer is global
// because hooks take no arguments and templates create probes without the test touching them. The
// fixture sets it before each test and clears it afterwards; while it is null, probes stay silent.
// Further tests cover separate engines, template references and transform arithmetic, mostly
// without the log.
std::vector<std::string>* gLog = nullptr;

struct Probe : Behaviour {
    std::string label = "p";
    void Log(const char* what) {
        // The fixture's engine outlives TearDown, so a hook that runs while it is being destroyed
        // finds a null pointer here and writes nothing.
        if (gLog) gLog->push_back(label + ":" + what);
    }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override { Log("Update"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    // Reflecting the label lets template data name each probe, which is how the log tells "root"
    // from "kid" in the Pair template.
    static void Reflect(TypeBuilder<Probe>& t) { t.Field("label", &Probe::label); }
};

struct LifecycleTest : ::testing::Test {
    // Declared before the engine and therefore destroyed after it.
    std::vector<std::string> log;
    Engine engine;
    void SetUp() override {
        gLog = &log;
        // Templates refer to the component by this name, so it has to be registered before any of
        // them is instantiated.
        Register<Probe>("Probe");
    }
    void TearDown() override { gLog = nullptr; }
    size_t Count(const std::string& s) const { return size_t(std::count(log.begin(), log.end(), s)); }
    // Gives the position of the first match, or -1 if the entry was never logged; the tests use -1
    // to show that a hook has not run yet.
    int IndexOf(const std::string& s) const {
        auto it = std::find(log.begin(), log.end(), s);
        return it == log.end() ? -1 : int(it - log.begin());
    }
};

TEST_F(LifecycleTest, AwakeAndOnEnableAtCreationStartBeforeFirstFixedUpdate) {
    GameObject* g = engine.CreateGameObject("a");
    g->AddComponent<Probe>();
    EXPECT_EQ(log, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
    engine.Step(0.03f);  // one fixed step, then Update
    // Stops the test before the indexed reads below if the step logged too little.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[2], "p:Start");
    EXPECT_EQ(log[3], "p:FixedUpdate");
    EXPECT_EQ(log[4], "p:Update");
}

TEST_F(LifecycleTest, InactiveObjectGetsNoHooksUntilActivated) {
    GameObject* g = engine.CreateGameObject("a");
    // Deactivated before the component is added, so that even Awake is held back.
    g->SetActive(false);
    g->AddComponent<Probe>();
    engine.StepFrames(3);
    EXPECT_TRUE(log.empty());
    g->SetActive(true);
    // Activation delivers the postponed hooks at once, without waiting for a step.
    EXPECT_EQ(log, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
    g->SetActive(false);
    g->SetActive(true);
    // Awake runs once in a component's life, while OnEnable follows each activation: one before
    // and one after the single deactivation.
    EXPECT_EQ(Count("p:Awake"), 1u);
    EXPECT_EQ(Count("p:OnEnable"), 2u);
    EXPECT_EQ(Count("p:OnDisable"), 1u);
}

TEST_F(LifecycleTest, StartRunsAfterEveryAwakeOfTheInstantiation) {
    engine.templates().Add("Pair", nlohmann::json::parse(R"({
        "name": "root", "components": [{"type": "Probe", "label": "root"}],
        "children": [{"name": "kid", "components": [{"type": "Probe", "label": "kid"}]}]})"));
    GameObject* g = engine.Instantiate("Pair");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(IndexOf("root:Start"), -1);
    // Instantiating logs Awake and OnEnable for two probes, which fill positions 0 to 3, so the
    // child's Awake is among the first four entries.
    EXPECT_LT(IndexOf("kid:Awake"), 4);
    engine.Step(Engine::kHeadlessFrame);
    // The root comes first in the template, yet its Start has to wait until the child below it is
    // awake.
    EXPECT_GT(IndexOf("root:Start"), IndexOf("kid:Awake"));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndReachesChildren) {
    GameObject* parent = engine.CreateGameObject("parent");
    // Awake and OnEnable have already been logged as "p" when the label is set, so only later
    // hooks carry the new name.
    parent->AddComponent<Probe>()->label = "parent";
    GameObject* child = engine.CreateGameObject("child", &parent->transform());
    child->AddComponent<Probe>()->label = "child";
    // Ids are kept because the pointers dangle once the frame has ended; a lookup by id then gives
    // null.
    ObjectId pid = parent->id(), cid = child->id();
    engine.Step(0.02f);
    log.clear();
    engine.Destroy(parent);
    EXPECT_NE(engine.FindObject(pid), nullptr);  // still there until the frame ends
    EXPECT_TRUE(log.empty());
    engine.Step(0.02f);
    EXPECT_EQ(engine.FindObject(pid), nullptr);
    EXPECT_EQ(engine.FindObject(cid), nullptr);
    EXPECT_EQ(Count("parent:OnDestroy"), 1u);
    EXPECT_EQ(Count("child:OnDestroy"), 1u);
    EXPECT_EQ(Count("child:OnDisable"), 1u);
}

TEST_F(LifecycleTest, DelayedDestroyUsesScaledTime) {
    GameObject* g = engine.CreateGameObject("a");
    ObjectId id = g->id();
    // Due at 0.5 s: the object is still there after 0.4 s and gone after 0.6 s, which leaves room
    // for frame rounding on both sides.
    engine.Destroy(g, 0.5f);
    engine.StepSeconds(0.4);
    EXPECT_NE(engine.FindObject(id), nullptr);
    engine.StepSeconds(0.2);
    EXPECT_EQ(engine.FindObject(id), nullptr);
}

TEST_F(LifecycleTest, TwoEnginesKeepSeparateObjectsAndSingletons) {
    Engine other;
    GameObject* a = engine.CreateGameObject("x");
    GameObject* b = other.CreateGameObject("x");
    Probe* pa = a->AddComponent<Probe>();
    Probe* pb = b->AddComponent<Probe>();
    engine.SetSingleton<Probe>(pa);
    other.SetSingleton<Probe>(pb);
    // CurrentSingleton takes no engine, so it answers for the one whose Run is executing the
    // callback.
    engine.Run([&] { EXPECT_EQ(CurrentSingleton<Probe>(), pa); });
    other.Run([&] { EXPECT_EQ(CurrentSingleton<Probe>(), pb); });
    // Both engines may hand out the same number, so the result is compared with b itself and not
    // with null.
    EXPECT_NE(engine.FindObject(b->id()), b);  // ids are per engine: the other engine never sees b
    EXPECT_EQ(engine.FindByName("x"), a);
    EXPECT_EQ(other.FindByName("x"), b);
}

TEST_F(LifecycleTest, TemplateReferencesResolveByPathAndMissingTemplateYieldsNothing) {
    // Both fields hold the same path, counted from the object that carries the Holder. The field's
    // type decides the result: the object itself, or the component of that type on it.
    struct Holder : Behaviour {
        GameObject* target = nullptr;
        Probe* probe = nullptr;
        static void Reflect(TypeBuilder<Holder>& t) {
            t.Field("target", &Holder::target).Field("probe", &Holder::probe);
        }
    };
    Register<Holder>("Holder");
    engine.templates().Add("WithRefs", nlohmann::json::parse(R"({
        "name": "root", "components": [{"type": "Holder", "target": "A/B", "probe": "A/B"}],
        "children": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Probe"}]}]}]})"));
    GameObject* g = engine.Instantiate("WithRefs", {1, 2, 0}, {0, 0, 90});
    ASSERT_NE(g, nullptr);
    Holder* h = g->GetComponent<Holder>();
    ASSERT_NE(h->target, nullptr);
    EXPECT_EQ(h->target->name(), "B");
    EXPECT_EQ(h->probe, h->target->GetComponent<Probe>());
    EXPECT_EQ(g->transform().position(), Vector3(1, 2, 0));
    // A name that matches no template gives null, and so does one written like a path.
    EXPECT_EQ(engine.Instantiate("NoSuchTemplate"), nullptr);
    EXPECT_EQ(engine.Instantiate("../etc/passwd"), nullptr);
}

TEST(TransformTest, WorldPositionComposesParentScaleAndRotation) {
    Engine engine;
    GameObject* p = engine.CreateGameObject("p");
    p->transform().SetPosition({10, 0, 0});
    p->transform().SetLocalEulerAngles({0, 0, 90});
    p->transform().SetLocalScale({2, 2, 1});
    GameObject* c = engine.CreateGameObject("c", &p->transform());
    c->transform().SetLocalPosition({1, 0, 0});
    // The child's (1, 0, 0) is scaled to (2, 0, 0), turned by 90 degrees to (0, 2, 0) and moved by
    // the parent to (10, 2, 0).
    Vector3 w = c->transform().position();
    EXPECT_NEAR(w.x, 10, 1e-4);
    EXPECT_NEAR(w.y, 2, 1e-4);
    // Setting a world position runs the same steps backwards: (-10, 0, 0) relative to the parent
    // turns back to (0, 10, 0) and halves to a local (0, 5, 0).
    c->transform().SetPosition({0, 0, 0});
    Vector3 back = c->transform().position();
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
    EXPECT_EQ(p->transform().Find("c"), &c->transform());
    EXPECT_EQ(c->transform().GetSiblingIndex(), 0);
}

}  // namespace
