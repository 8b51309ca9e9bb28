#pragma once
// Binds each chat user id to the secret it first connected with. Only a random salt and
// SHA-256(salt || secret) are kept, in SQLite (WAL; a file, or memory for ":memory:").
//
// New bindings take effect at once and reach the file in batches: Flush() writes every binding
// made since the last one in one transaction, so a burst of new ids costs one commit, not one
// each on the service's thread. The service flushes from its update at an interval and when it
// stops; Close() flushes too. A binding lost to a crash before its flush is made again by its
// owner's next connection.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "server/room/IdentityRows.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kelvane::chat {

class ChatIdentityStore {
public:
    enum class Result { Bound, Matched, Mismatch, Error };

    explicit ChatIdentityStore(const std::string& path = ":memory:");
    ~ChatIdentityStore();
    ChatIdentityStore(const ChatIdentityStore&) = delete;
    ChatIdentityStore& operator=(const ChatIdentityStore&) = delete;

    bool IsOpen() const { return db_ != nullptr; }
    const std::string& lastError() const { return lastError_; }
    // Binds userId to secret on first use; later compares in constant time.
    Result Check(const std::string& userId, const std::string& secret);
    // True when userId is bound (false as well when the store cannot be read).
    bool Contains(const std::string& userId);
    // Bindings made but not yet written.
    size_t Pending() const { return pending_.size(); }
    // Writes the pending bindings in one transaction. False (and they stay pending) on failure.
    bool Flush();
    // Flushes and closes the store.
    void Close();

private:
    using Entry = server::IdentityRow;
    enum class Found { Yes, No, Error };
    Found Find(const std::string& userId, Entry& out);
    bool Fail(const std::string& what);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::unordered_map<std::string, Entry> pending_;
    std::string lastError_;
};

}  // namespace kelvane::chat
