/*
 * Keeps a flat table of keys to integers in SQLite, with a second table naming the owner of a key,
 * and merges JSON bodies into them. Both Patch overloads end in Merge, which checks the whole body
 * first and then does the owner check, the values and the claims in one transaction. Merge, Get
 * and Close take lock_; OwnerOf and Exec leave locking to their callers, because the mutex is not
 * recursive and Merge already holds it. A null db_ means the store failed to open or was closed.
 */
#include "server/ranking/RankingDatabase.h"

#include <limits>
#include <vector>

#include <sqlite3.h>

#include "server/room/Sha256.h"

namespace kelvane::ranking {

namespace {

// Length of the UTF-8 sequence starting at s[i] and its code point; 0 when it is malformed
// (overlong, surrogate, beyond U+10FFFF or truncated).
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    size_t len;
    // The smallest code point that needs this length, used below to refuse overlong forms. The
    // bytes C0 AF give cp = 0x2F with len 2, which is under 0x80, so '/' has just one accepted
    // spelling.
    uint32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six low bits: C3 A9 starts with cp = 3 and gives (3 << 6) |
        // 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

std::string ValidateKey(std::string_view key) {
    if (key.empty()) return "a key is empty";
    if (key.size() > kMaxKeyBytes) return "a key is longer than 768 bytes";
    for (size_t i = 0; i < key.size();) {
        uint32_t cp = 0;
        const size_t len = DecodeUtf8(key, i, cp);
        if (len == 0) return "a key is not valid UTF-8";
        // 0x80 to 0x9F are controls as code points, not as bytes: C2 85 is refused as U+0085,
        // while C3 85 is the letter U+00C5 and passes.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return "a key contains a control character";
        switch (cp) {
            case '.':
            case '$':
            case '#':
            case '[':
            case ']':
            case '/': return "a key contains one of . $ # [ ] /";
            default: break;
        }
        i += len;
    }
    return {};
}

RankingDatabase::RankingDatabase(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when the open fails, so the message is copied
        // from it before it is closed.
        lastError_ = "cannot open the ranking database " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, 2000);
    // FULL syncs the write-ahead log at each commit; without it a power failure could lose a patch
    // already reported as Ok.
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL") ||
        !Exec("CREATE TABLE IF NOT EXISTS ranking (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)") ||
        !Exec("CREATE TABLE IF NOT EXISTS owners (key TEXT PRIMARY KEY NOT NULL, owner TEXT NOT NULL)")) {
        lastError_ = "cannot open the ranking database " + path + ": " + lastError_;
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

RankingDatabase::~RankingDatabase() { Close(); }

void RankingDatabase::Close() {
    std::lock_guard guard(lock_);
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool RankingDatabase::Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        lastError_ = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        return false;
    }
    return true;
}

nlohmann::json RankingDatabase::Get() {
    std::lock_guard guard(lock_);
    if (!db_) return nlohmann::json(nlohmann::json::value_t::discarded);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM ranking ORDER BY key", -1, &st, nullptr) != SQLITE_OK) {
        lastError_ = sqlite3_errmsg(db_);
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    nlohmann::json doc = nlohmann::json::object();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // The byte count is asked for after the text, so that it measures the UTF-8 form just
        // fetched.
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        doc[std::move(key)] = static_cast<int64_t>(sqlite3_column_int64(st, 1));
    }
    sqlite3_finalize(st);
    // Leaving the loop on anything but SQLITE_DONE means rows are missing, so the partial document
    // is dropped instead of being returned as whole.
    if (rc != SQLITE_DONE) {
        lastError_ = sqlite3_errmsg(db_);
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return doc;
}

// The null owner makes Merge skip both the check and the claim: a new key stays unowned, and an
// owned key is overwritten but keeps its owner.
PatchResult RankingDatabase::Patch(std::string_view body) { return Merge(body, nullptr); }

PatchResult RankingDatabase::Patch(std::string_view body, std::string_view secret) {
    // Tested before the body, so a missing secret yields Unidentified even when the body is
    // malformed too. Lengths of 16 and 128 bytes both pass.
    if (secret.size() < kMinSecretBytes || secret.size() > kMaxSecretBytes) {
        PatchResult r;
        r.status = PatchResult::Status::Unidentified;
        r.error = "a write must carry the player's identity";
        return r;
    }
    // A digest of the secret names the owner; the secret itself is never stored.
    const std::string owner = server::Sha256::Hex(server::Sha256::Of("kelvane-ranking-owner\n" + std::string(secret)));
    return Merge(body, &owner);
}

// Runs inside Merge's transaction. Finding no row is a success with an empty owner, so Merge can
// tell a free key from a failed read.
bool RankingDatabase::OwnerOf(const std::string& key, std::string& owner) {
    owner.clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT owner FROM owners WHERE key = ?1", -1, &st, nullptr) != SQLITE_OK) {
        lastError_ = sqlite3_errmsg(db_);
        return false;
    }
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const auto* o = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        owner.assign(o ? o : "");
    } else if (rc != SQLITE_DONE) {
        lastError_ = sqlite3_errmsg(db_);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

PatchResult RankingDatabase::Merge(std::string_view body, const std::string* owner) {
    std::lock_guard guard(lock_);
    PatchResult r;
    auto bad = [&r](PatchResult::Status status, std::string why) {
        r.status = status;
        r.error = std::move(why);
        r.merged = nlohmann::json::object();
        return r;
    };
    if (body.size() > kMaxBodyBytes) return bad(PatchResult::Status::TooLarge, "the body is larger than 64 KiB");
    auto doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded()) return bad(PatchResult::Status::BadRequest, "the body is not valid JSON");
    if (!doc.is_object()) return bad(PatchResult::Status::BadRequest, "the body is not a JSON object");

    std::vector<std::pair<std::string, int64_t>> members;
    members.reserve(doc.size());
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (std::string why = ValidateKey(it.key()); !why.empty()) return bad(PatchResult::Status::BadRequest, why);
        const auto& v = it.value();
        int64_t n;
        // The parser stores 5 as unsigned and -5 as signed, so each takes its own branch.
        // 9223372036854775807 passes, 9223372036854775808 is refused, and 1.0 is refused as a
        // floating-point value.
        if (v.is_number_integer() && !v.is_number_unsigned()) {
            n = v.get<int64_t>();
        } else if (v.is_number_unsigned() && v.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max())) {
            n = static_cast<int64_t>(v.get<uint64_t>());
        } else {
            return bad(PatchResult::Status::BadRequest,
                       "the value of \"" + it.key() + "\" is not an integer in the 64-bit range");
        }
        members.emplace_back(it.key(), n);
    }
    if (!db_) return bad(PatchResult::Status::StoreError, "the ranking database is not open");

    // All members or none.
    if (!Exec("BEGIN IMMEDIATE")) return bad(PatchResult::Status::StoreError, lastError_);
    // BEGIN IMMEDIATE has already taken the write lock, so no other connection can claim a key
    // between this check and the COMMIT.
    if (owner) {
        for (const auto& [key, value] : members) {
            std::string current;
            if (!OwnerOf(key, current)) {
                // Copied first, because a failing ROLLBACK would overwrite lastError_.
                std::string why = lastError_;
                Exec("ROLLBACK");
                return bad(PatchResult::Status::StoreError, "cannot check the owners: " + why);
            }
            // An empty owner means the key is free to claim. With {"a": 1, "b": 2} and b owned by
            // someone else, a is not written either.
            if (!current.empty() && current != *owner) {
                Exec("ROLLBACK");
                return bad(PatchResult::Status::Taken, "nickname taken in the ranking: " + key);
            }
        }
    }
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db_,
                                 "INSERT INTO ranking (key, value) VALUES (?1, ?2) "
                                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                                 -1, &st, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < members.size(); ++i) {
        const auto& [key, value] = members[i];
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, value);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    if (!ok) lastError_ = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    // The claims share the transaction with the values, so both are stored or neither is. OR
    // IGNORE leaves the row of an earlier claim in place.
    if (ok && owner) {
        st = nullptr;
        ok = sqlite3_prepare_v2(db_, "INSERT OR IGNORE INTO owners (key, owner) VALUES (?1, ?2)", -1, &st, nullptr) ==
             SQLITE_OK;
        for (size_t i = 0; ok && i < members.size(); ++i) {
            const std::string& key = members[i].first;
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, owner->data(), static_cast<int>(owner->size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        if (!ok) lastError_ = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
    }
    // A failed COMMIT may leave the transaction open; the ROLLBACK ends it so that the next BEGIN
    // IMMEDIATE can work.
    if (!ok || !Exec("COMMIT")) {
        std::string why = lastError_;
        Exec("ROLLBACK");
        return bad(PatchResult::Status::StoreError, "cannot store the patch: " + why);
    }
    // Filled only after the COMMIT, so a failed patch reports no members. An empty object {}
    // returns Ok with an empty merged.
    for (auto& [key, value] : members) r.merged[key] = value;
    return r;
}

}  // namespace kelvane::ranking
