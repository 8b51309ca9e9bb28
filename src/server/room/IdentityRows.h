#pragma once
// The salted secret digests that bind user ids, as the relay's and the chat's identity stores
// keep them, and the one transaction that writes a batch of new ones.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace kelvane::server {

struct IdentityRow {
    std::array<uint8_t, 16> salt;
    std::array<uint8_t, 32> hash;
};

// Writes every row through insert (binding ?1 id, ?2 salt, ?3 hash) in one transaction, rolled back
// whole on any failure, with SQLite's message (taken before the rollback) in error; true when all
// were committed. The statement is left reset and unbound.
bool WriteIdentityRows(sqlite3* db, sqlite3_stmt* insert, const std::unordered_map<std::string, IdentityRow>& rows,
                       std::string& error);

}  // namespace kelvane::server
