// Tween timing, completion order, kills, target lifetime, loops, delayed calls and handles.
#include "TweenFixture.h"

#include <cctype>

using namespace kelvane;
using kelvane::testing::ExpectNear;
using kelvane::testing::TweenFixture;

namespace {

// Starts a zero-length move in Update and records the position it sees in LateUpdate.
struct MoveInUpdate : Behaviour {
    bool fired = false;
    long long startFrame = 0, callFrame = 0;
    Vector3 seenInUpdate{-1, -1, -1}, seenInLateUpdate{-1, -1, -1};
    void Update() override {
        if (fired) return;
        fired = true;
        startFrame = engine().time().frameCount;
        DelayedCall(0.1f, [this] { callFrame = engine().time().frameCount; });
        DOMove(transform(), {5, 6, 0}, 0);
        seenInUpdate = transform().position();
    }
    void LateUpdate() override {
        if (seenInLateUpdate.x < 0) seenInLateUpdate = transform().position();
    }
};

}  // namespace

using TweenTest = TweenFixture;

TEST_F(TweenTest, ZeroDurationAppliesAtTheNextTweenUpdateNotInsideTheCall) {
    DOMove(tr, {3, 4, 0}, 0);
    DORotate(tr, {0, 0, 90}, 0);
    ExpectNear(tr.position(), {0, 0, 0});
    ExpectNear(tr.eulerAngles(), {0, 0, 0});
    Frames(1);
    ExpectNear(tr.position(), {3, 4, 0});
    ExpectNear(tr.eulerAngles(), {0, 0, 90});
    EXPECT_EQ(tweens.ActiveCount(), 0);

    // Started from a behaviour's Update: still not inside the call, but before LateUpdate of
    // the same frame.
    GameObject* g = engine.CreateGameObject("mover");
    auto* m = g->AddComponent<MoveInUpdate>();
    Frames(1);
    ExpectNear(m->seenInUpdate, {0, 0, 0});
    ExpectNear(m->seenInLateUpdate, {5, 6, 0});
    // A delay started inside a frame ends exactly that long after it: six frames of 1/60 s.
    Frames(10);
    EXPECT_EQ(m->callFrame - m->startFrame, 6);
}

TEST_F(TweenTest, MovesOverItsDurationWithTheDefaultOutQuadAndReadsTheStartWhenItStarts) {
    tr.SetPosition({2, 0, 0});
    Tween t = DOMoveX(tr, 12, 1.0f);
    tr.SetPosition({0, 7, 0});  // changed before the first update: the tween starts from here
    Frames(30);
    // Half the time, out-quad: 75 % of the way from 0; y is not touched by an x tween.
    ExpectNear(tr.position(), {9, 7, 0}, 1e-3f);
    EXPECT_TRUE(t.IsActive());
    Frames(30);
    ExpectNear(tr.position(), {12, 7, 0});
    EXPECT_FALSE(t.IsActive());

    // With a delay, the start value is read when the delay is over.
    DOScale(tr, 3, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
    Frames(15);
    tr.SetLocalScale({2, 2, 2});
    Frames(15);
    ExpectNear(tr.localScale(), {2, 2, 2});
    Frames(15);
    ExpectNear(tr.localScale(), {2.5f, 2.5f, 2.5f}, 1e-3f);
    Frames(15);
    ExpectNear(tr.localScale(), {3, 3, 3});
}

TEST_F(TweenTest, RelativeSingleAxisAndShortestRotation) {
    tr.SetPosition({1, 1, 0});
    DOMoveY(tr, 2, 0.5f).SetRelative();
    tr.SetLocalEulerAngles({0, 0, 350});
    DORotate(tr, {0, 0, 10}, 1.0f).SetEase(Ease::Linear);
    Frames(30);
    ExpectNear(tr.position(), {1, 3, 0});
    // Half way from 350 to 10 the short way round is 360, not 180.
    EXPECT_NEAR(tr.eulerAngles().z, 360, 1e-3f);
    Frames(30);
    EXPECT_FLOAT_EQ(tr.eulerAngles().z, 10);  // the end value as given

    tr.SetLocalEulerAngles({0, 0, 0});
    DORotateZ(tr, 450, 1.0f, RotateMode::Direct).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_NEAR(tr.eulerAngles().z, 225, 1e-2f);
    Frames(30);
    EXPECT_FLOAT_EQ(tr.eulerAngles().z, 450);
}

TEST_F(TweenTest, CompletionsRunInOrderOfCompletionThenOfCreation) {
    DOMoveX(tr, 1, 0.3f).OnComplete(Note("A 0.3"));
    DOFloat([] { return 0.0f; }, [](float) {}, 1, 0.1f).OnComplete(Note("B 0.1"));
    tweens.DelayedCall(0.2f, Note("C call 0.2"));
    DOScale(tr, 2, 0.2f).OnComplete(Note("D 0.2"));
    DOScaleY(tr, 2, 0).OnComplete(Note("E 0"));
    Seconds(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"E 0", "B 0.1", "C call 0.2", "D 0.2", "A 0.3"}));
}

TEST_F(TweenTest, UpdateCallbacksAndChainingFromACompletion) {
    int updates = 0;
    Tween first = DOMoveX(tr, 1, 0.1f).OnUpdate([&] { updates++; });
    first.OnComplete([&] {
        // A tween started from a callback runs from the next frame on.
        DOMoveX(tr, 5, 0.1f).OnComplete(Note("second"));
        log.push_back("first");
    });
    Frames(6);  // 0.1 s: done after one update per frame
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    EXPECT_EQ(updates, 6);
    EXPECT_FLOAT_EQ(tr.position().x, 1);
    Frames(6);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_FLOAT_EQ(tr.position().x, 5);
}

TEST_F(TweenTest, KillByTargetWithAndWithoutCompleting) {
    GameObject* other = engine.CreateGameObject("other");
    int setterCalls = 0;
    float fill = 0;
    DOMoveX(tr, 10, 1).SetEase(Ease::Linear).OnComplete(Note("move"));
    DOScale(tr, 3, 1).SetEase(Ease::Linear).OnComplete(Note("scale"));
    // A getter / setter tween linked to the object.
    DOFloat([&] { return fill; }, [&](float v) { fill = v, setterCalls++; }, 1, 1, obj->id()).OnComplete(Note("fill"));
    DOMoveX(other->transform(), 10, 1).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_TRUE(tweens.IsTweening(obj->id()));

    EXPECT_EQ(tweens.Kill(obj->id()), 3);
    EXPECT_FALSE(tweens.IsTweening(obj->id()));
    float xAtKill = tr.position().x;
    int callsAtKill = setterCalls;
    Frames(40);
    EXPECT_FLOAT_EQ(tr.position().x, xAtKill);  // left where it was
    EXPECT_EQ(setterCalls, callsAtKill);
    EXPECT_TRUE(log.empty());
    EXPECT_FLOAT_EQ(other->transform().position().x, 10);  // other objects are not touched

    // Completing: end values at once and the completions in creation order.
    DOMoveX(tr, -4, 1).OnComplete(Note("move"));
    DOScale(tr, 0.5f, 1).SetDelay(5).OnComplete(Note("scale"));
    Frames(10);
    EXPECT_EQ(DOKill(tr, true), 2);
    EXPECT_FLOAT_EQ(tr.position().x, -4);
    ExpectNear(tr.localScale(), {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(log, (std::vector<std::string>{"move", "scale"}));
    Frames(5);
    EXPECT_EQ(log.size(), 2u);     // completions ran once
    EXPECT_EQ(tweens.Kill(0), 0);  // untargeted tweens are not "target 0"
}

TEST_F(TweenTest, ADestroyedTargetDropsItsTweensSilently) {
    GameObject* g = engine.CreateGameObject("doomed");
    Transform* gt = &g->transform();
    ObjectId gid = g->id();
    int updatesWithoutObject = 0;
    DOMove(*gt, {5, 5, 0}, 1).OnComplete(Note("move")).OnUpdate([&] {
        if (!engine.FindObject(gid)) updatesWithoutObject++;
    });
    Sequence s = tweens.CreateSequence();
    s.Append(DOScale(*gt, 2, 0.5f)).Append(DOMoveX(tr, 3, 0.5f)).OnComplete(Note("sequence"));
    Frames(10);
    engine.Destroy(g);
    Frames(60);
    EXPECT_EQ(updatesWithoutObject, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"sequence"}));  // the sequence lives on without its member
    EXPECT_FLOAT_EQ(tr.position().x, 3);
    EXPECT_EQ(tweens.ActiveCount(), 0);

    // A component as the target: its setter is never called once the component is gone.
    struct Fill : Behaviour {
        float amount = 0;
    };
    Fill* f = obj->AddComponent<Fill>();
    int calls = 0;
    DOFloat([f] { return f->amount; }, [f, &calls](float v) { f->amount = v, calls++; }, 1, 1, f->id())
        .OnComplete(Note("fill"));
    Frames(5);
    engine.Destroy(f);
    Frames(1);  // the component goes at the end of this frame
    int before = calls;
    Frames(60);
    EXPECT_EQ(calls, before);
    EXPECT_EQ(log, (std::vector<std::string>{"sequence"}));
}

TEST_F(TweenTest, DelayedCallsUseRealTimeUnlessToldAndTweensScaledTimeUnlessTold) {
    engine.time().timeScale = 0;
    int real = 0, scaled = 0;
    tweens.DelayedCall(0.5f, [&] { real++; });
    DelayedCall(
        0.5f, [&] { scaled++; }, false);
    Tween frozen = DOMoveX(tr, 1, 0.5f);
    DOMoveY(tr, 1, 0.5f).SetUpdate(true);
    Frames(29);
    EXPECT_EQ(real, 0);  // not a frame early
    Frames(1);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(scaled, 0);
    EXPECT_FLOAT_EQ(tr.position().x, 0);
    EXPECT_FLOAT_EQ(tr.position().y, 1);
    EXPECT_TRUE(frozen.IsActive());

    engine.time().timeScale = 2;
    Frames(15);  // 0.25 s real = 0.5 s scaled
    EXPECT_EQ(scaled, 1);
    EXPECT_FLOAT_EQ(tr.position().x, 1);
    EXPECT_EQ(real, 1);
}

TEST_F(TweenTest, LoopsRestartYoyoAndForever) {
    struct Case {
        int loops;
        LoopType type;
        float end;
    };
    const Case cases[] = {
        {2, LoopType::Yoyo, 0},  // there and back: ends on the start value
        {3, LoopType::Yoyo, 10},
        {2, LoopType::Restart, 10},
        {1, LoopType::Yoyo, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        tr.SetPosition({0, 0, 0});
        bool done = false;
        DOMoveX(tr, 10, 0.5f).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] { done = true; });
        Frames(30 * c.loops - 1);
        EXPECT_FALSE(done);
        Frames(1);
        EXPECT_TRUE(done);
        EXPECT_FLOAT_EQ(tr.position().x, c.end);
    }
    // Yoyo on its way back.
    tr.SetPosition({0, 0, 0});
    DOMoveX(tr, 10, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    Frames(45);
    EXPECT_NEAR(tr.position().x, 5, 1e-3f);
    Frames(15);

    // For ever: never completes; Kill stops it.
    int completions = 0;
    Tween spin = DOScale(tr, 2, 0.1f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { completions++; });
    Seconds(3);
    EXPECT_TRUE(spin.IsActive());
    spin.Kill();
    EXPECT_FALSE(spin.IsActive());
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, HandlesGoStaleAndNeverReachALaterTweenInTheSameSlot) {
    tweens.SetCapacity(1, 0);
    Tween a = DOMoveX(tr, 1, 0);
    Frames(1);
    EXPECT_FALSE(a.IsActive());
    Tween b = DOMoveY(tr, 1, 1);  // may reuse a's slot
    a.Kill();
    a.SetDelay(3).OnComplete(Note("stale"));
    EXPECT_TRUE(b.IsActive());
    Frames(60);
    EXPECT_FLOAT_EQ(tr.position().y, 1);
    EXPECT_TRUE(log.empty());
    // Default handles and handles made without a current engine are inert.
    Tween none;
    none.SetEase(Ease::InBack).Kill(true);
    EXPECT_FALSE(none.IsActive());
    EXPECT_EQ(none.Duration(), 0);
}

TEST_F(TweenTest, GrowsPastItsCapacityAndKillsEverything) {
    tweens.SetCapacity(10, 0);
    std::vector<float> values(300, 0);
    for (size_t i = 0; i < values.size(); ++i)
        tweens.ToFloat([&values, i] { return values[i]; }, [&values, i](float v) { values[i] = v; }, float(i), 0.5f);
    EXPECT_EQ(tweens.ActiveCount(), 300);
    EXPECT_GE(tweens.capacity(), 300);
    Frames(15);
    EXPECT_EQ(tweens.KillAll(true), 300);
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], float(i));
    Frames(1);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, PunchAndShakeEndExactlyWhereTheyStarted) {
    tr.SetLocalScale({1, 1, 1});
    tr.SetPosition({4, 4, 0});
    DOPunchScale(tr, {0.5f, 0.5f, 0}, 0.5f, 4);
    DOShakePosition(tr, 0.5f, 0.3f, 20);
    float maxScale = 1, maxOffset = 0;
    for (int i = 0; i < 29; ++i) {
        Frames(1);
        maxScale = std::max(maxScale, tr.localScale().x);
        Vector3 d = tr.position() - Vector3{4, 4, 0};
        maxOffset = std::max(maxOffset, std::max(std::fabs(d.x), std::fabs(d.y)));
        EXPECT_EQ(tr.position().z, 0);  // the play-plane shake keeps depth
        EXPECT_LE(std::fabs(d.x), 0.3f + 1e-4f);
    }
    EXPECT_GT(maxScale, 1.3f);  // it pulsed
    EXPECT_GT(maxOffset, 0.01f);
    Frames(1);
    ExpectNear(tr.localScale(), {1, 1, 1}, 0);
    ExpectNear(tr.position(), {4, 4, 0}, 0);
}

TEST_F(TweenTest, ColourAlphaValueAndTextTweens) {
    Color c = Color::white();
    DOColor([&] { return c; }, [&](Color v) { c = v; }, Color::red(), 0.5f).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_EQ(c, Color::red());
    DOFade([&] { return c; }, [&](Color v) { c = v; }, 0.25f, 0.5f);
    Frames(30);
    EXPECT_EQ(c, (Color{1, 0, 0, 0.25f}));

    std::vector<float> seen;
    DOValue(0, 1, 0.1f, [&](float v) { seen.push_back(v); }).SetEase(Ease::Linear);
    Frames(6);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_NEAR(seen.front(), 1.0f / 6, 1e-4f);  // created between frames: the first frame counts
    EXPECT_EQ(seen.back(), 1);

    std::string label = "old text";
    std::vector<std::string> frames;
    DOText([&] { return label; }, [&](const std::string& s) { label = s, frames.push_back(s); }, "Victory", 0.5f)
        .SetEase(Ease::Linear);
    Frames(15);
    EXPECT_EQ(label.substr(0, 3), "Vic");
    Frames(15);
    EXPECT_EQ(label, "Victory");
}

TEST_F(TweenTest, ScramblingCounterEndsOnTheExactNumberText) {
    std::string label = "0";
    std::vector<std::string> frames;
    DOCount([&](const std::string& s) { label = s, frames.push_back(s); }, 120, 1350, 0.25f);
    Seconds(0.25);
    EXPECT_EQ(label, "1350");
    ASSERT_GE(frames.size(), 10u);
    for (const std::string& f : frames) {
        EXPECT_FALSE(f.empty());
        for (char ch : f) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch))) << f;
    }
    // The middle frames differ from the final text: digits were scrambled or still counting.
    EXPECT_NE(frames[frames.size() / 2], "1350");
    Frames(10);
    EXPECT_EQ(label, "1350");
    EXPECT_EQ(frames.back(), "1350");

    // Typed number with digit scrambling (a label refresh): the same guarantee.
    DOText(
        nullptr, [&](const std::string& s) { label = s; }, "987", 0.25f, 0, true, ScrambleMode::Numerals);
    Frames(5);
    EXPECT_EQ(label.size(), 3u);
    Seconds(0.25);
    EXPECT_EQ(label, "987");
}

TEST(TweenWithoutEngineTest, EntryPointsOutsideAnEngineGiveInertHandles) {
    ASSERT_EQ(Engine::Current(), nullptr);
    bool called = false;
    Tween t = DelayedCall(0, [&] { called = true; });
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(DOFloat([] { return 0.0f; }, [](float) {}, 1, 1).IsActive());
    EXPECT_EQ(DOKill(ObjectId(1)), 0);
    EXPECT_FALSE(called);
}
