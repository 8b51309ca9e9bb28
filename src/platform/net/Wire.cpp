/*
 * Encodes numbers, strings and byte runs at the end of a vector, and decodes them from a bounded
 * range. Fixed-size and raw reads pass through Need before the read position moves, and the
 * composite reads are built on those.
 */
#include "platform/net/Wire.h"

#include <cmath>
#include <cstring>

namespace kelvane::net {

void WireWriter::U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
}

void WireWriter::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i)));
}

void WireWriter::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void WireWriter::VarU32(uint32_t v) {
    while (v >= 0x80) {
        // The cast keeps the low 8 bits and the top one marks that more follow: 300 becomes 0xAC
        // 0x02.
        U8(uint8_t(v | 0x80));
        v >>= 7;
    }
    U8(uint8_t(v));
}

void WireWriter::VarI32(int32_t v) {
    uint32_t u = uint32_t(v);
    // Moves the sign into the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3.
    VarU32((u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u));
}

void WireWriter::Bytes(std::span<const uint8_t> bytes) { out_->insert(out_->end(), bytes.begin(), bytes.end()); }

void WireWriter::Blob(std::span<const uint8_t> bytes) {
    VarU32(uint32_t(bytes.size()));
    Bytes(bytes);
}

void WireWriter::String(std::string_view s) { Blob({reinterpret_cast<const uint8_t*>(s.data()), s.size()}); }

bool WireReader::Need(size_t n) {
    // Compares n with the bytes left instead of advancing the pointer, so a huge n cannot overflow
    // it.
    if (!ok_ || size_t(end_ - p_) < n) {
        ok_ = false;
        return false;
    }
    return true;
}

uint8_t WireReader::U8() {
    if (!Need(1)) return 0;
    return *p_++;
}

uint16_t WireReader::U16() {
    if (!Need(2)) return 0;
    uint16_t v = uint16_t(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
}

uint32_t WireReader::U32() {
    if (!Need(4)) return 0;
    uint32_t v = uint32_t(p_[0]) | (uint32_t(p_[1]) << 8) | (uint32_t(p_[2]) << 16) | (uint32_t(p_[3]) << 24);
    p_ += 4;
    return v;
}

float WireReader::F32() {
    uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, 4);
    if (!std::isfinite(v)) {
        ok_ = false;
        return 0.0f;
    }
    return v;
}

bool WireReader::Bool() {
    uint8_t b = U8();
    if (b > 1) ok_ = false;
    return ok_ && b == 1;
}

uint32_t WireReader::VarU32() {
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t b = U8();
        if (!ok_) return 0;
        // The fifth byte starts at bit 28, so only its low four bits fit; the mask also catches a
        // continuation bit.
        if (i == 4 && (b & 0xF0)) {
            ok_ = false;
            return 0;
        }
        v |= uint32_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) return v;
    }
    ok_ = false;
    return 0;
}

int32_t WireReader::VarI32() {
    uint32_t u = VarU32();
    // Undoes the zig-zag: 3 gives 1 ^ 0xFFFFFFFF, which is -2.
    return int32_t((u >> 1) ^ (0u - (u & 1)));
}

uint32_t WireReader::VarU32Max(uint32_t maxValue) {
    uint32_t v = VarU32();
    if (v > maxValue) {
        ok_ = false;
        return 0;
    }
    return v;
}

std::span<const uint8_t> WireReader::Raw(size_t n) {
    if (!Need(n)) return {};
    std::span<const uint8_t> s(p_, n);
    p_ += n;
    return s;
}

std::span<const uint8_t> WireReader::Blob(size_t maxLen) {
    uint32_t n = VarU32();
    if (!ok_ || n > maxLen) {
        ok_ = false;
        return {};
    }
    return Raw(n);
}

std::string WireReader::String(size_t maxLen) {
    auto s = Blob(maxLen);
    if (!ok_) return {};
    // Copies the bytes, so the string does not depend on the reader's buffer.
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

}  // namespace kelvane::net
