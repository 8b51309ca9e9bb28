#pragma once
// A fresh folder under the system's temporary folder, removed with its contents at the end.
#include <filesystem>
#include <random>
#include <string>

class TempSaveDir {
public:
    TempSaveDir() {
        std::random_device rd;
        path_ =
            (std::filesystem::temp_directory_path() / ("kelvane-lobby-" + std::to_string(rd()) + std::to_string(rd())))
                .string();
        std::filesystem::create_directories(path_);
    }
    ~TempSaveDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempSaveDir(const TempSaveDir&) = delete;
    TempSaveDir& operator=(const TempSaveDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
