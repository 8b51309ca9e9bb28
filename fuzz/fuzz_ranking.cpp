// Fuzz target for ranking request bodies: a patch is applied whole (every merged member is then
// in the document with its value) or refused with the document unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/ranking/RankingDatabase.h"

int FuzzRanking(const uint8_t* data, size_t size) {
    using kelvane::ranking::PatchResult;
    kelvane::ranking::RankingDatabase db(":memory:");
    if (!db.IsOpen()) return 0;
    db.Patch(R"({"keep": 1, "other": -5})");
    const auto before = db.Get();

    const std::string_view body(reinterpret_cast<const char*>(data), size);
    kelvane::ranking::ValidateKey(body.substr(0, 1024));
    PatchResult r = db.Patch(body);
    const auto after = db.Get();
    if (r.ok()) {
        for (auto it = r.merged.begin(); it != r.merged.end(); ++it) {
            if (!after.contains(it.key()) || after[it.key()] != it.value()) __builtin_trap();
        }
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (!r.merged.contains(it.key()) && after[it.key()] != it.value()) __builtin_trap();
        }
    } else if (after != before || r.error.empty()) {
        __builtin_trap();
    }
    return 0;
}

#ifdef KELVANE_LIBFUZZER_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzRanking(data, size); }
#endif
