#pragma once
// The ranking document: one flat JSON object from player name to points, stored in SQLite.
// Synchronous and single-threaded; RankingHttpServer serialises the calls of its request threads.
//
// Patch merges the body's members into the document and leaves every other member as it was. A
// body is accepted only as a whole: one JSON object whose keys are 1 to 768 bytes of UTF-8 without
// '.', '$', '#', '[', ']', '/' or control characters, and whose values are integers that fit in a
// signed 64-bit number. Anything else changes nothing. A patch is durable when Patch returns.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace kelvane::ranking {

constexpr size_t kMaxKeyBytes = 768;
constexpr size_t kMaxBodyBytes = 64 * 1024;

struct PatchResult {
    enum class Status { Ok, BadRequest, TooLarge, StoreError };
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
    // Validates and merges a request body.
    PatchResult Patch(std::string_view body);
    // Closes the database; later calls fail.
    void Close();

private:
    bool Exec(const char* sql);

    sqlite3* db_ = nullptr;
    std::string lastError_;
};

}  // namespace kelvane::ranking
