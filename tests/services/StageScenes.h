#pragma once
// A throw-away data folder with the game's scene list (empty scenes), so tests can make the start
// scene, the lobby, the tutorial or a stage the active scene.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kelvane::testing {

class StageScenes {
public:
    StageScenes() {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("kelvane-stages-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_ / "scenes");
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
