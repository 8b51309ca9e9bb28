/*
 * Writes a map of identity rows to SQLite as one all-or-nothing transaction, reusing a statement
 * the caller prepared.
 */
#include "server/room/IdentityRows.h"

#include <sqlite3.h>

namespace kelvane::server {

bool WriteIdentityRows(sqlite3* db, sqlite3_stmt* insert, const std::unordered_map<std::string, IdentityRow>& rows,
                       std::string& error) {
    // Takes the write lock before the first row, so a busy database fails here and the loop is
    // skipped.
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (auto it = rows.begin(); ok && it != rows.end(); ++it) {
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_STATIC);
        sqlite3_bind_blob(insert, 2, it->second.salt.data(), 16, SQLITE_STATIC);
        sqlite3_bind_blob(insert, 3, it->second.hash.data(), 32, SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE;
    }
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok) return true;
    error = sqlite3_errmsg(db);
    // After a failed BEGIN there is no transaction to undo, and this call's own error is ignored.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

}  // namespace kelvane::server
