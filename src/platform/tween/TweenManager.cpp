/*
 * Keeps tweens as reusable records in a chunked pool and plays them once per frame. Create takes a
 * free slot and lists it in active_, or in pending_ while an update runs; LateFrame advances the
 * listed records, then Compact merges the lists and frees what has ended. Ending has two steps:
 * MarkDone makes handles stale at once, but the record and its functions stay until Release. A
 * tween added to a sequence leaves the lists and is from then on reached, ended and released
 * through its parent's items.
 */
#include "platform/tween/TweenManager.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/tween/TweenEntry.h"

namespace kelvane {

// The generation is left out on purpose: it must keep rising across reuses of the slot, or an old
// handle could match the next tween stored here.
void TweenEntry::Reset() {
    state = State::Free;
    kind = TweenKind::Float;
    motion = TweenMotion::Lerp;
    property = TransformProperty::Position;
    axisMask = kAxisXYZ;
    ease = Ease::OutQuad;
    loopType = LoopType::Restart;
    scramble = ScrambleMode::None;
    relative = unscaled = started = completed = fastRotate = richText = false;
    parent = kNoSlot;
    loops = 1;
    vibrato = 10;
    elasticity = 1;
    duration = delay = 0;
    elapsed = 0;
    createdFrame = 0;
    target = object = 0;
    transform = nullptr;
    std::fill(std::begin(from), std::end(from), 0.0f);
    std::fill(std::begin(to), std::end(to), 0.0f);
    std::fill(std::begin(end), std::end(end), 0.0f);
    countFrom = countTo = 0;
    seed = 0;
    textFrom.clear();
    textTo.clear();
    scratch.clear();
    // Clearing the functions destroys what they captured, so those objects go when the slot is
    // released and not when it is next used.
    getFloat = nullptr;
    setFloat = nullptr;
    getVector = nullptr;
    setVector = nullptr;
    getColor = nullptr;
    setColor = nullptr;
    getText = nullptr;
    setText = nullptr;
    onComplete = nullptr;
    onUpdate = nullptr;
    items.clear();
    cursor = lastStart = position = 0;
    loopIndex = 0;
    fresh = true;
}

// Tween seeds derive from the engine's seed, so the same seed with the same order of slot use
// gives the same random motion and text.
TweenManager::TweenManager(Engine& engine)
    : engine_(engine), seedBase_(MixBits(engine.options().seed ^ 0x5477656E4D67ull)) {
    SetCapacity(200, 50);
}

// Defined here because deleting the chunks needs the complete TweenEntry type.
TweenManager::~TweenManager() = default;

// ---- pool ------------------------------------------------------------------------------------

TweenEntry& TweenManager::At(uint32_t slot) const { return chunks_[slot / kChunkSize][slot % kChunkSize]; }

// The handle copies the slot's current generation, so it matches until MarkDone or Release raises
// that number.
template <class H>
H TweenManager::HandleOf(uint32_t slot) {
    return H(this, slot, At(slot).generation);
}

// A handle made at generation 3 fails once MarkDone has raised the slot to 4, even after the slot
// holds another tween. The range check also covers slots this pool does not have.
TweenEntry* TweenManager::Resolve(uint32_t slot, uint32_t generation) const {
    if (slot >= uint32_t(capacity())) return nullptr;
    TweenEntry& e = At(slot);
    return e.generation == generation && e.state == TweenEntry::State::Active ? &e : nullptr;
}

// Only grows, in whole chunks; both counts share one pool. Growth moves the chunk pointers but not
// the records, so a TweenEntry reference stays valid when a callback creates more tweens.
void TweenManager::SetCapacity(int tweens, int sequences) {
    size_t total = size_t(std::max(tweens, 0)) + size_t(std::max(sequences, 0));
    while (size_t(capacity()) < total) {
        uint32_t base = uint32_t(capacity());
        chunks_.push_back(std::make_unique<TweenEntry[]>(kChunkSize));
        free_.reserve(size_t(capacity()));
        // Pushed from the last slot down, so that pop_back in Allocate hands out base first, then
        // base + 1.
        for (uint32_t i = kChunkSize; i-- > 0;) free_.push_back(base + i);
    }
    // Room up front spares allocations while tweens come and go. scratch_ needs as much as active_
    // because Compact swaps the two.
    active_.reserve(total);
    pending_.reserve(total);
    scratch_.reserve(total);
}

uint32_t TweenManager::Allocate() {
    if (free_.empty()) SetCapacity(capacity() + int(kChunkSize), 0);
    uint32_t slot = free_.back();
    free_.pop_back();
    return slot;
}

// Relies on the slot being blank, as a new chunk or Release leaves it, and sets only what differs.
// A tween created by a callback during LateFrame goes to pending_ and is first advanced in the
// next LateFrame.
TweenEntry& TweenManager::Create(TweenKind kind, float duration, ObjectId target, uint32_t* slotOut) {
    uint32_t slot = Allocate();
    TweenEntry& e = At(slot);
    e.state = TweenEntry::State::Active;
    e.kind = kind;
    e.duration = std::max(duration, 0.0f);  // also turns NaN into 0
    e.target = target;
    e.createdFrame = engine_.time().frameCount;
    // The slot fills the high 32 bits and the generation the low ones, so slot 2 at generation 5
    // adds 8589934597 to the base. Each reuse of a slot thus gets a new seed.
    e.seed = MixBits(seedBase_ + (uint64_t(slot) << 32) + e.generation);
    if (kind == TweenKind::Sequence || kind == TweenKind::Call) e.ease = Ease::Linear;
    (updating_ ? pending_ : active_).push_back(slot);
    *slotOut = slot;
    return e;
}

// Ends the record and, for a sequence, its children. Nothing is destroyed here, so a callback that
// kills its own tween does not lose its captures while it is still running. A second call does
// nothing.
void TweenManager::MarkDone(TweenEntry& e) {
    if (e.state != TweenEntry::State::Active) return;
    e.state = TweenEntry::State::Done;
    e.generation++;
    for (SequenceItem& it : e.items)
        if (it.slot != kNoSlot) MarkDone(At(it.slot));
}

// Ends the tween without applying a value or running onComplete.
void TweenManager::Drop(TweenEntry& e) { MarkDone(e); }

// Children go first, because Reset clears the items that name them.
void TweenManager::Release(uint32_t slot) {
    TweenEntry& e = At(slot);
    for (SequenceItem& it : e.items)
        if (it.slot != kNoSlot) Release(it.slot);
    // MarkDone has already raised the generation of a finished record; one still active is raised
    // here so that its handles cannot match the slot's next tween.
    if (e.state == TweenEntry::State::Active) e.generation++;
    e.Reset();
    free_.push_back(slot);
}

// Survivors keep their order, with pending tweens after the active ones. It releases slots and
// rewrites active_, so it must not run while LateFrame is walking that list.
void TweenManager::Compact() {
    scratch_.clear();
    auto sort = [&](uint32_t slot) {
        TweenEntry& e = At(slot);
        // With the list [sequence, child], releasing the sequence has just freed the child too.
        // Reset also cleared its parent, so without this test the child would be released again
        // and its slot would enter free_ twice.
        if (e.state == TweenEntry::State::Free) return;  // released with its sequence
        if (e.parent != kNoSlot) return;                 // now played by a sequence
        if (e.state == TweenEntry::State::Active) scratch_.push_back(slot);
        else Release(slot);
    };
    for (uint32_t s : active_) sort(s);
    for (uint32_t s : pending_) sort(s);
    pending_.clear();
    active_.swap(scratch_);
}

// ---- creation --------------------------------------------------------------------------------

Tween TweenManager::ToTransform(Transform& t, TransformProperty property, Vector3 to, float duration, uint8_t axisMask,
                                bool shortestPath) {
    uint32_t slot;
    TweenEntry& e = Create(TweenKind::Transform, duration, t.gameObject().id(), &slot);
    // Kept apart from target, so SetTarget can change whose lifetime the tween follows without
    // changing which transform it drives.
    e.object = e.target;
    e.property = property;
    e.axisMask = axisMask & kAxisXYZ;
    // The shortest-path request counts only for the two rotation properties and is ignored for the
    // others.
    e.fastRotate =
        shortestPath && (property == TransformProperty::Rotation || property == TransformProperty::LocalRotation);
    StoreValue(e.to, to);
    return HandleOf<Tween>(slot);
}

Tween TweenManager::PunchTransform(Transform& t, TransformProperty property, Vector3 punch, float duration, int vibrato,
                                   float elasticity) {
    Tween h = ToTransform(t, property, punch, duration);
    // Resolve cannot fail here, as the tween was created one line above. Its `to` holds the punch
    // vector, not an end value.
    TweenEntry& e = *h.Resolve();
    e.motion = TweenMotion::Punch;
    // Replaces the OutQuad that a transform tween starts with; SetEase on the returned handle can
    // still change it.
    e.ease = Ease::Linear;
    e.vibrato = vibrato;
    e.elasticity = Mathf::Clamp01(elasticity);
    return h;
}

Tween TweenManager::ShakeTransform(Transform& t, TransformProperty property, Vector3 strength, float duration,
                                   int vibrato) {
    Tween h = ToTransform(t, property, strength, duration);
    TweenEntry& e = *h.Resolve();
    e.motion = TweenMotion::Shake;
    e.ease = Ease::Linear;
    e.vibrato = vibrato;
    return h;
}

Tween TweenManager::ToFloat(std::function<float()> get, std::function<void(float)> set, float to, float duration,
                            ObjectId target) {
    uint32_t slot;
    TweenEntry& e = Create(TweenKind::Float, duration, target, &slot);
    e.getFloat = std::move(get);
    e.setFloat = std::move(set);
    e.to[0] = to;
    return HandleOf<Tween>(slot);
}

Tween TweenManager::ToVector(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to, float duration,
                             ObjectId target) {
    uint32_t slot;
    TweenEntry& e = Create(TweenKind::Vector, duration, target, &slot);
    e.getVector = std::move(get);
    e.setVector = std::move(set);
    StoreValue(e.to, to);
    return HandleOf<Tween>(slot);
}

Tween TweenManager::ToColor(std::function<Color()> get, std::function<void(Color)> set, Color to, float duration,
                            ObjectId target) {
    uint32_t slot;
    TweenEntry& e = Create(TweenKind::Color, duration, target, &slot);
    e.getColor = std::move(get);
    e.setColor = std::move(set);
    StoreValue(e.to, to);
    return HandleOf<Tween>(slot);
}

Tween TweenManager::PunchVector(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 punch,
                                float duration, ObjectId target, int vibrato, float elasticity) {
    Tween h = ToVector(std::move(get), std::move(set), punch, duration, target);
    TweenEntry& e = *h.Resolve();
    e.motion = TweenMotion::Punch;
    e.ease = Ease::Linear;
    e.vibrato = vibrato;
    e.elasticity = Mathf::Clamp01(elasticity);
    return h;
}

Tween TweenManager::ShakeVector(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 strength,
                                float duration, ObjectId target, int vibrato) {
    Tween h = ToVector(std::move(get), std::move(set), strength, duration, target);
    TweenEntry& e = *h.Resolve();
    e.motion = TweenMotion::Shake;
    e.ease = Ease::Linear;
    e.vibrato = vibrato;
    return h;
}

Tween TweenManager::Value(float from, float to, float duration, std::function<void(float)> fn, ObjectId target) {
    Tween h = ToFloat(nullptr, std::move(fn), to, duration, target);
    // There is no getter to read a start value from, so it is stored now.
    h.Resolve()->from[0] = from;
    return h;
}

Tween TweenManager::ToText(std::function<std::string()> get, std::function<void(const std::string&)> set,
                           std::string to, float duration, ObjectId target, bool richText, ScrambleMode scramble) {
    uint32_t slot;
    TweenEntry& e = Create(TweenKind::Text, duration, target, &slot);
    e.getText = std::move(get);
    e.setText = std::move(set);
    e.textTo = std::move(to);
    e.richText = richText;
    e.scramble = scramble;
    return HandleOf<Tween>(slot);
}

Tween TweenManager::ToCount(std::function<void(const std::string&)> set, long long from, long long to, float duration,
                            ObjectId target, bool scramble) {
    uint32_t slot;
    TweenEntry& e = Create(TweenKind::Count, duration, target, &slot);
    e.setText = std::move(set);
    e.countFrom = from;
    e.countTo = to;
    // A count has a single scrambled form, random digits, so the flag maps to Numerals.
    e.scramble = scramble ? ScrambleMode::Numerals : ScrambleMode::None;
    return HandleOf<Tween>(slot);
}

Tween TweenManager::DelayedCall(float seconds, std::function<void()> fn, bool realtime) {
    uint32_t slot;
    // The wait is the duration and the function is the completion: a plain Kill cancels the call,
    // Kill(true) runs it early. With target 0, Kill(target) does not find it unless SetTarget is
    // called.
    TweenEntry& e = Create(TweenKind::Call, seconds, 0, &slot);
    e.onComplete = std::move(fn);
    e.unscaled = realtime;
    return HandleOf<Tween>(slot);
}

Sequence TweenManager::CreateSequence() {
    uint32_t slot;
    Create(TweenKind::Sequence, 0, 0, &slot);
    return HandleOf<Sequence>(slot);
}

bool TweenManager::AddToSequence(uint32_t seqSlot, uint32_t seqGen, const Tween& t, int mode, double at) {
    TweenEntry* s = Resolve(seqSlot, seqGen);
    // A refused tween is left untouched and keeps running on its own. A handle from another
    // manager is refused because its slot number refers to a different pool.
    if (!s || s->kind != TweenKind::Sequence || s->started || t.manager_ != this) return false;
    TweenEntry* c = Resolve(t.slot_, t.generation_);
    // A tween that has already started (read its start value) keeps running on its own.
    if (!c || c == s || c->parent != kNoSlot || c->started) return false;
    // Walks up the enclosing sequences to prevent a cycle: if B is inside A, adding A to B finds A
    // as B's parent and stops. A cycle would make the recursion in MarkDone and Release unsound.
    for (uint32_t p = s->parent; p != kNoSlot; p = At(p).parent)
        if (p == t.slot_) return false;  // the sequence is already inside that one
    // Setting the parent is what takes the tween over: LateFrame skips it from now on and Compact
    // drops it from the lists.
    c->parent = seqSlot;
    // Part of its delay may already have run; on the timeline it starts over.
    c->elapsed = 0;
    // Measured once, so later changes to the child's delay or loops do not move the items around
    // it.
    double span = Span(*c);
    // Appending a 1 s tween gives start 0 and cursor 1. Joining one of 0.5 s also starts at 0 and
    // leaves the cursor at 1, so the next append starts at 1.
    double start = mode == 0 ? s->cursor : mode == 1 ? s->lastStart : std::max(at, 0.0);
    SequenceItem item;
    item.at = start;
    item.span = span;
    item.slot = t.slot_;
    // upper_bound places an item after those with the same start, so equal starts keep the order
    // in which they were added.
    auto pos = std::upper_bound(s->items.begin(), s->items.end(), start,
                                [](double a, const SequenceItem& i) { return a < i.at; });
    s->items.insert(pos, std::move(item));
    s->lastStart = start;
    s->cursor = std::max(s->cursor, start + span);
    return true;
}

void TweenManager::AddCallback(uint32_t seqSlot, uint32_t seqGen, std::function<void()> fn, double at) {
    TweenEntry* s = Resolve(seqSlot, seqGen);
    if (!s || s->kind != TweenKind::Sequence || s->started) return;
    // The slot of the item stays kNoSlot, which marks it as a callback.
    double start = at < 0 ? s->cursor : at;
    SequenceItem item;
    item.at = start;
    item.callback = std::move(fn);
    auto pos = std::upper_bound(s->items.begin(), s->items.end(), start,
                                [](double a, const SequenceItem& i) { return a < i.at; });
    s->items.insert(pos, std::move(item));
    // A callback past the end lengthens the timeline: at 5 s on a 2 s sequence it makes the length
    // 5. lastStart is left alone, so a later Join still lines up with the last tween.
    s->cursor = std::max(s->cursor, start);
}

void TweenManager::LateFrame() {
    const Time& time = engine_.time();
    updating_ = true;
    updateSerial_++;
    for (size_t i = 0, n = active_.size(); i < n; ++i) {
        TweenEntry& e = At(active_[i]);
        // An earlier callback in this pass may have ended the tween or moved it into a sequence;
        // its slot stays listed until Compact.
        if (e.state != TweenEntry::State::Active || e.parent != kNoSlot) continue;
        // Created earlier in this frame: it starts now, with no time passed yet.
        double dt =
            e.createdFrame == time.frameCount ? 0.0 : double(e.unscaled ? time.unscaledDeltaTime : time.deltaTime);
        Advance(e, dt);
    }
    updating_ = false;
    Compact();
}

// ---- kill ------------------------------------------------------------------------------------

int TweenManager::KillMatching(TweenEntry& e, ObjectId target, bool all, bool complete) {
    // Records that have already ended count as 0, so a kill repeated from a callback is not
    // counted twice.
    if (e.state != TweenEntry::State::Active) return 0;
    if (all || e.target == target) {
        if (complete) CompleteEntry(e);
        else Drop(e);
        return 1;
    }
    // A sequence that does not match is searched for matching children; those end while the
    // sequence itself plays on. A matching sequence counts as 1, however many children it has.
    int n = 0;
    // Indexed, because a completion callback may add items to a sequence that has not started,
    // which can reallocate the vector.
    for (size_t i = 0; i < e.items.size(); ++i)
        if (e.items[i].slot != kNoSlot) n += KillMatching(At(e.items[i].slot), target, false, complete);
    return n;
}

int TweenManager::Kill(ObjectId target, bool complete) {
    // 0 means "no target"; without this test it would match every tween created without one.
    if (target == 0) return 0;
    int n = 0;
    // Tweens created by completion callbacks during this call are left running.
    size_t na = active_.size(), np = pending_.size();
    for (size_t i = 0; i < na; ++i)
        if (At(active_[i]).parent == kNoSlot) n += KillMatching(At(active_[i]), target, false, complete);
    for (size_t i = 0; i < np; ++i)
        if (At(pending_[i]).parent == kNoSlot) n += KillMatching(At(pending_[i]), target, false, complete);
    return n;
}

// Listed children are skipped because their sequence covers them: for the list [child, sequence]
// the result is 1, not 2.
int TweenManager::KillAll(bool complete) {
    int n = 0;
    size_t na = active_.size(), np = pending_.size();
    for (size_t i = 0; i < na; ++i)
        if (At(active_[i]).parent == kNoSlot) n += KillMatching(At(active_[i]), 0, true, complete);
    for (size_t i = 0; i < np; ++i)
        if (At(pending_[i]).parent == kNoSlot) n += KillMatching(At(pending_[i]), 0, true, complete);
    return n;
}

bool TweenManager::IsTweening(ObjectId target) const {
    if (target == 0) return false;
    // The lambda receives itself as self so that it can recurse into nested sequences. A tween
    // still waiting out its delay counts as well.
    auto match = [&](auto&& self, const TweenEntry& e) -> bool {
        if (e.state != TweenEntry::State::Active) return false;
        if (e.target == target) return true;
        for (const SequenceItem& it : e.items)
            if (it.slot != kNoSlot && self(self, At(it.slot))) return true;
        return false;
    };
    for (uint32_t s : active_)
        if (At(s).parent == kNoSlot && match(match, At(s))) return true;
    for (uint32_t s : pending_)
        if (At(s).parent == kNoSlot && match(match, At(s))) return true;
    return false;
}

// Counts top-level tweens, so a sequence of three tweens adds 1. Ended records not yet compacted
// are left out.
int TweenManager::ActiveCount() const {
    int n = 0;
    for (uint32_t s : active_) n += At(s).state == TweenEntry::State::Active && At(s).parent == kNoSlot;
    for (uint32_t s : pending_) n += At(s).state == TweenEntry::State::Active && At(s).parent == kNoSlot;
    return n;
}

}  // namespace kelvane
