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
// The journal is copied into the file every few saves, so it stays a few pages long and each
// save rewrites pages the journal already has: the sync at commit then flushes data alone, not
// a grown file's size as well.
constexpr const char* kCheckpointPragma = "PRAGMA wal_autocheckpoint=16";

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
    int Columns() { return sqlite3_column_count(stmt_); }
    bool IsNull(int index) { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }
    std::string Column(int index) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, index))) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

// Resets a kept statement when a call is done with it, so its bound texts (bound without a copy)
// are never read after they are gone and the next call finds it ready.
class Use {
public:
    explicit Use(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Use() {
        if (!stmt_) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    void Bind(int index, std::string_view text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    int Step() { return sqlite3_step(stmt_); }
    bool IsNull(int index) { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }
    std::string Column(int index) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, index))) : std::string();
    }

private:
    sqlite3_stmt* stmt_;
};

constexpr const char* kKeptSql[] = {
    "INSERT INTO entries (key, value, checksum) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value, checksum = excluded.checksum",
    "SELECT value, checksum FROM entries WHERE key = ?1",
    "DELETE FROM entries WHERE key = ?1",
};

// A failure that means the file itself cannot be used, as opposed to one that may pass (a lock,
// a full disk, a folder without write access).
bool IsDamage(sqlite3* db) {
    const int rc = sqlite3_errcode(db) & 0xff;
    if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) return true;
    // A header field out of its range (the schema format number) is reported as a plain error.
    return rc == SQLITE_ERROR &&
           std::string_view(sqlite3_errmsg(db)).find("unsupported file format") != std::string_view::npos;
}

bool Exists(const std::string& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

void CreatePrivateFile(const std::string& file) {
    // Readable by its owner only; SQLite gives its journal files the same mode.
    if (Exists(file)) return;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

}  // namespace

std::string EntryChecksum(std::string_view key, std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](unsigned char c) { h = (h ^ c) * 0x100000001b3ull; };
    for (char c : key) mix(static_cast<unsigned char>(c));
    mix(0);
    for (char c : text) mix(static_cast<unsigned char>(c));
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) out[size_t(i)] = kHex[h & 0xf];
    return out;
}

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
    CreatePrivateFile(file);
    Open(file, options);
}

SaveStore SaveStore::InMemory() {
    SaveStore store;
    store.Open(":memory:", Options{});
    store.path_.clear();
    return store;
}

SaveStore::SaveStore(SaveStore&& other) noexcept
    : db_(other.db_),
      path_(std::move(other.path_)),
      lastError_(std::move(other.lastError_)),
      notice_(std::move(other.notice_)),
      damagedPath_(std::move(other.damagedPath_)) {
    for (size_t i = 0; i < kKeptCount; ++i) {
        kept_[i] = other.kept_[i];
        other.kept_[i] = nullptr;
    }
    other.db_ = nullptr;
}

sqlite3_stmt* SaveStore::KeptStatement(Kept which) {
    sqlite3_stmt*& stmt = kept_[static_cast<size_t>(which)];
    if (!stmt && sqlite3_prepare_v3(db_, kKeptSql[static_cast<size_t>(which)], -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                                    nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    return stmt;
}

SaveStore::~SaveStore() { Close(); }

void SaveStore::Close() {
    for (sqlite3_stmt*& stmt : kept_) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SaveStore::Fail(std::string what) {
    lastError_ = std::move(what);
    return false;
}

bool SaveStore::Open(const std::string& file, Options options) {
    path_ = file;
    switch (TryOpen(file, options)) {
        case OpenResult::Ok: lastError_.clear(); return true;
        case OpenResult::Failed: break;
        case OpenResult::Unusable:
            if (file != ":memory:" && ReplaceDamagedFile(file, options)) return true;
            break;
    }
    std::string msg = "cannot open the save store " + file + ": " + lastError_;
    Close();
    return Fail(std::move(msg));
}

SaveStore::OpenResult SaveStore::TryOpen(const std::string& file, Options options) {
    Close();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        Fail(db_ ? sqlite3_errmsg(db_) : "out of memory");
        Close();
        return OpenResult::Failed;
    }
    sqlite3_busy_timeout(db_, options.busyTimeoutMs);
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL") || !Exec(kCheckpointPragma))
        return IsDamage(db_) ? OpenResult::Unusable : OpenResult::Failed;
    const OpenResult layout = CheckLayout();
    if (layout != OpenResult::Ok) return layout;
    return CheckIntegrity();
}

// A new file gets the table; a file that has one must hold exactly the store's table and the
// index of its keys, with the columns key, value and (since entries have checksums) checksum:
// a damaged schema would otherwise read as an empty store. Files written before checksums
// existed get the column; their entries keep none and load unchecked until they are saved again.
SaveStore::OpenResult SaveStore::CheckLayout() {
    std::vector<std::pair<std::string, std::string>> objects;
    {
        Statement st(db_, "SELECT type, name FROM sqlite_master ORDER BY name");
        int rc = st.ok() ? SQLITE_ROW : SQLITE_ERROR;
        while (st.ok() && (rc = st.Step()) == SQLITE_ROW) objects.emplace_back(st.Column(0), st.Column(1));
        if (rc != SQLITE_DONE) {
            Fail(sqlite3_errmsg(db_));
            return IsDamage(db_) ? OpenResult::Unusable : OpenResult::Failed;
        }
    }
    if (objects.empty()) {
        if (Exec("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL, checksum TEXT)"))
            return OpenResult::Ok;
        return IsDamage(db_) ? OpenResult::Unusable : OpenResult::Failed;
    }
    const std::vector<std::pair<std::string, std::string>> expected = {{"table", "entries"},
                                                                       {"index", "sqlite_autoindex_entries_1"}};
    if (objects != expected) {
        Fail("its tables are not the save store's");
        return OpenResult::Unusable;
    }
    std::vector<std::string> columns;
    {
        Statement st(db_, "SELECT name FROM pragma_table_info('entries')");
        while (st.ok() && st.Step() == SQLITE_ROW) columns.push_back(st.Column(0));
    }
    if (columns == std::vector<std::string>{"key", "value"}) {
        if (Exec("ALTER TABLE entries ADD COLUMN checksum TEXT")) return OpenResult::Ok;
        return IsDamage(db_) ? OpenResult::Unusable : OpenResult::Failed;
    }
    if (columns == std::vector<std::string>{"key", "value", "checksum"}) return OpenResult::Ok;
    Fail("its table's columns are not the save store's");
    return OpenResult::Unusable;
}

// Damage that reading one entry would not reveal: an index that lost a key, a page
// that points nowhere. The file is small, so the whole check is cheap.
SaveStore::OpenResult SaveStore::CheckIntegrity() {
    Statement st(db_, "PRAGMA integrity_check(1)");
    if (st.ok() && st.Step() == SQLITE_ROW) {
        const std::string verdict = st.Column(0);
        if (verdict == "ok") return OpenResult::Ok;
        Fail("it fails its integrity check: " + verdict);
        return OpenResult::Unusable;
    }
    Fail(sqlite3_errmsg(db_));
    return IsDamage(db_) ? OpenResult::Unusable : OpenResult::Failed;
}

// Every entry that can still be read from a damaged file. An entry whose key was damaged is
// given back the key its checksum was made with, when the key index still holds it.
std::vector<SaveStore::Row> SaveStore::Salvage() {
    std::vector<Row> rows;
    if (!db_) return rows;
    // By column position from every table, so a damaged name in the schema loses nothing.
    std::vector<std::string> tables;
    {
        Statement st(db_, "SELECT name FROM sqlite_master WHERE type = 'table'");
        while (st.ok() && st.Step() == SQLITE_ROW) tables.push_back(st.Column(0));
    }
    for (const std::string& table : tables) {
        std::string quoted = "\"";
        for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        Statement scan(db_, ("SELECT * FROM " + quoted + "\"").c_str());
        while (scan.ok() && scan.Columns() >= 2 && scan.Step() == SQLITE_ROW) {
            const bool checked = scan.Columns() >= 3 && !scan.IsNull(2);
            rows.push_back(Row{scan.Column(0), scan.Column(1), checked ? scan.Column(2) : std::string(), checked});
        }
    }
    std::vector<std::string> indexed;
    Statement index(db_, "SELECT key FROM entries INDEXED BY sqlite_autoindex_entries_1 ORDER BY key");
    while (index.ok() && index.Step() == SQLITE_ROW) indexed.push_back(index.Column(0));
    for (Row& row : rows) {
        if (!row.hasChecksum || row.checksum == EntryChecksum(row.key, row.value)) continue;
        for (const std::string& k : indexed)
            if (row.checksum == EntryChecksum(k, row.value)) row.key = k;
    }
    return rows;
}

bool SaveStore::ReplaceDamagedFile(const std::string& file, Options options) {
    const std::string why = lastError_;
    const std::vector<Row> rows = Salvage();
    Close();
    std::string aside;
    for (int n = 1; n <= kMaxAsideCopies && aside.empty(); ++n)
        if (!Exists(file + ".damaged." + std::to_string(n))) aside = file + ".damaged." + std::to_string(n);
    std::error_code ec;
    if (aside.empty()) return Fail(why + "; too many damaged copies to move it aside");
    std::filesystem::rename(file, aside, ec);
    if (ec) return Fail(why + "; it cannot be moved aside: " + ec.message());
    // The journal goes with its database; the shared-memory index is rebuilt from it.
    if (Exists(file + "-wal")) std::filesystem::rename(file + "-wal", aside + "-wal", ec);
    std::filesystem::remove(file + "-shm", ec);
    CreatePrivateFile(file);
    if (TryOpen(file, options) != OpenResult::Ok) return false;

    size_t kept = 0;
    Exec("BEGIN");
    for (const Row& row : rows) {
        // The first copy of a key wins; the checksum travels with the entry, so a damaged one is
        // still reported by Load.
        Statement put(db_, "INSERT INTO entries (key, value, checksum) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
        put.Bind(1, row.key);
        put.Bind(2, row.value);
        if (row.hasChecksum) put.Bind(3, row.checksum);
        if (put.ok() && put.Step() == SQLITE_DONE) ++kept;
    }
    if (!Exec("COMMIT")) return false;
    damagedPath_ = aside;
    notice_ = "The save file " + file + " was damaged (" + why + "); it was moved to " + aside +
              " and a new save file was started with the " + std::to_string(kept) +
              (kept == 1 ? " entry" : " entries") + " that could still be read.";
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
    const std::string checksum = EntryChecksum(key, text);
    Use st(KeptStatement(Kept::Put));
    if (!st) return Fail(sqlite3_errmsg(db_));
    st.Bind(1, key);
    st.Bind(2, text);
    st.Bind(3, checksum);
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

std::optional<SaveStore::Row> SaveStore::Read(std::string_view key) {
    if (!db_) {
        Fail(lastError_.empty() ? "the save store is not open" : lastError_);
        return std::nullopt;
    }
    Use st(KeptStatement(Kept::Read));
    if (!st) {
        Fail(sqlite3_errmsg(db_));
        return std::nullopt;
    }
    st.Bind(1, key);
    const int rc = st.Step();
    if (rc == SQLITE_ROW) {
        lastError_.clear();
        return Row{std::string(key), st.Column(0), st.Column(1), !st.IsNull(1)};
    }
    if (rc == SQLITE_DONE) {
        lastError_.clear();
    } else {
        Fail("cannot read \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
    }
    return std::nullopt;
}

bool SaveStore::Row::Intact() const { return !hasChecksum || checksum == EntryChecksum(key, value); }

std::optional<std::string> SaveStore::LoadText(std::string_view key) {
    auto row = Read(key);
    if (!row) return std::nullopt;
    return std::move(row->value);
}

bool SaveStore::HasKey(std::string_view key) { return LoadText(key).has_value(); }

bool SaveStore::Remove(std::string_view key) {
    if (!db_) return Fail(lastError_.empty() ? "the save store is not open" : lastError_);
    Use st(KeptStatement(Kept::Remove));
    if (!st) return Fail(sqlite3_errmsg(db_));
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
    auto row = Read(key);
    if (!row || !row->Intact()) return std::nullopt;
    auto value = nlohmann::json::parse(row->value, nullptr, false);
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
    auto row = Read(key);
    if (!row) {
        if (!lastError_.empty()) {
            result.status = LoadResult::Status::Error;
            result.message = lastError_;
        }
        return result;
    }
    const std::string* text = &row->value;
    const bool intact = row->Intact();
    auto value = intact ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (intact && !value.is_discarded() && value.is_object()) {
        result.status = LoadResult::Status::Ok;
        result.object = std::move(value);
        return result;
    }
    const char* why = !intact                ? "it was changed after it was saved: its checksum does not match"
                      : value.is_discarded() ? "it is not valid JSON"
                                             : "it is not a JSON object";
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
