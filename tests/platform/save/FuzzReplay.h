#pragma once
#include "support/TestPaths.h"
// The short fuzz run of the suite: every file of a target's seed corpus, then a few thousand
// mutations of them and random inputs, through the target's entry point. A fault shows as a
// crash or a sanitizer report.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kelvane::testing {

using FuzzEntry = int (*)(const uint8_t*, size_t);

// Returns the number of corpus files replayed.
inline size_t ReplayFuzzTarget(const std::string& corpus, FuzzEntry entry, int mutations = 3000, uint64_t seed = 7) {
    std::vector<std::vector<uint8_t>> seeds;
    const std::filesystem::path dir = std::filesystem::path(::kelvane::testing::FuzzCorpus()) / corpus;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(dir, ec)) {
        std::ifstream in(f.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const auto& s : seeds) entry(s.data(), s.size());

    std::mt19937_64 rng(seed);
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    for (int i = 0; i < mutations; ++i) {
        std::vector<uint8_t> input;
        if (seeds.empty() || i % 5 == 0) {
            input.resize(pick(64));
            for (auto& b : input) b = static_cast<uint8_t>(rng());
        } else {
            input = seeds[pick(seeds.size())];
            const int edits = 1 + static_cast<int>(pick(4));
            for (int k = 0; k < edits; ++k) {
                switch (pick(4)) {
                    case 0:  // flip a byte
                        if (!input.empty()) input[pick(input.size())] ^= static_cast<uint8_t>(1u << pick(8));
                        break;
                    case 1:  // set a byte to an edge value
                        if (!input.empty())
                            input[pick(input.size())] = std::vector<uint8_t>{0, 1, 0x7F, 0x80, 0xFF}[pick(5)];
                        break;
                    case 2:  // cut the tail
                        input.resize(pick(input.size() + 1));
                        break;
                    default:  // insert a random byte
                        input.insert(input.begin() + static_cast<long>(pick(input.size() + 1)),
                                     static_cast<uint8_t>(rng()));
                        break;
                }
            }
        }
        entry(input.data(), input.size());
    }
    return seeds.size();
}

}  // namespace kelvane::testing
