// A person at the window, by clicks and keys only: through the first-run windows into the
// lobby, Play, the computer players the lobby offers when nobody comes, and the match; the
// window's pace while nobody touches it; the sound line without a device.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/window/WindowHarness.h"

namespace kelvane::testing {
namespace {

class PlayFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = WindowRun::SkipReason();
        if (!why.empty()) GTEST_SKIP() << why;
    }
};

bool Drew(const nlohmann::json& report, const std::string& text) {
    for (const auto& t : report["texts"])
        if (t["text"] == text) return true;
    return false;
}

// Window pixels of the shipped lobby (reference 1280 x 800, centre 640, 400, y down):
// first-run reward "Get" and nickname "OK" (640, 560), nickname field (640, 440), the tutorial
// offer's "Later" (765, 560), the options window (1220, 35) with its "see enemy" aiming turned
// off (640, 530) and closed (984, 96), Play (640, 700), the computer-player offer's "Fill" (515, 560),
// the waiting window's Start (510, 570); in the stage, a click at the left edge (5, 400)
// and the back key. One frame is 1/60 s of game time; the report says when the stage arrived.
TEST_F(PlayFlowTest, APersonAlonePressesPlayAndIsInAVersusMatchWithComputerPlayersWithinTenSeconds) {
    WindowRun run("play");
    const int play = 660, end = 1420;
    std::vector<std::string> args = {
        "--lang", "en", "--fixed-step", "--no-vsync", "--frames", std::to_string(end), "--report", "report.json"};
    for (const std::string& e :
         {std::string("400:click:640:560"), std::string("510:click:640:440"), std::string("520:text:Mina"),
          std::string("540:click:640:560"), std::string("600:click:765:560"), std::string("610:click:1220:35"),
          std::string("625:click:640:530"), std::string("640:click:984:96"), std::to_string(play) + ":click:640:700",
          std::string("900:click:515:560"), std::string("1100:click:510:570"), std::string("1340:click:5:400"),
          std::string("1400:key:Escape")}) {
        args.push_back("--event");
        args.push_back(e);
    }
    int code = run.Run(args, 300);
    ASSERT_EQ(code, 0) << run.output().substr(0, 4000);
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["scene"].get<std::string>().rfind("Level", 0), 0u) << report["room"].dump();
    EXPECT_LE(report["sceneSince"].get<double>(), play / 60.0 + 10) << "the stage came within 10 s of Play";
    EXPECT_EQ(report["room"]["members"], 4) << report["room"].dump();
    EXPECT_EQ(report["room"]["computerPlayers"], 3) << report["room"].dump();
    // A versus match: the other side is to be beaten, and the nickname typed at the first run
    // is the one the room shows over the player's character.
    EXPECT_TRUE(Drew(report, "opposing")) << report["texts"].dump().substr(0, 3000);
    EXPECT_TRUE(Drew(report, "Mina")) << report["texts"].dump().substr(0, 3000);
    // A click on the field to the left turned the character that way (and attacked); Esc asked
    // before giving up, so the character still lives.
    EXPECT_EQ(report["ownCharacter"]["facing"], 2) << report["ownCharacter"].dump();
    EXPECT_EQ(report["ownCharacter"]["alive"], true);
    EXPECT_TRUE(Drew(report, "defeat)")) << report["texts"].dump().substr(0, 3000);
}

// Through the first-run windows, the options window (1220, 35), a click behind it on the roster's
// next-kind arrow (1218, 357), its "change keys" (640, 688), the back action's row (815, 410), the
// key Q, the keys window's Close (770, 660) and the options window's X (984, 96); then Q alone,
// with no window up, is the back key and opens the options.
TEST_F(PlayFlowTest, AKeyReboundInTheOptionsWindowDrivesItsActionAndClicksBehindTheWindowDoNothing) {
    WindowRun run("rebind");
    std::vector<std::string> args = {"--lang",   "en",  "--fixed-step", "--no-vsync",
                                     "--frames", "790", "--report",     "report.json"};
    for (const char* e : {"400:click:640:560", "510:click:640:440", "520:text:Mina", "540:click:640:560",
                          "600:click:765:560", "610:click:1220:35", "630:click:1218:357", "640:click:640:688", "670:click:815:410",
                          "690:key:Q", "700:click:770:660", "715:click:984:96", "760:key:Q"}) {
        args.push_back("--event");
        args.push_back(e);
    }
    ASSERT_EQ(run.Run(args, 200), 0) << run.output().substr(0, 4000);
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    // The report lists the words drawn.
    EXPECT_TRUE(Drew(report, "옵션")) << report["texts"].dump().substr(0, 3000);
    EXPECT_TRUE(Drew(report, "Esc/Q")) << "the options window lists the bound keys";
    // The options window is modal: the arrow behind it did not turn the roster to the next kind.
    EXPECT_TRUE(Drew(report, "Knight")) << report["texts"].dump().substr(0, 3000);
    EXPECT_FALSE(Drew(report, "Mage"));
}

TEST_F(PlayFlowTest, AnUntouchedLobbySlowsDownAndTheLastFrameStillDraws) {
    WindowRun run("idle");
    // Real time: three seconds at full rate, then the idle pace.
    ASSERT_EQ(run.Run({"--frames", "230", "--report", "report.json"}, 200), 0) << run.output().substr(0, 4000);
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    EXPECT_EQ(report["pace"], "idle");
    EXPECT_FALSE(report["texts"].empty());
}

TEST_F(PlayFlowTest, WithoutASoundDeviceOneLineSaysSoundIsOff) {
    for (const char* driver : {"SDL_AUDIODRIVER=no-such-driver", "SDL_AUDIODRIVER=alsa AUDIODEV=no-such-card"}) {
        WindowRun run("nosound");
        ASSERT_EQ(run.Run({"--frames", "3", "--report", "report.json"}, 60, driver), 0) << run.output();
        if (LoadJson(run.dir() / "report.json")["audio"] == "mixer") continue;  // the machine has that device
        const std::string& out = run.output();
        size_t first = out.find("no audio device: sound off");
        EXPECT_NE(first, std::string::npos) << driver << "\n" << out;
        EXPECT_EQ(out.find("no audio device", first + 1), std::string::npos) << out;
        EXPECT_EQ(out.find("ALSA"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace kelvane::testing

namespace kelvane::testing {
namespace {

// The crystal count the lobby's top-left label shows, or -1.
int Crystals(const nlohmann::json& report) {
    for (const auto& t : report["texts"]) {
        const float x = t["x"].get<float>(), y = t["y"].get<float>();
        const std::string s = t["text"].get<std::string>();
        if (x > 40 && x < 240 && y < 60 && !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])))
            return std::stoi(s);
    }
    return -1;
}

// Through the first run's windows (100 crystals), then the crystal advert button (1000, 700).
std::vector<std::string> ToTheAdvert(int reportFrame) {
    return {"--lang",       "en",
            "--fixed-step", "--no-vsync",
            "--frames",     std::to_string(reportFrame),
            "--report",     "report.json",
            "--event",      "400:click:640:560",
            "--event",      "510:click:640:440",
            "--event",      "520:text:Mina",
            "--event",      "540:click:640:560",
            "--event",      "600:click:765:560",
            "--event",      "660:click:1000:700"};
}

TEST_F(PlayFlowTest, AWatchedAdvertEndsByItselfAndPaysTenCrystals) {
    WindowRun run("advert");
    const int after = 660 + int(60 * 5.5);
    ASSERT_EQ(run.Run(ToTheAdvert(after), 200), 0) << run.output().substr(0, 3000);
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    EXPECT_EQ(Crystals(report), 110) << report["texts"].dump().substr(0, 3000);
    EXPECT_FALSE(Drew(report, "Skip")) << "the advert is over";
}

TEST_F(PlayFlowTest, ASkippedAdvertShowsItsScreenUntilSkippedAndPaysNothing) {
    WindowRun run("skip");
    std::vector<std::string> args = ToTheAdvert(790);
    // The skip control at the bottom right, once the advert has been up for a second.
    for (const char* e : {"--event", "720:click:1140:728"}) args.push_back(e);
    ASSERT_EQ(run.Run(args, 200), 0) << run.output().substr(0, 3000);
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    EXPECT_EQ(Crystals(report), 100) << report["texts"].dump().substr(0, 3000);
    EXPECT_TRUE(Drew(report, "Reward")) << "the skip is told: " << report["texts"].dump().substr(0, 3000);
}

}  // namespace
}  // namespace kelvane::testing
