#include "platform/save/SaveStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sqlite3.h>

namespace kelvane::save {

namespace {

constexpr int kMaxAsideCopies = 1000;

// One prepared statement, finalized when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
    void Bind(int index, std::string_view text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    int Step() { return sqlite3_step(stmt_); }
    std::string Column(int index) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, index))) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

}  // namespace

std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        base = HomeDir() + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/kelvane";
}

SaveStore::SaveStore(const std::string& dataDir) : SaveStore(dataDir, Options{}) {}

SaveStore::SaveStore(const std::string& dataDir, Options options) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir(dataDir.empty() ? DefaultDataDir() : dataDir);
    if (!fs::is_directory(dir, ec)) {
        ec.clear();
        fs::create_directories(dir, ec);
        if (ec) {
            Fail("cannot create the save folder " + dir.string() + ": " + ec.message());
            return;
        }
        // The store keeps the player's connection secrets: the folder is for this user only.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    const std::string file = (dir / "save.db").string();
    // Create the file readable by its owner only; SQLite gives its journal files the same mode.
    if (!fs::exists(file, ec)) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    Open(file, options);
}

SaveStore SaveStore::InMemory() {
    SaveStore store;
    store.Open(":memory:", Options{});
    store.path_.clear();
    return store;
}

SaveStore::SaveStore(SaveStore&& other) noexcept
    : db_(other.db_), path_(std::move(other.path_)), lastError_(std::move(other.lastError_)) {
    other.db_ = nullptr;
}

SaveStore::~SaveStore() {
    if (db_) sqlite3_close_v2(db_);
}

bool SaveStore::Fail(std::string what) {
    lastError_ = std::move(what);
    return false;
}

bool SaveStore::Open(const std::string& file, Options options) {
    path_ = file;
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        return Fail("cannot open the save store " + file + ": " + msg);
    }
    db_ = db;
    sqlite3_busy_timeout(db_, options.busyTimeoutMs);
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL") ||
        !Exec("CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)")) {
        std::string msg = "cannot open the save store " + file + ": " + lastError_;
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return Fail(std::move(msg));
    }
    lastError_.clear();
    return true;
}

bool SaveStore::Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        return Fail(std::move(msg));
    }
    return true;
}

bool SaveStore::Put(std::string_view key, std::string_view text) {
    if (!db_) return Fail(lastError_.empty() ? "the save store is not open" : lastError_);
    if (key.empty()) return Fail("an empty key cannot be saved");
    Statement st(db_,
                 "INSERT INTO entries (key, value) VALUES (?1, ?2) "
                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    if (!st.ok()) return Fail(sqlite3_errmsg(db_));
    st.Bind(1, key);
    st.Bind(2, text);
    if (st.Step() != SQLITE_DONE) return Fail("cannot save \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
    lastError_.clear();
    return true;
}

bool SaveStore::Save(std::string_view key, const nlohmann::json& object) {
    if (!object.is_object()) return Fail("only a JSON object can be saved under \"" + std::string(key) + "\"");
    // Strings that are not valid UTF-8 are written with replacement characters instead of failing.
    return Put(key, object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool SaveStore::SaveText(std::string_view key, std::string_view text) { return Put(key, text); }

std::optional<std::string> SaveStore::LoadText(std::string_view key) {
    if (!db_) {
        Fail(lastError_.empty() ? "the save store is not open" : lastError_);
        return std::nullopt;
    }
    Statement st(db_, "SELECT value FROM entries WHERE key = ?1");
    if (!st.ok()) {
        Fail(sqlite3_errmsg(db_));
        return std::nullopt;
    }
    st.Bind(1, key);
    const int rc = st.Step();
    if (rc == SQLITE_ROW) {
        lastError_.clear();
        return st.Column(0);
    }
    if (rc == SQLITE_DONE) {
        lastError_.clear();
    } else {
        Fail("cannot read \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
    }
    return std::nullopt;
}

bool SaveStore::HasKey(std::string_view key) { return LoadText(key).has_value(); }

bool SaveStore::Remove(std::string_view key) {
    if (!db_) return Fail(lastError_.empty() ? "the save store is not open" : lastError_);
    Statement st(db_, "DELETE FROM entries WHERE key = ?1");
    if (!st.ok()) return Fail(sqlite3_errmsg(db_));
    st.Bind(1, key);
    if (st.Step() != SQLITE_DONE) return Fail("cannot remove \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
    lastError_.clear();
    return true;
}

std::vector<std::string> SaveStore::Keys() {
    std::vector<std::string> keys;
    if (!db_) return keys;
    Statement st(db_, "SELECT key FROM entries ORDER BY key");
    if (!st.ok()) return keys;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) keys.push_back(st.Column(0));
    if (rc != SQLITE_DONE) Fail(std::string("cannot list the keys: ") + sqlite3_errmsg(db_));
    return keys;
}

std::optional<nlohmann::json> SaveStore::LoadRaw(std::string_view key) {
    auto text = LoadText(key);
    if (!text) return std::nullopt;
    auto value = nlohmann::json::parse(*text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::string SaveStore::KeepAside(std::string_view key, std::string_view text) {
    const std::string prefix = std::string(key) + ".unreadable.";
    for (int n = 1; n <= kMaxAsideCopies; ++n) {
        const std::string candidate = prefix + std::to_string(n);
        auto existing = LoadText(candidate);
        if (!existing) {
            if (!lastError_.empty()) return {};
            return Put(candidate, text) ? candidate : std::string();
        }
        if (*existing == text) return candidate;  // already kept by an earlier load
    }
    Fail("too many unreadable copies of \"" + std::string(key) + "\"");
    return {};
}

LoadResult SaveStore::Load(std::string_view key) {
    LoadResult result;
    auto text = LoadText(key);
    if (!text) {
        if (!lastError_.empty()) {
            result.status = LoadResult::Status::Error;
            result.message = lastError_;
        }
        return result;
    }
    auto value = nlohmann::json::parse(*text, nullptr, false);
    if (!value.is_discarded() && value.is_object()) {
        result.status = LoadResult::Status::Ok;
        result.object = std::move(value);
        return result;
    }
    const char* why = value.is_discarded() ? "it is not valid JSON" : "it is not a JSON object";
    result.status = LoadResult::Status::Unreadable;
    result.asideKey = KeepAside(key, *text);
    if (result.asideKey.empty()) {
        result.message = "The saved entry \"" + std::string(key) + "\" cannot be read (" + why +
                         ") and could not be copied aside: " + lastError_;
    } else {
        result.message = "The saved entry \"" + std::string(key) + "\" cannot be read (" + why +
                         "); it was kept as \"" + result.asideKey + "\".";
        lastError_ = result.message;
    }
    return result;
}

}  // namespace kelvane::save
