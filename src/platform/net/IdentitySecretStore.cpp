/*
 * Loads a short printable token from a file, or writes a new one and reads it back. LoadOrCreate
 * tries ReadSecret first, gives up if something else already occupies the path, and otherwise
 * fills a temporary file completely before linking it to the final name, so a reader cannot meet a
 * half-written secret. The value returned after creation comes from the file and not from memory,
 * which is how two racing processes agree on it.
 */
#include "platform/net/IdentitySecretStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

namespace kelvane::net {
namespace {

constexpr size_t kMaxSecretFile = 256;

std::optional<std::string> ReadSecret(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    if (st.st_mode & 077) ::fchmod(fd, 0600);
    // The extra byte tells an oversized file from one of exactly 256 bytes: a read of 257 is
    // refused instead of being cut short.
    char buf[kMaxSecretFile + 1];
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0 || size_t(n) > kMaxSecretFile) return std::nullopt;
    std::string s(buf, size_t(n));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    // Runs after the trailing newline is trimmed, so a space or control character inside the token
    // still makes it unusable.
    for (unsigned char c : s)
        if (c <= 0x20 || c >= 0x7F) return std::nullopt;
    if (s.empty()) return std::nullopt;
    return s;
}

}  // namespace

std::string IdentitySecretStore::Generate() {
    static const char* kHex = "0123456789abcdef";
    std::random_device rd;
    std::string s;
    for (int i = 0; i < 32; ++i) {
        // One byte per draw: 0xA7 becomes "a7".
        unsigned v = rd() & 0xFF;
        s += kHex[v >> 4];
        s += kHex[v & 15];
    }
    return s;
}

std::optional<std::string> IdentitySecretStore::LoadOrCreate(const std::string& path) {
    if (path.empty()) return std::nullopt;
    if (auto s = ReadSecret(path)) return s;
    if (::access(path.c_str(), F_OK) == 0) return std::nullopt;  // exists but unusable: never overwrite

    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(parent, ec)) {
            std::filesystem::create_directories(parent, ec);
            std::filesystem::permissions(parent, std::filesystem::perms::owner_all, ec);
        }
    }
    std::string secret = Generate();
    std::string tmp = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    std::string data = secret + "\n";
    bool ok = ::write(fd, data.data(), data.size()) == ssize_t(data.size());
    // The system call stands left of && so that the sync and the close run even after a failed
    // write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // link() never replaces an existing file: whoever links first wins, the other reads it.
    if (ok && ::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
    ::unlink(tmp.c_str());
    if (!ok) return std::nullopt;
    return ReadSecret(path);
}

}  // namespace kelvane::net
