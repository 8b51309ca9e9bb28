// The ranking document: merge semantics, validation of every body rule, durability.
#include <gtest/gtest.h>

#include "platform/save/FuzzReplay.h"
#include "platform/save/TempDir.h"
#include "server/ranking/RankingDatabase.h"

// Declared by hand, without a header, so the signature must match the fuzz target that is linked
// in, and it has to stay outside any namespace.
int FuzzRanking(const uint8_t* data, size_t size);

using kelvane::ranking::PatchResult;
using kelvane::ranking::RankingDatabase;
using nlohmann::json;

TEST(RankingDatabaseTest, PatchMergesMembersAndLeavesTheOthers) {
    // SQLite keeps a ":memory:" database private to its connection, so the test starts empty and
    // leaves no file.
    RankingDatabase db(":memory:");
    ASSERT_TRUE(db.IsOpen()) << db.lastError();
    EXPECT_EQ(db.Get(), json::object());

    PatchResult first = db.Patch(R"({"Ann": 5, "Bob": 9})");
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_EQ(first.merged, (json{{"Ann", 5}, {"Bob", 9}}));

    PatchResult second = db.Patch(R"({"Ann": 7, "Cid": 0})");
    ASSERT_TRUE(second.ok());
    // The result holds only the members of this patch with their new values; Bob is absent here
    // but still in the full document below.
    EXPECT_EQ(second.merged, (json{{"Ann", 7}, {"Cid", 0}}));
    EXPECT_EQ(db.Get(), (json{{"Ann", 7}, {"Bob", 9}, {"Cid", 0}}));

    // An empty object is a valid patch that changes nothing.
    EXPECT_TRUE(db.Patch("{}").ok());
    EXPECT_EQ(db.Get().size(), 3u);
}

TEST(RankingDatabaseTest, EveryBodyRuleRefusesTheWholeBody) {
    // The longest key allowed; the next one is a single byte over the limit.
    const std::string longKey(768, 'k');
    const std::string tooLongKey(769, 'k');
    struct Case {
        std::string body;
        bool ok;
    };
    // Values must be integers that fit 64 signed bits, so both extremes pass and one step beyond
    // either fails. 1e3 is refused although it equals 1000, because JSON parses it as a
    // floating-point number. The last two rows put a good member before a bad one.
    const Case cases[] = {
        {R"({"플레이어": 3})", true},
        {"{\"" + longKey + "\": 1}", true},
        {R"({"a": 9223372036854775807, "b": -9223372036854775808})", true},
        {R"({"with space_and-dash!": 1})", true},
        {"not json", false},
        {"", false},
        {R"([{"a": 1}])", false},
        {R"("a")", false},
        {"5", false},
        {R"({"a": {"b": 1}})", false},
        {R"({"a": [1]})", false},
        {R"({"a": 1.5})", false},
        {R"({"a": 1e3})", false},
        {R"({"a": "5"})", false},
        {R"({"a": true})", false},
        {R"({"a": null})", false},
        {R"({"a": 9223372036854775808})", false},
        {R"({"a": -9223372036854775809})", false},
        {R"({"": 1})", false},
        {"{\"" + tooLongKey + "\": 1}", false},
        {R"({"a.b": 1})", false},
        {R"({"a$": 1})", false},
        {R"({"#a": 1})", false},
        {R"({"a[": 1})", false},
        {R"({"a]": 1})", false},
        {R"({"a/b": 1})", false},
        {R"({"a\u0001": 1})", false},
        {R"({"a\n": 1})", false},
        {R"({"a\u007f": 1})", false},
        {R"({"a\u0085": 1})", false},
        {"{\"a\xff\": 1}", false},
        {R"({"good": 1, "bad.key": 2})", false},
        {R"({"good": 1, "bad": 2.5})", false},
    };
    for (const Case& c : cases) {
        // Names the failing row; the cut to 60 bytes keeps the very long keys out of the output.
        SCOPED_TRACE(c.body.substr(0, 60));
        RankingDatabase db(":memory:");
        ASSERT_TRUE(db.Patch(R"({"keep": 4})").ok());
        PatchResult r = db.Patch(c.body);
        if (c.ok) {
            EXPECT_TRUE(r.ok()) << r.error;
        } else {
            EXPECT_EQ(r.status, PatchResult::Status::BadRequest);
            EXPECT_FALSE(r.error.empty());
            // The document must be exactly what it was, so a good member that stood beside a bad
            // one was not stored either.
            EXPECT_EQ(db.Get(), (json{{"keep", 4}}));
        }
    }
}

TEST(RankingDatabaseTest, BodyLimitIsSixtyFourKibibytes) {
    RankingDatabase db(":memory:");
    // Pads valid JSON with spaces to an exact size. The start is 7 bytes, so for 65536 it adds
    // 65528 spaces and the closing brace. A size below 8 would wrap around in the subtraction.
    auto bodyOf = [](size_t size) {
        std::string body = "{\"a\": 1";
        body += std::string(size - body.size() - 1, ' ');
        return body + "}";
    };
    EXPECT_TRUE(db.Patch(bodyOf(64 * 1024)).ok());
    PatchResult over = db.Patch(bodyOf(64 * 1024 + 1));
    // Just one more space, with the same content, so size alone decides, and it has a status of
    // its own.
    EXPECT_EQ(over.status, PatchResult::Status::TooLarge);
}

TEST(RankingDatabaseTest, SurvivesReopeningAndReportsAClosedStore) {
    kelvane::testing::TempDir dir;
    {
        // The inner block destroys this database before the file is opened again, so the value
        // read below comes from disk.
        RankingDatabase db(dir / "ranking.db");
        ASSERT_TRUE(db.Patch(R"({"Ann": 5})").ok());
    }
    RankingDatabase db(dir / "ranking.db");
    EXPECT_EQ(db.Get(), (json{{"Ann", 5}}));
    db.Close();
    EXPECT_EQ(db.Patch(R"({"Bob": 1})").status, PatchResult::Status::StoreError);
    // A closed store gives a discarded value, which a caller can tell apart from the empty object
    // of an empty ranking.
    EXPECT_TRUE(db.Get().is_discarded());

    // The folder does not exist. The constructor does not throw; the failure shows in IsOpen and
    // lastError.
    RankingDatabase missing(dir / "no/such/folder/ranking.db");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_NE(missing.lastError().find("cannot open"), std::string::npos);
}

TEST(RankingDatabaseTest, FuzzCorpusAndMutations) {
    EXPECT_GT(kelvane::testing::ReplayFuzzTarget("ranking", &FuzzRanking, 2000), 0u);
}

// Each key belongs to the first identity that writes it; the owners outlive a reopen, and a key
// written before owners were kept goes to the next identified writer.
TEST(RankingDatabaseTest, IdentifiedWritesOwnTheirKeys) {
    kelvane::testing::TempDir dir;
    const std::string path = dir / "ranking.db";
    const std::string ann = "ann-secret-0123456789", eve = "eve-secret-0123456789";
    {
        RankingDatabase db(path);
        // Written without an identity, so "Old" gets no owner and is free for eve to claim below.
        ASSERT_TRUE(db.Patch(R"({"Old": 2})").ok());
        // A secret that is too short is refused outright and claims nothing, so ann can still take
        // the key on the next line.
        EXPECT_EQ(db.Patch(R"({"Ann": 1})", "short").status, PatchResult::Status::Unidentified);
        ASSERT_TRUE(db.Patch(R"({"Ann": 3})", ann).ok());
        ASSERT_TRUE(db.Patch(R"({"Old": 5})", eve).ok());
    }
    RankingDatabase db(path);
    // "Eve" is a free key, but "Ann" belongs to someone else, so the whole patch is refused and
    // the error names the key in conflict.
    PatchResult taken = db.Patch(R"({"Eve": 1, "Ann": 9})", eve);
    EXPECT_EQ(taken.status, PatchResult::Status::Taken);
    EXPECT_NE(taken.error.find("nickname taken in the ranking: Ann"), std::string::npos) << taken.error;
    EXPECT_EQ(db.Patch(R"({"Old": 1})", ann).status, PatchResult::Status::Taken);
    EXPECT_TRUE(db.Patch(R"({"Ann": 4})", ann).ok());
    // No "Eve" member: the refused patch left nothing behind, while ann's update of her own key
    // went through.
    EXPECT_EQ(db.Get(), (json{{"Ann", 4}, {"Old", 5}}));
}
