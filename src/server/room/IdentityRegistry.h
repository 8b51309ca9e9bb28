#pragma once
// Binds each user id to the secret it first connected with. Only a random salt and
// SHA-256(salt || secret) are kept, in memory and, when a path is given, in a file readable by the
// service's user only (rewritten atomically on every new binding).
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace kelvane::server {

class IdentityRegistry {
public:
    enum class Result { Bound, Matched, Mismatch };

    // An empty path keeps the bindings in memory only. An existing file is read at once; lines
    // that cannot be read are skipped.
    explicit IdentityRegistry(std::string path = {});

    // Binds userId to secret on first use; later, compares in constant time.
    Result Check(const std::string& userId, const std::string& secret);
    bool Contains(const std::string& userId) const { return entries_.count(userId) != 0; }
    size_t Size() const { return entries_.size(); }
    // False when the last write of the file failed (the binding is then kept in memory only).
    bool LastSaveOk() const { return lastSaveOk_; }

private:
    struct Entry {
        std::array<uint8_t, 16> salt;
        std::array<uint8_t, 32> hash;
    };
    static std::array<uint8_t, 32> Hash(const std::array<uint8_t, 16>& salt, const std::string& secret);
    void Load();
    bool Save() const;

    std::string path_;
    std::unordered_map<std::string, Entry> entries_;
    bool lastSaveOk_ = true;
};

}  // namespace kelvane::server
