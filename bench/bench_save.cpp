// Cost of a durable save: SaveStore::Save of a full profile (49 fields, about 2 KB of JSON) with
// the store's settings (WAL, synchronous=FULL), next to writing the same bytes to a plain file in
// the same folder with write + fsync. Reports the median and p99 per operation and their ratio,
// first with each measured in a run of its own, then with the two alternating in one loop.
//
// The folder is $KELVANE_BENCH_DIR, or ./bench-save-data under the working directory (a tmpfs
// such as /tmp hides the cost of fsync).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/save/SaveStore.h"

namespace {

// Picks the working folder and makes sure it exists. An environment variable that is unset or set
// to the empty string falls back to the path under the current directory. It is called again for
// each path that is built, which works because create_directories accepts a folder that is already
// there; a real failure throws.
std::string BenchDir() {
    const char* env = std::getenv("KELVANE_BENCH_DIR");
    std::string dir = env && *env ? env : (std::filesystem::current_path() / "bench-save-data").string();
    std::filesystem::create_directories(dir);
    return dir;
}

nlohmann::json FullProfile() {
    nlohmann::json p = nlohmann::json::object();
    p["guid"] = "ab12c";
    p["nickName"] = "플레이어닉네임";
    p["friends"] = "AAAAA,BBBBB,CCCCC,DDDDD,EEEEE,FFFFF";
    p["characterOrder"] = "0,1,2,3,4,5,6,7,8,9";
    // The loop runs on the object's size rather than on i: four fields are set above, so i goes
    // from 0 to 44 and adds 45 more. Each name carries i, so no key repeats; a repeated key would
    // not grow the object. The text fields, i = 3, 7, ... 43, hold 84 characters each, 924 in all.
    for (int i = 0; p.size() < 49; ++i) {
        switch (i % 4) {
            case 0: p["counterField" + std::to_string(i)] = 123456 + i; break;
            case 1: p["flagField" + std::to_string(i)] = (i % 3) == 0; break;
            case 2: p["ratioField" + std::to_string(i)] = 0.5 + i; break;
            default: p["textField" + std::to_string(i)] = std::string(84, static_cast<char>('a' + i % 26)); break;
        }
    }
    return p;
}

// Filled by the benchmarks and read by main once they have all run. Samples are appended and never
// cleared, so repeated runs of one benchmark pool their values. References to the vectors stay
// valid when other keys are added, since std::map does not move its elements.
std::map<std::string, std::vector<double>> gSamples;  // microseconds per operation

using Clock = std::chrono::steady_clock;

void BM_SaveStoreSave(benchmark::State& state) {
    const std::string dir = BenchDir() + "/store";
    // Has to come before the store is constructed, so that data left by an earlier run does not
    // affect the timings.
    std::filesystem::remove_all(dir);
    kelvane::save::SaveStore store(dir);
    if (!store.IsOpen()) {
        state.SkipWithError(store.lastError().c_str());
        return;
    }
    nlohmann::json profile = FullProfile();
    auto& samples = gSamples["save"];
    int n = 0;
    for (auto _ : state) {
        // Gives each save different content. FullProfile already made this key at i = 0, so the
        // field count stays at 49.
        profile["counterField0"] = ++n;
        const auto t0 = Clock::now();
        if (!store.Save("data", profile)) state.SkipWithError(store.lastError().c_str());
        // The clock is read before push_back runs, so growth of the vector stays out of the
        // sample.
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["bytes"] = static_cast<double>(profile.dump().size());
}

void BM_WriteFsync(benchmark::State& state) {
    const std::string path = BenchDir() + "/plain.json";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        state.SkipWithError("cannot open the plain file");
        return;
    }
    nlohmann::json profile = FullProfile();
    auto& samples = gSamples["fsync"];
    int n = 0;
    for (auto _ : state) {
        profile["counterField0"] = ++n;
        // Serialized before the clock starts, so the sample covers only the write and the fsync.
        // Save is handed the json value instead, and whatever it does with it is timed.
        const std::string bytes = profile.dump();
        const auto t0 = Clock::now();
        // Writing at offset 0 overwrites the same bytes instead of growing the file. The counter
        // only gains digits, so a shorter text never leaves an old tail behind. A short write
        // counts as a failure, and fsync runs only after a complete one.
        if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
            state.SkipWithError("write or fsync failed");
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    ::close(fd);
}

// Both in one loop, a save then a plain write, so that a disk shared with other work weighs on
// both alike: the ratio of these medians is the steadier figure.
void BM_SaveThenWriteFsync(benchmark::State& state) {
    const std::string dir = BenchDir() + "/store-alternate";
    std::filesystem::remove_all(dir);
    kelvane::save::SaveStore store(dir);
    const std::string path = BenchDir() + "/plain-alternate.json";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!store.IsOpen() || fd < 0) {
        state.SkipWithError("cannot open the store or the plain file");
        // Either half of the check may have failed, so the descriptor is closed only if it was
        // opened.
        if (fd >= 0) ::close(fd);
        return;
    }
    nlohmann::json profile = FullProfile();
    auto& saves = gSamples["save-alternate"];
    auto& plain = gSamples["fsync-alternate"];
    int n = 0;
    for (auto _ : state) {
        profile["counterField0"] = ++n;
        auto t0 = Clock::now();
        if (!store.Save("data", profile)) state.SkipWithError(store.lastError().c_str());
        saves.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        const std::string bytes = profile.dump();
        // Restarts the clock so that neither the save nor the dump above counts towards the plain
        // write.
        t0 = Clock::now();
        if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
            state.SkipWithError("write or fsync failed");
        }
        plain.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    ::close(fd);
    std::filesystem::remove_all(dir);
    std::filesystem::remove(path);
}

// With a fixed count the library needs no trial runs to choose one; their samples would land in
// gSamples too.
BENCHMARK(BM_SaveStoreSave)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFsync)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveThenWriteFsync)->Iterations(400)->Unit(benchmark::kMicrosecond);

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto& save = gSamples["save"];
    const auto& plain = gSamples["fsync"];
    // A benchmark left out by a command-line filter has no samples, and the ratios below need both
    // sets.
    if (save.empty() || plain.empty()) return 0;
    const double sMed = Quantile(save, 0.5), sP99 = Quantile(save, 0.99);
    const double pMed = Quantile(plain, 0.5), pP99 = Quantile(plain, 0.99);
    std::printf("\nfolder: %s\n", BenchDir().c_str());
    std::printf("SaveStore::Save   median %9.1f us   p99 %9.1f us   (%zu saves)\n", sMed, sP99, save.size());
    std::printf("write + fsync     median %9.1f us   p99 %9.1f us   (%zu writes)\n", pMed, pP99, plain.size());
    // The p99 figure divides one p99 by the other; it is not the p99 of per-operation ratios.
    std::printf("ratio save/fsync  median %9.2f      p99 %9.2f\n", sMed / pMed, sP99 / pP99);
    const auto& saveAlt = gSamples["save-alternate"];
    const auto& plainAlt = gSamples["fsync-alternate"];
    if (!saveAlt.empty() && !plainAlt.empty()) {
        const double aMed = Quantile(saveAlt, 0.5), bMed = Quantile(plainAlt, 0.5);
        const double aP99 = Quantile(saveAlt, 0.99), bP99 = Quantile(plainAlt, 0.99);
        std::printf("alternating: save median %9.1f us, write + fsync median %9.1f us, ratio median %.2f p99 %.2f\n",
                    aMed, bMed, aMed / bMed, aP99 / bP99);
    }
    std::filesystem::remove_all(BenchDir() + "/store");
    std::filesystem::remove(BenchDir() + "/plain.json");
    return 0;
}
