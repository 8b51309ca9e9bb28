#pragma once
// Binds each user id to the secret it first connected with. Only a random salt and
// SHA-256(salt || secret) are kept, in SQLite (WAL; a file readable by the service's user only,
// or memory when no path is given).
//
// New bindings take effect at once and reach the file in batches: Flush() writes every binding
// made since the last one in a single transaction, so a burst of new ids costs one commit, not
// one file rewrite each. The service flushes from its timer and at shutdown; the destructor
// flushes too. A binding lost to a crash before its flush is simply made again by its owner's
// next connection.
//
// Thread-safe: the relay's workers share one registry.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/room/IdentityRows.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kelvane::server {

class IdentityRegistry {
public:
    enum class Result { Bound, Matched, Mismatch };

    // An empty path keeps the bindings in memory only. A file in the older text format (one
    // "id salt hash" line per binding) is imported and kept aside as PATH.txt.
    explicit IdentityRegistry(std::string path = {});
    ~IdentityRegistry();
    IdentityRegistry(const IdentityRegistry&) = delete;
    IdentityRegistry& operator=(const IdentityRegistry&) = delete;

    // Binds userId to secret on first use; later, compares in constant time.
    Result Check(const std::string& userId, const std::string& secret);
    bool Contains(const std::string& userId);
    size_t Size();
    // Bindings not yet written.
    size_t Pending() const;
    // Writes the pending bindings in one transaction. False (and they stay pending) on failure.
    bool Flush();
    // False when the last write failed (the bindings are then kept in memory and retried).
    bool LastSaveOk() const { return lastSaveOk_; }
    bool IsOpen() const { return db_ != nullptr; }
    std::string LastError() const;

private:
    using Entry = IdentityRow;
    static std::array<uint8_t, 32> Hash(const std::array<uint8_t, 16>& salt, const std::string& secret);
    bool Open();
    void ImportTextFile(const std::string& path);
    bool Find(const std::string& userId, Entry& out);
    bool Fail(const std::string& what);

    mutable std::mutex lock_;
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::unordered_map<std::string, Entry> pending_;
    // Used only when the database cannot be opened at all.
    std::unordered_map<std::string, Entry> fallback_;
    bool lastSaveOk_ = true;
    std::string lastError_;
};

}  // namespace kelvane::server
