// The game window, run for real under a virtual display: what each screenshot shows, the input
// path from window events to the UI, sound fallback and autoplay. Pictures are checked for the
// colours that must be in given places, never against stored images.
#include "support/TestPaths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/window/WindowHarness.h"

namespace kelvane::testing {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A stage of its own: tiles of both team materials, a character with a shadow, a creature, a
// HUD with Korean and English labels, a button, a radial fill, a toggle and a text field.
// Layout in window pixels (camera half height 5: 80 pixels per world unit, centre 640, 400):
//   red tile (400, 320), blue tile (880, 320), attack button (1160, 680),
//   radial image (120, 120), toggle (120, 680), text field (640, 700).
const char* kStage = R"({"name": "TestStage", "objects": [
 {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
  "components": [{"type": "Camera", "orthographicSize": 5, "main": true, "backgroundColor": [0.1, 0.12, 0.16, 1]}]},
 {"name": "RedTile", "position": [-3, 1, 0],
  "components": [{"type": "SpriteRenderer", "sprite": "tile", "material": "Red", "size": [1.4, 1.4]}]},
 {"name": "BlueTile", "position": [3, 1, 0],
  "components": [{"type": "SpriteRenderer", "sprite": "tile", "material": "Blue", "size": [1.4, 1.4]}]},
 {"name": "Hero", "position": [0, -1.5, 0], "components": [{"type": "Rigidbody2D", "bodyType": 1}],
  "children": [{"name": "Body", "components": [{"type": "SpriteRenderer", "sprite": "knight", "color": [0.9, 0.9, 0.95, 1],
                                                 "size": [1.2, 1.2], "sortingOrder": 5}]}]},
 {"name": "Slime", "position": [-5, -2, 0], "components": [{"type": "SpriteRenderer", "sprite": "slime", "color": [0.4, 0.9, 0.4, 1]}]},
 {"name": "HUD", "components": [{"type": "Canvas", "renderMode": "ScreenSpace"}, {"type": "RectLayout"}],
  "children": [
   {"name": "Korean", "components": [{"type": "RectLayout", "anchoredPosition": [0, 300], "sizeDelta": [700, 60]},
      {"type": "Text", "text": "안녕하세요 켈베인", "fontSize": 40, "alignment": "MiddleCenter", "color": [1, 0.9, 0.2, 1]}]},
   {"name": "English", "components": [{"type": "RectLayout", "anchoredPosition": [0, 240], "sizeDelta": [700, 50]},
      {"type": "Text", "text": "Hello <color=#40ff40>Kelvane</color>", "fontSize": 34, "alignment": "MiddleCenter", "color": [1, 1, 1, 1]}]},
   {"name": "Attack", "components": [{"type": "RectLayout", "anchoredPosition": [520, -280], "sizeDelta": [120, 120]},
      {"type": "Image", "sprite": "circle", "color": [0.1, 0.8, 0.2, 1]}, {"type": "Button"}]},
   {"name": "Radial", "components": [{"type": "RectLayout", "anchoredPosition": [-520, 280], "sizeDelta": [120, 120]},
      {"type": "Image", "sprite": "circle", "color": [1, 0.5, 0.1, 1], "fillMethod": "Radial360", "fillAmount": 0.25, "raycastTarget": false}]},
   {"name": "Check", "components": [{"type": "RectLayout", "anchoredPosition": [-520, -280], "sizeDelta": [100, 100]},
      {"type": "Image", "sprite": "square", "color": [0.3, 0.3, 0.35, 1]}, {"type": "Toggle", "graphic": "/HUD/Check/Mark"}],
    "children": [{"name": "Mark", "components": [{"type": "RectLayout", "sizeDelta": [60, 60]},
                  {"type": "Image", "sprite": "square", "color": [0.1, 1, 0.1, 1], "raycastTarget": false}]}]},
   {"name": "Field", "components": [{"type": "RectLayout", "anchoredPosition": [0, -300], "sizeDelta": [400, 60]},
      {"type": "InputField", "placeholder": "이름"}]}
  ]}
]})";

// A label the last frame drew, from the report.
const nlohmann::json* FindText(const nlohmann::json& report, const std::string& text) {
    for (const auto& t : report["texts"])
        if (t["text"] == text) return &t;
    return nullptr;
}

bool Reddish(int r, int g, int b) { return r > 120 && r > 1.6 * b && r > 1.4 * g; }
bool Bluish(int r, int g, int b) { return b > 120 && b > 1.6 * r; }
bool Greenish(int r, int g, int b) { return g > 150 && g > 2 * r && g > 2 * b; }
bool Orange(int r, int g, int b) { return r > 180 && g > 70 && g < 170 && b < 80; }

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = WindowRun::SkipReason();
        if (!why.empty()) GTEST_SKIP() << why;
    }
};

// One run of the test stage shared by the checks below: clicks on the toggle and the text
// field and typing go in as window events.
class TestStageRun : public WindowTest {
protected:
    static void SetUpTestSuite() {
        if (!WindowRun::SkipReason().empty()) return;
        run_ = new WindowRun("stage");
        fs::path content = run_->dir() / "content";
        Write(content / "materials.json", R"({"Red": [1.0, 0.3, 0.3, 1], "Blue": [0.3, 0.45, 1.0, 1]})");
        Write(content / "scenes/build.json", R"(["TestStage"])");
        Write(content / "scenes/TestStage.json", kStage);
        code_ = run_->Run({"--content-dir", content.string(), "--frames", "40", "--fixed-step", "--screenshot",
                           "shot.bmp", "--report", "report.json", "--event", "5:click:120:680", "--event",
                           "8:click:640:700", "--event", "12:text:한글", "--event", "13:text:abc"});
        image_ = new Image24(LoadBmp(run_->dir() / "shot.bmp"));
        report_ = new nlohmann::json(LoadJson(run_->dir() / "report.json"));
    }
    static void TearDownTestSuite() {
        delete run_;
        delete image_;
        delete report_;
        run_ = nullptr;
    }
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(code_, 0) << run_->output();
        ASSERT_TRUE(image_->ok());
        ASSERT_TRUE(report_->is_object());
    }
    static inline WindowRun* run_ = nullptr;
    static inline int code_ = -1;
    static inline Image24* image_ = nullptr;
    static inline nlohmann::json* report_ = nullptr;
};

void ShowsTilesOfBothTeamColoursWhereTheCameraPutsThem(const Image24& image, const nlohmann::json& report) {
    EXPECT_EQ(image.width, 1280);
    EXPECT_EQ(image.height, 800);
    EXPECT_GT(image.DistinctColours(), 40u);
    EXPECT_GT(image.Count(370, 290, 430, 350, Reddish), 3000);
    EXPECT_GT(image.Count(850, 290, 910, 350, Bluish), 3000);
    // Neither colour bleeds into the other's place.
    EXPECT_EQ(image.Count(850, 290, 910, 350, Reddish), 0);
    EXPECT_EQ(image.Count(370, 290, 430, 350, Bluish), 0);
}

void DrawsTheCharacterWithAShadowAndTheCreature(const Image24& image, const nlohmann::json& report) {
    EXPECT_GE(report["shadows"].get<int>(), 1);
    EXPECT_GE(report["sprites"].get<int>(), 4);
    // The character (pale) at world (0, -1.5): window (640, 520).
    EXPECT_GT(image.Count(600, 480, 680, 560, [](int r, int g, int b) { return r > 170 && g > 170 && b > 170; }), 200);
    // The creature (green) at world (-5, -2): window (240, 560).
    EXPECT_GT(image.Count(200, 520, 280, 600, [](int r, int g, int b) { return g > 150 && g > r + 40; }), 500);
}

void KoreanAndEnglishLabelsAreDrawnWithEveryGlyph(const Image24& image, const nlohmann::json& report) {
    EXPECT_EQ(report["missingGlyphs"].get<int>(), 0);
    const nlohmann::json* ko = FindText(report, "안녕하세요");
    ASSERT_NE(ko, nullptr) << report.dump();
    int x = int((*ko)["x"].get<float>()), y = int((*ko)["y"].get<float>());
    int w = int((*ko)["w"].get<float>()), h = int((*ko)["h"].get<float>());
    EXPECT_GT(w, 100);
    // Window y of the label's centre: reference 400 + 300 from the bottom.
    EXPECT_NEAR(y + h / 2, 100, 12);
    EXPECT_GT(image.Count(x, y, x + w, y + h, [](int r, int g, int b) { return r > 200 && g > 180 && b < 120; }), 150);
    // The rich-text colour tag gives "Kelvane" its own colour.
    const nlohmann::json* en = FindText(report, "Kelvane");
    ASSERT_NE(en, nullptr);
    EXPECT_NEAR((*en)["color"][1].get<float>(), 1.0, 0.01);
    EXPECT_NEAR((*en)["color"][0].get<float>(), 0.25, 0.01);
    ASSERT_NE(FindText(report, "Hello"), nullptr);
}

void HudButtonAndRadialFillAreWhereTheLayoutSays(const Image24& image, const nlohmann::json& report) {
    EXPECT_GT(image.Count(1130, 650, 1190, 710, Greenish), 2500);
    // A quarter filled clockwise from the top: the upper right quarter only.
    EXPECT_GT(image.Count(125, 70, 170, 115, Orange), 1200);
    EXPECT_EQ(image.Count(70, 125, 115, 170, Orange), 0);
    EXPECT_EQ(image.Count(70, 70, 115, 115, Orange), 0);
    ASSERT_EQ(report["fills"].size(), 1u);
    EXPECT_EQ(report["fills"][0]["object"], "Radial");
}

void AClickInWindowPixelsReachesTheControlUnderIt(const Image24& image, const nlohmann::json& report) {
    // The toggle at the bottom left was clicked: its check mark shows. (A click mapped without
    // the vertical flip would have hit the top-left corner instead.)
    EXPECT_GT(image.Count(100, 660, 140, 700, Greenish), 1200);
}

void TypedTextGoesToTheFocusedField(const Image24& image, const nlohmann::json& report) {
    ASSERT_NE(FindText(report, "한글abc"), nullptr) << report.dump();
    EXPECT_EQ(FindText(report, "이름"), nullptr);  // the placeholder is gone once there is text
}

// One run of the test stage, every check on it.
TEST_F(TestStageRun, ShowsWhatTheStageMustShow) {
    {
        SCOPED_TRACE("ShowsTilesOfBothTeamColoursWhereTheCameraPutsThem");
        ShowsTilesOfBothTeamColoursWhereTheCameraPutsThem(*image_, *report_);
    }
    {
        SCOPED_TRACE("DrawsTheCharacterWithAShadowAndTheCreature");
        DrawsTheCharacterWithAShadowAndTheCreature(*image_, *report_);
    }
    {
        SCOPED_TRACE("KoreanAndEnglishLabelsAreDrawnWithEveryGlyph");
        KoreanAndEnglishLabelsAreDrawnWithEveryGlyph(*image_, *report_);
    }
    {
        SCOPED_TRACE("HudButtonAndRadialFillAreWhereTheLayoutSays");
        HudButtonAndRadialFillAreWhereTheLayoutSays(*image_, *report_);
    }
    {
        SCOPED_TRACE("AClickInWindowPixelsReachesTheControlUnderIt");
        AClickInWindowPixelsReachesTheControlUnderIt(*image_, *report_);
    }
    {
        SCOPED_TRACE("TypedTextGoesToTheFocusedField");
        TypedTextGoesToTheFocusedField(*image_, *report_);
    }
    EXPECT_EQ((*report_)["audio"], "mixer");  // sound opened through the mixer (dummy device)
}

TEST_F(WindowTest, WithoutASoundDeviceTheGameRunsSilently) {
    WindowRun run("silent");
    fs::path content = run.dir() / "content";
    Write(content / "scenes/build.json", R"(["Missing"])");
    ASSERT_EQ(run.Run({"--content-dir", content.string(), "--frames", "5", "--report", "report.json"}, 60,
                      "SDL_AUDIODRIVER=no-such-driver"),
              0)
        << run.output();
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    EXPECT_EQ(report["audio"], "silent");
    // No scene exists: the clean empty screen says so.
    bool said = false;
    for (const auto& t : report["texts"]) said = said || t["text"].get<std::string>().find("No") != std::string::npos;
    EXPECT_TRUE(said) << report.dump();
}

TEST_F(WindowTest, OpensAtTheFirstSceneOfTheBuildListWithItsLoadingBar) {
    std::ifstream build(fs::path(::kelvane::testing::DataDir()) / "scenes/build.json");
    nlohmann::json list = nlohmann::json::parse(build, nullptr, false);
    ASSERT_TRUE(list.is_array());
    std::string first;
    for (const auto& name : list)
        if (fs::exists(fs::path(::kelvane::testing::DataDir()) / "scenes" / (name.get<std::string>() + ".json"))) {
            first = name.get<std::string>();
            break;
        }
    ASSERT_FALSE(first.empty());
    WindowRun run("first");
    // A few frames only: the start scene moves on to the lobby by itself.
    ASSERT_EQ(run.Run({"--frames", "6", "--fixed-step", "--screenshot", "shot.bmp", "--report", "report.json"}), 0)
        << run.output();
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    Image24 image = LoadBmp(run.dir() / "shot.bmp");
    ASSERT_TRUE(image.ok());
    EXPECT_GT(image.DistinctColours(), 8u);
    EXPECT_EQ(report["scene"], first);
    EXPECT_FALSE(report["texts"].empty());
    if (first == list[0].get<std::string>()) {
        // The start scene's loading bar: a slider or filled image, drawn with its own colours.
        ASSERT_FALSE(report["fills"].empty()) << report.dump();
        const auto& bar = report["fills"][0];
        int x = int(bar["x"].get<float>()), y = int(bar["y"].get<float>());
        int w = int(bar["w"].get<float>()), h = int(bar["h"].get<float>());
        EXPECT_GT(w, 100);
        int r0, g0, b0;
        image.At(std::clamp(x + w / 2, 0, image.width - 1), std::clamp(y + h / 2, 0, image.height - 1), r0, g0, b0);
        int differing = image.Count(x, y, x + w, y + h, [&](int r, int g, int b) {
            return std::abs(r - r0) + std::abs(g - g0) + std::abs(b - b0) > 60;
        });
        EXPECT_GT(differing + image.Count(x, y, x + w, y + h, [](int r, int g, int b) { return r + g + b > 300; }), 50);
    }
}

TEST_F(WindowTest, AutoplayStartsAStageThroughTheLobby) {
    WindowRun run("autoplay");
    // Through the start scene and a first run's windows into a single-player stage: some 10
    // seconds of game time; the report is of the frame at 16.7 s.
    ASSERT_EQ(run.Run({"--autoplay", "--fixed-step", "--no-vsync", "--frames", "1000", "--report", "report.json"}, 200),
              0)
        << run.output();
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    EXPECT_TRUE(report["scene"].get<std::string>().rfind("Level", 0) == 0) << report.dump().substr(0, 2000);
    EXPECT_EQ(report["autoplay"]["state"], "playing");
}

// A whole match through the interface: the first-run windows, a character unlocked and picked,
// a single-player stage (given up with the back key after 40 s, as its enemies are not there
// yet), the lose screen confirmed, and back in the lobby, which pays the result. Bounded by game
// time: about a minute.
TEST_F(WindowTest, AutoplayPlaysAMatchToTheEnd) {
    WindowRun run("match");
    int code = run.Run({"--autoplay", "--matches", "1", "--fixed-step", "--no-vsync", "--max-seconds", "120",
                        "--report", "report.json"},
                       400);
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    ASSERT_TRUE(report.is_object()) << run.output().substr(0, 4000);
    EXPECT_EQ(code, 0) << run.output().substr(0, 4000);
    EXPECT_EQ(report["autoplay"]["matches"], 1) << report.dump().substr(0, 2000);
    EXPECT_EQ(report["scene"], "SelectCharacter")
        << report.dump().substr(0, 2000);  // back in the lobby with the result
}

// The default plan of two matches: the first alone, the second with an extra client that came
// through its own lobby into the window player's room. A versus fight may last minutes, so the
// run is bounded by game time just past the second match's start: by then the first match is
// done and paid and the second is being played by two members (or, should the fight already be
// over, both matches are done and the window is back in the lobby).
TEST_F(WindowTest, AutoplayPlaysAloneFirstAndThenWithAnotherClient) {
    WindowRun run("plan");
    // The solo stage is a real fight now (its kill target takes over a minute of waves): time for it
    // and the start of the second match.
    int code = run.Run({"--autoplay", "--matches", "2", "--fixed-step", "--no-vsync", "--max-seconds", "105",
                        "--report", "report.json"},
                       400);
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    ASSERT_TRUE(report.is_object()) << run.output().substr(0, 4000);
    const nlohmann::json& a = report["autoplay"];
    if (code == 0) {
        EXPECT_EQ(a["matches"], 2) << report.dump().substr(0, 2000);
        EXPECT_EQ(report["scene"], "SelectCharacter");
        return;
    }
    EXPECT_EQ(code, 3) << run.output().substr(0, 4000);
    EXPECT_EQ(a["matches"], 1) << report.dump().substr(0, 2000);
    EXPECT_EQ(a["state"], "playing") << report.dump().substr(0, 2000);
    EXPECT_EQ(a["members"], 2) << report.dump().substr(0, 2000);
    EXPECT_EQ(report["scene"].get<std::string>().rfind("Level", 0), 0u) << report.dump().substr(0, 2000);
}

// Mid-stage through the lobby: the stage's enemies stand on the field with their orange HP bars
// over them (the characters' bars are green), drawn as world-space canvases.
TEST_F(WindowTest, MidStageTheEnemiesShowTheirHpBars) {
    WindowRun run("enemies");
    ASSERT_EQ(run.Run({"--autoplay", "--fixed-step", "--no-vsync", "--frames", "2100", "--screenshot", "shot.bmp",
                       "--report", "report.json"},
                      300),
              0)
        << run.output().substr(0, 4000);
    nlohmann::json report = LoadJson(run.dir() / "report.json");
    ASSERT_EQ(report["scene"].get<std::string>().rfind("Level", 0), 0u) << report.dump().substr(0, 2000);
    EXPECT_GE(report["worldCanvases"].get<int>(), 2) << "the character's and at least one enemy's";
    Image24 image = LoadBmp(run.dir() / "shot.bmp");
    ASSERT_TRUE(image.ok());
    // The bar's orange, also where a translucent effect or marker passes over it.
    const int orange = image.Count(0, 0, image.width, image.height, [](int r, int g, int b) {
        return std::abs(r - 245) < 26 && std::abs(g - 134) < 22 && std::abs(b - 26) < 22;
    });
    EXPECT_GT(orange, 40) << "an enemy HP bar";
}

}  // namespace
}  // namespace kelvane::testing
