#include "server/room/IdentityRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "server/room/Sha256.h"

namespace kelvane::server {
namespace {

std::string ToHex(const uint8_t* p, size_t n) {
    static const char* kHex = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
    }
    return s;
}

bool FromHex(const std::string& s, uint8_t* out, size_t n) {
    if (s.size() != 2 * n) return false;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < n; ++i) {
        int hi = nib(s[2 * i]), lo = nib(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = uint8_t(hi << 4 | lo);
    }
    return true;
}

}  // namespace

IdentityRegistry::IdentityRegistry(std::string path) : path_(std::move(path)) {
    if (!path_.empty()) Load();
}

std::array<uint8_t, 32> IdentityRegistry::Hash(const std::array<uint8_t, 16>& salt, const std::string& secret) {
    Sha256 h;
    h.Update(salt);
    h.Update(secret);
    return h.Finish();
}

IdentityRegistry::Result IdentityRegistry::Check(const std::string& userId, const std::string& secret) {
    auto it = entries_.find(userId);
    if (it != entries_.end()) {
        auto h = Hash(it->second.salt, secret);
        uint8_t diff = 0;
        for (size_t i = 0; i < h.size(); ++i) diff |= uint8_t(h[i] ^ it->second.hash[i]);
        return diff == 0 ? Result::Matched : Result::Mismatch;
    }
    Entry e;
    std::random_device rd;
    for (auto& b : e.salt) b = uint8_t(rd());
    e.hash = Hash(e.salt, secret);
    entries_.emplace(userId, e);
    if (!path_.empty()) lastSaveOk_ = Save();
    return Result::Bound;
}

void IdentityRegistry::Load() {
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string id, salt, hash;
        if (!(ls >> id >> salt >> hash)) continue;
        Entry e;
        if (!FromHex(salt, e.salt.data(), e.salt.size()) || !FromHex(hash, e.hash.data(), e.hash.size())) continue;
        entries_[id] = e;
    }
}

bool IdentityRegistry::Save() const {
    std::string tmp = path_ + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    std::string data;
    for (const auto& [id, e] : entries_)
        data += id + " " + ToHex(e.salt.data(), e.salt.size()) + " " + ToHex(e.hash.data(), e.hash.size()) + "\n";
    size_t off = 0;
    while (off < data.size()) {
        ssize_t n = ::write(fd, data.data() + off, data.size() - off);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        off += size_t(n);
    }
    bool ok = ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path_.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace kelvane::server
