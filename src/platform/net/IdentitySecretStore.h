#pragma once
// The client's identity secret: a random token that proves its user id to the room service.
// Kept in a file only its user can read and write (mode 0600), created atomically so that two
// processes starting at once end up with the same secret.
#include <optional>
#include <string>

namespace kelvane::net {

class IdentitySecretStore {
public:
    // Reads the secret at path, or creates it (with any missing parent folders, mode 0700) when
    // there is none. A file readable by others is narrowed to 0600 first. nullopt when the file
    // can be neither read nor created, or holds no usable secret.
    static std::optional<std::string> LoadOrCreate(const std::string& path);
    // 32 random bytes from the system's generator, as 64 hex digits.
    static std::string Generate();
};

}  // namespace kelvane::net
