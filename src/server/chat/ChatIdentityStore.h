#pragma once
// Binds each chat user id to the secret it first connected with. Only a random salt and
// SHA-256(salt || secret) are kept, in SQLite (a file, or memory for ":memory:").
#include <string>

struct sqlite3;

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
    void Close();

private:
    sqlite3* db_ = nullptr;
    std::string lastError_;
};

}  // namespace kelvane::chat
