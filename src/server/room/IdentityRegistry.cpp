/*
 * Stores a salt and a salted digest for each user id and checks later secrets against them. Check
 * looks an id up through Find, first in pending_, then in the database; an id found in neither
 * gets a new entry in pending_, which Flush hands to WriteIdentityRows. If the database could not
 * be opened, db_ stays null and entries live in fallback_ instead. Open and ImportTextFile run
 * from the constructor without lock_, and Find relies on its caller holding it.
 */
#include "server/room/IdentityRegistry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "server/room/Sha256.h"

namespace kelvane::server {
namespace {

// Accepts exactly 2 * n lowercase hex digits; uppercase fails. "a3" gives 10 << 4 | 3 = 163. A bad
// digit may leave out partly written, so the caller must drop it on false.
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

// True when the file exists and is not an SQLite database (the older text format).
bool IsTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char head[16] = {};
    in.read(head, sizeof head);
    if (in.gcount() == 0) return false;  // empty: SQLite makes it a database
    // The literal's 15 characters and its terminating NUL make up the 16 bytes compared.
    return std::memcmp(head, "SQLite format 3", 16) != 0;
}

}  // namespace

IdentityRegistry::IdentityRegistry(std::string path) : path_(std::move(path)) {
    if (!Open()) lastSaveOk_ = false;
}

IdentityRegistry::~IdentityRegistry() {
    // Flush still needs insert_ and db_, so it runs before they are released.
    Flush();
    sqlite3_finalize(select_);
    sqlite3_finalize(insert_);
    if (db_) sqlite3_close_v2(db_);
}

bool IdentityRegistry::Fail(const std::string& what) {
    lastError_ = what + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open");
    return false;
}

bool IdentityRegistry::Open() {
    const bool file = !path_.empty();
    const bool legacy = file && IsTextFile(path_);
    std::string legacyCopy;
    if (legacy) {
        legacyCopy = path_ + ".txt";
        // Moved away first so that SQLite can create a new database under the original path.
        if (std::rename(path_.c_str(), legacyCopy.c_str()) != 0) return Fail("cannot set the old identity file aside");
    }
    if (file) {
        // Created readable by the service's user only; SQLite gives its journal files the same mode.
        int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file ? path_.c_str() : ":memory:", &db_, flags, nullptr) != SQLITE_OK) {
        Fail("cannot open the identity bindings " + path_);
        // SQLite usually hands back a handle even when opening fails, so it is closed, but only
        // after Fail has read its message. The null db_ then sends Check and Find to fallback_.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    const char* setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS identities (user TEXT PRIMARY KEY NOT NULL, salt BLOB NOT NULL, hash BLOB NOT "
        "NULL)";
    if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, "SELECT salt, hash FROM identities WHERE user = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                           &select_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, "INSERT OR IGNORE INTO identities (user, salt, hash) VALUES (?1, ?2, ?3)", -1,
                           SQLITE_PREPARE_PERSISTENT, &insert_, nullptr) != SQLITE_OK) {
        Fail("cannot prepare the identity bindings " + path_);
        sqlite3_finalize(select_);
        sqlite3_finalize(insert_);
        select_ = insert_ = nullptr;
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    // Imported entries take the normal route through pending_; should this Flush fail, they stay
    // there and Find still sees them.
    if (legacy) {
        ImportTextFile(legacyCopy);
        Flush();
    }
    return true;
}

void IdentityRegistry::ImportTextFile(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string id, salt, hash;
        // A line with fewer than three fields or with bad hex is skipped and the rest still load.
        // For a repeated id the last good line wins.
        if (!(ls >> id >> salt >> hash)) continue;
        Entry e;
        if (!FromHex(salt, e.salt.data(), e.salt.size()) || !FromHex(hash, e.hash.data(), e.hash.size())) continue;
        pending_[id] = e;
    }
}

std::array<uint8_t, 32> IdentityRegistry::Hash(const std::array<uint8_t, 16>& salt, const std::string& secret) {
    Sha256 h;
    h.Update(salt);
    h.Update(secret);
    return h.Finish();
}

bool IdentityRegistry::Find(const std::string& userId, Entry& out) {
    if (auto it = pending_.find(userId); it != pending_.end()) {
        out = it->second;
        return true;
    }
    if (!db_) {
        auto it = fallback_.find(userId);
        if (it == fallback_.end()) return false;
        out = it->second;
        return true;
    }
    sqlite3_reset(select_);
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so the binding is cleared
    // before userId can go away.
    sqlite3_bind_text(select_, 1, userId.data(), int(userId.size()), SQLITE_STATIC);
    bool found = false;
    // Blobs of any other size count as not found, which keeps the copies below within their
    // arrays.
    if (sqlite3_step(select_) == SQLITE_ROW && sqlite3_column_bytes(select_, 0) == 16 &&
        sqlite3_column_bytes(select_, 1) == 32) {
        std::memcpy(out.salt.data(), sqlite3_column_blob(select_, 0), 16);
        std::memcpy(out.hash.data(), sqlite3_column_blob(select_, 1), 32);
        found = true;
    }
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return found;
}

IdentityRegistry::Result IdentityRegistry::Check(const std::string& userId, const std::string& secret) {
    // Held from the lookup to the insertion, so two threads bringing the same new id cannot both
    // bind it.
    std::lock_guard guard(lock_);
    Entry e;
    if (Find(userId, e)) {
        auto h = Hash(e.salt, secret);
        uint8_t diff = 0;
        // Gathers the differences of all 32 bytes instead of stopping at the first, so the time
        // taken does not tell where they differ.
        for (size_t i = 0; i < h.size(); ++i) diff |= uint8_t(h[i] ^ e.hash[i]);
        return diff == 0 ? Result::Matched : Result::Mismatch;
    }
    std::random_device rd;
    for (auto& b : e.salt) b = uint8_t(rd());
    e.hash = Hash(e.salt, secret);
    (db_ ? pending_ : fallback_).emplace(userId, e);
    return Result::Bound;
}

bool IdentityRegistry::Contains(const std::string& userId) {
    std::lock_guard guard(lock_);
    Entry e;
    return Find(userId, e);
}

size_t IdentityRegistry::Size() {
    std::lock_guard guard(lock_);
    if (!db_) return fallback_.size();
    size_t stored = 0;
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM identities", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW)
        stored = size_t(sqlite3_column_int64(count, 0));
    sqlite3_finalize(count);
    return stored + pending_.size();
}

size_t IdentityRegistry::Pending() const {
    std::lock_guard guard(lock_);
    return pending_.size();
}

std::string IdentityRegistry::LastError() const {
    std::lock_guard guard(lock_);
    return lastError_;
}

bool IdentityRegistry::Flush() {
    std::lock_guard guard(lock_);
    // With nothing to write, the result says whether a database is open at all.
    if (!db_ || pending_.empty()) return lastSaveOk_ = db_ != nullptr;
    std::string why;
    const bool ok = WriteIdentityRows(db_, insert_, pending_, why);
    if (!ok) {
        lastError_ = "cannot write the identity bindings " + path_ + ": " + why;
    } else {
        // Dropped only after the commit, so until then Find still answers from memory.
        pending_.clear();
    }
    lastSaveOk_ = ok;
    return ok;
}

}  // namespace kelvane::server
