// Sequences: placement on the timeline, callbacks, chained tweens of one value, loops, kills.
#include "TweenFixture.h"

using namespace kelvane;
using kelvane::testing::ExpectNear;
using kelvane::testing::TweenFixture;

using SequenceTest = TweenFixture;

TEST_F(SequenceTest, AppendJoinInsertIntervalAndCallbacksRunInTimelineOrder) {
    float a = 0, b = 0, c = 0, d = 0;
    auto value = [](float& v) { return std::make_pair([&v] { return v; }, [&v](float x) { v = x; }); };
    auto [ga, sa] = value(a);
    auto [gb, sb] = value(b);
    auto [gc, sc] = value(c);
    auto [gd, sd] = value(d);
    Sequence s = tweens.CreateSequence();
    s.Append(tweens.ToFloat(ga, sa, 1, 0.2f).OnComplete(Note("a")))         // 0.0 - 0.2
        .Append(tweens.ToFloat(gb, sb, 1, 0.2f).OnComplete(Note("b")))      // 0.2 - 0.4
        .Join(tweens.ToFloat(gc, sc, 1, 0.1f).OnComplete(Note("c")))        // 0.2 - 0.3
        .AppendInterval(0.1f)                                               // 0.4 - 0.5
        .AppendCallback(Note("callback"))                                   // 0.5
        .Insert(0, tweens.ToFloat(gd, sd, 1, 0.05f).OnComplete(Note("d")))  // 0.0 - 0.05
        .InsertCallback(0, Note("start"))
        .OnComplete(Note("sequence"));
    EXPECT_FLOAT_EQ(s.Duration(), 0.5f);
    EXPECT_EQ(tweens.ActiveCount(), 1);  // members do not run on their own

    Frames(6);  // 0.1 s
    EXPECT_EQ(b, 0);
    EXPECT_EQ(d, 1);
    Frames(12);  // 0.3 s
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 1);
    EXPECT_GT(b, 0);
    EXPECT_LT(b, 1);
    Frames(12);  // 0.5 s
    EXPECT_EQ(b, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "d", "a", "c", "b", "callback", "sequence"}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, ChainedTweensOfOneValueStartWhereThePreviousEnded) {
    tr.SetLocalScale({0, 0, 0});
    Sequence s = tweens.CreateSequence();
    s.Append(DOScale(tr, 0.6f, 0.25f).SetEase(Ease::Linear)).Append(DOScale(tr, 0.3f, 0.25f).SetEase(Ease::Linear));
    Frames(15);
    EXPECT_NEAR(tr.localScale().x, 0.6f, 1e-4f);
    Frames(8);  // half way down (0.125 s into the second step, give or take a frame)
    EXPECT_LT(tr.localScale().x, 0.6f);
    EXPECT_GT(tr.localScale().x, 0.3f);
    Frames(7);
    EXPECT_NEAR(tr.localScale().x, 0.3f, 1e-6f);

    // A value set by a callback after a member has ended is not overwritten by that member.
    Sequence pulse = tweens.CreateSequence();
    pulse.Append(DOScale(tr, 1.3f, 0.1f)).AppendCallback([&] { tr.SetLocalScale({1, 1, 1}); }).AppendInterval(0.5f);
    Frames(10);
    ExpectNear(tr.localScale(), {1, 1, 1});
    Frames(10);
    ExpectNear(tr.localScale(), {1, 1, 1});
    EXPECT_TRUE(pulse.IsActive());
}

TEST_F(SequenceTest, LoopsRewindOrReverseTheWholeTimeline) {
    struct Case {
        LoopType type;
        Vector3 at06;  // 0.1 s into the second loop
        Vector3 end;
        int callbacks;
    };
    const Case cases[] = {
        // Restart: every member back to its start, then played again (y is not reached yet).
        {LoopType::Restart, {0.8f, 0, 0}, {2, 3, 0}, 2},
        // Yoyo: played backwards, the second member is undone first; callbacks run going forward.
        {LoopType::Yoyo, {2, 1.8f, 0}, {0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        tr.SetPosition({0, 0, 0});
        int callbacks = 0;
        Sequence s = tweens.CreateSequence();
        s.Append(DOMoveX(tr, 2, 0.25f).SetEase(Ease::Linear))
            .Append(DOMoveY(tr, 3, 0.25f).SetEase(Ease::Linear))
            .AppendCallback([&] { callbacks++; })
            .SetLoops(2, c.type);
        Frames(36);
        ExpectNear(tr.position(), c.at06, 1e-3f);
        Frames(24);
        ExpectNear(tr.position(), c.end, 1e-3f);
        EXPECT_EQ(callbacks, c.callbacks);
        EXPECT_FALSE(s.IsActive());
    }
}

TEST_F(SequenceTest, KillingASequenceOrItsMembers) {
    GameObject* other = engine.CreateGameObject("other");
    Tween member = DOMoveX(other->transform(), 5, 0.5f);
    Sequence s = tweens.CreateSequence();
    s.Append(DOMoveY(tr, 1, 0.5f).OnComplete(Note("y"))).Join(member).AppendCallback(Note("callback"));
    Frames(10);
    // Kill by target reaches members: the other object's member stops, the rest plays on.
    EXPECT_EQ(tweens.Kill(other->id()), 1);
    EXPECT_FALSE(member.IsActive());
    float x = other->transform().position().x;
    Frames(30);
    EXPECT_FLOAT_EQ(other->transform().position().x, x);
    EXPECT_FLOAT_EQ(tr.position().y, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"y", "callback"}));

    // Completing a sequence runs what is left of its timeline.
    log.clear();
    Sequence t = tweens.CreateSequence();
    t.Append(DOMoveX(tr, 9, 1).OnComplete(Note("x"))).AppendCallback(Note("callback")).OnComplete(Note("done"));
    Frames(3);
    t.Complete();
    EXPECT_FLOAT_EQ(tr.position().x, 9);
    EXPECT_EQ(log, (std::vector<std::string>{"x", "callback", "done"}));

    // A sequence that has started takes no more members; a member cannot be added twice or
    // hold its own sequence.
    Sequence u = tweens.CreateSequence();
    Tween a = DOMoveZ(tr, 1, 0.1f);
    u.Append(a).Append(a);
    EXPECT_FLOAT_EQ(u.Duration(), 0.1f);
    Sequence v = tweens.CreateSequence();
    v.Append(u);
    u.Append(v);
    EXPECT_FLOAT_EQ(u.Duration(), 0.1f);
    Tween running = DOMoveY(tr, 1, 1);
    Frames(1);
    Tween late = DOMoveZ(tr, 2, 1);
    v.Append(late);
    EXPECT_FLOAT_EQ(v.Duration(), 0.1f);
    late.Kill();
    Sequence w = tweens.CreateSequence();
    w.Append(running);  // already started: stays on its own
    EXPECT_EQ(w.Duration(), 0);
    EXPECT_TRUE(running.IsActive());
    running.Kill();
    Frames(10);
    EXPECT_FLOAT_EQ(tr.position().z, 1);
}
