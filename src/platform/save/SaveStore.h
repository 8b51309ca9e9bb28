#pragma once
// The key/value save store: each key holds one JSON object, in one SQLite file
// `<dataDir>/save.db`. Single-threaded: one store per engine, used from the thread that owns it.
//
// Save is one transaction and durable when it returns (WAL journal, synchronous=FULL). Every entry
// is stored with a checksum of its key and text, so silent damage to the file is caught. Load never
// throws and never changes an entry: an entry that is not a JSON object, or whose checksum does not
// match, is copied aside under a new key (`<key>.unreadable.<n>`) and reported, and stays where it
// was until the caller saves over it. Entries written before checksums existed load unchecked.
//
// A database file that cannot be used (not a database, or one that fails its integrity check) is
// moved aside as `save.db.damaged.<n>`, the entries that can still be read are carried into a fresh
// file, and notice() says what happened. Every other failure (a folder that cannot be made, a lock
// held too long by another process) is reported through the return value and lastError(); nothing
// is thrown and nothing is moved.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace kelvane::save {

// The folder for saved data: `$XDG_DATA_HOME/kelvane`, or `~/.local/share/kelvane` when the
// variable is unset, empty or not an absolute path.
std::string DefaultDataDir();

struct LoadResult {
    enum class Status {
        Missing,     // no entry under the key
        Ok,          // `object` holds the entry
        Unreadable,  // not a JSON object, or damaged; a copy is kept under `asideKey`
        Error,       // the store could not be read (see `message`)
    };
    Status status = Status::Missing;
    nlohmann::json object;  // Ok only
    std::string asideKey;   // Unreadable only
    std::string message;    // Unreadable and Error: what went wrong, for the player or a log

    bool ok() const { return status == Status::Ok; }
};

class SaveStore {
public:
    struct Options {
        // How long a call waits for another process's lock before it fails.
        int busyTimeoutMs = 2000;
    };

    // Opens (creating the folder and the file if needed) `<dataDir>/save.db`; an empty dataDir
    // means DefaultDataDir(). Check IsOpen().
    explicit SaveStore(const std::string& dataDir);
    SaveStore(const std::string& dataDir, Options options);
    // A store that lives in memory only (tests, tools).
    static SaveStore InMemory();
    ~SaveStore();
    SaveStore(SaveStore&& other) noexcept;
    SaveStore& operator=(SaveStore&&) = delete;
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    bool IsOpen() const { return db_ != nullptr; }
    // The last failure, in words; empty after a call that succeeded.
    const std::string& lastError() const { return lastError_; }
    // The database file ("" for an in-memory store).
    const std::string& path() const { return path_; }
    // What opening had to do that the player should know (a damaged file moved aside); "" when
    // the file opened as it was.
    const std::string& notice() const { return notice_; }
    // Where a damaged file was moved ("" when none was).
    const std::string& damagedPath() const { return damagedPath_; }

    // Writes `object` (which must be a JSON object) under `key`, replacing what was there.
    bool Save(std::string_view key, const nlohmann::json& object);
    // Stores text as it is, for import and repair tools; Load reports it if it is not an object.
    bool SaveText(std::string_view key, std::string_view text);
    bool HasKey(std::string_view key);
    bool Remove(std::string_view key);
    std::vector<std::string> Keys();

    // The entry parsed as JSON of any kind; nullopt when missing, unparsable or on error.
    std::optional<nlohmann::json> LoadRaw(std::string_view key);
    // The entry's stored text; nullopt when missing or on error.
    std::optional<std::string> LoadText(std::string_view key);
    LoadResult Load(std::string_view key);

private:
    SaveStore() = default;
    struct Row {
        std::string key, value, checksum;
        bool hasChecksum = false;
        // The text is what was saved under the key (or was saved before checksums existed).
        bool Intact() const;
    };
    std::optional<Row> Read(std::string_view key);
    enum class OpenResult { Ok, Unusable, Failed };
    bool Open(const std::string& file, Options options);
    OpenResult TryOpen(const std::string& file, Options options);
    OpenResult CheckLayout();
    OpenResult CheckIntegrity();
    std::vector<Row> Salvage();
    bool ReplaceDamagedFile(const std::string& file, Options options);
    void Close();
    bool Fail(std::string what);
    bool Exec(const char* sql);
    bool Put(std::string_view key, std::string_view text);
    // Finds or creates the aside copy of an unreadable entry; "" on failure.
    std::string KeepAside(std::string_view key, std::string_view text);

    // The statements every save, load and removal runs, prepared once per open file.
    enum class Kept { Put, Read, Remove };
    static constexpr size_t kKeptCount = 3;
    sqlite3_stmt* KeptStatement(Kept which);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* kept_[kKeptCount] = {};
    std::string path_;
    std::string lastError_;
    std::string notice_;
    std::string damagedPath_;
};

// The checksum stored beside an entry: 16 hex digits of the 64-bit FNV-1a hash of the key, a zero
// byte and the text. Any change of a single byte changes it.
std::string EntryChecksum(std::string_view key, std::string_view text);

}  // namespace kelvane::save
