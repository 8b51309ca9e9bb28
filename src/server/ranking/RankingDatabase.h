#pragma once
// The ranking document: one flat JSON object from player name to points, stored in SQLite.
// Synchronous; calls from several threads (the HTTP server's loop, tools, tests) take turns on one lock.
//
// Patch merges the body's members into the document and leaves every other member as it was. A
// body is accepted only as a whole: one JSON object whose keys are 1 to 768 bytes of UTF-8 without
// '.', '$', '#', '[', ']', '/' or control characters, and whose values are integers that fit in a
// signed 64-bit number. Anything else changes nothing. A patch is durable when Patch returns.
//
// Writes from players carry the writer's identity (its secret): the first identity that writes
// a key owns it, and a later write of that key by another identity is refused as a whole. Only a
// digest of the secret is stored. Entries written before owners were kept are claimed by the
// next identified write.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace kelvane::ranking {

constexpr size_t kMaxKeyBytes = 768;
constexpr size_t kMaxBodyBytes = 64 * 1024;
constexpr size_t kMinSecretBytes = 16, kMaxSecretBytes = 128;

struct PatchResult {
    enum class Status { Ok, BadRequest, TooLarge, StoreError, Unidentified, Taken };
    Status status = Status::Ok;
    nlohmann::json merged = nlohmann::json::object();  // Ok: the members as now stored
    std::string error;                                 // otherwise: why, in words

    bool ok() const { return status == Status::Ok; }
};

// Checks one key; returns "" when it is acceptable, else the reason.
std::string ValidateKey(std::string_view key);

class RankingDatabase {
public:
    // Opens or creates the database file; ":memory:" keeps it in memory. Check IsOpen().
    explicit RankingDatabase(const std::string& path);
    ~RankingDatabase();
    RankingDatabase(const RankingDatabase&) = delete;
    RankingDatabase& operator=(const RankingDatabase&) = delete;

    bool IsOpen() const { return db_ != nullptr; }
    const std::string& lastError() const { return lastError_; }

    // The whole document, members in key order; nullopt-like: a discarded value on a store error.
    nlohmann::json Get();
    // Validates and merges a request body with no owner checks (trusted callers: tools, tests).
    PatchResult Patch(std::string_view body);
    // A player's write: the same, as the identity whose secret is given. Unidentified when the
    // secret is shorter than kMinSecretBytes; Taken (naming the key) when another identity owns
    // one of the keys.
    PatchResult Patch(std::string_view body, std::string_view secret);
    // Closes the database; later calls fail.
    void Close();

private:
    PatchResult Merge(std::string_view body, const std::string* owner);
    // The owner of key into owner ("" when none); false on a store error.
    bool OwnerOf(const std::string& key, std::string& owner);
    bool Exec(const char* sql);

    std::mutex lock_;  // the connection is opened without SQLite's own locking
    sqlite3* db_ = nullptr;
    std::string lastError_;
};

}  // namespace kelvane::ranking
