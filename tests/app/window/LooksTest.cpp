// What a player sees, checked by pixels: every kind has its own picture, the roster shows a kind
// whole with its figures and prices where they can be read, the world never shows through a result
// panel, and a crowded fight leaves the field and every character's bars in sight.
#include "support/TestPaths.h"
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>

#include "app/window/WindowHarness.h"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

struct Box {
    int x0, y0, x1, y1;
};

bool Inside(const Box& inner, const Box& outer) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}
bool Overlaps(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

Box BoxOf(const nlohmann::json& j) {
    int x = int(j["x"].get<float>()), y = int(j["y"].get<float>());
    return {x, y, x + int(j["w"].get<float>()), y + int(j["h"].get<float>())};
}

// A UI rectangle given as the generator writes it (centre offset from the screen's middle, y up)
// in window pixels of the 1280 x 800 window.
Box UiBox(int cx, int cy, int w, int h) {
    return {640 + cx - w / 2, 400 - cy - h / 2, 640 + cx + w / 2, 400 - cy + h / 2};
}

bool Background(const Image24& img, int x, int y, const std::array<int, 3>& bg) {
    int r, g, b;
    img.At(x, y, r, g, b);
    return std::abs(r - bg[0]) + std::abs(g - bg[1]) + std::abs(b - bg[2]) < 24;
}

// Colour histogram of a picture's pixels that differ from its background (8 levels a channel),
// normalised to 1.
using Histogram = std::array<double, 512>;
Histogram HistogramOf(const Image24& img, const Box& b, std::array<int, 3> background) {
    Histogram h{};
    double n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            if (Background(img, x, y, background)) continue;
            int r, g, bl;
            img.At(x, y, r, g, bl);
            h[size_t((r >> 5) << 6 | (g >> 5) << 3 | (bl >> 5))] += 1;
            n += 1;
        }
    for (double& v : h) v /= std::max(n, 1.0);
    return h;
}

// Share of two same-sized pictures' figure pixels where only one of them has its figure.
double SilhouetteDifference(const Image24& img, const Box& a, const Box& b, const std::array<int, 3>& bg) {
    int both = 0, either = 0;
    for (int y = 0; y < a.y1 - a.y0; ++y)
        for (int x = 0; x < a.x1 - a.x0; ++x) {
            const bool in_a = !Background(img, a.x0 + x, a.y0 + y, bg), in_b = !Background(img, b.x0 + x, b.y0 + y, bg);
            both += in_a && in_b;
            either += in_a || in_b;
        }
    return either ? 1.0 - double(both) / double(either) : 0;
}
// Share of the pixels whose colours differ (0: the same colours, 1: no colour in common).
double Distance(const Histogram& a, const Histogram& b) {
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i) d += std::fabs(a[i] - b[i]);
    return d / 2;
}

bool Ink(int r, int g, int b) { return r < 45 && g < 42 && b < 62; }  // the figures' outline colour

class LooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = WindowRun::SkipReason();
        if (!why.empty()) GTEST_SKIP() << why;
    }
};

// The ten character kinds each in its own colours (at least 35 % of their pixels differ in colour
// between any two kinds) and in its four facings; every two enemy kinds differ as much in colour or
// in shape (at least 30 % of the two figures' pixels lie in only one of them).
TEST_F(LooksTest, EveryKindHasAPictureOfItsOwn) {
    WindowRun run("sheet");
    ASSERT_EQ(run.Run({"--contact-sheet", "sheet.bmp"}), 0) << run.output();
    Image24 sheet = LoadBmp(run.dir() / "sheet.bmp");
    nlohmann::json cells = LoadJson(run.dir() / "sheet.bmp.json");
    ASSERT_TRUE(sheet.ok());
    ASSERT_TRUE(cells.is_object());
    EXPECT_TRUE(cells["missing"].empty()) << cells["missing"].dump();
    std::map<std::string, Histogram> characters;
    std::map<std::string, Box> enemies;
    std::map<std::string, Histogram> enemyColours;
    std::map<std::string, int> facings;
    std::array<int, 3> bg{};
    for (const auto& c : cells["cells"]) {
        const std::string name = c["name"], facing = c["facing"];
        const Box b = BoxOf(c);
        sheet.At(b.x0 + 1, b.y0 + 1, bg[0], bg[1], bg[2]);
        if (name.rfind("enemy_", 0) == 0) {
            enemies[name] = b;
            enemyColours[name] = HistogramOf(sheet, b, bg);
        } else if (facing != "match") ++facings[name.substr(0, name.find('_'))];
        if (facing == "front") characters[name] = HistogramOf(sheet, b, bg);
    }
    for (const char* kind :
         {"knight", "mage", "archer", "cleric", "bombman", "poet", "summoner", "weather", "berserker", "monk"})
        EXPECT_EQ(facings[kind], 4) << kind << ": front, back, left and right";
    ASSERT_EQ(characters.size(), 10u);
    ASSERT_EQ(enemies.size(), 20u);
    for (auto a = characters.begin(); a != characters.end(); ++a)
        for (auto b = std::next(a); b != characters.end(); ++b)
            EXPECT_GT(Distance(a->second, b->second), 0.35) << a->first << " and " << b->first << " look alike";
    for (auto a = enemies.begin(); a != enemies.end(); ++a)
        for (auto b = std::next(a); b != enemies.end(); ++b) {
            const double colour = Distance(enemyColours[a->first], enemyColours[b->first]);
            const double shape = SilhouetteDifference(sheet, a->second, b->second, bg);
            EXPECT_TRUE(colour > 0.35 || shape > 0.3)
                << a->first << " and " << b->first << " look alike: colours " << colour << ", shape " << shape;
        }
}

// A sprite whose picture is missing, and one whose file is not a picture, are drawn as shapes and
// reported once each however often they are drawn; the plain primitives are never reported.
TEST_F(LooksTest, AMissingOrBrokenPictureIsReportedOnceAndDrawnAsAShape) {
    WindowRun run("missing");
    fs::path content = run.dir() / "content";
    fs::create_directories(content / "scenes");
    fs::create_directories(content / "art");
    std::ofstream(content / "scenes/build.json") << R"(["Pictures"])";
    std::ofstream(content / "art/broken.svg") << "<svg this is not";
    std::ofstream(content / "scenes/Pictures.json") << R"({"name": "Pictures", "objects": [
 {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
  "components": [{"type": "Camera", "orthographicSize": 5, "main": true, "backgroundColor": [0.1, 0.12, 0.16, 1]}]},
 {"name": "A", "position": [-3, 0, 0], "components": [{"type": "SpriteRenderer", "sprite": "nosuchpicture", "color": [0.1, 0.9, 0.1, 1]}]},
 {"name": "B", "position": [0, 0, 0], "components": [{"type": "SpriteRenderer", "sprite": "nosuchpicture", "color": [0.1, 0.9, 0.1, 1]}]},
 {"name": "C", "position": [3, 0, 0], "components": [{"type": "SpriteRenderer", "sprite": "broken", "color": [0.1, 0.9, 0.1, 1]}]},
 {"name": "D", "position": [0, 3, 0], "components": [{"type": "SpriteRenderer", "sprite": "square", "color": [0.1, 0.9, 0.1, 1]}]}
]})";
    ASSERT_EQ(run.Run({"--content-dir", content.string(), "--frames", "10", "--fixed-step", "--screenshot", "shot.bmp",
                       "--report", "report.json"}),
              0)
        << run.output();
    auto count = [&](const std::string& needle) {
        int n = 0;
        for (size_t at = run.output().find(needle); at != std::string::npos; at = run.output().find(needle, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("'nosuchpicture'"), 1) << run.output();
    EXPECT_EQ(count("broken"), 1) << run.output();
    EXPECT_EQ(count("square"), 0) << run.output();
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    EXPECT_EQ(report["pictures"], 0);
    // All four drawn as green shapes: at (-3, 0), (0, 0) and (3, 0) world units, 80 pixels each.
    Image24 shot = LoadBmp(run.dir() / "shot.bmp");
    ASSERT_TRUE(shot.ok());
    auto green = [](int r, int g, int b) { return g > 150 && g > 2 * r && g > 2 * b; };
    for (int x : {400, 640, 880}) EXPECT_GT(shot.Count(x - 30, 370, x + 30, 430, green), 2000) << x;
}

// The roster with the Knight selected, then with the Mage (one step on, still locked).
class RosterRun : public LooksTest {
protected:
    static void SetUpTestSuite() {
        if (!WindowRun::SkipReason().empty()) return;
        for (int i = 0; i < 2; ++i) {
            runs_[i] = new WindowRun(i == 0 ? "roster-knight" : "roster-mage");
            std::vector<std::string> args{"--scene",      "SelectCharacter", "--lang",   "en",       "--frames",   "90",
                                          "--fixed-step", "--screenshot",    "shot.bmp", "--report", "report.json"};
            if (i == 1) args.insert(args.end(), {"--event", "20:click:1236:380"});  // the "next" arrow
            codes_[i] = runs_[i]->Run(args);
            shots_[i] = LoadBmp(runs_[i]->dir() / "shot.bmp");
            reports_[i] = LoadJson(runs_[i]->dir() / "report.json");
        }
    }
    static void TearDownTestSuite() {
        for (auto*& r : runs_) {
            delete r;
            r = nullptr;
        }
    }
    void SetUp() override {
        LooksTest::SetUp();
        if (IsSkipped()) return;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(codes_[i], 0) << runs_[i]->output();
            ASSERT_TRUE(shots_[i].ok());
            ASSERT_TRUE(reports_[i].is_object());
        }
    }
    // The first drawn text that contains `part`.
    static const nlohmann::json* Text(const nlohmann::json& report, const std::string& part) {
        for (const auto& t : report["texts"])
            if (t["text"].get<std::string>().find(part) != std::string::npos) return &t;
        return nullptr;
    }
    static inline std::array<WindowRun*, 2> runs_{};
    static inline std::array<int, 2> codes_{-1, -1};
    static inline std::array<Image24, 2> shots_{};
    static inline std::array<nlohmann::json, 2> reports_{};
};

// The selected figure stands in the middle; its neighbours at 480 pixels to either side.
const Box kMiddle{576, 330, 704, 500}, kLeft{96, 330, 224, 500}, kRight{1056, 330, 1184, 500};

TEST_F(RosterRun, TheStatusPanelStandsBesideTheCharacterClearOfTheButtons) {
    const nlohmann::json* status = Text(reports_[0], "HP");
    ASSERT_NE(status, nullptr) << reports_[0]["texts"].dump();
    const Box panel = BoxOf(*status);
    EXPECT_GE(panel.x0, kMiddle.x1 - 10) << "beside the figure, not over it";
    for (const Box& button : {UiBox(-330, -190, 260, 70), UiBox(0, -190, 300, 70), UiBox(330, -190, 260, 70),
                              UiBox(0, -300, 320, 96), UiBox(596, 20, 72, 120)})
        EXPECT_FALSE(Overlaps(panel, button)) << "the status text runs under a button";
    // Every one of its lines is drawn large enough to read.
    EXPECT_GE((*status)["px"].get<int>(), 14);
}

TEST_F(RosterRun, TheNeighboursAreSeenWholeAndClearOfTheArrows) {
    const Image24& shot = shots_[0];
    EXPECT_GT(shot.Count(kMiddle.x0, kMiddle.y0, kMiddle.x1, kMiddle.y1, Ink), 400);
    EXPECT_GT(shot.Count(kLeft.x0, kLeft.y0, kLeft.x1, kLeft.y1, Ink), 300);
    EXPECT_GT(shot.Count(kRight.x0, kRight.y0, kRight.x1, kRight.y1, Ink), 300);
    // Nothing of them reaches the arrows at the screen's edges.
    EXPECT_LT(shot.Count(82, 300, 94, 490, Ink), 10);
    EXPECT_LT(shot.Count(1186, 300, 1198, 490, Ink), 10);
}

TEST_F(RosterRun, ALockedKindIsDarkenedUnderALockAndTheUnlockButtonShowsItsPrice) {
    const Image24& knight = shots_[0];
    const Image24& mage = shots_[1];
    auto brightness = [](const Image24& img, const Box& b) {
        double sum = 0;
        int n = 0;
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x) {
                int r, g, bl;
                img.At(x, y, r, g, bl);
                sum += r + g + bl;
                ++n;
            }
        return sum / n;
    };
    // The Mage, selected but locked, is drawn darker than the unlocked Knight was, with the
    // lock's gold over it.
    EXPECT_LT(brightness(mage, kMiddle), brightness(knight, kMiddle) * 0.85);
    auto gold = [](int r, int g, int b) { return r > 200 && g > 150 && g < 225 && b < 110; };
    EXPECT_GT(mage.Count(kMiddle.x0, kMiddle.y0, kMiddle.x1, kMiddle.y1, gold), 150);
    // The two kinds are told apart in the roster too.
    int r, g, b;
    knight.At(640, 200, r, g, b);
    EXPECT_GT(Distance(HistogramOf(knight, kMiddle, {r, g, b}), HistogramOf(mage, kRight, {r, g, b})), 0.33)
        << "the Knight in the middle and the Archer beside the Mage";
    // The price (30 crystals) on the unlock button, which replaced the join button.
    const Box unlock = UiBox(0, -300, 320, 96);
    bool priced = false;
    for (const auto& t : reports_[1]["texts"]) priced = priced || (t["text"] == "30" && Inside(BoxOf(t), unlock));
    EXPECT_TRUE(priced) << reports_[1]["texts"].dump();
    EXPECT_EQ(Text(reports_[1], "Play"), nullptr);
}

// The win screen over a busy world: tiles, a figure, smoke and a name tag all under its panel.
// The world's colours (green tiles, magenta smoke, a red name, a face) must not appear inside the
// panel.
const char* kVictoryStage = R"({"name": "Victory", "objects": [
 {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
  "components": [{"type": "Camera", "orthographicSize": 5, "main": true, "backgroundColor": [0.1, 0.12, 0.16, 1]}]},
 {"name": "Tiles", "components": [{"type": "SpriteRenderer", "sprite": "square", "color": [0.1, 0.9, 0.1, 1], "size": [15, 9]}]},
 {"name": "Hero", "position": [0.5, -0.5, 0], "components": [{"type": "SpriteRenderer", "sprite": "knight_front",
   "size": [2.25, 2.7], "sortingOrder": 24}]},
 {"name": "Smoke", "position": [-1, 0, 0], "components": [{"type": "SpriteRenderer", "sprite": "square",
   "color": [1, 0, 1, 0.9], "size": [3, 3], "sortingOrder": 50}]},
 {"name": "Tag", "position": [0, 1, 0], "scale": [0.02, 0.02, 0.02],
  "components": [{"type": "Canvas", "renderMode": "WorldSpace", "sortingOrder": 5}, {"type": "RectLayout", "sizeDelta": [240, 30]}],
  "children": [{"name": "Name", "components": [{"type": "RectLayout", "sizeDelta": [240, 30]},
    {"type": "Text", "text": "Player : 22", "fontSize": 26, "alignment": "MiddleCenter", "color": [1, 0, 0, 1]}]}]},
 {"template": "StageScreens", "children": [{"name": "WinCanvas", "edit": true, "active": true}]}
]})";

TEST_F(LooksTest, TheVictoryPanelHidesTheWorldUnderIt) {
    WindowRun run("victory");
    fs::path content = run.dir() / "content";
    fs::create_directories(content / "scenes");
    fs::create_directories(content / "templates");
    std::ofstream(content / "scenes/build.json") << R"(["Victory"])";
    std::ofstream(content / "scenes/Victory.json") << kVictoryStage;
    const fs::path data(::kelvane::testing::DataDir());
    fs::copy_file(data / "templates/StageScreens.json", content / "templates/StageScreens.json");
    fs::copy(data / "art", content / "art");
    // Two seconds: the panel's one-second fade is over.
    ASSERT_EQ(run.Run({"--content-dir", content.string(), "--lang", "en", "--frames", "120", "--fixed-step",
                       "--screenshot", "shot.bmp", "--report", "report.json"}),
              0)
        << run.output();
    Image24 shot = LoadBmp(run.dir() / "shot.bmp");
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    ASSERT_TRUE(shot.ok());
    bool title = false;
    for (const auto& t : report["texts"]) title = title || t["text"] == "Victory!";
    ASSERT_TRUE(title) << report.dump();
    auto green = [](int r, int g, int b) { return g > 60 && g > 2 * r && g > 2 * b; };
    auto magenta = [](int r, int g, int b) { return r > 90 && b > 90 && g * 2 < r; };
    auto red = [](int r, int g, int b) { return r > 120 && g < 60 && b < 60; };
    const Box panel = UiBox(0, 0, 700 - 24, 420 - 24);  // inside its rounded corners
    // Around the panel the world is dimmed but there; inside it, none of its colours.
    EXPECT_GT(shot.Count(0, 0, 1280, panel.y0, green), 20000);
    EXPECT_EQ(shot.Count(panel.x0, panel.y0, panel.x1, panel.y1, green), 0);
    EXPECT_EQ(shot.Count(panel.x0, panel.y0, panel.x1, panel.y1, magenta), 0);
    EXPECT_EQ(shot.Count(panel.x0, panel.y0, panel.x1, panel.y1, red), 0);
    auto skin = [](int r, int g, int b) { return r > 230 && g > 190 && g < 235 && b > 160 && b < 205; };
    EXPECT_EQ(shot.Count(panel.x0, panel.y0, panel.x1, panel.y1, skin), 0) << "the figure shows through";
    // The one effect, 3 units (240 pixels) wide, counts as its ellipse: pi 120^2 of the 1280 x 800.
    EXPECT_NEAR(report["effectCoverage"].get<float>(), 3.14159f * 120 * 120 / (1280 * 800), 0.006f);
}

// A six-player match some seconds into the fight (a versus match; 1400 frames are 23 s of game
// time, the stage's first 10 s after the lobby's): effects hide less than 15 % of the field
// and every living character's health bar can be seen under its name.
TEST_F(LooksTest, ASixPlayerFightLeavesTheFieldAndEveryBarInSight) {
    WindowRun run("six");
    ASSERT_EQ(run.Run({"--autoplay", "--players", "6", "--fixed-step", "--no-vsync", "--frames", "1400", "--screenshot",
                       "shot.bmp", "--report", "report.json"},
                      300),
              0)
        << run.output().substr(0, 4000);
    Image24 shot = LoadBmp(run.dir() / "shot.bmp");
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    ASSERT_TRUE(shot.ok());
    ASSERT_EQ(report["scene"].get<std::string>().rfind("Level", 0), 0u) << report.dump().substr(0, 2000);
    EXPECT_EQ(report["autoplay"]["members"], 6);
    EXPECT_LT(report["effectCoverage"].get<float>(), 0.15f);
    EXPECT_GT(report["pictures"].get<int>(), 6) << "the characters are drawn from their pictures";
    // Name tags read "nickname : tiles" (drawn word by word); the health bar (green) is drawn just
    // under each.
    auto barGreen = [](int r, int g, int b) { return g > 170 && r < 140 && b < 140; };
    int tags = 0, barred = 0;
    for (const auto& t : report["texts"]) {
        if (t["text"] != ":" || t["px"].get<int>() > 16) continue;
        const Box b = BoxOf(t);
        if (b.x1 < 0 || b.x0 > 1280 || b.y1 < 0 || b.y0 > 800) continue;
        ++tags;
        const int cx = (b.x0 + b.x1) / 2;
        if (shot.Count(cx - 40, b.y1, cx + 40, b.y1 + 22, barGreen) >= 8) ++barred;
    }
    EXPECT_GE(tags, 3) << report["texts"].dump();
    EXPECT_GE(barred, tags - 1) << "health bars hidden under effects";
}

}  // namespace
}  // namespace kelvane::testing
