#pragma once
// The tween system of one engine: tweens of transforms and of any value reached through a
// getter and setter, typed and counting texts, punches and shakes, delayed calls and sequences.
//
// Timing. Tweens advance once per frame in the engine's LateFrame phase (after Update and the
// timed routines) by the frame's scaled time, or its unscaled time after SetUpdate(true).
// Delayed calls use unscaled time unless told otherwise. A tween created during a frame before
// that phase gets its first update in the same frame with no time passing; one created later in
// the frame (in a tween callback, LateUpdate, or between frames) first updates in the next frame,
// counting that frame's time. So nothing is applied inside the creating call: a tween of
// duration 0 sets its end value at the next tween update, and a delay of d seconds ends exactly
// d seconds of frame time after it was started.
//
// Order. Tweens update in creation order; callbacks (update, completion, sequence callbacks) run
// inside the update, so completions of one frame run in creation order. Callbacks may create,
// kill and complete tweens freely.
//
// Lifetime. A tween with a target id (every transform tween, and any other given one) is
// dropped silently, without callbacks, once the engine no longer finds that object or
// component. Getter and setter tweens without a target must not outlive what they capture.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"
#include "platform/tween/TextTyping.h"
#include "platform/tween/Tween.h"

namespace kelvane {

class Engine;
class Transform;
enum class TweenKind : unsigned char;
struct SequenceItem;

// The transform values a tween can drive. Scale is the local scale.
enum class TransformProperty : unsigned char { Position, LocalPosition, Scale, Rotation, LocalRotation };

// Axis masks for single-axis transform tweens.
inline constexpr uint8_t kAxisX = 1, kAxisY = 2, kAxisZ = 4, kAxisXYZ = 7;

class TweenManager : public EngineModule {
public:
    explicit TweenManager(Engine& engine);
    ~TweenManager() override;

    // Transform tweens, targeting the transform's object. For rotations, `shortestPath` turns each
    // angle the short way round (the end value is still exactly `to`).
    Tween ToTransform(Transform& t, TransformProperty property, Vector3 to, float duration, uint8_t axisMask = kAxisXYZ,
                      bool shortestPath = false);
    // A pulse: the value swings towards start + punch and back `vibrato` times, dying out, and
    // ends exactly on the start value. elasticity 0..1: how far it swings past the start.
    Tween PunchTransform(Transform& t, TransformProperty property, Vector3 punch, float duration, int vibrato = 10,
                         float elasticity = 1);
    // Random offsets up to `strength` per axis, changing `vibrato` times a second, dying out;
    // ends exactly on the start value.
    Tween ShakeTransform(Transform& t, TransformProperty property, Vector3 strength, float duration, int vibrato = 10);

    // Any value through a getter and a setter.
    Tween ToFloat(std::function<float()> get, std::function<void(float)> set, float to, float duration,
                  ObjectId target = 0);
    Tween ToVector(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to, float duration,
                   ObjectId target = 0);
    Tween ToColor(std::function<Color()> get, std::function<void(Color)> set, Color to, float duration,
                  ObjectId target = 0);
    Tween PunchVector(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 punch, float duration,
                      ObjectId target = 0, int vibrato = 10, float elasticity = 1);
    Tween ShakeVector(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 strength, float duration,
                      ObjectId target = 0, int vibrato = 10);
    // A value from `from` to `to` handed to fn at every update (nothing is read back).
    Tween Value(float from, float to, float duration, std::function<void(float)> fn, ObjectId target = 0);

    // Types `to` over the text read by `get` at the start (get may be empty: typing over "").
    // With scrambling, the places not typed yet show random characters of that kind.
    Tween ToText(std::function<std::string()> get, std::function<void(const std::string&)> set, std::string to,
                 float duration, ObjectId target = 0, bool richText = true, ScrambleMode scramble = ScrambleMode::None);
    // Counts from `from` to `to`, setting the decimal text at every update; with scrambling the
    // places not yet settled show random digits. The last text is exactly the decimal `to`.
    Tween ToCount(std::function<void(const std::string&)> set, long long from, long long to, float duration,
                  ObjectId target = 0, bool scramble = true);

    // Runs fn once after `seconds` (real time unless realtime is false).
    Tween DelayedCall(float seconds, std::function<void()> fn, bool realtime = true);
    Sequence CreateSequence();

    // Kills every tween and sequence targeting the id (including tweens inside sequences); with
    // complete, each jumps to its end and runs its completion first. Returns how many.
    int Kill(ObjectId target, bool complete = false);
    int KillAll(bool complete = false);
    bool IsTweening(ObjectId target) const;
    // Tweens, sequences and delayed calls running on their own (not counting sequence members).
    int ActiveCount() const;

    // Room for this many tweens and sequences without growing (it still grows past them).
    void SetCapacity(int tweens, int sequences);
    int capacity() const { return int(chunks_.size() * kChunkSize); }

    void LateFrame() override;

private:
    friend class Tween;
    friend class Sequence;
    static constexpr uint32_t kChunkSize = 64;

    TweenEntry& At(uint32_t slot) const;
    TweenEntry* Resolve(uint32_t slot, uint32_t generation) const;
    uint32_t Allocate();
    TweenEntry& Create(TweenKind kind, float duration, ObjectId target, uint32_t* slotOut);
    template <class H>
    H HandleOf(uint32_t slot);

    // Timeline.
    void Advance(TweenEntry& e, double dt);
    void Goto(TweenEntry& e, double p, bool toEnd);
    void GotoSequence(TweenEntry& s, double p, bool toEnd);
    void MoveSequence(TweenEntry& s, double from, double to);
    void RewindSequence(TweenEntry& s);
    void GotoChild(TweenEntry& s, SequenceItem& item, double parentPos, bool toEnd);
    bool Finished(const TweenEntry& e) const;
    double Span(const TweenEntry& e) const;
    bool TargetAlive(TweenEntry& e);
    void Start(TweenEntry& e);
    void Apply(TweenEntry& e, float t);

    void CompleteEntry(TweenEntry& e);
    void Drop(TweenEntry& e);
    void MarkDone(TweenEntry& e);
    int KillMatching(TweenEntry& e, ObjectId target, bool all, bool complete);
    void Release(uint32_t slot);
    void Compact();
    bool AddToSequence(uint32_t seqSlot, uint32_t seqGen, const Tween& t, int mode, double at);
    void AddCallback(uint32_t seqSlot, uint32_t seqGen, std::function<void()> fn, double at);

    Engine& engine_;
    std::vector<std::unique_ptr<TweenEntry[]>> chunks_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> active_;   // top-level entries in creation order
    std::vector<uint32_t> pending_;  // created during an update, joining after it
    std::vector<uint32_t> scratch_;
    bool updating_ = false;
    uint64_t updateSerial_ = 0;
    uint64_t seedBase_;
};

}  // namespace kelvane
