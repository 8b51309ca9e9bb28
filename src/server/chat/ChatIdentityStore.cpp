#include "server/chat/ChatIdentityStore.h"

#include <array>
#include <random>

#include <sqlite3.h>

#include "server/room/Sha256.h"

namespace kelvane::chat {

namespace {

using Salt = std::array<uint8_t, 16>;

server::Sha256::Digest Hash(const uint8_t* salt, const std::string& secret) {
    server::Sha256 h;
    h.Update(std::span<const uint8_t>(salt, 16));
    h.Update(secret);
    return h.Finish();
}

}  // namespace

ChatIdentityStore::ChatIdentityStore(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        lastError_ = "cannot open the chat identities " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, 2000);
    char* err = nullptr;
    const char* setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS identities (user TEXT PRIMARY KEY NOT NULL, salt BLOB NOT NULL, hash BLOB NOT "
        "NULL)";
    if (sqlite3_exec(db_, setup, nullptr, nullptr, &err) != SQLITE_OK) {
        lastError_ = "cannot open the chat identities " + path + ": " + (err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

ChatIdentityStore::~ChatIdentityStore() { Close(); }

void ChatIdentityStore::Close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool ChatIdentityStore::Contains(const std::string& userId) {
    if (!db_) return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM identities WHERE user = ?1", -1, &st, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(st, 1, userId.data(), static_cast<int>(userId.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

ChatIdentityStore::Result ChatIdentityStore::Check(const std::string& userId, const std::string& secret) {
    if (!db_) return Result::Error;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT salt, hash FROM identities WHERE user = ?1", -1, &st, nullptr) != SQLITE_OK) {
        lastError_ = sqlite3_errmsg(db_);
        return Result::Error;
    }
    sqlite3_bind_text(st, 1, userId.data(), static_cast<int>(userId.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const bool shaped = sqlite3_column_bytes(st, 0) == 16 && sqlite3_column_bytes(st, 1) == 32;
        bool same = false;
        if (shaped) {
            const auto* salt = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
            const auto* stored = static_cast<const uint8_t*>(sqlite3_column_blob(st, 1));
            const auto digest = Hash(salt, secret);
            uint8_t diff = 0;
            for (size_t i = 0; i < digest.size(); ++i) diff |= digest[i] ^ stored[i];
            same = diff == 0;
        }
        sqlite3_finalize(st);
        return same ? Result::Matched : Result::Mismatch;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        lastError_ = sqlite3_errmsg(db_);
        return Result::Error;
    }

    Salt salt;
    std::random_device rd;
    for (size_t i = 0; i < salt.size(); i += 4) {
        const uint32_t v = rd();
        for (size_t k = 0; k < 4; ++k) salt[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    const auto digest = Hash(salt.data(), secret);
    if (sqlite3_prepare_v2(db_, "INSERT INTO identities (user, salt, hash) VALUES (?1, ?2, ?3)", -1, &st, nullptr) !=
        SQLITE_OK) {
        lastError_ = sqlite3_errmsg(db_);
        return Result::Error;
    }
    sqlite3_bind_text(st, 1, userId.data(), static_cast<int>(userId.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, salt.data(), static_cast<int>(salt.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 3, digest.data(), static_cast<int>(digest.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) lastError_ = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    return ok ? Result::Bound : Result::Error;
}

}  // namespace kelvane::chat
