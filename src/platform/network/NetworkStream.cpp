/*
 * Packs an observed behaviour's state into one compact section of bytes, measures how far two
 * sections differ, and unpacks a section again. The bytes carry no names or types, so a reader
 * must ask for the same kinds of value in the order they were written. Beside the bytes, the
 * writer notes where each vector component lies and its value in steps; Drift compares those with
 * a tolerance and the bytes between them exactly. A failed read clears ok_, and later reads leave
 * it cleared.
 */
#include "platform/network/NetworkStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvane {

namespace {

// Whole floats up to this size travel as numbers; beyond it the raw four bytes are as short.
constexpr float kMaxWholeFloat = 1 << 20;
// Vector components are clamped to what fits the steps in 32 bits.
constexpr float kMaxVectorComponent = float(1 << 23);

// Keeps small negative numbers short too: 0, -1, 1, -2 become 0, 1, 2, 3.
uint32_t ZigZag(int32_t v) { return (uint32_t(v) << 1) ^ uint32_t(v >> 31); }
int32_t UnZigZag(uint32_t v) { return int32_t(v >> 1) ^ -int32_t(v & 1); }

// Minus zero keeps its sign through the raw form.
bool IsSmallWhole(float v) {
    if (v == 0) return !std::signbit(v);
    return std::isfinite(v) && std::abs(v) <= kMaxWholeFloat && std::trunc(v) == v;
}

}  // namespace

// Seven bits a byte, low bits first; a set high bit says more follow. 300 goes out as 0xAC 0x02.
void NetworkStreamWriter::PutVar(uint32_t v) {
    while (v >= 0x80) {
        bytes_.push_back(uint8_t(v | 0x80));
        v >>= 7;
    }
    bytes_.push_back(uint8_t(v));
}

// A float is a number n: even n is the whole value zigzag(v) * 2, and n = 1 is followed by the
// raw four bytes (any other value, minus zero and the non-finite ones included).
void NetworkStreamWriter::Write(float v) {
    if (IsSmallWhole(v)) {
        // 3.0 becomes 6, then 12: one byte instead of the raw form's five.
        PutVar(ZigZag(int32_t(v)) << 1);
        return;
    }
    PutVar(1);
    uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(u >> (8 * i)));
}

void NetworkStreamWriter::Write(int32_t v) { PutVar(ZigZag(v)); }
void NetworkStreamWriter::Write(bool v) { bytes_.push_back(v ? 1 : 0); }

void NetworkStreamWriter::WriteVectorComponent(float v) {
    // NaN and infinity go out as 0, since lround has no usable result for them.
    const float scaled = std::isfinite(v) ? std::clamp(v, -kMaxVectorComponent, kMaxVectorComponent) * kVectorSteps : 0;
    const int32_t steps = int32_t(std::lround(scaled));
    const size_t at = bytes_.size();
    PutVar(ZigZag(steps));
    vectorSteps_.push_back({uint32_t(at), uint32_t(bytes_.size() - at), steps});
}

void NetworkStreamWriter::WriteAngle(float degrees) {
    // fmod keeps the sign, so -90 is lifted to 270 and sent as 192. 359.9 rounds to 256, which the
    // mask wraps to 0.
    float turn = std::isfinite(degrees) ? std::fmod(degrees, 360.0f) : 0;
    if (turn < 0) turn += 360;
    bytes_.push_back(uint8_t(std::lround(turn * (256.0f / 360.0f)) & 0xff));
}

void NetworkStreamWriter::WriteMoving(Vector2 position, Vector2 velocity) {
    const size_t first = vectorSteps_.size();
    Write(position);
    Write(velocity);
    for (size_t i = 0; i < 2; ++i) {
        // An index, not a pointer: vectorSteps_ may reallocate as it grows. Each Vector2 must add
        // exactly two entries for these to match up.
        vectorSteps_[first + i].velocity = int32_t(first + 2 + i);
        vectorSteps_[first + 2 + i].isVelocity = true;
    }
}

bool NetworkStreamWriter::HasMoving() const {
    return std::any_of(vectorSteps_.begin(), vectorSteps_.end(), [](const Step& s) { return s.isVelocity; });
}

// Returns the largest difference in steps, or -1 when layout or other bytes differ, which the
// runtime treats as changed. A position is compared with where its old velocity would have carried
// it: from 1000 at 256 a second, 0.5 seconds later 1128 is foreseen, so 1130 drifts by 2. A
// velocity's difference counts as the distance it causes within lookahead.
int32_t NetworkStreamWriter::Drift(const NetworkStreamWriter& now, const NetworkStreamWriter& before, float elapsed,
                                   float lookahead) {
    if (now.vectorSteps_.size() != before.vectorSteps_.size()) return -1;
    double drift = 0;
    size_t a = 0, b = 0;  // the bytes between vector components must be equal
    for (size_t i = 0; i <= now.vectorSteps_.size(); ++i) {
        const size_t endA = i < now.vectorSteps_.size() ? now.vectorSteps_[i].offset : now.bytes_.size();
        const size_t endB = i < before.vectorSteps_.size() ? before.vectorSteps_[i].offset : before.bytes_.size();
        // Lengths are compared first so that std::equal stays inside before's bytes. The extra
        // last round checks what follows the last component.
        if (endA - a != endB - b ||
            !std::equal(now.bytes_.begin() + long(a), now.bytes_.begin() + long(endA), before.bytes_.begin() + long(b)))
            return -1;
        if (i == now.vectorSteps_.size()) break;
        const Step& x = now.vectorSteps_[i];
        const Step& y = before.vectorSteps_[i];
        if (x.velocity != y.velocity || x.isVelocity != y.isVelocity) return -1;
        double off = double(x.steps) - double(y.steps);
        if (y.velocity >= 0) off -= double(before.vectorSteps_[size_t(y.velocity)].steps) * elapsed;
        else if (y.isVelocity) off *= lookahead;
        drift = std::max(drift, std::abs(off));
        a = x.offset + x.size;
        b = y.offset + y.size;
    }
    return int32_t(std::min<double>(std::lround(drift), INT32_MAX));
}

bool NetworkStreamReader::Take(void* out, size_t n) {
    // A short read yields zeros and jumps to the end, so further reads fail as well instead of
    // picking up leftover bytes.
    if (pos_ + n > bytes_.size()) {
        ok_ = false;
        pos_ = bytes_.size();
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

uint32_t NetworkStreamReader::ReadVar() {
    uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        uint8_t b = 0;
        if (!Take(&b, 1)) return 0;
        // The fifth byte has room for four bits; this also refuses a fifth byte that announces a
        // sixth.
        if (shift == 28 && b > 0x0f) break;  // more than 32 bits
        v |= uint32_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
    ok_ = false;
    return 0;
}

float NetworkStreamReader::ReadFloat() {
    const uint32_t n = ReadVar();
    if (!ok_) return 0;
    if ((n & 1) == 0) return float(UnZigZag(n >> 1));
    // The writer's only odd number is 1, so any other means malformed input.
    if (n != 1) {
        ok_ = false;
        return 0;
    }
    uint8_t b[4];
    Take(b, 4);
    uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

int32_t NetworkStreamReader::ReadInt() { return UnZigZag(ReadVar()); }

bool NetworkStreamReader::ReadBool() {
    uint8_t b = 0;
    Take(&b, 1);
    return b != 0;
}

float NetworkStreamReader::ReadVectorComponent() {
    return float(UnZigZag(ReadVar())) / NetworkStreamWriter::kVectorSteps;
}

float NetworkStreamReader::ReadAngle() {
    uint8_t b = 0;
    Take(&b, 1);
    // Gives 0 up to, but not including, 360: 192 becomes 270.
    return float(b) * (360.0f / 256.0f);
}

}  // namespace kelvane
