#pragma once
#include "support/TestPaths.h"
// A throw-away data folder with the game's scene list (empty scenes), so tests can make the start
// scene, the lobby, the tutorial or a stage the active scene. With engine data it also holds the
// game's physics layers and animation controllers.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kelvane::testing {

class StageScenes {
public:
    explicit StageScenes(bool withEngineData = false) {
        namespace fs = std::filesystem;
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("kelvane-stages-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir_ / "scenes");
        if (withEngineData) {
            fs::copy_file(fs::path(::kelvane::testing::DataDir()) / "layers.json", dir_ / "layers.json");
            fs::copy(fs::path(::kelvane::testing::DataDir()) / "animation", dir_ / "animation",
                     fs::copy_options::recursive);
        }
        std::string list = "[\"Start\",\"SelectCharacter\",\"Tutorial\"";
        Write("Start");
        Write("SelectCharacter");
        Write("Tutorial");
        for (int i = 1; i <= 13; ++i) {
            list += ",\"Level" + std::to_string(i) + "\"";
            Write("Level" + std::to_string(i));
        }
        std::ofstream(dir_ / "scenes/build.json") << list << "]";
    }
    ~StageScenes() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    StageScenes(const StageScenes&) = delete;
    StageScenes& operator=(const StageScenes&) = delete;

    std::string dir() const { return dir_.string(); }

private:
    void Write(const std::string& name) { std::ofstream(dir_ / "scenes" / (name + ".json")) << R"({"objects": []})"; }
    std::filesystem::path dir_;
};

}  // namespace kelvane::testing
