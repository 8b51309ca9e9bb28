// The analytics logger: one JSON line per event, appended, names kept exactly.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/analytics/Analytics.h"
#include "platform/save/TempDir.h"

using kelvane::analytics::Analytics;
using nlohmann::json;

// The clock is passed in as a function returning milliseconds since 1970, so the expected times
// are exact.
TEST(AnalyticsTest, AppendsOneJsonLinePerEvent) {
    kelvane::testing::TempDir dir;
    const std::string path = dir / "logs/analytics.jsonl";  // the folder is made on first use
    int64_t now = 1714564800250;                            // 2024-05-01T12:00:00.250Z
    Analytics first(path, [&] { return now; });
    ASSERT_TRUE(first.LogEvent("PlayGame")) << first.lastError();
    now += 1000;
    // Quotes and non-ASCII letters must survive the JSON escaping and come back unchanged when the
    // line is parsed.
    ASSERT_TRUE(first.LogEvent("Unlock_\"Knight\" 기사"));
    Analytics second(path, [&] { return now; });  // a second logger appends to the same file
    ASSERT_TRUE(second.LogEvent("DidAD_Reward"));

    std::ifstream in(path);
    std::vector<json> lines;
    // A blank or broken line would make parse throw, so this also checks that each line is
    // complete JSON.
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (json{{"event", "PlayGame"}, {"time", "2024-05-01T12:00:00.250Z"}}));
    EXPECT_EQ(lines[1]["event"], "Unlock_\"Knight\" 기사");
    EXPECT_EQ(lines[1]["time"], "2024-05-01T12:00:01.250Z");
    EXPECT_EQ(lines[2]["event"], "DidAD_Reward");
}

TEST(AnalyticsTest, UnwritablePathIsReportedNotThrown) {
    kelvane::testing::TempDir dir;
    // A regular file stands where the path needs a folder, so the log can be neither created nor
    // opened.
    std::ofstream(dir / "file") << "x";
    Analytics a(dir / "file/analytics.jsonl");
    EXPECT_FALSE(a.LogEvent("PlayGame"));
    EXPECT_NE(a.lastError().find("cannot open"), std::string::npos) << a.lastError();
    EXPECT_EQ(Analytics::FormatTime(0), "1970-01-01T00:00:00.000Z");
    // Times before 1970 must round down to the second: -1 ms is second -1 plus 999 ms, not second
    // 0 minus 1 ms.
    EXPECT_EQ(Analytics::FormatTime(-1), "1969-12-31T23:59:59.999Z");
}
