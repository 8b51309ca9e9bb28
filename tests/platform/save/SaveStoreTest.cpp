// The save store: round trips, unreadable entries kept aside, failures reported, durability.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>

#include "platform/save/FuzzReplay.h"
#include "platform/save/SaveStore.h"
#include "platform/save/TempDir.h"

using kelvane::save::LoadResult;
using kelvane::save::SaveStore;
using kelvane::testing::TempDir;
using nlohmann::json;

namespace {

// These tests save JSON objects through the store and read them back from the same store, from a
// second one opened on the same folder, or past the store through SQLite and plain file access.
// Damage is planted in those latter ways, and the tests then check that it is reported and that
// the old bytes survive. Where a test is about what reached the disk, the first store is closed by
// the end of its block before the file is touched. The counter given to a profile ends up in its
// coin field, so a loaded object shows which save it came from.
json Profile(int counter) {
    json p = {{"guid", "ab12c"}, {"nickName", "플레이어"}, {"coin", counter}, {"mute", false}, {"speed", 1.5}};
    for (int i = 0; i < 44; ++i) p["field" + std::to_string(i)] = std::string(30, static_cast<char>('a' + i % 26));
    return p;
}

SaveStore::Options Quick() { return SaveStore::Options{50}; }

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error, so a caller that depends on the content has to check for that.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line opens it.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TEST(SaveStoreTest, RoundTripsObjectsAndReplacesEntries) {
    TempDir dir;
    {
        SaveStore store(dir.path());
        ASSERT_TRUE(store.IsOpen()) << store.lastError();
        EXPECT_EQ(store.path(), dir / "save.db");
        EXPECT_FALSE(store.HasKey("data"));
        EXPECT_EQ(store.Load("data").status, LoadResult::Status::Missing);
        EXPECT_FALSE(store.LoadRaw("data"));

        ASSERT_TRUE(store.Save("data", Profile(1)));
        ASSERT_TRUE(store.Save("Knight", json{{"level", 3}}));
        ASSERT_TRUE(store.Save("data", Profile(2)));
        EXPECT_TRUE(store.HasKey("data"));
        // Saving the same key twice leaves one entry. The order is by character code, capital K
        // before small d, and not the order of saving.
        EXPECT_EQ(store.Keys(), (std::vector<std::string>{"Knight", "data"}));
    }
    SaveStore reopened(dir.path());
    LoadResult r = reopened.Load("data");
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.object, Profile(2));
    EXPECT_EQ(reopened.LoadRaw("Knight"), json({{"level", 3}}));
}

TEST(SaveStoreTest, RefusesWhatIsNotAnObjectAndKeepsStringsItCannotEncode) {
    SaveStore store = SaveStore::InMemory();
    // Only an object may be the top level of an entry. The refusal comes before anything is
    // written, which is why the key does not exist afterwards.
    for (const json& v : {json(5), json::array({1, 2}), json("text"), json(nullptr)}) {
        EXPECT_FALSE(store.Save("data", v)) << v;
        EXPECT_NE(store.lastError().find("object"), std::string::npos);
    }
    EXPECT_FALSE(store.HasKey("data"));
    EXPECT_FALSE(store.Save("", json::object()));

    // A string that is not UTF-8 is saved with a replacement character instead of failing.
    ASSERT_TRUE(store.Save("data", json{{"nickName", std::string("a\xff"
                                                                 "b")}}));
    // The byte FF cannot occur in UTF-8 and turns into U+FFFD, encoded as EF BF BD. The literals
    // are split because a hex escape swallows every hex digit after it, and b is one.
    EXPECT_EQ(store.Load("data").object["nickName"],
              "a\xEF\xBF\xBD"
              "b");
}

TEST(SaveStoreTest, UnreadableEntryIsKeptAsideAndNeverOverwritten) {
    // A stored text and the part of the message that must explain why it was refused.
    struct Case {
        const char* text;
        const char* why;
    };
    for (const Case& c : {Case{"{\"coin\": 12", "not valid JSON"}, Case{"[1, 2, 3]", "not a JSON object"},
                          Case{"", "not valid JSON"}, Case{"42", "not a JSON object"}}) {
        SCOPED_TRACE(c.text);
        SaveStore store = SaveStore::InMemory();
        // SaveText stores text without requiring a JSON object, so it can plant an entry that Save
        // would never produce. Each case has a new store, so the numbering of copies starts at 1.
        ASSERT_TRUE(store.SaveText("data", c.text));

        LoadResult r = store.Load("data");
        EXPECT_EQ(r.status, LoadResult::Status::Unreadable);
        EXPECT_EQ(r.asideKey, "data.unreadable.1");
        EXPECT_NE(r.message.find(c.why), std::string::npos) << r.message;
        EXPECT_NE(r.message.find("data.unreadable.1"), std::string::npos) << r.message;
        // The entry is copied aside, not moved: the text stays under its own key as well.
        EXPECT_EQ(store.LoadText("data"), c.text);
        EXPECT_EQ(store.LoadText("data.unreadable.1"), c.text);

        // Loading again does not pile up copies; a different unreadable text gets a new key.
        EXPECT_EQ(store.Load("data").asideKey, "data.unreadable.1");
        // Number 1 is taken by a different text, so this one goes to number 2 and the first copy
        // stays as it was.
        ASSERT_TRUE(store.SaveText("data", "{oops"));
        EXPECT_EQ(store.Load("data").asideKey, "data.unreadable.2");
        EXPECT_EQ(store.LoadText("data.unreadable.1"), c.text);

        // Only an explicit save replaces the entry.
        ASSERT_TRUE(store.Save("data", Profile(7)));
        EXPECT_TRUE(store.Load("data").ok());
        // The entry itself and the two copies: a successful save does not clean up what was kept
        // aside.
        EXPECT_EQ(store.Keys().size(), 3u);
    }
}

TEST(SaveStoreTest, CreatesMissingFoldersForItsOwnerOnly) {
    TempDir dir;
    const std::string nested = dir / "a/b/kelvane";
    SaveStore store(nested);
    ASSERT_TRUE(store.IsOpen()) << store.lastError();
    ASSERT_TRUE(store.Save("data", Profile(1)));
    struct stat st {};
    ASSERT_EQ(::stat(nested.c_str(), &st), 0);
    // Exactly 0700 on the innermost folder: full access for the owner, none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((nested + "/save.db").c_str(), &st), 0);
    // For the file only the group and other bits are tested, so the owner's bits are left open.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(SaveStoreTest, UnopenableStoreReportsAClearErrorOnEveryCall) {
    TempDir dir;
    // The data folder is a plain file.
    std::ofstream(dir / "file") << "x";
    // A folder cannot be created where a file already stands. The constructor does not throw; the
    // failure is seen through IsOpen and lastError.
    SaveStore blocked(dir / "file");
    EXPECT_FALSE(blocked.IsOpen());
    EXPECT_NE(blocked.lastError().find("cannot create the save folder"), std::string::npos) << blocked.lastError();

    EXPECT_FALSE(blocked.Save("data", Profile(1)));
    // Error and not Missing: a caller that took this for an absent entry would start a new profile
    // although the old one may still exist.
    EXPECT_EQ(blocked.Load("data").status, LoadResult::Status::Error);
}

TEST(SaveStoreTest, UnusableFileIsMovedAsideAndAFreshStoreStarted) {
    TempDir dir;
    std::filesystem::create_directories(dir / "junk");
    // A run of the letter z has no SQLite header, so the file cannot be opened as a database.
    WriteFile(dir / "junk/save.db", std::string(4096, 'z'));
    {
        SaveStore store(dir / "junk");
        ASSERT_TRUE(store.IsOpen()) << store.lastError();
        EXPECT_EQ(store.damagedPath(), dir / "junk/save.db.damaged.1");
        EXPECT_NE(store.notice().find("not a database"), std::string::npos) << store.notice();
        EXPECT_NE(store.notice().find(store.damagedPath()), std::string::npos) << store.notice();
        EXPECT_EQ(store.Load("data").status, LoadResult::Status::Missing);
        EXPECT_TRUE(store.Save("data", Profile(1)));
    }
    // The moved file still has its old bytes, even after the fresh store has been written to.
    EXPECT_EQ(ReadFile(dir / "junk/save.db.damaged.1"), std::string(4096, 'z'));
    SaveStore reopened(dir / "junk");
    // The notice belongs to the opening that moved the file; the next one finds a sound database
    // and has nothing to tell.
    EXPECT_TRUE(reopened.notice().empty()) << reopened.notice();
    EXPECT_EQ(reopened.Load("data").object, Profile(1));
}

TEST(SaveStoreTest, ChangedEntryIsCaughtByItsChecksumAndKeptAside) {
    TempDir dir;
    {
        SaveStore store(dir.path());
        // Four digits in a row that appear nowhere else in the profile, so the replacement below
        // hits the coin count alone.
        ASSERT_TRUE(store.Save("data", Profile(1234)));
    }
    // A connection of its own changes the value behind the store's back, so the stored checksum
    // still belongs to the old text.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "save.db").c_str(), &raw), SQLITE_OK);
    // One digit of the coin count changes; the text is still a valid object.
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE entries SET value = replace(value, '1234', '1294')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    SaveStore store(dir.path());
    LoadResult r = store.Load("data");
    EXPECT_EQ(r.status, LoadResult::Status::Unreadable);
    EXPECT_NE(r.message.find("checksum"), std::string::npos) << r.message;
    EXPECT_EQ(r.asideKey, "data.unreadable.1");
    // The copy holds the changed text, as it was found, and not the value saved at first.
    EXPECT_NE(store.LoadText(r.asideKey)->find("1294"), std::string::npos);
    EXPECT_FALSE(store.LoadRaw("data"));
    // The copy kept aside is itself an intact entry; a deliberate save replaces the damaged one.
    EXPECT_TRUE(store.LoadRaw(r.asideKey));
    ASSERT_TRUE(store.Save("data", Profile(5)));
    EXPECT_EQ(store.Load("data").object, Profile(5));
}

TEST(SaveStoreTest, FilesWrittenBeforeChecksumsStillLoad) {
    TempDir dir;
    sqlite3* raw = nullptr;
    // The file is built by hand with a table that has only a key and a value. The missing checksum
    // must count neither as damage nor as a reason for a notice.
    ASSERT_EQ(sqlite3_open((dir / "save.db").c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
                           "INSERT INTO entries VALUES ('data', '{\"coin\":7,\"guid\":\"ab12c\"}');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    {
        SaveStore store(dir.path());
        ASSERT_TRUE(store.IsOpen()) << store.lastError();
        EXPECT_TRUE(store.notice().empty()) << store.notice();
        EXPECT_EQ(store.Load("data").object, json({{"coin", 7}, {"guid", "ab12c"}}));
        // Writing into such a file has to work too; after the reopening, the old row and the new
        // one are both read.
        ASSERT_TRUE(store.Save("Knight", json{{"level", 3}}));
    }
    SaveStore reopened(dir.path());
    EXPECT_EQ(reopened.Load("data").object, json({{"coin", 7}, {"guid", "ab12c"}}));
    EXPECT_EQ(reopened.Load("Knight").object, json({{"level", 3}}));
}

// Each single-byte change of a closed save file either leaves every entry as it was saved, or is
// reported: the entry kept aside, or the file moved aside with a notice. None changes a value
// silently.
TEST(SaveStoreTest, ByteFlipsAnywhereInTheFileAreCaughtOrHarmless) {
    TempDir dir;
    // The expected values are kept outside the store, so each load from a damaged file can be
    // compared with what was really saved.
    const std::map<std::string, json> saved = {
        {"data", Profile(31)}, {"Knight", json{{"level", 3}, {"lockCharacter", false}}}, {"Mage", json{{"level", 1}}}};
    {
        SaveStore store(dir.path());
        for (const auto& [key, value] : saved) ASSERT_TRUE(store.Save(key, value));
    }
    const std::string clean = ReadFile(dir / "save.db");
    ASSERT_FALSE(clean.empty());

    int harmless = 0, caught = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
        // The file header, a sample of the bytes that hold something and of the empty space.
        if (i >= 100 && (clean[i] == 0 ? i % 257 : i % 11) != 0) continue;
        SCOPED_TRACE("byte " + std::to_string(i));
        std::string damaged = clean;
        // Exactly one bit changes, and which one moves with the offset: byte 10 has bit 2 flipped,
        // byte 11 bit 3.
        damaged[i] = static_cast<char>(damaged[i] ^ (1 << (i % 8)));
        // The folder is emptied for each round, so that no file set aside or left by the round
        // before can affect this one.
        std::filesystem::remove_all(dir / "flip");
        std::filesystem::create_directories(dir / "flip");
        WriteFile(dir / "flip/save.db", damaged);

        SaveStore store(dir / "flip", Quick());
        // Even a file damaged beyond use must give an open store, since it is moved aside and a
        // new one started.
        EXPECT_TRUE(store.IsOpen()) << store.lastError();
        if (!store.IsOpen()) continue;
        bool reported = !store.notice().empty();
        // Three outcomes are allowed for a key: the exact saved value, unreadable, or missing
        // together with a notice. A wrong value read as Ok, or a missing entry without a notice,
        // is the silent loss this test looks for.
        for (const auto& [key, value] : saved) {
            LoadResult r = store.Load(key);
            EXPECT_NE(r.status, LoadResult::Status::Error) << key << ": " << r.message;
            if (r.status == LoadResult::Status::Ok) EXPECT_EQ(r.object, value) << key;
            if (r.status == LoadResult::Status::Unreadable) reported = true;
            if (r.status == LoadResult::Status::Missing) EXPECT_FALSE(store.notice().empty()) << key;
        }
        // Counted once per flipped byte, however many of the keys were hit.
        ++(reported ? caught : harmless);
    }
    // Keeps the test from passing on nothing: if the flips never reached meaningful bytes, all of
    // them would count as harmless.
    EXPECT_GT(caught, 100);
    std::printf("byte flips: %d caught, %d harmless\n", caught, harmless);
}

TEST(SaveStoreTest, LockHeldByAnotherProcessFailsTheSaveAndKeepsTheEntry) {
    TempDir dir;
    SaveStore store(dir.path(), Quick());
    ASSERT_TRUE(store.Save("data", Profile(1)));

    // A second connection in the same process stands in for the other process; SQLite locks them
    // against each other just the same. BEGIN EXCLUSIVE takes the write lock at once, not at the
    // first write.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "save.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_FALSE(store.Save("data", Profile(2)));
    EXPECT_NE(store.lastError().find("locked"), std::string::npos) << store.lastError();
    // A store opened while the lock is held takes the file as it is: a lock is not damage.
    SaveStore second(dir.path(), Quick());
    EXPECT_TRUE(second.damagedPath().empty());
    EXPECT_TRUE(second.notice().empty()) << second.notice();

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The refused save left the first profile whole, and the same store can save again without
    // being reopened.
    EXPECT_EQ(store.Load("data").object, Profile(1));
    EXPECT_TRUE(store.Save("data", Profile(3)));
}

TEST(SaveStoreTest, DefaultDataDirFollowsXdgRules) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied before any setenv, which may invalidate the pointer from getenv. The optional keeps
    // an unset variable apart from an empty one, so that it can be restored as unset.
    const std::optional<std::string> savedXdg = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
    const char* oldHome = std::getenv("HOME");
    const std::optional<std::string> savedHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;
    ::setenv("HOME", "/home/p", 1);

    struct Case {
        const char* xdg;
        const char* expected;
    };
    // A trailing slash must not be doubled, and a relative path is ignored in favour of the folder
    // under HOME, as is an unset variable.
    for (const Case& c :
         {Case{"/data/xdg", "/data/xdg/kelvane"}, Case{"/data/xdg/", "/data/xdg/kelvane"},
          Case{"", "/home/p/.local/share/kelvane"}, Case{"relative/dir", "/home/p/.local/share/kelvane"},
          Case{nullptr, "/home/p/.local/share/kelvane"}}) {
        if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(kelvane::save::DefaultDataDir(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }

    // The environment is shared by the whole process, so it is put back for the tests that follow.
    // The checks above are EXPECT and not ASSERT, so a failure does not skip this.
    if (savedXdg) ::setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    if (savedHome) ::setenv("HOME", savedHome->c_str(), 1);
    else ::unsetenv("HOME");
}

// A process killed in the middle of a run of saves leaves the last committed entry readable.
TEST(SaveStoreTest, KillDuringSavesKeepsTheLastCommittedEntry) {
    TempDir dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The fork comes before either side opens the store, because an SQLite connection must not be
    // carried across it. The child leaves through _exit, so it never runs the rest of the test
    // program.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        SaveStore store(dir.path());
        for (int i = 1; i <= 1000; ++i) {
            if (!store.Save("data", Profile(i))) ::_exit(2);
            if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);  // reported only once committed
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has closed its own write end; otherwise the second loop would never see the end
    // of the pipe. The first loop stops once save 60 is reported, well before the child's 1000.
    // After the kill, the second loop collects the reports still in the pipe, so the number is the
    // last one the child sent.
    int reported = 0, value = 0;
    while (reported < 60 && ::read(fds[0], &value, sizeof value) == sizeof value) reported = value;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(fds[0], &value, sizeof value) == sizeof value) reported = value;
    ::close(fds[0]);
    ASSERT_GT(reported, 0);

    SaveStore store(dir.path());
    LoadResult r = store.Load("data");
    ASSERT_TRUE(r.ok()) << r.message;
    const int saved = r.object["coin"].get<int>();
    // With 75 as the last report, 75 or 76 may be in the file. Anything lower would mean that a
    // save reported as committed was lost.
    EXPECT_GE(saved, reported);
    EXPECT_LE(saved, reported + 1);  // one more may have committed before its report was written
    // The whole object is compared, so an entry mixed from two saves would fail even with a
    // plausible coin count.
    EXPECT_EQ(r.object, Profile(saved));
}

int FuzzSave(const uint8_t* data, size_t size);

TEST(SaveStoreTest, FuzzCorpusAndMutations) {
    // The count is checked because a missing corpus folder raises no error in the replay: it would
    // run on random inputs alone and return 0. The default seed gives the same sequence of random
    // numbers in every run.
    EXPECT_GT(kelvane::testing::ReplayFuzzTarget("save", &FuzzSave, 2000), 0u);
}
