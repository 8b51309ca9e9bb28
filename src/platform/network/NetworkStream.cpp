#include "platform/network/NetworkStream.h"

#include <cstring>

namespace kelvane {

namespace {
void PutLE(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

void NetworkStreamWriter::Write(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    PutLE(bytes_, u);
}
void NetworkStreamWriter::Write(int32_t v) { PutLE(bytes_, uint32_t(v)); }
void NetworkStreamWriter::Write(bool v) { bytes_.push_back(v ? 1 : 0); }

bool NetworkStreamReader::Take(void* out, size_t n) {
    if (pos_ + n > bytes_.size()) {
        ok_ = false;
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

float NetworkStreamReader::ReadFloat() {
    uint8_t b[4];
    Take(b, 4);
    uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

int32_t NetworkStreamReader::ReadInt() {
    uint8_t b[4];
    Take(b, 4);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

bool NetworkStreamReader::ReadBool() {
    uint8_t b = 0;
    Take(&b, 1);
    return b != 0;
}

}  // namespace kelvane
