// The timeline of the tween system: where a tween or sequence stands after some time, and
// applying that to its value. Called from TweenManager's update, kills and completions.
#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/tween/TweenEntry.h"
#include "platform/tween/TweenManager.h"

namespace kelvane {

namespace {

// Slack for comparing accumulated frame times with delays and durations.
constexpr double kEps = 1e-6;

// Rotations are handled as Euler angles, so every property fits the same three-float arithmetic. A
// new property must be added here and in WriteProperty, or Apply would read zeros or write
// nothing.
Vector3 ReadProperty(const Transform& t, TransformProperty p) {
    switch (p) {
        case TransformProperty::Position: return t.position();
        case TransformProperty::LocalPosition: return t.localPosition();
        case TransformProperty::Scale: return t.localScale();
        case TransformProperty::Rotation: return t.eulerAngles();
        case TransformProperty::LocalRotation: return t.localEulerAngles();
    }
    return {};
}

void WriteProperty(Transform& t, TransformProperty p, Vector3 v) {
    switch (p) {
        case TransformProperty::Position: t.SetPosition(v); break;
        case TransformProperty::LocalPosition: t.SetLocalPosition(v); break;
        case TransformProperty::Scale: t.SetLocalScale(v); break;
        case TransformProperty::Rotation: t.SetEulerAngles(v); break;
        case TransformProperty::LocalRotation: t.SetLocalEulerAngles(v); break;
    }
}

// Where a tween of one-loop length `duration` stands after q seconds of play: the loop index
// and the fraction of that loop. toEnd: the end of the last loop (the first, for endless ones).
void LoopPosition(double duration, int loops, double q, bool toEnd, long long* loop, double* frac) {
    // Negative means endless and is kept as -1; 0 is treated as one loop.
    int count = loops < 0 ? -1 : std::max(loops, 1);
    long long last = count < 0 ? 0 : count - 1;
    // Summed frame times can land just under the end, so kEps counts that as finished and gives a
    // fraction of exactly 1. With duration 2 and 3 loops, q = 6 yields loop 2 at fraction 1, not
    // loop 3 at 0. A zero duration also ends here, before the division below.
    if (duration <= 0 || toEnd || (count > 0 && q + kEps >= duration * count)) {
        *loop = last;
        *frac = 1;
        return;
    }
    // With duration 2, q = 5 gives loop 2 and fraction 0.5. An inner boundary belongs to the new
    // loop: q = 4 gives loop 2, fraction 0.
    double n = std::floor(q / duration);
    *loop = (long long)n;
    *frac = std::clamp((q - n * duration) / duration, 0.0, 1.0);
}

// Offset factor of a punch at progress k: vibrato half-swings that die out linearly.
float PunchAmount(float k, int vibrato, float elasticity) {
    // With vibrato 10, k = 0.05 is the first peak, 0.95, and k = 0.15 the first swing back, -0.85
    // times elasticity. Elasticity 0 therefore keeps the motion on the punch side.
    float a = std::sin(Mathf::PI * float(std::max(vibrato, 1)) * k) * (1 - k);
    return a < 0 ? a * elasticity : a;
}

// A point in the unit ball drawn from a hash (the same index gives the same point).
Vector3 BallPoint(uint64_t seed, long long index) {
    float c[3];
    // Each index uses three consecutive hash inputs of its own. The top 53 bits are scaled to
    // 0..1, then to -1..1.
    for (int i = 0; i < 3; ++i)
        c[i] = float(MixBits(seed + uint64_t(index) * 3 + uint64_t(i)) >> 11) * 0x1.0p-53f * 2 - 1;
    Vector3 v{c[0], c[1], c[2]};
    // Points in the corners of the cube are pulled back to the ball's surface, so one draw per
    // point is enough.
    float m = v.magnitude();
    return m > 1 ? v / m : v;
}

// Shake offset (before scaling by the strength) at progress k: a path through random points,
// one every 1/vibrato seconds, starting and ending at zero, fading out.
Vector3 ShakeOffset(uint64_t seed, float k, int vibrato, float duration) {
    // With vibrato 10 and 0.5 seconds there are 5 segments; k = 0.5 gives x = 2.5, halfway between
    // points 2 and 3, and the result is then halved by the fade.
    long long points = std::max(1LL, std::llround(double(std::max(vibrato, 1)) * duration));
    double x = double(k) * double(points);
    // At k = 1 the floor would step past the last segment; the limit keeps i on it, with f = 1.
    long long i = std::min((long long)std::floor(x), points - 1);
    float f = float(x - double(i));
    auto point = [&](long long j) { return (j <= 0 || j >= points) ? Vector3{} : BallPoint(seed, j); };
    return Vector3::Lerp(point(i), point(i + 1), f) * (1 - k);
}

}  // namespace

// ---- timeline --------------------------------------------------------------------------------

double TweenManager::Span(const TweenEntry& e) const {
    // A delay of 0.5 with 3 loops of 2 seconds spans 6.5. An endless tween counts as one loop,
    // which gives CompleteEntry a definite place to jump to.
    double d = e.kind == TweenKind::Sequence ? e.cursor : double(e.duration);
    int loops = e.loops < 0 ? 1 : std::max(e.loops, 1);
    return double(e.delay) + (d <= 0 ? 0.0 : d * loops);
}

bool TweenManager::Finished(const TweenEntry& e) const {
    double d = e.kind == TweenKind::Sequence ? e.cursor : double(e.duration);
    // An endless tween of zero length falls through and finishes, since it has no loop to repeat.
    if (e.loops < 0 && d > 0) return false;
    return e.elapsed + kEps >= Span(e);
}

// Besides checking, this refreshes e.transform from the object id, so it has to run before Start
// or Apply touches a transform tween. A separate target given on top of the object must be alive
// too.
bool TweenManager::TargetAlive(TweenEntry& e) {
    if (e.kind == TweenKind::Transform) {
        GameObject* g = engine_.FindObject(e.object);
        if (!g) return false;
        e.transform = &g->transform();
        if (e.target == e.object) return true;
    }
    return e.target == 0 || engine_.IsAlive(e.target);
}

// Runs once, when the delay has passed, so the start value is the one found then and not at
// creation. Without a getter, e.from keeps what it already holds.
void TweenManager::Start(TweenEntry& e) {
    e.started = true;
    switch (e.kind) {
        case TweenKind::Transform: StoreValue(e.from, ReadProperty(*e.transform, e.property)); break;
        case TweenKind::Float:
            if (e.getFloat) e.from[0] = e.getFloat();
            break;
        case TweenKind::Vector:
            if (e.getVector) StoreValue(e.from, e.getVector());
            break;
        case TweenKind::Color:
            if (e.getColor) StoreValue(e.from, e.getColor());
            break;
        case TweenKind::Text:
            if (e.getText) e.textFrom = e.getText();
            return;
        default: return;
    }
    // Punches and shakes keep e.to as their strength and e.from as the value to return to.
    if (e.motion != TweenMotion::Lerp) return;
    for (int i = 0; i < 4; ++i) {
        e.end[i] = e.relative ? e.from[i] + e.to[i] : e.to[i];
        float delta = e.end[i] - e.from[i];
        // The short way round: the path ends within 180 degrees of the start; the last update
        // still sets the end value as given.
        if (e.fastRotate) delta = std::remainder(delta, 360.0f);
        // From here e.to is the goal of the path and e.end the value written last. From 350 to 10
        // on the short way, delta -340 becomes 20: the path runs to 370 while e.end stays 10.
        e.to[i] = e.from[i] + delta;
    }
}

// t is the plain progress and k the eased one. End values are chosen by t, because an ease may
// pass 1 early or miss it by rounding.
void TweenManager::Apply(TweenEntry& e, float t) {
    float k = EaseValue(e.ease, t);
    switch (e.kind) {
        case TweenKind::Call:
        case TweenKind::Sequence: return;
        case TweenKind::Text: {
            size_t total = VisibleLength(e.textTo, e.richText);
            // The clamp guards the conversion to an unsigned count against eases that overshoot.
            // With 10 visible characters, k = 0.37 shows 3.
            size_t shown = t >= 1 ? total : size_t(std::clamp(k, 0.0f, 1.0f) * float(total));
            TypedText(e.scratch, e.textFrom, e.textTo, shown, e.richText, e.scramble, MixBits(e.seed ^ updateSerial_));
            if (e.setText) e.setText(e.scratch);
            return;
        }
        case TweenKind::Count: {
            // The last value is taken directly from countTo, since a double cannot hold every
            // large long long exactly.
            long long v = t >= 1 ? e.countTo : e.countFrom + std::llround(double(e.countTo - e.countFrom) * double(k));
            CountText(e.scratch, v, e.countTo, e.scramble != ScrambleMode::None, MixBits(e.seed ^ updateSerial_));
            if (e.setText) e.setText(e.scratch);
            return;
        }
        default: break;
    }
    float v[4];
    if (e.motion == TweenMotion::Lerp) {
        for (int i = 0; i < 4; ++i) v[i] = t >= 1 ? e.end[i] : e.from[i] + (e.to[i] - e.from[i]) * k;
    } else if (t >= 1) {
        std::copy(std::begin(e.from), std::end(e.from), v);
    } else {
        Vector3 off =
            e.motion == TweenMotion::Punch
                ? Vector3{e.to[0], e.to[1], e.to[2]} * PunchAmount(k, e.vibrato, e.elasticity)
                : Vector3::Scale(ShakeOffset(e.seed, k, e.vibrato, e.duration), Vector3{e.to[0], e.to[1], e.to[2]});
        v[0] = e.from[0] + off.x, v[1] = e.from[1] + off.y, v[2] = e.from[2] + off.z, v[3] = e.from[3];
    }
    switch (e.kind) {
        case TweenKind::Transform: {
            // The current value is read again at each update so that axes outside the mask keep
            // whatever else has moved them.
            Vector3 cur = ReadProperty(*e.transform, e.property);
            if (e.axisMask & kAxisX) cur.x = v[0];
            if (e.axisMask & kAxisY) cur.y = v[1];
            if (e.axisMask & kAxisZ) cur.z = v[2];
            WriteProperty(*e.transform, e.property, cur);
            break;
        }
        case TweenKind::Float:
            if (e.setFloat) e.setFloat(v[0]);
            break;
        case TweenKind::Vector:
            if (e.setVector) e.setVector({v[0], v[1], v[2]});
            break;
        case TweenKind::Color:
            if (e.setColor) e.setColor({v[0], v[1], v[2], v[3]});
            break;
        default: break;
    }
}

void TweenManager::Goto(TweenEntry& e, double p, bool toEnd) {
    if (e.kind == TweenKind::Sequence) {
        GotoSequence(e, p, toEnd);
        return;
    }
    // Nothing happens during the delay: the start value is not read and e.started stays false,
    // which also holds back onUpdate.
    if (!toEnd && p + kEps < e.delay) return;
    if (!e.started) Start(e);
    if (e.kind == TweenKind::Call) return;
    long long loop;
    double frac;
    LoopPosition(e.duration, e.loops, std::max(0.0, p - e.delay), toEnd, &loop, &frac);
    // Odd yoyo loops mirror the fraction: 0.25 into loop 1 gives t = 0.75. With an even loop count
    // the tween therefore ends on its start value.
    bool backward = e.loopType == LoopType::Yoyo && (loop & 1);
    Apply(e, float(backward ? 1 - frac : frac));
}

// Turns the sequence's own time into a position on its item timeline, then plays the stretch
// between the old position and the new one.
void TweenManager::GotoSequence(TweenEntry& s, double p, bool toEnd) {
    if (!toEnd && p + kEps < s.delay) return;
    if (!s.started) {
        s.started = true;
        s.position = 0;
        s.loopIndex = 0;
        s.fresh = true;
    }
    long long loop;
    double frac;
    LoopPosition(s.cursor, s.loops, std::max(0.0, p - s.delay), toEnd, &loop, &frac);
    bool yoyo = s.loopType == LoopType::Yoyo;
    bool backward = yoyo && (loop & 1);
    // The ease bends the time of the whole sequence; the clamp keeps an overshooting ease inside
    // the timeline.
    double pos = std::clamp(s.cursor * double(EaseValue(s.ease, float(backward ? 1 - frac : frac))), 0.0, s.cursor);
    if (loop == s.loopIndex) {
        MoveSequence(s, s.position, pos);
    } else {
        // Finish the loop in progress, then start the new one from its beginning (restart) or
        // from where the old one turned (yoyo). Loops skipped over within one update are not
        // played.
        bool wasBackward = yoyo && (s.loopIndex & 1);
        // The end that the old loop was heading for. With length 3, a restart from 2.8 to 0.1
        // plays 2.8 to 3, rewinds, then plays 0 to 0.1.
        double turn = wasBackward ? 0 : s.cursor;
        MoveSequence(s, s.position, turn);
        // A callback run by the move may have killed the sequence, so the new loop must not begin.
        if (s.state != TweenEntry::State::Active) return;
        s.loopIndex = loop;
        if (!yoyo) {
            RewindSequence(s);
            s.position = 0;
            s.fresh = true;
            MoveSequence(s, 0, pos);
        } else {
            MoveSequence(s, turn, pos);
        }
    }
    s.position = pos;
}

// Forwards, callbacks after a and up to b run, so one at 0.5 fires in the move 0 to 0.5 and not
// again in 0.5 to 1. Backwards, callbacks are skipped and only members move.
void TweenManager::MoveSequence(TweenEntry& s, double a, double b) {
    // Items are not added once a sequence has started, so indices stay valid across callbacks.
    if (b >= a) {
        for (size_t i = 0; i < s.items.size(); ++i) {
            SequenceItem& it = s.items[i];
            // Stopping here relies on the items being ordered by start time.
            if (it.at > b + kEps) break;
            if (it.slot == kNoSlot) {
                // On a fresh pass the start point itself counts, otherwise a callback at time 0
                // would not fire.
                bool reached = s.fresh ? it.at + kEps >= a : it.at > a + kEps;
                if (reached && it.callback) it.callback();
            } else {
                GotoChild(s, it, b, false);
            }
            if (s.state != TweenEntry::State::Active) return;
        }
    } else {
        // Last to first, so when two members drive the same value the earlier one writes last.
        for (size_t i = s.items.size(); i-- > 0;) {
            SequenceItem& it = s.items[i];
            if (it.slot != kNoSlot) GotoChild(s, it, b, false);
            if (s.state != TweenEntry::State::Active) return;
        }
    }
    s.fresh = false;
}

// Puts started members back to their start, last to first, so the earliest member's start value is
// the one left standing. Members that have not started have no start value and are skipped.
void TweenManager::RewindSequence(TweenEntry& s) {
    for (size_t i = s.items.size(); i-- > 0;) {
        if (s.items[i].slot == kNoSlot) continue;
        TweenEntry& c = At(s.items[i].slot);
        if (c.state != TweenEntry::State::Active || !c.started) continue;
        if (c.kind == TweenKind::Sequence) {
            RewindSequence(c);
            c.position = 0;
            c.loopIndex = 0;
            c.fresh = true;
        } else if (c.kind != TweenKind::Call) {
            if (!TargetAlive(c)) {
                Drop(c);
                continue;
            }
            Apply(c, 0);
        }
        // Lets onComplete run again in the next loop. c.started stays true, so the start value
        // read the first time is reused.
        c.completed = false;
        c.elapsed = -1;  // apply again on the next pass
    }
}

// Converts the parent's position to the member's time: an item at 2 with span 1.5 stands at 1 for
// parent position 3 and stays at 1.5 from 3.5 on.
void TweenManager::GotoChild(TweenEntry& s, SequenceItem& it, double parentPos, bool toEnd) {
    TweenEntry& c = At(it.slot);
    if (c.state != TweenEntry::State::Active) return;
    // Applies to members not yet started; a started one is carried back to 0 when the parent moves
    // before it.
    if (!c.started && !toEnd && parentPos + kEps < it.at) return;
    double local = toEnd ? it.span : std::clamp(parentPos - it.at, 0.0, it.span);
    if (c.started && local == c.elapsed) return;  // unchanged: leave the value to others
    if (!TargetAlive(c)) {
        Drop(c);
        return;
    }
    c.elapsed = local;
    bool atEnd = local + kEps >= it.span;
    Goto(c, local, atEnd);
    if (c.state != TweenEntry::State::Active) return;
    if (c.started && c.onUpdate) c.onUpdate();
    // The flag limits onComplete to one run until RewindSequence clears it, so the return leg of a
    // yoyo does not repeat it.
    if (c.state == TweenEntry::State::Active && atEnd && !c.completed) {
        c.completed = true;
        if (c.onComplete) c.onComplete();
    }
}

// The state is tested after each step that can run callbacks, because any of them may kill this
// entry.
void TweenManager::Advance(TweenEntry& e, double dt) {
    e.elapsed += dt;
    if (!TargetAlive(e)) {
        Drop(e);
        return;
    }
    Goto(e, e.elapsed, false);
    if (e.state != TweenEntry::State::Active) return;
    if (e.started && e.onUpdate) e.onUpdate();
    if (e.state != TweenEntry::State::Active || !Finished(e)) return;
    // Marked as done and completed before the callback, so completing this entry from inside
    // onComplete cannot run it twice.
    MarkDone(e);
    e.completed = true;
    if (e.onComplete) e.onComplete();
}

// Jumps to the end without calling this entry's onUpdate.
void TweenManager::CompleteEntry(TweenEntry& e) {
    if (e.state != TweenEntry::State::Active) return;
    if (!TargetAlive(e)) {
        Drop(e);
        return;
    }
    e.elapsed = Span(e);
    Goto(e, e.elapsed, true);
    if (e.state != TweenEntry::State::Active) return;
    // False for a sequence member that has already completed, whose onComplete must not run a
    // second time.
    bool run = !e.completed;
    MarkDone(e);
    e.completed = true;
    if (run && e.onComplete) e.onComplete();
}

}  // namespace kelvane
