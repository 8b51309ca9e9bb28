// Template files read by several engines of one process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/TemplateLibrary.h"

using namespace kelvane;

namespace {

struct TemplateFilesTest : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("kelvane-template-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    void SetUp() override { std::filesystem::create_directories(dir / "templates"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / "templates" / (name + ".json"), std::ios::trunc) << text;
    }
    EngineOptions Options() const {
        EngineOptions o;
        o.dataDir = dir.string();
        return o;
    }
};

}  // namespace

// A second engine reads the same file without its own parse, but a file rewritten since is read
// again; an engine keeps what it read first, as before.
TEST_F(TemplateFilesTest, EnginesShareAFileUntilItChanges) {
    Write("Crate", R"({"name": "Crate"})");
    Engine first(Options()), second(Options());
    const nlohmann::json* a = first.templates().Get("Crate");
    const nlohmann::json* b = second.templates().Get("Crate");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a, b);  // one parsed copy
    Write("Crate", R"({"name": "Barrel and more"})");
    Engine third(Options());
    const nlohmann::json* c = third.templates().Get("Crate");
    ASSERT_TRUE(c);
    EXPECT_EQ((*c)["name"], "Barrel and more");
    EXPECT_EQ((*first.templates().Get("Crate"))["name"], "Crate");
}

TEST_F(TemplateFilesTest, MissingAndBrokenFilesGiveNothingInEveryEngine) {
    Write("Broken", "[1, 2");
    for (int i = 0; i < 2; ++i) {
        Engine e(Options());
        EXPECT_EQ(e.templates().Get("Broken"), nullptr);
        EXPECT_NE(e.templates().lastError().find("Broken"), std::string::npos);
        EXPECT_EQ(e.templates().Get("Missing"), nullptr);
    }
}
