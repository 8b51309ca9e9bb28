/*
 * Hashes input that arrives in pieces: Update calls feed bytes in order, then Finish yields the
 * 32-byte digest, while Of covers the case of one whole string.
 */
#pragma once
// SHA-256 (FIPS 180-4), for the identity registry's salted secret hashes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvane::server {

class Sha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    Sha256();
    void Update(std::span<const uint8_t> data);
    void Update(std::string_view s) { Update({reinterpret_cast<const uint8_t*>(s.data()), s.size()}); }
    Digest Finish();

    static Digest Of(std::string_view s);
    static std::string Hex(const Digest& d);

private:
    void Block(const uint8_t* p);

    std::array<uint32_t, 8> h_;
    std::array<uint8_t, 64> buf_{};
    // How much of the 64-byte block in buf_ is filled between Update calls.
    size_t used_ = 0;
    uint64_t total_ = 0;
};

}  // namespace kelvane::server
