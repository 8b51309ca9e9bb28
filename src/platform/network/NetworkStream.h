#pragma once
// The byte stream a network object's observed behaviours write (owner) and read (others) at the
// serialization rate. Reads past the end give zero values and mark the stream bad.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace kelvane {

class NetworkStreamWriter {
public:
    void Write(float v);
    void Write(int32_t v);
    void Write(bool v);
    void Write(Vector2 v) {
        Write(v.x);
        Write(v.y);
    }
    void Write(Vector3 v) {
        Write(v.x);
        Write(v.y);
        Write(v.z);
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

class NetworkStreamReader {
public:
    explicit NetworkStreamReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    float ReadFloat();
    int32_t ReadInt();
    bool ReadBool();
    Vector2 ReadVector2() {
        float x = ReadFloat();
        return {x, ReadFloat()};
    }
    Vector3 ReadVector3() {
        float x = ReadFloat(), y = ReadFloat();
        return {x, y, ReadFloat()};
    }
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ >= bytes_.size(); }

private:
    bool Take(void* out, size_t n);
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace kelvane
