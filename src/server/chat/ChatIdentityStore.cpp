/*
 * Ties a user id to the secret first shown with it and checks later secrets against a salted hash.
 * Check() looks an id up through Find(), which tries the bindings waiting in pending_ before the
 * SQLite table; an unknown id gets a fresh salt and joins pending_, and Flush() later writes that
 * batch to the table. The prepared statements live as long as the connection, and a null db_
 * stands for a closed store.
 */
#include "server/chat/ChatIdentityStore.h"

#include <cstring>
#include <random>

#include <sqlite3.h>

#include "server/room/Sha256.h"

namespace kelvane::chat {

namespace {

// The salt goes in ahead of the secret. Stored hashes depend on that order and on the 16-byte
// length, so changing either makes existing rows mismatch.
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
        // SQLite usually hands back a handle even when opening fails: the message must be read
        // from it before the close, and it still has to be closed.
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
    if (sqlite3_exec(db_, setup, nullptr, nullptr, &err) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, "SELECT salt, hash FROM identities WHERE user = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                           &select_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db_, "INSERT OR IGNORE INTO identities (user, salt, hash) VALUES (?1, ?2, ?3)", -1,
                           SQLITE_PREPARE_PERSISTENT, &insert_, nullptr) != SQLITE_OK) {
        // err is set by sqlite3_exec alone; after a failed prepare it is null and the text comes
        // from the connection. Freeing or finalizing null does nothing, so this path serves a
        // failure at any of the three steps.
        lastError_ = "cannot open the chat identities " + path + ": " + (err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        sqlite3_finalize(select_);
        sqlite3_finalize(insert_);
        select_ = insert_ = nullptr;
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

ChatIdentityStore::~ChatIdentityStore() { Close(); }

void ChatIdentityStore::Close() {
    if (!db_) return;
    // Needs db_ and insert_, so it runs before the statements are finalized.
    Flush();
    sqlite3_finalize(select_);
    sqlite3_finalize(insert_);
    select_ = insert_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool ChatIdentityStore::Fail(const std::string& what) {
    lastError_ = what + ": " + (db_ ? sqlite3_errmsg(db_) : "the store is closed");
    return false;
}

ChatIdentityStore::Found ChatIdentityStore::Find(const std::string& userId, Entry& out) {
    // A binding not yet flushed is missing from the table; without this lookup a second connection
    // could bind the id to another secret.
    if (auto it = pending_.find(userId); it != pending_.end()) {
        out = it->second;
        return Found::Yes;
    }
    if (!db_) return Found::Error;
    sqlite3_reset(select_);
    sqlite3_bind_text(select_, 1, userId.data(), static_cast<int>(userId.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(select_);
    Found found = rc == SQLITE_ROW ? Found::Yes : rc == SQLITE_DONE ? Found::No : Found::Error;
    if (found == Found::Error) Fail("cannot read the chat identities");
    if (found == Found::Yes) {
        // A damaged row matches no secret: keeping it refuses its id rather than rebinding it.
        out = {};
        if (sqlite3_column_bytes(select_, 0) == 16 && sqlite3_column_bytes(select_, 1) == 32) {
            std::memcpy(out.salt.data(), sqlite3_column_blob(select_, 0), 16);
            std::memcpy(out.hash.data(), sqlite3_column_blob(select_, 1), 32);
        }
    }
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return found;
}

bool ChatIdentityStore::Contains(const std::string& userId) {
    Entry e;
    return Find(userId, e) == Found::Yes;
}

ChatIdentityStore::Result ChatIdentityStore::Check(const std::string& userId, const std::string& secret) {
    Entry e;
    switch (Find(userId, e)) {
        case Found::Error: return Result::Error;
        case Found::Yes: {
            const auto digest = Hash(e.salt.data(), secret);
            uint8_t diff = 0;
            // Runs over the whole digest with no early exit, so the time taken does not tell how
            // many leading bytes matched.
            for (size_t i = 0; i < digest.size(); ++i) diff |= digest[i] ^ e.hash[i];
            return diff == 0 ? Result::Matched : Result::Mismatch;
        }
        case Found::No: break;
    }
    std::random_device rd;
    // Each 32-bit draw fills four salt bytes, lowest first: 0x11223344 gives 44 33 22 11 in hex.
    for (size_t i = 0; i < e.salt.size(); i += 4) {
        const uint32_t v = rd();
        for (size_t k = 0; k < 4; ++k) e.salt[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    const auto digest = Hash(e.salt.data(), secret);
    std::memcpy(e.hash.data(), digest.data(), e.hash.size());
    pending_.emplace(userId, e);
    return Result::Bound;
}

bool ChatIdentityStore::Flush() {
    if (!db_) return pending_.empty() || Fail("cannot write the chat identities");
    if (pending_.empty()) return true;
    if (std::string why; !server::WriteIdentityRows(db_, insert_, pending_, why)) {
        lastError_ = "cannot write the chat identities: " + why;
        return false;
    }
    // Cleared only after the write succeeded: until then Find() answers from here and the next
    // flush tries the same rows again.
    pending_.clear();
    return true;
}

}  // namespace kelvane::chat
