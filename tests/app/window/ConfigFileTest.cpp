// The window's options from a file: the one in the XDG config folder is read by default, and a
// file named with --config is read instead of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/window/WindowHarness.h"

namespace kelvane::testing {
namespace {

void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The contact sheet is the quickest option to see: the program draws it and exits.
TEST(WindowConfigFile, TheXdgConfigFileIsReadByDefaultAndAnExplicitConfigWins) {
    const std::string why = WindowRun::SkipReason();
    if (!why.empty()) GTEST_SKIP() << why;
    WindowRun run("config");
    const std::filesystem::path xdg = run.dir() / "xdg";
    Write(xdg / "kelvane" / "kelvane.conf", "contact-sheet = from-xdg.png\n");
    Write(run.dir() / "other.conf", "contact-sheet = from-other.png\n");
    const std::string env = "XDG_CONFIG_HOME=" + xdg.string();

    ASSERT_EQ(run.Run({}, 120, env), 0) << run.output().substr(0, 2000);
    EXPECT_TRUE(std::filesystem::exists(run.dir() / "from-xdg.png"));

    std::filesystem::remove(run.dir() / "from-xdg.png");
    ASSERT_EQ(run.Run({"--config", "other.conf"}, 120, env), 0) << run.output().substr(0, 2000);
    EXPECT_TRUE(std::filesystem::exists(run.dir() / "from-other.png"));
    EXPECT_FALSE(std::filesystem::exists(run.dir() / "from-xdg.png"));
}

}  // namespace
}  // namespace kelvane::testing
