#pragma once
// Byte-level encoding of the realtime room protocol: a little-endian writer and a reader that
// checks every length and range before it touches a byte.
//
// A datagram is one header byte (the protocol version) followed by packed messages; each message
// is a type byte, a length (unsigned LEB128) and that many payload bytes. The reader never throws:
// the first failed read sets a sticky failure flag, every later read returns a zero value, and the
// caller checks Ok() once at the end of a message.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::net {

// Version of the datagram layout and of every message in it. Also carried in the transport's
// connect request, so that an incompatible peer is refused before it sends a byte of payload.
inline constexpr uint8_t kProtocolVersion = 1;

class WireWriter {
public:
    // Appends to target, which must outlive the writer.
    explicit WireWriter(std::vector<uint8_t>& target) : out_(&target) {}

    void U8(uint8_t v) { out_->push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void F32(float v);
    void Bool(bool v) { U8(v ? 1 : 0); }
    // Unsigned LEB128: 7 bits per byte, at most 5 bytes for 32 bits.
    void VarU32(uint32_t v);
    // Zig-zag then LEB128, so that small negative numbers stay short.
    void VarI32(int32_t v);
    void Bytes(std::span<const uint8_t> bytes);
    // Length (VarU32) then the bytes.
    void Blob(std::span<const uint8_t> bytes);
    void String(std::string_view s);

    std::vector<uint8_t>& Buffer() { return *out_; }
    size_t Size() const { return out_->size(); }

private:
    std::vector<uint8_t>* out_;
};

class WireReader {
public:
    WireReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    explicit WireReader(std::span<const uint8_t> s) : WireReader(s.data(), s.size()) {}

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    // Non-finite values (NaN, infinities) fail the read: no decoded position or argument is ever
    // one of them.
    float F32();
    // Only 0 and 1 are valid.
    bool Bool();
    // Fails on more than 5 bytes or on bits beyond 32.
    uint32_t VarU32();
    int32_t VarI32();
    // A VarU32 that must not exceed maxValue.
    uint32_t VarU32Max(uint32_t maxValue);
    // Length-prefixed string of at most maxLen bytes.
    std::string String(size_t maxLen);
    // Length-prefixed bytes of at most maxLen; the span points into the reader's buffer.
    std::span<const uint8_t> Blob(size_t maxLen);
    // Exactly n raw bytes.
    std::span<const uint8_t> Raw(size_t n);

    bool Ok() const { return ok_; }
    bool AtEnd() const { return ok_ && p_ == end_; }
    size_t Remaining() const { return ok_ ? size_t(end_ - p_) : 0; }
    void Fail() { ok_ = false; }

private:
    bool Need(size_t n);

    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};

}  // namespace kelvane::net
