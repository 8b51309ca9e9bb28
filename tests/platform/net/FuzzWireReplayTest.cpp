// Short fuzz run of the wire decoders: the seed corpus, then seeded random and mutated inputs.
#include "support/TestPaths.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

int FuzzWire(const uint8_t* data, size_t size);

namespace {

TEST(FuzzWire, CorpusAndMutationsRunClean) {
    std::vector<std::vector<uint8_t>> corpus;
    std::filesystem::path dir = std::filesystem::path(::kelvane::testing::FuzzCorpus()) / "wire";
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(corpus.empty());
    for (auto& input : corpus) FuzzWire(input.data(), input.size());

    std::mt19937 rng(1234);
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> input;
        if (i % 3 == 0) {
            input.resize(rng() % 200);
            for (auto& b : input) b = uint8_t(rng());
        } else {
            input = corpus[rng() % corpus.size()];
            int edits = 1 + int(rng() % 8);
            for (int e = 0; e < edits && !input.empty(); ++e) {
                size_t at = rng() % input.size();
                switch (rng() % 4) {
                    case 0: input[at] = uint8_t(rng()); break;
                    case 1: input[at] ^= uint8_t(1u << (rng() % 8)); break;
                    case 2: input.insert(input.begin() + long(at), uint8_t(rng())); break;
                    default: input.erase(input.begin() + long(at)); break;
                }
            }
        }
        FuzzWire(input.data(), input.size());
    }
}

}  // namespace
