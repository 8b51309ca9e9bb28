/*
 * Declares an incremental hash: input goes in through Update, in one piece or several, Finish
 * returns the 32-byte digest, and the static Of hashes one whole string in a single call.
 */
#pragma once
// SHA-256 for the chat service's salted secret hashes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvane::chat {

class ChatSha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    ChatSha256();
    void Update(const uint8_t* data, size_t size);
    void Update(std::string_view s) { Update(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
    Digest Finish();

    static Digest Of(std::string_view s);

private:
    void Block(const uint8_t* p);

    std::array<uint32_t, 8> h_;
    std::array<uint8_t, 64> buf_{};
    size_t used_ = 0;
    uint64_t bits_ = 0;
};

}  // namespace kelvane::chat
