/*
 * Runs a program through the shell under a virtual X display and decodes the picture and JSON it
 * leaves behind. Constructing a WindowRun makes an empty scratch folder, Run works inside it, and
 * the destructor deletes it, so results must be loaded while the object lives. The loaders signal
 * failure by what they return: LoadBmp an image whose ok() is false, LoadJson a discarded value.
 */
#include "app/window/WindowHarness.h"
#include "support/TestPaths.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace kelvane::testing {

namespace {
// Little-endian read; the caller must make sure that at + 3 is inside d.
uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        // A single quote can't be escaped inside single quotes, so the string is closed, an
        // escaped quote added and the string reopened: a'b becomes 'a'\''b'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}
}  // namespace

void Image24::At(int x, int y, int& r, int& g, int& b) const {
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    r = rgb[i];
    g = rgb[i + 1];
    b = rgb[i + 2];
}

size_t Image24::DistinctColours() const {
    std::set<int> seen;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        seen.insert((rgb[i] >> 4) << 8 | (rgb[i + 1] >> 4) << 4 | (rgb[i + 2] >> 4));
    return seen.size();
}

Image24 LoadBmp(const std::filesystem::path& path) {
    Image24 img;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return img;
    uint32_t offset = U32(d, 10);
    int32_t w = int32_t(U32(d, 18)), h = int32_t(U32(d, 22));
    uint16_t bpp = uint16_t(d[28] | d[29] << 8);
    if (bpp != 24 || w <= 0 || h == 0) return img;
    bool bottomUp = h > 0;
    int height = bottomUp ? h : -h;
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16.
    size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    if (d.size() < offset + stride * size_t(height)) return img;
    img.width = w;
    img.height = height;
    img.rgb.resize(size_t(w) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        // A positive height means the bottom row is stored first, so with 800 rows y = 0 reads
        // stored row 799.
        const uint8_t* row = &d[offset + stride * size_t(bottomUp ? height - 1 - y : y)];
        for (int x = 0; x < w; ++x) {
            size_t o = (size_t(y) * size_t(w) + size_t(x)) * 3;
            // The file stores blue, green, red; the order is swapped here.
            img.rgb[o] = row[x * 3 + 2];
            img.rgb[o + 1] = row[x * 3 + 1];
            img.rgb[o + 2] = row[x * 3];
        }
    }
    return img;
}

nlohmann::json LoadJson(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return nlohmann::json::parse(ss.str(), nullptr, false);
}

std::filesystem::path WindowRun::Binary() {
    return std::filesystem::path(::kelvane::testing::BinaryDir()) / "src/app/kelvane";
}

std::string WindowRun::SkipReason() {
    std::error_code ec;
    if (!std::filesystem::exists(Binary(), ec)) return "the kelvane binary was not built";
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) return "no xvfb-run on this machine";
    return {};
}

WindowRun::WindowRun(std::string name) {
    dir_ = std::filesystem::temp_directory_path() / ("kelvane-window-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

WindowRun::~WindowRun() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// env follows the default assignments, so a variable repeated there wins; it is left unquoted so
// the shell can split several assignments.
int WindowRun::Run(const std::vector<std::string>& args, int timeoutSeconds, const std::string& env) {
    // The sound device of a test machine is the dummy one unless the test says otherwise; system
    // libraries loaded by the window leak at exit, which is not ours to report. The user's own
    // config file stays out of it (a test may name another config folder in env).
    std::string cmd = "cd " + Quote(dir_.string()) + " && env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
                      "XDG_CONFIG_HOME=" + Quote((dir_ / "config").string()) + " " + env + " timeout -k 5 " +
                      std::to_string(timeoutSeconds) + " xvfb-run -a -s '-screen 0 1280x800x24' " +
                      Quote(Binary().string()) + " --data-dir " + Quote((dir_ / "save").string());
    for (const std::string& a : args) cmd += " " + Quote(a);
    cmd += " 2>&1";
    output_.clear();
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -2;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output_.append(buf, n);
    int status = ::pclose(p);
    // A shell ended by a signal has no exit code; -2 keeps this apart from a timeout.
    if (!WIFEXITED(status)) return -2;
    int code = WEXITSTATUS(status);
    // timeout exits with 124 at the limit, or 137 (128 + 9) once the follow-up KILL was needed.
    return code == 124 || code == 137 ? -1 : code;
}

}  // namespace kelvane::testing
