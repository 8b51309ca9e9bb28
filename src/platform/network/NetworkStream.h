#pragma once
// The byte stream a network object's observed behaviours write (owner) and read (others) at the
// serialization rate. Reads past the end give zero values and mark the stream bad.
//
// The stream is sent many times a second to every member, so it is compact:
//   - a float is exact: a whole number of small size takes one to three bytes, any other five;
//   - an int is a variable-length number (small ones take a byte);
//   - a vector (a position or a velocity, in world units) is sent to 1/kVectorSteps of a unit, far
//     below what a pixel of the screen shows, each component one to three bytes;
//   - an angle (degrees) is sent as one byte, 1/256 of a turn, and read back in [0, 360).
// Both ends use these classes, so the two always agree on the format.
//
// A moving position is written with its velocity (WriteMoving): on the wire it is the two
// vectors one after the other, and the writer remembers that the first one travels at the
// second, so that the sender can tell whether a receiver that carries the position on at that
// velocity still shows it where it is (Drift).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace kelvane {

class NetworkStreamWriter {
public:
    static constexpr float kVectorSteps = 128;  // steps per world unit of a streamed vector

    void Write(float v);
    void Write(int32_t v);
    void Write(bool v);
    void Write(Vector2 v) {
        WriteVectorComponent(v.x);
        WriteVectorComponent(v.y);
    }
    void Write(Vector3 v) {
        WriteVectorComponent(v.x);
        WriteVectorComponent(v.y);
        WriteVectorComponent(v.z);
    }
    // The position, then its velocity (world units per second), as two Vector2 writes.
    void WriteMoving(Vector2 position, Vector2 velocity);
    void WriteAngle(float degrees);
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }

    // How far, in steps, a receiver that last read `before` shows this object from where `now`
    // says it is; -1 when anything else differs (another value, another layout). A plain vector
    // component counts by its change. A moving position counts by its distance from where
    // `before` carried on at its velocity for `elapsed` seconds would be, and a change of the
    // velocity by the distance it adds over `lookahead` seconds (till the next chance to send).
    // Lets the sender tell an object that barely moved, or moved as foreseen, from one that changed.
    // Whether a moving position was written.
    bool HasMoving() const;
    static int32_t Drift(const NetworkStreamWriter& now, const NetworkStreamWriter& before, float elapsed = 0,
                         float lookahead = 0);

private:
    void WriteVectorComponent(float v);
    void PutVar(uint32_t v);
    std::vector<uint8_t> bytes_;
    // Where each vector component sits in bytes_ and its value in steps. A moving position's
    // components name the component of their velocity; a velocity's are marked as one.
    struct Step {
        uint32_t offset = 0, size = 0;
        int32_t steps = 0;
        int32_t velocity = -1;  // index of this component's velocity in vectorSteps_
        bool isVelocity = false;
    };
    std::vector<Step> vectorSteps_;
};

class NetworkStreamReader {
public:
    explicit NetworkStreamReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    float ReadFloat();
    int32_t ReadInt();
    bool ReadBool();
    Vector2 ReadVector2() {
        float x = ReadVectorComponent();
        return {x, ReadVectorComponent()};
    }
    Vector3 ReadVector3() {
        float x = ReadVectorComponent(), y = ReadVectorComponent();
        return {x, y, ReadVectorComponent()};
    }
    float ReadAngle();
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ >= bytes_.size(); }

private:
    float ReadVectorComponent();
    uint32_t ReadVar();
    bool Take(void* out, size_t n);
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace kelvane
