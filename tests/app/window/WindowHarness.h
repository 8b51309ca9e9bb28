#pragma once
// Runs the real `kelvane` binary under a virtual X display and reads what it wrote: screenshots
// (24-bit BMP) and the JSON report of the last frame.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvane::testing {

struct Image24 {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top row first
    bool ok() const { return width > 0 && height > 0; }
    void At(int x, int y, int& r, int& g, int& b) const;
    // Distinct colours (quantised to 4 bits per channel) in the whole picture.
    size_t DistinctColours() const;
    // Pixels of a rectangle for which pred(r, g, b) holds.
    template <class Pred>
    int Count(int x0, int y0, int x1, int y1, Pred pred) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                int r, g, b;
                At(x, y, r, g, b);
                if (pred(r, g, b)) ++n;
            }
        return n;
    }
};

Image24 LoadBmp(const std::filesystem::path& path);
nlohmann::json LoadJson(const std::filesystem::path& path);

class WindowRun {
public:
    // Null when the program or a virtual display is missing (the test then skips).
    static std::string SkipReason();
    static std::filesystem::path Binary();

    explicit WindowRun(std::string name);
    ~WindowRun();
    const std::filesystem::path& dir() const { return dir_; }

    // Runs kelvane with the arguments (a save folder inside dir() is added); returns its exit
    // code, or -1 when it had to be stopped after timeoutSeconds.
    int Run(const std::vector<std::string>& args, int timeoutSeconds = 120, const std::string& env = "");
    const std::string& output() const { return output_; }

private:
    std::filesystem::path dir_;
    std::string output_;
};

}  // namespace kelvane::testing
