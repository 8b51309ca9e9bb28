#pragma once
// Internal record of one tween, delayed call or sequence in the TweenManager's pool. Only the
// tween module includes this header.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TextTyping.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenManager.h"

namespace kelvane {

class Transform;

enum class TweenKind : unsigned char {
    Transform,  // a Vector3 property of a target object's transform, found by id at every update
    Float,      // getter / setter
    Vector,     // getter / setter
    Color,      // getter / setter
    Text,       // typed text through a setter
    Count,      // counting number through a setter
    Call,       // delayed call: nothing to apply
    Sequence,
};

enum class TweenMotion : unsigned char { Lerp, Punch, Shake };

inline constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

struct SequenceItem {
    double at = 0;            // start on the parent's timeline
    double span = 0;          // delay + duration x loops of the child at the time it was added
    uint32_t slot = kNoSlot;  // child tween, or kNoSlot for a callback
    std::function<void()> callback;
};

struct TweenEntry {
    enum class State : unsigned char { Free, Active, Done };

    uint32_t generation = 1;
    State state = State::Free;
    TweenKind kind = TweenKind::Float;
    TweenMotion motion = TweenMotion::Lerp;
    TransformProperty property = TransformProperty::Position;
    uint8_t axisMask = 7;  // Transform kind: bit 0 x, bit 1 y, bit 2 z
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    ScrambleMode scramble = ScrambleMode::None;
    bool relative = false;
    bool unscaled = false;
    bool started = false;    // start value read
    bool completed = false;  // reached its end (children of a sequence: in this loop)
    bool fastRotate = false;
    bool richText = false;
    uint32_t parent = kNoSlot;  // the sequence holding it

    int loops = 1;
    int vibrato = 10;
    float elasticity = 1;
    float duration = 0;
    float delay = 0;
    double elapsed = 0;  // seconds since creation (children: their local time on the parent)
    long long createdFrame = 0;
    ObjectId target = 0;             // lifetime and Kill(target) id
    ObjectId object = 0;             // Transform kind: the object whose transform is driven
    Transform* transform = nullptr;  // the target's transform, valid only during one update

    float from[4] = {};
    float to[4] = {};   // as given (absolute, relative offset, punch or shake strength)
    float end[4] = {};  // resolved end value
    long long countFrom = 0, countTo = 0;
    uint64_t seed = 0;
    std::string textFrom, textTo, scratch;

    std::function<float()> getFloat;
    std::function<void(float)> setFloat;
    std::function<Vector3()> getVector;
    std::function<void(Vector3)> setVector;
    std::function<Color()> getColor;
    std::function<void(Color)> setColor;
    std::function<std::string()> getText;
    std::function<void(const std::string&)> setText;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;

    // Sequence timeline, ordered by start time (stable for equal starts).
    std::vector<SequenceItem> items;
    double cursor = 0;     // end of the timeline so far
    double lastStart = 0;  // start of the last tween added (for Join)
    double position = 0;   // current place on the timeline (within one loop)
    long long loopIndex = 0;
    bool fresh = true;  // callbacks at the current position have not run yet

    // Back to a blank record; keeps the generation and the string and item capacity.
    void Reset();
};

inline void StoreValue(float* out, Vector3 v) { out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = 0; }
inline void StoreValue(float* out, Color c) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }

}  // namespace kelvane
